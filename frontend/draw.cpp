#include "frontend/draw.h"

#include <SDL.h>
#include <cstdlib>
#include <unistd.h>

#include "frontend/fe_sound.h"

SDL_Surface *fe_screen;
SDL_Surface *fe_emulator_surface;

int fe_init_video(void)
{
	if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_NOPARACHUTE) != 0 &&
	    SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE) != 0)
		return 0;
	fe_screen = SDL_SetVideoMode(FE_SCREEN_WIDTH, FE_SCREEN_HEIGHT, 16, SDL_SWSURFACE);
	if (fe_screen == nullptr)
		return 0;
	const SDL_PixelFormat *f = fe_screen->format;
	fe_emulator_surface = SDL_CreateRGBSurface(0, FE_SCREEN_WIDTH, FE_SCREEN_HEIGHT, f->BitsPerPixel, f->Rmask,
	                                           f->Gmask, f->Bmask, 0);
	SDL_WM_SetCaption("Korbelin", "Korbelin");
	SDL_ShowCursor(SDL_DISABLE);
	fe_open_sound();
	return 1;
}

void fe_quit(int status)
{
	SDL_CloseAudio();
	SDL_Quit();
	sleep(1);
	exit(status);
}

void draw_flip(void)
{
	if (fe_screen != nullptr)
		SDL_Flip(fe_screen);
}

void draw_text_colours(int, int, const char *, uint16_t, uint16_t)
{
}

void draw_save_screenshot(void)
{
}

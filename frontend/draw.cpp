#include "frontend/draw.h"

#include <SDL.h>
#include <cstdlib>
#include <unistd.h>

SDL_Surface *fe_screen;

int fe_init_video(void)
{
	if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_NOPARACHUTE) != 0 &&
	    SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE) != 0)
		return 0;
	fe_screen = SDL_SetVideoMode(FE_SCREEN_WIDTH, FE_SCREEN_HEIGHT, 16, SDL_SWSURFACE);
	if (fe_screen == nullptr)
		return 0;
	SDL_WM_SetCaption("Korbelin", "Korbelin");
	SDL_ShowCursor(SDL_DISABLE);
	return 1;
}

void fe_quit(int status)
{
	SDL_CloseAudio();
	SDL_Quit();
	sleep(1);
	exit(status);
}

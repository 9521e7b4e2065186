#include "frontend/fe_display.h"

#include <SDL.h>

#include "frontend/draw.h"

void fe_init_display(int *, char **)
{
}

void fe_display_frame(void)
{
	if (fe_screen != nullptr)
		SDL_Flip(fe_screen);
}

void fe_frame_hook(void)
{
}

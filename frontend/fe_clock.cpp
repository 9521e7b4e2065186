/*
 * Points the two replaceable clock functions at SDL until something assigns others.
 */
#include "frontend/fe_clock.h"

#include <SDL.h>

static uint32_t sdl_ticks(void)
{
	return SDL_GetTicks();
}

static void sdl_delay(uint32_t ms)
{
	SDL_Delay(ms);
}

uint32_t (*fe_clock_ticks)(void) = sdl_ticks;
void (*fe_clock_delay)(uint32_t ms) = sdl_delay;

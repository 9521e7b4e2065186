#include "frontend/fe_sound.h"

#include <SDL.h>

#include "frontend/fe_game.h"

void fe_pause_sound(void)
{
	if (fe_state.snd_enable)
		SDL_PauseAudio(1);
}

void fe_resume_sound(void)
{
	if (fe_state.snd_enable)
		SDL_PauseAudio(0);
}

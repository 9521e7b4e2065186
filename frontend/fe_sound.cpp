#include "frontend/fe_sound.h"

#include <SDL.h>
#include <cstdio>
#include <cstring>

#include "frontend/fe_clock.h"
#include "frontend/fe_game.h"
#include "frontend/mixer.h"
#include "io/sound.h"

unsigned char fe_audio_buffer[FE_AUDIO_BUFFER_SIZE];

void fe_open_sound(void)
{
	SDL_AudioSpec want;
	memset(&want, 0, sizeof want);
	want.freq = 44100;
	want.format = AUDIO_S16;
	want.channels = 1;
	want.samples = 1024;
	want.callback = fe_audio_callback;
	want.userdata = nullptr;
	if (SDL_OpenAudio(&want, nullptr) < 0) {
		fprintf(stderr, "Couldn't open sound: %s\n", SDL_GetError());
		return;
	}
	fe_clock_delay(1000);  // the device settles
	sound_init(1789790, 44100, 1, 1);
	SDL_PauseAudio(fe_state.snd_enable ? 0 : 1);
	mixer_apply_volume();
}

// Takes only what the synthesis has queued, in pieces that fit the buffer whatever
// length the media layer asks for; the synthesis advances even while sound is off.
void fe_audio_callback(void *, unsigned char *stream, int len)
{
	if (stream == nullptr || len <= 0)
		return;
	int done = 0;
	while (done < len) {
		int chunk = len - done;
		if (chunk > FE_AUDIO_BUFFER_SIZE)
			chunk = FE_AUDIO_BUFFER_SIZE;
		int samples = chunk / 2;
		if (samples > 0)
			sound_fill_buffer(fe_audio_buffer, samples);
		// the setting changes on the main thread; an atomic read keeps the callback race-free
		if (__atomic_load_n(&fe_state.snd_enable, __ATOMIC_RELAXED) && samples > 0) {
			memcpy(stream + done, fe_audio_buffer, (size_t)samples * 2);
			if (chunk & 1)
				stream[done + chunk - 1] = 0;
		} else
			memset(stream + done, 0, (size_t)chunk);
		done += chunk;
	}
}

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

void fe_pause_sound_for_menu(void)
{
	fe_pause_sound();
}

void fe_resume_sound_after_menu(void)
{
	fe_resume_sound();
}

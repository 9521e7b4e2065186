#include "frontend/pad.h"

#include <SDL.h>

#include "frontend/fe_clock.h"
#include "frontend/platform/platform.h"

uint32_t pad_buttons;

namespace {

struct KeyButton {
	int key;
	uint32_t button;
};

const KeyButton PAD_KEYS[] = {
	{103, PAD_UP}, {106, PAD_RIGHT}, {108, PAD_DOWN}, {105, PAD_LEFT},
	{57, PAD_X},   {29, PAD_A},      {56, PAD_B},     {42, PAD_Y},
	{1, PAD_SELECT}, {28, PAD_START}, {15, PAD_L},    {14, PAD_R},
};

PadState last;

} // namespace

uint32_t pad_button_for_key(int key_number)
{
	for (const KeyButton &k : PAD_KEYS)
		if (k.key == key_number)
			return k.button;
	return 0;
}

int pad_read(PadState *out)
{
	uint32_t time_us = fe_clock_ticks() * 1000u;
	SDL_Event event;
	if (SDL_PollEvent(&event)) {
		if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
			uint32_t bit = pad_button_for_key(platform_key_number(event.key.keysym.scancode));
			if (event.type == SDL_KEYDOWN)
				pad_buttons |= bit;
			else
				pad_buttons &= ~bit;
		}
		last.buttons = pad_buttons;
	}
	last.time_us = time_us;
	*out = last;
	return out->buttons != 0;
}

int pad_wait_button(PadState *out)
{
	while (!pad_read(out))
		fe_clock_delay(100);
	return 1;
}

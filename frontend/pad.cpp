/*
 * Turns SDL key events into a button mask. A key press sets its bit in pad_buttons and a release
 * clears it, so pad_read goes on reporting held buttons when no event is waiting. Quit signals
 * only raise a flag, which the next pad_read turns into the orderly exit.
 */
#include "frontend/pad.h"

#include <SDL.h>
#include <csignal>
#include <cstdlib>

#include "core/machine.h"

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
// The handler does nothing but set this flag, because closing files or leaving through exit is not
// allowed inside a signal handler.
volatile sig_atomic_t quit_requested;

void request_quit(int)
{
	quit_requested = 1;
}

// The way out the exit key takes: the media layer shut down, the drive images closed,
// then the exit handler restores the processor clock.
[[noreturn]] void quit(void)
{
	machine_exit(0);
	exit(0);
}

} // namespace

void pad_catch_quit_signals(void)
{
	struct sigaction action = {};
	action.sa_handler = request_quit;
	sigemptyset(&action.sa_mask);
	action.sa_flags = SA_RESTART;
	sigaction(SIGTERM, &action, nullptr);
	sigaction(SIGINT, &action, nullptr);
}

uint32_t pad_button_for_key(int key_number)
{
	for (const KeyButton &k : PAD_KEYS)
		if (k.key == key_number)
			return k.button;
	return 0;
}

int pad_read(PadState *out)
{
	if (quit_requested)
		quit();
	uint32_t time_us = fe_clock_ticks() * 1000u;
	SDL_Event event;
	// Further events stay queued for later calls, so a quick press and release are seen as two
	// states and not lost between two readings.
	if (SDL_PollEvent(&event)) {
		if (event.type == SDL_QUIT)
			quit();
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
	// A button already held ends the wait at once. Quit requests still work here, as they are
	// handled in pad_read.
	while (!pad_read(out))
		fe_clock_delay(100);
	return 1;
}

// The device's 12 buttons as a bit mask, read from the media layer's key events.
#pragma once

#include <cstdint>

enum {
	PAD_UP = 0x001,
	PAD_RIGHT = 0x002,
	PAD_DOWN = 0x004,
	PAD_LEFT = 0x008,
	PAD_X = 0x010,
	PAD_A = 0x020,
	PAD_B = 0x040,
	PAD_Y = 0x080,
	PAD_SELECT = 0x100,
	PAD_START = 0x200,
	PAD_L = 0x400,
	PAD_R = 0x800,
};

struct PadState {
	uint32_t buttons;
	uint32_t time_us;
};

extern uint32_t pad_buttons;

// the button bit of a Linux key number, 0 for other keys
uint32_t pad_button_for_key(int key_number);
// SIGTERM and SIGINT become a request to quit, as the window's quit event is; the next
// pad_read ends the program through its orderly exit. Called before the media layer
// starts, which then leaves these signals to the program.
void pad_catch_quit_signals(void);
// At most one event per call; a quit request ends the program here with status 0.
int pad_read(PadState *out);
int pad_wait_button(PadState *out);

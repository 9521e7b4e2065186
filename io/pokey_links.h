// What POKEY, the sound and the input devices read from neighbouring units whose own
// headers do not declare it yet (on this branch). pokey_links.cpp gives weak stand-ins that the
// neighbours' real definitions replace at link time.
#pragma once

#include <cstdint>

#include "display/antic.h"

extern int antic_cycle_total;            // processor cycles of all finished lines
extern uint8_t antic_penh_input;
extern uint8_t antic_penv_input;
extern int mem_cart_a0bf_enabled;        // the cartridge-present line on the XL/XE
extern int cassette_press_space;

void sio_put_byte(int byte);
int sio_get_byte(void);
void cassette_run_scanline(void);
int cassette_get_input_delay(void);
int cassette_get_input_bit(void);

// The beam's cycle: ANTIC's cycle while a line is being drawn, else the processor's.
static inline int pokey_beam_cycle(void)
{
	if (antic_drawn_x == ANTIC_NO_LINE)
		return antic_xpos;
	return antic_cpu2antic_map[antic_xpos];
}

// The emulated processor clock that times sound events.
static inline int pokey_cycle_now(void)
{
	return antic_cycle_total + antic_xpos;
}

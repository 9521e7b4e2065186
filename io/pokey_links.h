// The beam and clock as POKEY, the sound and the input devices read them.
#pragma once

#include "core/memory.h"
#include "display/antic.h"
#include "io/cassette.h"
#include "io/sio.h"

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

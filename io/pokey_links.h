// The emulated clock as POKEY and the sound read it.
#pragma once

#include "display/antic.h"

// The emulated processor clock that times sound events.
static inline int pokey_cycle_now(void)
{
	return antic_cycle_total + antic_xpos;
}

// The emulated clock as POKEY and the sound read it.
#pragma once

#include "display/antic.h"

// The emulated processor clock that times sound events. It wraps after about 40 minutes:
// compare times only through their differences.
static inline uint32_t pokey_cycle_now(void)
{
	return antic_cycle_total + (uint32_t)antic_xpos;
}

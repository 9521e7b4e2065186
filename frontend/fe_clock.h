// The media layer's millisecond clock and delay, replaceable so that tests
// of busy-waits, key repeat and pacing need not wait.
#pragma once

#include <cstdint>

extern uint32_t (*fe_clock_ticks)(void);
extern void (*fe_clock_delay)(uint32_t ms);

// The machine-code monitor. Not built yet: the break settings the processor reads and
// the entry point (0: quit, nonzero: continue).
#pragma once

#include <cstdint>

extern uint16_t monitor_break_addr;  // PC breakpoint; 0xD000-0xD7FF: none
extern int monitor_break_line;       // scan-line breakpoint; 999 and 1000 up never match
extern uint8_t monitor_break_step;   // stop after the next instruction
extern uint8_t monitor_break_ret;    // count returns, stop when the nesting drops to 0
extern uint8_t monitor_break_brk;    // BRK enters the monitor
extern int monitor_ret_nesting;      // +1 on calls and interrupts, -1 on returns (wrapping)

int monitor_run(void);

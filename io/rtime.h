// The R-Time 8 clock cartridge at $D5B8/$D5B9: a nibble-wide protocol over sixteen
// BCD registers; 0-6 read the host's local time, 7-15 read back what was written.
#pragma once

#include <cstdint>
#include <ctime>

extern int rtime_enabled;
extern int rtime_state;        // 0 expect a register, 1 high nibble next, 2 low nibble next
extern int rtime_register;     // 0-15
extern int rtime_high_nibble;  // already shifted left by 4
extern uint8_t rtime_registers[16];

// Where the clock's time comes from; tests put a fixed clock here.
extern time_t (*rtime_clock)(void);

void rtime_init(int *argc, char **argv);
uint8_t rtime_read_register(void);
void rtime_write_register(uint8_t value);
uint8_t rtime_read_clock(int field);  // BCD value of register 0-6, 0 for others

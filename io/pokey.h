// POKEY: keyboard, timers, interrupts, serial port and random numbers.
// Not built yet: the settings and the per-line and per-frame entry points.
#pragma once

#include <cstdint>

extern int pokey_new_enabled;
extern int pokey_stereo;

void pokey_init(int *argc, char **argv);
void pokey_run_scanline(void);
void pokey_run_frame(void);
uint8_t pokey_read_register(uint16_t address);
void pokey_write_register(uint16_t address, uint8_t value);

// Cartridges: images, types and bank switching. Not built yet: the power-up mapping call and the control area entry points.
#pragma once

#include <cstdint>

void cart_start(void);
uint8_t cart_read_d5xx(uint16_t address);
void cart_write_d5xx(uint16_t address, uint8_t value);
void cart_switch_bank_8000(uint16_t address);
void cart_switch_bank_9000(uint16_t address);

// The cartridge section of a state file. Not built yet: no cartridge can be inserted,
// so a save records none and a load reads a stored cartridge's name and leaves it out.
void cart_save_state(void);
void cart_load_state(void);

// ANTIC, GTIA and the screen started on their own over a flat RAM map, for tests
// that build a picture from fixed memory contents or run a small 6502 program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixture {

// All RAM (0xD000-0xD7FF hardware), zeroed; the processor spins at 0x0600 with
// interrupts masked; ANTIC and GTIA as after start-up and reset.
void display_start(int tv_mode = 262, int artif_mode = 0);
// Copy a 6502 program to `address` and start the processor there (I flag set).
void display_load_program(const std::vector<unsigned char> &code, uint16_t address);
void poke(uint16_t address, std::initializer_list<uint8_t> bytes);
void poke(uint16_t address, const std::vector<uint8_t> &bytes);

} // namespace fixture

// What the front end needs from the machine it runs on, chosen at compile time:
// the device's /dev/mem register blocks and OSS mixer, or the host's recording fakes.
#pragma once

#include <cstddef>
#include <cstdint>

// Map len bytes of the system-on-chip's registers at physical address phys; null on failure.
volatile uint8_t *platform_map_registers(uint32_t phys, size_t len);
void platform_unmap_registers(volatile uint8_t *block, size_t len);
void platform_close_registers(void);
// Store a 16- or 32-bit register value at offset within a mapped block.
void platform_write_register(volatile uint8_t *block, uint32_t offset, int bits, uint32_t value);

// Write the OSS master volume (left | right << 8); false when no mixer answered.
bool platform_write_mixer_volume(int value);

// The key number the device would deliver for the scancode SDL reports here.
int platform_key_number(int scancode);

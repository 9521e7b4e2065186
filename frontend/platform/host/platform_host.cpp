// A desktop: the register blocks are plain memory whose writes are recorded, the
// mixer records its volume, and X11's key scancodes (Linux key number + 8) are translated.
#include "frontend/platform/platform.h"
#include "frontend/platform/host/platform_host.h"

#include <cstdlib>
#include <cstring>

std::vector<HostRegisterBlock> platform_host_blocks;
std::vector<int> platform_host_mixer_writes;
std::vector<HostRegisterWrite> platform_host_register_writes;

volatile uint8_t *platform_map_registers(uint32_t phys, size_t len)
{
	HostRegisterBlock block;
	block.phys = phys;
	block.memory.assign(len, 0);
	platform_host_blocks.push_back(std::move(block));
	return platform_host_blocks.back().memory.data();
}

void platform_unmap_registers(volatile uint8_t *block, size_t)
{
	for (HostRegisterBlock &b : platform_host_blocks)
		if (b.memory.data() == block)
			b.unmapped = true;
}

void platform_close_registers(void)
{
}

void platform_write_register(volatile uint8_t *block, uint32_t offset, int bits, uint32_t value)
{
	uint32_t phys = 0;
	for (HostRegisterBlock &b : platform_host_blocks)
		if (b.memory.data() == block)
			phys = b.phys;
	for (int i = 0; i < bits / 8; i++)
		block[offset + i] = (uint8_t)(value >> (8 * i));
	platform_host_register_writes.push_back({phys + offset, bits, value});
}

bool platform_write_mixer_volume(int value)
{
	platform_host_mixer_writes.push_back(value);
	return true;
}

int platform_key_number(int scancode)
{
	return scancode >= 8 ? scancode - 8 : scancode;
}

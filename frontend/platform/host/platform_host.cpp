// A desktop: the register blocks are plain memory whose writes are recorded, the
// mixer records its volume, and X11's key scancodes (Linux key number + 8) are translated.
// With KORBELIN_HOST_RECORD naming a file, the register operations are also appended
// there as text lines, so that a test can follow a program run from outside.
#include "frontend/platform/platform.h"
#include "frontend/platform/host/platform_host.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

std::vector<HostRegisterBlock> platform_host_blocks;
std::vector<int> platform_host_mixer_writes;
std::vector<HostRegisterWrite> platform_host_register_writes;

__attribute__((format(printf, 1, 2))) static void record(const char *format, ...)
{
	static FILE *file = [] {
		const char *path = getenv("KORBELIN_HOST_RECORD");
		return path != nullptr && path[0] != '\0' ? fopen(path, "a") : nullptr;
	}();
	if (file == nullptr)
		return;
	va_list args;
	va_start(args, format);
	vfprintf(file, format, args);
	va_end(args);
	fflush(file);
}

volatile uint8_t *platform_map_registers(uint32_t phys, size_t len)
{
	HostRegisterBlock block;
	block.phys = phys;
	block.memory.assign(len, 0);
	platform_host_blocks.push_back(std::move(block));
	record("map %08x\n", (unsigned)phys);
	return platform_host_blocks.back().memory.data();
}

void platform_unmap_registers(volatile uint8_t *block, size_t)
{
	for (HostRegisterBlock &b : platform_host_blocks)
		if (b.memory.data() == block) {
			b.unmapped = true;
			record("unmap %08x\n", (unsigned)b.phys);
		}
}

void platform_close_registers(void)
{
	record("close\n");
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
	record("write %08x %d %08x\n", (unsigned)(phys + offset), bits, (unsigned)value);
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

/*
 * Sets the processor clock and the memory refresh that goes with it through two mapped register
 * blocks. soc_map_registers must succeed first, as soc_set_clock does nothing without both blocks.
 * soc_cpu_mhz remembers the last requested speed, so repeated requests write nothing and
 * soc_restore knows whether to go back to the default.
 */
#include "frontend/soc.h"

#include <cstdio>
#include <unistd.h>

#include "frontend/platform/platform.h"

int soc_cpu_mhz = SOC_DEFAULT_MHZ;

namespace {
volatile uint8_t *clock_block;
volatile uint8_t *memctl_block;
}

void soc_map_registers(void)
{
	clock_block = platform_map_registers(SOC_CLOCK_BASE, SOC_CLOCK_SIZE);
	memctl_block = platform_map_registers(SOC_MEMCTL_BASE, SOC_MEMCTL_SIZE);
	// half a mapping is no use: without both blocks the clock is left alone
	if (clock_block == nullptr || memctl_block == nullptr) {
		platform_unmap_registers(clock_block, SOC_CLOCK_SIZE);
		platform_unmap_registers(memctl_block, SOC_MEMCTL_SIZE);
		clock_block = memctl_block = nullptr;
		platform_close_registers();
	}
}

void soc_set_cpu_mhz(int mhz)
{
	if (mhz < 224 || mhz > 432)
		return;
	soc_apply_cpu_mhz(mhz);
}

void soc_apply_cpu_mhz(int mhz)
{
	if (mhz == soc_cpu_mhz)
		return;
	// Recorded even when it is out of range or no registers are mapped.
	soc_cpu_mhz = mhz;
	if (mhz >= 224 && mhz <= 432)
		soc_set_clock((uint32_t)mhz * 1000000u);
}

void soc_set_clock(uint32_t hz)
{
	if (clock_block == nullptr || memctl_block == nullptr)
		return;
	// Integer division makes this coarse: 336 MHz gives 1000000000 / hz = 2, 15625 / 2 = 7812,
	// shifted to 122, so 123; 224 MHz gives 62. hz must lie between 1 and 1000000000, or a
	// division by zero follows.
	uint32_t refresh = ((15625u / (1000000000u / hz)) >> 6) + 1;
	if (refresh > 255)
		refresh = 255;
	platform_write_register(clock_block, 0x00, 32, 0x40022220u);
	// At 336 MHz the field is 56 - 2 = 54 and the next register gets 3 - 1 = 2. The division drops
	// remainders, so 346 MHz writes the same field as 342.
	platform_write_register(clock_block, 0x10, 32, ((hz / 6000000u) - 2) << 23 | 0x120u);
	platform_write_register(clock_block, 0x6C, 32, hz / 96000000u - 1);
	platform_write_register(memctl_block, 0x88, 16, refresh);
	platform_write_register(memctl_block, 0x8C, 16, refresh);
}

void soc_restore(void)
{
	// The clock goes back before the blocks are unmapped, since soc_set_clock needs them.
	if (soc_cpu_mhz != SOC_DEFAULT_MHZ) {
		soc_cpu_mhz = SOC_DEFAULT_MHZ;
		soc_set_clock(SOC_DEFAULT_MHZ * 1000000u);
	}
	platform_unmap_registers(clock_block, SOC_CLOCK_SIZE);
	platform_unmap_registers(memctl_block, SOC_MEMCTL_SIZE);
	clock_block = memctl_block = nullptr;
	platform_close_registers();
	// This closes the standard streams too, so nothing can be printed through stdio afterwards.
	fcloseall();
	sync();
}

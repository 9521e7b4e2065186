/*
 * Drives the emulator's global processor state directly: a flat machine is set up first, then code
 * is put into RAM and run, with antic_xpos serving as the cycle counter.
 */
#include "tests/support/cpu_fixture.h"

#include <cstring>

#include "core/cpu.h"
#include "core/escape.h"
#include "core/memory.h"
#include "display/antic.h"
#include "textui/monitor.h"

namespace fixture {

void cpu_flat_machine(uint16_t pc)
{
	memset(mem_ram, 0, sizeof mem_ram);
	memset(mem_attrib, MEM_ATTR_RAM, sizeof mem_attrib);
	mem_cart_bank_windows = 0;
	esc_clear_all();
	antic_xpos = 0;
	antic_xpos_limit = 0;
	antic_ypos = 0;
	antic_drawn_x = ANTIC_NO_LINE;
	antic_wsync_halt = 0;
	antic_wsync_delayed = 0;
	monitor_break_addr = 0xD000;
	monitor_break_line = 999;
	monitor_break_step = monitor_break_ret = monitor_break_brk = 0;
	monitor_ret_nesting = 0;
	cpu_rts_hook = nullptr;
	cpu_crash_code = -1;
	cpu_reg_a = cpu_reg_x = cpu_reg_y = 0;
	cpu_reset();
	cpu_reg_pc = pc;
}

void cpu_poke(uint16_t address, const std::vector<uint8_t> &bytes)
{
	// The 16-bit address wraps, so bytes past 0xFFFF continue at 0.
	for (uint8_t b : bytes)
		mem_ram[address++] = b;
}

int cpu_step(void)
{
	// Starting from 0, one instruction already reaches the limit of 1, and antic_xpos is left
	// holding its cycles.
	antic_xpos = 0;
	cpu_run(1);
	return antic_xpos;
}

uint8_t cpu_status(void)
{
	cpu_pack_status();
	return cpu_reg_p;
}

void cpu_set_status(uint8_t p)
{
	cpu_reg_p = p;
	cpu_unpack_status();
}

uint16_t cpu_run_functional_test(const std::vector<uint8_t> &image, long long *cycles)
{
	cpu_flat_machine(0x0400);
	memcpy(mem_ram, image.data(), image.size() < sizeof mem_ram ? image.size() : sizeof mem_ram);
	for (;;) {
		antic_xpos = 0;
		// A trap is looked for only between slices, so the total includes the cycles spent looping
		// in it until the slice ends.
		cpu_run(1 << 20);
		*cycles += antic_xpos;
		// a trap is an instruction that leads back to itself
		uint16_t at = cpu_reg_pc;
		*cycles += cpu_step();
		if (cpu_reg_pc == at)
			return at;
	}
}

} // namespace fixture

// The slice loop: limits, interrupts, WSYNC hold, monitor breaks, histories.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/cpu.h"
#include "core/escape.h"
#include "core/machine.h"
#include "core/memory.h"
#include "display/antic.h"
#include "tests/support/cpu_fixture.h"
#include "textui/monitor.h"

namespace {

// A monitor that notes where it was entered and lets the emulation go on.
std::vector<uint16_t> monitor_pcs;
std::function<void()> monitor_action;
int fake_monitor(int)
{
	monitor_pcs.push_back(cpu_reg_pc);
	if (monitor_action)
		monitor_action();
	return 1;
}

struct CpuLoop : testing::Test {
	MachineFrontend saved = machine_frontend;
	void SetUp() override
	{
		fixture::cpu_flat_machine(0x0200);
		monitor_pcs.clear();
		monitor_action = nullptr;
		machine_frontend.exit = fake_monitor;
		// IRQ handler at 0x4000, NMI handler at 0x5000: NOPs
		mem_ram[0xFFFE] = 0x00;
		mem_ram[0xFFFF] = 0x40;
		mem_ram[0xFFFA] = 0x00;
		mem_ram[0xFFFB] = 0x50;
		for (int i = 0; i < 0x100; i++)
			mem_ram[0x4000 + i] = mem_ram[0x5000 + i] = 0xEA;
	}
	void TearDown() override { machine_frontend = saved; }
	void run(int from, int limit)
	{
		antic_xpos = from;
		cpu_run(limit);
	}
};

// Interrupt line asserted at entry: whether and when the handler starts.
struct IrqCase {
	const char *what;
	std::vector<uint8_t> code;  // at 0x0200
	uint8_t status;             // before the slice
	int from, limit;
	bool taken;
	uint16_t pushed_pc;         // return address on the stack
	uint8_t pushed_status;
};

TEST_F(CpuLoop, InterruptLineIsTestedOnlyAtEntryAndAfterCliPlpRti)
{
	const IrqCase cases[] = {
	    {"at entry, I clear", {0xEA}, 0x30, 0, 8, true, 0x0200, 0x20},
	    {"at entry, slice already over", {0xEA}, 0x30, 8, 8, false, 0, 0},
	    {"at entry, I set", {0xEA}, 0x34, 0, 2, false, 0, 0},
	    {"CLI with cycles left", {0x58, 0xEA}, 0x34, 0, 20, true, 0x0201, 0x20},
	    {"CLI ending at the limit", {0x58, 0xEA}, 0x34, 0, 2, false, 0, 0},
	    {"PLP clearing I", {0x28, 0xEA}, 0x34, 0, 20, true, 0x0201, 0x21},
	    {"RTI to I clear", {0x40}, 0x34, 0, 20, true, 0x0300, 0x23},
	};
	for (const IrqCase &c : cases) {
		SCOPED_TRACE(c.what);
		SetUp();
		fixture::cpu_poke(0x0200, c.code);
		fixture::cpu_set_status(c.status);
		// stack for PLP (status 0x21) and RTI (status 0x23, return 0x0300)
		cpu_reg_s = 0xFC;
		mem_ram[0x1FD] = c.code[0] == 0x28 ? 0x21 : 0x23;
		mem_ram[0x1FE] = 0x00;
		mem_ram[0x1FF] = 0x03;
		cpu_irq = 1;
		uint8_t s0 = c.code[0] == 0x28 ? 0xFD : c.code[0] == 0x40 ? 0xFF : 0xFC;
		run(c.from, c.limit);
		if (c.taken) {
			EXPECT_GE(cpu_reg_pc, 0x4000);
			EXPECT_EQ(cpu_reg_s, (uint8_t)(s0 - 3));
			EXPECT_EQ(mem_ram[0x100 + s0], c.pushed_pc >> 8);
			EXPECT_EQ(mem_ram[0x100 + (uint8_t)(s0 - 1)], c.pushed_pc & 0xFF);
			EXPECT_EQ(mem_ram[0x100 + (uint8_t)(s0 - 2)], c.pushed_status);
			EXPECT_TRUE(fixture::cpu_status() & 0x04);
			EXPECT_EQ(monitor_ret_nesting, 1);
		} else {
			EXPECT_LT(cpu_reg_pc, 0x4000);
			EXPECT_EQ(monitor_ret_nesting, 0);
		}
		cpu_irq = 0;
	}
}

TEST_F(CpuLoop, SliceRunsWholeInstructions)
{
	// INC abs,X (7 cycles) started at limit - 1 ends 6 past the limit
	fixture::cpu_poke(0x0200, {0xFE, 0x00, 0x30, 0xEA});
	run(9, 10);
	EXPECT_EQ(antic_xpos, 16);
	EXPECT_EQ(antic_xpos_limit, 10);
	EXPECT_EQ(cpu_reg_pc, 0x0203);
	EXPECT_EQ(antic_xpos_published.load(), 16);
	// nothing runs at or past the limit
	run(10, 10);
	EXPECT_EQ(cpu_reg_pc, 0x0203);
	EXPECT_EQ(antic_xpos, 10);
}

TEST_F(CpuLoop, IrqRaisedInsideASliceWaitsForTheNextSlice)
{
	// an escape raises the line; the LDA after it does not take the interrupt
	esc_add(0x0200, 0x40, [] { cpu_irq = 1; });
	fixture::cpu_poke(0x0202, {0xA9, 0x01, 0xEA, 0xEA});
	fixture::cpu_set_status(0x30);
	run(0, 6);
	EXPECT_EQ(cpu_reg_pc, 0x0205);
	run(0, 1);
	EXPECT_EQ(cpu_reg_pc, 0x4000) << "taken at the start of the next slice";
	cpu_irq = 0;
}

TEST_F(CpuLoop, NmiIgnoresI)
{
	fixture::cpu_set_status(0x34);
	cpu_flag_c = 1;
	antic_xpos = 3;
	cpu_nmi();
	EXPECT_EQ(cpu_reg_pc, 0x5000);
	EXPECT_EQ(antic_xpos, 10);
	EXPECT_EQ(cpu_reg_s, 0xFC);
	EXPECT_EQ(mem_ram[0x1FF], 0x02);
	EXPECT_EQ(mem_ram[0x1FE], 0x00);
	EXPECT_EQ(mem_ram[0x1FD], 0x25) << "B clear, bit 5, I and C as held";
	EXPECT_EQ(monitor_ret_nesting, 1);
}

TEST_F(CpuLoop, FlagBytesSurviveBetweenSlices)
{
	// Z set in its byte while the stored status still has bit 1 clear
	cpu_reg_p = 0x30;
	cpu_flag_z = 0;
	fixture::cpu_poke(0x0200, {0xEA, 0xF0, 0x10});
	run(0, 1);
	run(0, 1);
	EXPECT_EQ(cpu_reg_pc, 0x0213) << "BEQ saw Z";
}

// WSYNC hold: where the processor resumes, on undrawn and drawn lines.
struct WsyncCase {
	const char *what;
	bool drawn;
	int delayed;
	int limit;
	int resume_at;  // -1: returns without running
};

TEST_F(CpuLoop, WsyncHoldResumesAtTheSyncPoint)
{
	int fake_a2c[ANTIC_LINE_CYCLES + 9], fake_c2a[ANTIC_LINE_CYCLES + 9];
	for (int i = 0; i < ANTIC_LINE_CYCLES + 9; i++) {
		fake_a2c[i] = i / 2;  // half the cycles taken by DMA
		fake_c2a[i] = 2 * i;
	}
	const WsyncCase cases[] = {
	    {"undrawn, full line", false, 0, 114, 106},
	    {"undrawn, slice ends before the point", false, 0, 105, -1},
	    {"undrawn, delayed, point is the limit", false, 1, 106, -1},
	    {"drawn", true, 0, 114, 53},
	    {"drawn, delayed", true, 1, 114, 54},
	    {"drawn, slice ends before the point", true, 1, 53, -1},
	};
	const int *old_a2c = antic_antic2cpu_map, *old_c2a = antic_cpu2antic_map;
	for (const WsyncCase &c : cases) {
		SCOPED_TRACE(c.what);
		SetUp();
		antic_antic2cpu_map = fake_a2c;
		antic_cpu2antic_map = fake_c2a;
		antic_drawn_x = c.drawn ? 12 : ANTIC_NO_LINE;
		antic_wsync_halt = 1;
		antic_wsync_delayed = c.delayed;
		antic_xpos_limit = 40;
		antic_xpos = 30;
		cpu_pc_history_index = 0;
		cpu_run(c.limit);
		if (c.resume_at < 0) {
			EXPECT_EQ(antic_xpos, 30);
			EXPECT_EQ(antic_xpos_limit, 40);
			EXPECT_EQ(antic_wsync_halt, 1);
			EXPECT_EQ(cpu_reg_pc, 0x0200);
		} else {
			EXPECT_EQ(antic_wsync_halt, 0);
			EXPECT_EQ(antic_wsync_delayed, 0);
			EXPECT_EQ(antic_xpos_limit, c.limit);
			int beam = c.drawn ? fake_c2a[c.resume_at] : c.resume_at;
			EXPECT_EQ(cpu_pc_history[0], 0x0200);
			EXPECT_EQ(cpu_pc_history_pos[0], beam);
		}
	}
	antic_antic2cpu_map = old_a2c;
	antic_cpu2antic_map = old_c2a;
	antic_drawn_x = ANTIC_NO_LINE;
}

TEST_F(CpuLoop, BreakpointsEnterTheMonitor)
{
	fixture::cpu_poke(0x0200, {0xEA, 0xEA, 0xEA, 0xEA});
	// PC breakpoint: the monitor sees the instruction's address, then it runs at once
	monitor_break_addr = 0x0201;
	run(0, 6);
	EXPECT_EQ(monitor_pcs, std::vector<uint16_t>{0x0201});
	EXPECT_EQ(cpu_reg_pc, 0x0203);

	// scan-line breakpoint: before every instruction on that line
	SetUp();
	fixture::cpu_poke(0x0200, {0xEA, 0xEA, 0xEA});
	antic_ypos = 20;
	monitor_break_line = 20;
	run(0, 6);
	EXPECT_EQ(monitor_pcs, (std::vector<uint16_t>{0x0200, 0x0201, 0x0202}));
	monitor_break_line = 999;
	antic_ypos = 0;

	// single step: after the instruction, with the PC at the next one
	SetUp();
	fixture::cpu_poke(0x0200, {0xA9, 0x05, 0xEA});
	monitor_break_step = 1;
	monitor_action = [] {
		monitor_break_step = 0;
		cpu_reg_a = 0x77;  // the monitor may change registers
	};
	run(0, 4);
	EXPECT_EQ(monitor_pcs, std::vector<uint16_t>{0x0202});
	EXPECT_EQ(cpu_reg_a, 0x77);
	EXPECT_EQ(cpu_reg_pc, 0x0203);
}

TEST_F(CpuLoop, BrkEntersTheMonitorOrTheInterrupt)
{
	fixture::cpu_poke(0x0200, {0x00, 0xFF, 0xEA});
	monitor_break_brk = 1;
	run(0, 1);
	EXPECT_EQ(monitor_pcs, std::vector<uint16_t>{0x0201});
	EXPECT_EQ(cpu_reg_s, 0xFF) << "nothing pushed";
	EXPECT_EQ(antic_xpos, 7);

	SetUp();
	fixture::cpu_poke(0x0200, {0x00, 0xFF, 0xEA});
	mem_ram[0x4000] = 0x40;  // RTI
	fixture::cpu_set_status(0x31);
	run(0, 1);
	EXPECT_EQ(cpu_reg_pc, 0x4000);
	EXPECT_EQ(mem_ram[0x1FD], 0x31) << "B and bit 5 as held";
	EXPECT_EQ(monitor_ret_nesting, 1);
	run(0, 1);
	EXPECT_EQ(cpu_reg_pc, 0x0202) << "RTI lands two bytes after BRK";
}

TEST_F(CpuLoop, BreakOnReturnCountsNesting)
{
	// JSR 0x0300; RTS at 0x0300 returns to 0x0203, whose RTS returns to 0x1235
	fixture::cpu_poke(0x0200, {0x20, 0x00, 0x03, 0x60});
	mem_ram[0x0300] = 0x60;
	cpu_reg_s = 0xFD;
	mem_ram[0x1FE] = 0x34;
	mem_ram[0x1FF] = 0x12;
	monitor_break_ret = 1;
	monitor_ret_nesting = 1;
	static int nesting_seen;
	nesting_seen = -99;
	monitor_action = [] {
		nesting_seen = monitor_ret_nesting;
		monitor_break_ret = 0;
		monitor_break_step = 0;
	};
	run(0, 18);
	EXPECT_EQ(monitor_pcs, std::vector<uint16_t>{0x1235});
	EXPECT_EQ(nesting_seen, 0);
}

TEST_F(CpuLoop, ReturnNestingWraps)
{
	monitor_ret_nesting = INT32_MAX;
	fixture::cpu_poke(0x0200, {0x20, 0x00, 0x03});
	run(0, 1);
	EXPECT_EQ(monitor_ret_nesting, INT32_MIN);
}

TEST_F(CpuLoop, RtsHookRunsOnce)
{
	static int calls;
	calls = 0;
	fixture::cpu_poke(0x0200, {0x20, 0x00, 0x03, 0x20, 0x00, 0x03});
	mem_ram[0x0300] = 0x60;
	cpu_rts_hook = [] { calls++; };
	run(0, 24);
	EXPECT_EQ(calls, 1);
	EXPECT_EQ(cpu_rts_hook, nullptr);
}

TEST_F(CpuLoop, HistoriesRecordInstructionsAndJumps)
{
	// JSR 0x0300; at 0x0300 JMP (0x0400) -> 0x0210; NOP
	fixture::cpu_poke(0x0200, {0x20, 0x00, 0x03});
	fixture::cpu_poke(0x0300, {0x6C, 0x00, 0x04});
	fixture::cpu_poke(0x0400, {0x10, 0x02});
	mem_ram[0x0210] = 0xEA;
	antic_ypos = 3;
	cpu_pc_history_index = 62;
	cpu_jump_history_index = 15;
	run(10, 22);
	EXPECT_EQ(cpu_pc_history[62], 0x0200);
	EXPECT_EQ(cpu_pc_history_pos[62], (3 << 8) + 10);
	EXPECT_EQ(cpu_pc_history[63], 0x0300);
	EXPECT_EQ(cpu_pc_history_pos[63], (3 << 8) + 16);
	EXPECT_EQ(cpu_pc_history[0], 0x0210);
	EXPECT_EQ(cpu_pc_history_index, 1);
	EXPECT_EQ(cpu_jump_history[15], 0x0200);
	EXPECT_EQ(cpu_jump_history[0], 0x0300);
	EXPECT_EQ(cpu_jump_history_index, 1);
	antic_ypos = 0;
}

TEST_F(CpuLoop, MonitorQuitEndsTheProcess)
{
	monitor_break_addr = 0x0200;
	machine_frontend.exit = [](int) { return 0; };
	EXPECT_EXIT(run(0, 10), testing::ExitedWithCode(0), "");
}

} // namespace

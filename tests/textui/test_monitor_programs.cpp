// The monitor driving a real 6502 program (tests/asm/monitor_steps.s) on a running
// XL/XE: PC and scan-line breakpoints hit inside frames, step over, run to return,
// single step, break on BRK, the stack and the histories, quitting and restarting.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "core/cpu.h"
#include "core/machine.h"
#include "core/memory.h"
#include "tests/support/headless_machine.h"
#include "tests/support/monitor_console.h"
#include "textui/monitor.h"

namespace {

int hook_calls;

// The monitor behind the platform exit, as the program installs it.
int exit_to_monitor(int run_monitor)
{
	hook_calls++;
	return run_monitor ? monitor_run() : 0;
}

void clear_breaks(void)
{
	monitor_break_addr = 0xD000;
	monitor_break_line = 999;
	monitor_break_step = monitor_break_ret = monitor_break_brk = monitor_step_over = 0;
	monitor_last_line[0] = '\0';
}

struct MonitorProgram : testing::Test {
	MachineFrontend saved = machine_frontend;
	void SetUp() override
	{
		fixture::start_machine(MACHINE_TYPE_XLXE, 64);
		fixture::run_frames(2);
		fixture::load_program("monitor_steps", 0x0000, 0x2000);
		clear_breaks();
		monitor_labels_builtin = 1;
		monitor_free_user_labels();
		hook_calls = 0;
		machine_frontend.exit = exit_to_monitor;
	}
	void TearDown() override
	{
		machine_frontend = saved;
		clear_breaks();
	}
};

// Each pattern must match after the previous one; "^" ties a pattern to the end of the
// one before it.
void expect_in_order(const std::string &text, const std::vector<std::string> &patterns)
{
	auto from = text.cbegin();
	for (const std::string &p : patterns) {
		std::smatch m;
		ASSERT_TRUE(std::regex_search(from, text.cend(), m, std::regex(p)))
		    << "not found: " << p << "\nin what follows:\n" << std::string(from, text.cend());
		from = m[0].second;
	}
}

TEST_F(MonitorProgram, StepsBreakpointsAndReturnsInARunningProgram)
{
	fixture::MonitorConsole console(
	    "BPC 200B\nCONT\n"               // entered as from the menus, at the start
	    "O\n"                            // at the JSR: step over it
	    "SHOW\nBPC\nBPC 201A\nCONT\n"    // after it, the breakpoint is gone
	    "STACK\nBPC D000\nR\n"           // inside the inner call: run until it returns
	    "G\n"                            // one instruction: the outer RTS
	    "H\nJUMPS\nBBRK ON\nCONT\n"      // at the BRK
	    "BBRK OFF\nBLINE 100\nCONT\n"    // past it, until scan line 100
	    "BLINE 999\nSHOW\nCONT\n");
	EXPECT_EQ(monitor_run(), 1);
	int frames = 0;
	while (!console.script_used_up() && frames++ < 10)
		fixture::run_frames(1);
	std::string out = console.output();
	EXPECT_EQ(hook_calls, 7);
	const std::string regs = R"( *\d+ +\d+ )";
	expect_in_order(out, {
	    R"(PC=2000: 78        SEI\n> Breakpoint at PC=200B\n> )",
	    R"(^\(breakpoint at 200B\)\n)" + regs + R"(A=11 X=FF Y=\w\w S=FF P=\S+ PC=200B: 20 1A 20  JSR \$201A\n> )",
	    "^" + regs + R"(A=33 X=FF Y=\w\w S=FF P=\S+ PC=200E: 85 80     STA \$80     ;LOMEM\n> )",
	    "^" + regs + R"(A=33 .* PC=200E: .*\n> PC breakpoint disabled\n> Breakpoint at PC=201A\n> )",
	    R"(^\(breakpoint at 201A\)\n)" + regs + R"(A=33 X=FF Y=\w\w S=FB P=\S+ PC=201A: 18        CLC\n> )",
	    R"(^01FC: 20 20  201E: JSR 201A\n01FE: 12 20  2010: JSR 201E\n> PC breakpoint disabled\n> )",
	    R"(^\(returned\)\n)" + regs + R"(A=55 X=FF Y=\w\w S=FD P=\S+ PC=2021: 60        RTS\n> )",
	    "^" + regs + R"(A=55 X=FF Y=\w\w S=FF P=\S+ PC=2013: 00        BRK\n> )",
	    R"(\d 2021: 60        RTS\n> )",               // the last instruction executed
	    R"(\n201E: 20 1A 20  JSR \$201A\n> > )",       // the last JSR
	    "^" + regs + R"(A=55 X=FF Y=\w\w S=FF P=\S+ PC=2014: EA        NOP\n> )",
	    R"(^> Breakpoint set at scanline 100\n> \(breakpoint at scanline 100\)\n100 +\d+ A=55 )",
	    R"(> BLINE disabled\n)",
	});
	EXPECT_EQ(mem_ram[0x80], 0x33);
	EXPECT_EQ(mem_ram[0x81], 1);
	EXPECT_EQ(cpu_reg_pc, 0x2017);  // spinning
	EXPECT_EQ(monitor_break_addr, 0xD000);
}

TEST_F(MonitorProgram, RegistersChangedInTheMonitorAreWhatTheProgramRunsWith)
{
	// at the ADC of the first call: another A, and the carry the CLC just cleared
	fixture::MonitorConsole console("BPC 201B\nCONT\nSETA 40\nSETC 1\nBPC D000\nCONT\n");
	monitor_run();
	for (int frames = 0; !console.script_used_up() && frames < 5; frames++)
		fixture::run_frames(1);
	EXPECT_EQ(mem_ram[0x80], 0x63);
}

TEST_F(MonitorProgram, QuitAtABreakpointEndsTheProgram)
{
	EXPECT_EXIT(
	    {
		    fixture::MonitorConsole console("BPC 200B\nCONT\nQUIT\n");
		    monitor_run();
		    fixture::run_frames(3);
		    std::_Exit(3);  // not reached: the quit ends the process
	    },
	    testing::ExitedWithCode(0), "");
}

TEST_F(MonitorProgram, ColdAndWarmStartRestartTheMachine)
{
	uint16_t reset = (uint16_t)(mem_ram[0xFFFC] | mem_ram[0xFFFD] << 8);
	mem_ram[0x244] = 0;
	EXPECT_EQ(fixture::monitor_session("WARMSTART\n").result, 1);
	EXPECT_EQ(cpu_reg_pc, reset);
	EXPECT_EQ(mem_ram[0x244], 0);  // COLDST
	EXPECT_EQ(fixture::monitor_session("COLDSTART\n").result, 1);
	EXPECT_EQ(cpu_reg_pc, reset);
	EXPECT_EQ(mem_ram[0x244], 1);
}

} // namespace

// The platform exit hook: the monitor runs behind it, and the processor's break points
// reach it through machine_exit(1).
#include <gtest/gtest.h>

#include <cstdio>

#include "core/cpu.h"
#include "core/machine.h"
#include "frontend/fe_game.h"
#include "frontend/fe_main.h"
#include "io/sio.h"
#include "tests/support/disk_images.h"
#include "tests/support/headless_machine.h"
#include "tests/support/monitor_console.h"
#include "tests/support/ui_screen.h"
#include "textui/monitor.h"

namespace {

// The argument of fe_exit decides whether the monitor runs, and its result whether the machine
// goes on: CONT gives 1, QUIT gives 0. With argument 0 it returns 0 and leaves the console script
// unread.
TEST(FrontendExit, RunsTheMonitorOnlyWhenAskedAndGoesOnWhenItSaysSo)
{
	fe_state.snd_enable = 0;
	{
		fixture::MonitorConsole console("CONT\n");
		EXPECT_EQ(fe_exit(1), 1);
		EXPECT_TRUE(console.script_used_up());
	}
	{
		fixture::MonitorConsole console("QUIT\n");
		EXPECT_EQ(fe_exit(1), 0);
	}
	{
		fixture::MonitorConsole console("CONT\n");
		EXPECT_EQ(fe_exit(0), 0);
		EXPECT_FALSE(console.script_used_up());  // the monitor never ran
	}
}

TEST(FrontendExit, ABreakpointInAFrameEntersTheMonitor)
{
	MachineFrontend saved = machine_frontend;
	fe_state.snd_enable = 0;
	fixture::start_machine(MACHINE_TYPE_XLXE, 64);
	fixture::load_program("monitor_steps", 0x0000, 0x2000);
	machine_frontend.exit = fe_exit;
	// The first command moves the break point from 200B to D000, and SETPC resumes at 2017, so the
	// final register and address show that all three commands ran.
	monitor_break_addr = 0x200B;
	fixture::MonitorConsole console("BPC D000\nSETPC 2017\nCONT\n");
	fixture::run_frames(1);
	// The hook table is global, so it is put back before the checks.
	machine_frontend = saved;
	EXPECT_NE(console.output().find("(breakpoint at 200B)\n"), std::string::npos) << console.output();
	EXPECT_TRUE(console.script_used_up());
	EXPECT_EQ(cpu_reg_pc, 0x2017);
	EXPECT_EQ(monitor_break_addr, 0xD000);
}

void report_drive_1(void)
{
	fprintf(stderr, "at exit D1 holds %s\n", sio_drive_names[0]);
}

// "Enter Monitor" in the built-in menus, and the monitor quits: the program ends with
// status 0 after the drive images were closed.
TEST(FrontendExitDeathTest, EnterMonitorFromTheMenusAndQuit)
{
	fe_state.snd_enable = 0;
	fixture::HeadlessMachine m(fixture::xl_with_free_roms(false));
	fixture::TempDir dir;
	std::string disk = fixture::write_bytes(dir.file("game.atr"), fixture::make_disk({true, 128, 720, 0, false}));
	EXPECT_EXIT(
		{
			if (!sio_mount(1, disk.c_str(), 0))
				std::_Exit(3);
			fprintf(stderr, "before D1 holds %s\n", sio_drive_names[0]);
			atexit(report_drive_1);
			fixture::UiScript script(fixture::ui_downs(17));
			machine_frontend.exit = fe_exit;
			fixture::MonitorConsole console("QUIT\n");
			m.frame_with_key(MACHINE_KEY_UI);
			std::_Exit(4);  // the menus came back
		},
		::testing::ExitedWithCode(0), "before D1 holds .*game\\.atr\n(.|\n)*at exit D1 holds Empty\n");
	fe_state.snd_enable = 1;
}

} // namespace

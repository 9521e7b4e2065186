#include <gtest/gtest.h>

#include "core/cpu.h"
#include "core/machine.h"
#include "core/memory.h"
#include "tests/support/headless_machine.h"

namespace {

// Without any OS image the replacement OS starts and halts with its message on screen.
TEST(BuiltinOsRun, HaltsWithItsMessage)
{
	for (int type : {MACHINE_TYPE_XLXE, MACHINE_TYPE_OSB}) {
		fixture::MachineSetup setup = fixture::xl_without_roms();
		setup.type = type;
		setup.ram_kb = type == MACHINE_TYPE_XLXE ? 64 : 48;
		fixture::HeadlessMachine m(setup);
		m.run_frames(5);
		SCOPED_TRACE(type);
		EXPECT_EQ(m.peek_word(0xFFFC), 0xF800);
		EXPECT_TRUE(m.screen_contains("EMULATION HALTED"));
		EXPECT_TRUE(m.screen_contains("atarixl.rom"));
		// parked in its endless loop inside the image
		EXPECT_GE(cpu_reg_pc, 0xF800);
		EXPECT_LT(cpu_reg_pc, 0xF864);
		EXPECT_EQ(m.peek_word(0x230), 0xF864) << "its own display list";
	}
}

} // namespace

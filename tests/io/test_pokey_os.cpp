// The keyboard through the free OS: key codes handed in per frame become keyboard
// interrupts, the OS reads KBCODE and its editor puts the characters on the screen.
// The OS's own SIO runs through POKEY's serial port first: its boot attempt, with no
// drive answering, has to time out on the serial interrupts before the editor starts.
#include <gtest/gtest.h>

#include "core/machine.h"
#include "io/input.h"
#include "io/sio.h"
#include "tests/support/headless_machine.h"

namespace {

TEST(PokeyOs, KeyCodesAreTypedIntoTheMemoPad)
{
	fixture::MachineSetup setup = fixture::xl_with_free_roms(false);
	setup.type = MACHINE_TYPE_OSB;
	setup.ram_kb = 48;
	fixture::HeadlessMachine m(setup);
	sio_patch_enabled = 0;
	ASSERT_TRUE(machine_setup());
	ASSERT_TRUE(m.run_until([&] { return m.screen_contains("memo pad"); }, 600)) << "the editor did not start";
	// H E L L O space 4 2, each held three frames (a held key types once) and released
	// long enough for the OS to take the same key again
	for (int k : {0x39, 0x2A, 0x00, 0x00, 0x08, 0x21, 0x18, 0x1E}) {
		for (int f = 0; f < 3; f++)
			m.frame_with_key(k);
		for (int f = 0; f < 6; f++)
			m.frame_with_key(MACHINE_KEY_NONE);
	}
	m.run_frames(5);
	EXPECT_TRUE(m.screen_contains("HELLO 42")) << [&] {
		std::string s;
		for (const std::string &row : m.screen_text())
			s += "[" + row + "]\n";
		return s;
	}();
	sio_patch_enabled = 1;
}

} // namespace

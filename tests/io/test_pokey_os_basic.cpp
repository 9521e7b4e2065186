// Needs BASIC's banking, the PIA's port A and GTIA's triggers: move to
// tests/io/test_pokey_os_basic.cpp once the memory and display units are merged.
// The keyboard and the joysticks through the free OS and BASIC: key codes handed in per
// frame are typed into BASIC, stick and trigger reach the OS shadows. The OS's own SIO
// runs through POKEY's serial port: its boot attempt times out on the serial interrupts
// before BASIC starts.
#include <gtest/gtest.h>

#include "core/machine.h"
#include "io/input.h"
#include "io/sio.h"
#include "tests/support/headless_machine.h"

namespace {

// BASIC up on the free ROMs, booted without the SIO patch.
void start_basic(fixture::HeadlessMachine &m)
{
	sio_patch_enabled = 0;
	ASSERT_TRUE(machine_setup());
	ASSERT_TRUE(m.run_until([&] { return m.screen_contains("Ready"); }, 600)) << "no Ready prompt";
}

TEST(PokeyOs, KeyCodesAreTypedIntoBasic)
{
	fixture::HeadlessMachine m(fixture::xl_with_free_roms(true));
	start_basic(m);
	// P R I N T space 2 + 2 RETURN, each held two frames and released two
	for (int k : {0x0A, 0x28, 0x0D, 0x23, 0x2D, 0x21, 0x1E, 0x06, 0x1E, 0x0C}) {
		m.frame_with_key(k);
		m.frame_with_key(k);
		m.frame_with_key(MACHINE_KEY_NONE);
		m.frame_with_key(MACHINE_KEY_NONE);
	}
	m.run_frames(10);
	std::optional<std::string> answer = m.row_below("PRINT 2+2");
	ASSERT_TRUE(answer) << "the typed line is not on the screen";
	EXPECT_EQ(answer->substr(0, 3), "  4");
	sio_patch_enabled = 1;
}

uint8_t os_stick = 0x0F, os_trigger = 1;
int os_sticks(int pair)
{
	return pair == 0 ? (0xF0 | os_stick) : 0xFF;
}
int os_trig(int port)
{
	return port == 0 ? os_trigger : 1;
}

TEST(PokeyOs, SticksAndTriggerReachTheOsShadows)
{
	fixture::HeadlessMachine m(fixture::xl_with_free_roms(true));
	start_basic(m);
	InputJoysticks saved = input_joysticks;
	input_joysticks = {os_sticks, os_trig};
	for (uint8_t d : {0x0F, 0x0E, 0x0D, 0x0B, 0x07, 0x0A, 0x06, 0x09, 0x05}) {
		os_stick = d;
		os_trigger = d == 0x0F ? 0 : 1;
		m.run_frames(2);
		EXPECT_EQ(m.peek(0x278), d) << "STICK0";
		EXPECT_EQ(m.peek(0x284), os_trigger) << "STRIG0";
	}
	input_joysticks = saved;
	sio_patch_enabled = 1;
}

} // namespace

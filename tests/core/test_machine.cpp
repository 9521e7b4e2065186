/*
 * Checks how the machine is built, patched, started and paced, using a made-up OS ROM in place of
 * a real one. The fixture fills that ROM, clears the escapes and initialises memory, in that
 * order, because the patches compare ROM bytes while memory is set up. Tests then look at the
 * patched RAM and the handler table, or run whole frames and look at console keys, frame counts
 * and chip registers. Nearly all of this state is global, so settings are reset around each test
 * and several tests also put values back by hand.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/escape.h"
#include "core/machine.h"
#include "core/memory.h"
#include "display/antic.h"
#include "display/gtia.h"
#include "display/screen.h"
#include "io/binload.h"
#include "io/cassette.h"
#include "io/input.h"
#include "io/pia.h"
#include "io/sio.h"
#include "tests/support/machine_fixture.h"

namespace {

// An OS image with the cassette-open code the patches look for and the checksum
// test's branches; everything else is NOPs and a reset vector.
void build_os_image(int type)
{
	// Code that runs into unplanted areas just slides on, and 0xEA doubles as the mark of an
	// unpatched byte in the tests below.
	memset(mem_os_rom, 0xEA, sizeof mem_os_rom);
	bool xl = type == MACHINE_TYPE_XLXE;
	unsigned base = xl ? 0xC000 : 0xD800;
	// Turns a CPU address into a ROM offset. The XL/XE image begins at 0xC000 and the other at
	// 0xD800, so 0xFD13 becomes 0x3D13 and 0xEF74 becomes 0x1774.
	auto at = [&](unsigned address) { return &mem_os_rom[address - base]; };
	const uint8_t load_code[] = {0xA9, 0x03, 0x8D, 0x2A, 0x02};
	memcpy(at(xl ? 0xFD13 : 0xEF74), load_code, 5);
	const uint8_t save_xl[] = {0xA9, 0x03, 0x20, 0x5C, 0xE4};
	const uint8_t save_800[] = {0xA0, 0x80, 0x20, 0x5C, 0xE4};
	memcpy(at(xl ? 0xFD60 : 0xEFBC), xl ? save_xl : save_800, 5);
	if (xl) {
		*at(0xC314) = 0xD0;
		*at(0xC319) = 0xD0;
	}
	*at(0xFFFC) = 0x00;
	*at(0xFFFD) = 0xE0;
}

class Machine : public ::testing::Test {
protected:
	void SetUp() override
	{
		fixture::reset_settings();
		machine_ram_kb = 64;
	}
	void TearDown() override { fixture::reset_settings(); }

	// The type must be set before memory is initialised, and old escapes cleared, or handlers from
	// an earlier build could satisfy the checks.
	void build(int type, int ram = 64)
	{
		machine_type = type;
		machine_ram_kb = ram;
		build_os_image(type);
		esc_clear_all();
		mem_init_machine();
	}
};

TEST_F(Machine, PatchesPlantEscapesWhereTheOsHoldsTheExpectedCode)
{
	for (int type : {MACHINE_TYPE_OSB, MACHINE_TYPE_XLXE}) {
		build(type, type == MACHINE_TYPE_XLXE ? 64 : 48);
		bool xl = type == MACHINE_TYPE_XLXE;
		unsigned load = xl ? 0xFD13 : 0xEF74, save = xl ? 0xFD60 : 0xEFBC;
		SCOPED_TRACE(type);
		// A planted escape is the opcode 0xF2 followed by a code that indexes esc_handlers; here
		// code 0x00 leads to the SIO handler and 0x60 (RTS) returns to the caller.
		EXPECT_EQ(mem_ram[0xE459], 0xF2);
		EXPECT_EQ(mem_ram[0xE45A], 0x00);
		EXPECT_EQ(mem_ram[0xE45B], 0x60);
		EXPECT_EQ(esc_handlers[0x00], &sio_handle_siov);
		EXPECT_EQ(mem_ram[load], 0xF2);
		EXPECT_EQ(mem_ram[load + 1], 0xA8);
		EXPECT_EQ(mem_ram[save + 1], 0xA9);
		EXPECT_EQ(esc_handlers[0xA8], &cassette_handle_load_leader);
		EXPECT_EQ(esc_handlers[0xA9], &cassette_handle_save_leader);
		if (xl) {
			// The conditional branch becomes 0x8E, a three-byte store (STX absolute), so execution
			// always falls through.
			EXPECT_EQ(mem_ram[0xC314], 0x8E);
			EXPECT_EQ(mem_ram[0xC315], 0xFF);
			EXPECT_EQ(mem_ram[0xC319], 0x8E);
			EXPECT_EQ(mem_ram[0xC31A], 0xFF);
		}
	}
}

TEST_F(Machine, OtherOsCodeIsLeftAlone)
{
	// The steps of build() are written out because the ROM must be altered after it is filled and
	// before the patches look at it.
	machine_type = MACHINE_TYPE_XLXE;
	build_os_image(MACHINE_TYPE_XLXE);
	mem_os_rom[0xFD13 - 0xC000] = 0xA2;  // not the expected cassette code
	mem_os_rom[0xC319 - 0xC000] = 0xB9;  // not the checksum test's branch
	esc_clear_all();
	mem_init_machine();
	EXPECT_EQ(mem_ram[0xFD13], 0xA2);
	EXPECT_EQ(mem_ram[0xFD60], 0xA9) << "both cassette sites must match";
	EXPECT_EQ(esc_handlers[0xA8], nullptr);
	// This branch still matches, but it is patched only together with the one at 0xC319.
	EXPECT_EQ(mem_ram[0xC314], 0xD0);
	EXPECT_EQ(mem_ram[0xC319], 0xB9);
	EXPECT_EQ(mem_ram[0xE459], 0xF2) << "the SIO escape is planted regardless";
}

TEST_F(Machine, ReapplyingWithThePatchOffRestoresTheOs)
{
	build(MACHINE_TYPE_XLXE);
	sio_patch_enabled = 0;
	machine_reapply_patches();
	// The filler is back, which shows that the ROM was copied over the escape and not merely that
	// the handler was removed.
	EXPECT_EQ(mem_ram[0xE459], 0xEA);
	EXPECT_EQ(mem_ram[0xFD13], 0xA9);
	EXPECT_EQ(mem_ram[0xFD60], 0xA9);
	EXPECT_EQ(mem_ram[0xFD61], 0x03);
	EXPECT_EQ(esc_handlers[0x00], nullptr);
	EXPECT_EQ(esc_handlers[0xA8], nullptr);
	EXPECT_EQ(esc_handlers[0xA9], nullptr);

	// with the OS switched out nothing is copied or patched
	sio_patch_enabled = 1;
	pia_portb_mask = 0x00;  // port B drives its lines: bit 0 low switches the OS out
	pia_portb = 0xFE;
	// A marker that is neither the ROM's 0xEA nor the escape's 0xF2, so either a copy or a patch
	// would be noticed.
	mem_ram[0xE459] = 0x12;
	machine_reapply_patches();
	EXPECT_EQ(mem_ram[0xE459], 0x12);
	pia_reset();
}

TEST_F(Machine, ColdStartHoldsConsoleKeys)
{
	// Keys are active low from 0x0F: disabling BASIC clears bit 2 (0x0B), holding START clears bit
	// 0 (0x0E), and both give 0x0A. A BASIC type other than none cancels the first of these.
	struct Case {
		int disable_basic;
		int basic_type;
		int hold_start;
		uint8_t consol;
	} cases[] = {
		{0, BINLOAD_BASIC_NONE, 0, 0x0F},
		{1, BINLOAD_BASIC_NONE, 0, 0x0B},
		{1, BINLOAD_BASIC_NONE + 1, 0, 0x0F},
		{0, BINLOAD_BASIC_NONE, 1, 0x0E},
		{1, BINLOAD_BASIC_NONE, 1, 0x0A},
	};
	build(MACHINE_TYPE_XLXE);
	for (const Case &c : cases) {
		machine_disable_basic = c.disable_basic;
		binload_basic_type = c.basic_type;
		cassette_hold_start = c.hold_start;
		mem_ram[0x244] = 0;
		// The cold start is requested as a key and carried out by the frame; the code is cleared
		// afterwards so that later frames do not start again.
		input_key_code = MACHINE_KEY_COLDSTART;
		machine_run_frame();
		input_key_code = MACHINE_KEY_NONE;
		EXPECT_EQ(gtia_consol_table[1], c.consol);
		EXPECT_EQ(gtia_consol_table[2], c.consol);
		EXPECT_EQ(mem_ram[0x244], 1);
	}
	binload_basic_type = BINLOAD_BASIC_NONE;
	cassette_hold_start = 0;
}

// A frame before any screen exists (start-up stopped early) runs undrawn: the disk light
// a transfer lit, the speed shown and the pen's cursor draw nothing and nothing crashes.
TEST_F(Machine, AFrameWithoutAScreenDrawsNoIndicator)
{
	build(MACHINE_TYPE_XLXE);
	// Saved because the buffer is global. The checks below are EXPECTs, which carry on after a
	// failure, so the pointer is always put back.
	uint8_t *const screen = screen_buffer;
	screen_buffer = nullptr;
	sio_led_frames = 3;
	sio_led_drive = 1;
	screen_show_disk_led = 1;
	screen_show_sector = 1;
	screen_show_speed = 1;
	screen_speed_percent = 50;
	screen_speed_updated = machine_frame_count - 100;
	input_mouse_mode = MOUSE_PEN;
	input_pen_cursor_shown = 1;
	const int frames = machine_frame_count;
	machine_run_frame();
	EXPECT_EQ(machine_frame_count, frames + 1);
	EXPECT_EQ(machine_frame_drawn, 1);
	EXPECT_EQ(sio_led_frames, 2) << "the light's time passes with the frames";
	screen_buffer = screen;
}

TEST_F(Machine, RefreshRatioSkipsFramesButCountsThem)
{
	build(MACHINE_TYPE_XLXE);
	struct Case {
		int ratio;
		const char *drawn;
	} cases[] = {{1, "1111"}, {0, "1111"}, {2, "010101"}, {3, "001001"}};
	for (const Case &c : cases) {
		machine_refresh_ratio = c.ratio;
		// Starting the counter at zero fixes the phase: ratio 3 skips two frames and draws the
		// third, giving 001001. Ratio 0 behaves like 1.
		machine_refresh_counter = 0;
		int start = machine_frame_count;
		std::string seen;
		for (size_t i = 0; i < strlen(c.drawn); i++) {
			machine_run_frame();
			seen += machine_frame_drawn ? '1' : '0';
		}
		EXPECT_EQ(seen, c.drawn) << c.ratio;
		EXPECT_EQ(machine_frame_count - start, (int)strlen(c.drawn));
	}
}

TEST_F(Machine, WarmStartOn400RaisesTheResetNmi)
{
	build(MACHINE_TYPE_OSB, 48);
	antic_nmist = 0x1F;
	machine_warm_start();
	// Bit 5 is added to the bits already there: 0x1F | 0x20 = 0x3F.
	EXPECT_EQ(antic_nmist, 0x3F);
	// XL/XE: the chips and the processor are reset instead
	build(MACHINE_TYPE_XLXE);
	// Both registers start at values a reset does not leave, so 0x1F and 0xFF can only come from
	// the reset.
	antic_nmist = 0x00;
	pia_portb = 0x00;
	machine_warm_start();
	EXPECT_EQ(antic_nmist, 0x1F);
	EXPECT_EQ(pia_portb, 0xFF);
}

} // namespace

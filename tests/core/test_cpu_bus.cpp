// The processor against the chips: the extra write of read-modify-write instructions
// that only GTIA sees, and a jam that leaves the rest of the machine running.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/cpu.h"
#include "core/memory.h"
#include "display/antic.h"
#include "display/gtia.h"
#include "io/pokey.h"
#include "io/sound.h"
#include "tests/support/cpu_fixture.h"
#include "tests/support/display_fixture.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/png_image.h"

namespace {

// Chips started, then a bare processor on RAM with the chip pages (and the GTIA
// mirror at $C000) as hardware.
void chips_over_flat_ram(uint16_t pc)
{
	fixture::display_start();
	pokey_init(nullptr, nullptr);
	fixture::cpu_flat_machine(pc);
	memset(&mem_attrib[0xD000], MEM_ATTR_HARDWARE, 0x800);
	memset(&mem_attrib[0xC000], MEM_ATTR_HARDWARE, 0x100);
}

// Writes as the chips' own hooks report them.
int speaker_calls, pokey_writes;
void count_speaker(int changed)
{
	speaker_calls += changed;
}
void count_register(int, uint8_t, int, int)
{
	pokey_writes++;
}

struct RmwCase {
	const char *what;
	std::vector<uint8_t> code;  // at 0x0200
	uint8_t x, y, carry;
	int cycles;
	uint8_t result;             // written last; the first write is the byte read, 0x0F
};

TEST(CpuBus, ReadModifyWriteOnGtiaWritesTheOldByteACycleEarly)
{
	const RmwCase cases[] = {
	    {"INC abs", {0xEE, 0x1B, 0xD0}, 0, 0, 0, 6, 0x10},
	    {"ASL abs,X", {0x1E, 0x00, 0xD0}, 0x1B, 0, 0, 7, 0x1E},
	    {"ROR abs,X through a mirror", {0x7E, 0x30, 0xD0}, 0x0B, 0, 1, 7, 0x87},
	    {"LSR in the $C0 page", {0x4E, 0x1B, 0xC0}, 0, 0, 0, 6, 0x07},
	    {"DEC abs", {0xCE, 0x5B, 0xD0}, 0, 0, 0, 6, 0x0E},
	    {"ASO abs,Y", {0x1B, 0x0B, 0xD0}, 0, 0x10, 0, 7, 0x1E},
	    {"DCM (zp),Y", {0xD3, 0x80}, 0, 0x1B, 0, 8, 0x0E},
	    {"INS (zp,X)", {0xE3, 0x80}, 2, 0, 0, 8, 0x10},
	};
	for (const RmwCase &c : cases) {
		SCOPED_TRACE(c.what);
		chips_over_flat_ram(0x0200);
		fixture::cpu_poke(0x0200, c.code);
		fixture::cpu_poke(0x0080, {0x00, 0xD0, 0x1B, 0xD0});  // pointers for the indirect modes
		cpu_reg_x = c.x;
		cpu_reg_y = c.y;
		cpu_flag_c = c.carry;
		int pos = gtia_prior_log_pos;
		ASSERT_EQ(fixture::cpu_step(), c.cycles);
		// PRIOR logs every write with its colour clock: 2 x cycle - 35 on an undrawn line
		ASSERT_EQ(gtia_prior_log_pos, (pos + 2) % 40);
		int first = (pos + 1) % 40, second = (pos + 2) % 40;
		EXPECT_EQ(gtia_prior_log_value[first], 0x0F);
		EXPECT_EQ(gtia_prior_log_x[first], 2 * (c.cycles - 1) - 35);
		EXPECT_EQ(gtia_prior_log_value[second], c.result);
		EXPECT_EQ(gtia_prior_log_x[second], 2 * c.cycles - 35);
		EXPECT_EQ(gtia_prior, c.result);
	}
}

TEST(CpuBus, OnlyGtiaSeesTheExtraWrite)
{
	SoundHooks saved = sound_hooks;
	sound_hooks.console_speaker = count_speaker;
	sound_hooks.register_changed = count_register;
	struct {
		const char *what;
		std::vector<uint8_t> code;
		int speaker, pokey;
	} cases[] = {
	    {"INC CONSOL", {0xEE, 0x1F, 0xD0}, 2, 0},
	    {"STA CONSOL", {0x8D, 0x1F, 0xD0}, 1, 0},
	    {"INC AUDF1", {0xEE, 0x00, 0xD2}, 0, 1},
	    {"ROL AUDC1", {0x2E, 0x01, 0xD2}, 0, 1},
	    {"INC in zero page", {0xE6, 0x1F}, 0, 0},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		chips_over_flat_ram(0x0200);
		fixture::cpu_poke(0x0200, c.code);
		speaker_calls = pokey_writes = 0;
		fixture::cpu_step();
		EXPECT_EQ(speaker_calls, c.speaker);
		EXPECT_EQ(pokey_writes, c.pokey);
	}
	sound_hooks = saved;
}

// On a drawn line the old byte is on the screen for exactly one processor cycle.
TEST(CpuBus, ReadModifyWriteOnColbkShowsTheOldByteForOneCycle)
{
	const int *c2a = antic_cpu2antic_maps[0];  // no playfield: refresh cycles only
	for (int nops : {12, 17, 24, 31, 40}) {  // from 12 on the write falls right of the left edge
		SCOPED_TRACE(nops);
		fixture::display_start();
		std::vector<unsigned char> image = fixture::read_file(fixture::asm_path("gtia_rmw"));
		ASSERT_GT(image.size(), 0x2000u);
		fixture::display_load_program(image, 0);
		mem_ram[0x80] = (uint8_t)nops;
		cpu_reg_pc = 0x2000;
		for (int f = 0; f < 2; f++) {
			gtia_frame();
			antic_run_frame(1);
		}
		fixture::ColourImage screen = fixture::screen_rows(0, 240);
		int row = 0;
		while (row < 240 && screen.at(335, row) != 0x10)
			row++;
		ASSERT_LT(row, 240);
		// the first write's catch-up position, in pixels of the visible window
		int old_at = 0;
		while (old_at < 336 && screen.at(old_at, row) == 0x00)
			old_at++;
		int clock = (old_at + 24) / 2, k = 0;
		while (k < 113 && 2 * c2a[k] - 37 != clock)
			k++;
		ASSERT_LT(k, 113) << "the change is not at a catch-up position: colour clock " << clock;
		int width = 2 * (2 * c2a[k + 1] - 37 - clock);
		fixture::ColourImage want{336, 1, std::vector<uint8_t>(336, 0x10)};
		for (int x = 0; x < old_at + width; x++)
			want.pixels[x] = x < old_at ? 0x00 : 0x0E;
		std::string why;
		EXPECT_TRUE(fixture::same_image(fixture::screen_rows(row, 1), want, "gtia_rmw_" + std::to_string(nops), &why)) << why;
	}
}

// A jammed program: the crash record names the jam, the registers stand (the crash
// dialog is not built, so it changes nothing), and frames, interrupts and their
// handlers go on around it.
TEST(CpuBus, JamKeepsTheMachineRunning)
{
	chips_over_flat_ram(0x2000);
	// NMI handler at 0x3000 counts in 0x80, IRQ handler at 0x3100 counts in 0x81 and
	// drops the line by disabling POKEY's interrupts
	fixture::cpu_poke(0xFFFA, {0x00, 0x30, 0x00, 0x00, 0x00, 0x31});
	fixture::cpu_poke(0x3000, {0xE6, 0x80, 0x40});
	fixture::cpu_poke(0x3100, {0x48, 0xA9, 0x00, 0x8D, 0x0E, 0xD2, 0xE6, 0x81, 0x68, 0x40});
	// NMIEN = VBI; A, X, Y and C to keep; CLI; jam
	fixture::cpu_poke(0x2000, {0xA9, 0x40, 0x8D, 0x0E, 0xD4, 0xA9, 0x5A, 0xA2, 0xA5, 0xA0, 0x3C, 0x38,
	                           0x58, 0x62});
	antic_run_frame(0);
	EXPECT_EQ(cpu_crash_addr, 0x200D);
	EXPECT_EQ(cpu_crash_next_addr, 0x200E);
	EXPECT_EQ(cpu_crash_code, 0x62);
	EXPECT_EQ(cpu_reg_pc, 0x200D);
	uint8_t vbis = mem_ram[0x80];

	const int frames = 5;
	for (int f = 0; f < frames; f++) {
		if (f == 2)
			pokey_write_register(0xD20E, POKEY_IRQ_TIMER1);  // timer 1 fires on the next line
		antic_run_frame(0);
	}
	EXPECT_EQ(mem_ram[0x80], vbis + frames) << "a vertical-blank interrupt every frame";
	EXPECT_EQ(mem_ram[0x81], 1) << "the pending interrupt is taken once and dropped";
	EXPECT_EQ(cpu_irq, 0);
	EXPECT_EQ(cpu_reg_pc, 0x200D) << "every handler returns to the jam";
	EXPECT_EQ(cpu_reg_s, 0xFF);
	EXPECT_EQ(cpu_reg_a, 0x5A);
	EXPECT_EQ(cpu_reg_x, 0xA5);
	EXPECT_EQ(cpu_reg_y, 0x3C);
	EXPECT_EQ(fixture::cpu_status() & 0x05, 0x01) << "carry kept, interrupts enabled";
	EXPECT_EQ(cpu_crash_addr, 0x200D);
}

} // namespace

// DMA cycle maps, line geometry, registers and fetches against the chip's rules.
#include <gtest/gtest.h>

#include <string>

#include "core/memory.h"
#include "display/antic.h"
#include "display/gtia.h"
#include "tests/support/display_fixture.h"

namespace {

// Checks the timing and geometry tables behind the display, first as freshly built cycle plans,
// then through the chip's registers and fetch functions. A plan has one letter per ANTIC cycle of
// a line, and two maps translate between processor cycles and ANTIC cycles; the entry at the
// line's end is the number of cycles left to the processor. The later tests work on global chip
// state, so they call fixture::display_start() before setting registers, beam position or memory.
std::string plan_of(int width, int rate, int delay, int names, int font, int data, int *usable = nullptr)
{
	char plan[ANTIC_LINE_CYCLES + 1];
	int c2a[ANTIC_MAP_SIZE], a2c[ANTIC_MAP_SIZE];
	antic_build_cycle_map(width, rate, delay, names, font, data, plan, c2a, a2c);
	if (usable != nullptr)
		*usable = a2c[ANTIC_LINE_CYCLES];
	return plan;
}

int count_of(const std::string &plan, char c)
{
	int n = 0;
	for (char x : plan)
		n += x == c;
	return n;
}

TEST(AnticCycleMaps, NoPlayfieldLineHasOnlyFixedDmaAndNineRefreshes)
{
	int usable;
	std::string plan = plan_of(1, 0, 0, 0, 0, 0, &usable);
	EXPECT_EQ(plan.substr(0, 8), "MDPPPPDD");
	// Refreshes come every fourth cycle from 28 to 60, nine in all. The usable count drops only by
	// these, so the eight fixed cycles at the start are not subtracted from it.
	for (int c = 28; c <= 60; c += 4)
		EXPECT_EQ(plan[c], 'R') << c;
	EXPECT_EQ(count_of(plan, 'R'), 9);
	EXPECT_EQ(usable, 114 - 9);
}

TEST(AnticCycleMaps, NormalTextLineGetsOneLateRefresh)
{
	int usable;
	std::string plan = plan_of(2, 0, 0, 1, 1, 0, &usable);
	for (int c = 21; c <= 99; c += 2)
		EXPECT_EQ(plan[c], 'I') << c;
	for (int c = 24; c <= 102; c += 2)
		EXPECT_EQ(plan[c], 'F') << c;
	// Names hold the odd cycles and font bytes the even ones, so no refresh slot from 28 to 60 is
	// free. A single refresh lands on 101, the first free cycle after them, and the others are
	// dropped: 114 - 40 - 40 - 1 = 33.
	EXPECT_EQ(count_of(plan, 'R'), 1);
	EXPECT_EQ(plan[101], 'R');
	EXPECT_EQ(usable, 33);
}

TEST(AnticCycleMaps, WideTextLineHasNoRefresh)
{
	int usable;
	std::string plan = plan_of(3, 0, 0, 1, 1, 0, &usable);
	EXPECT_EQ(count_of(plan, 'R'), 0);
	EXPECT_EQ(usable, 19);
}

TEST(AnticCycleMaps, NormalModeFLineRefreshesOnTheEvenCycles)
{
	int usable;
	std::string plan = plan_of(2, 0, 0, 0, 0, 1, &usable);
	for (int c = 23; c <= 101; c += 2)
		EXPECT_EQ(plan[c], 'S') << c;
	// Screen data takes only odd cycles here, so all nine refreshes keep their places: 114 - 40 -
	// 9 = 65.
	for (int c = 28; c <= 60; c += 4)
		EXPECT_EQ(plan[c], 'R') << c;
	EXPECT_EQ(usable, 65);
}

TEST(AnticCycleMaps, NarrowPlanStartsLaterWithFewerFetches)
{
	std::string narrow = plan_of(1, 0, 0, 1, 1, 0), normal = plan_of(2, 0, 0, 1, 1, 0);
	// Eight fewer characters at two cycles each shorten the fetch by 16 cycles, half of it at the
	// start: the first name moves from cycle 21 to 29.
	EXPECT_EQ(narrow.find('I'), normal.find('I') + 8);
	EXPECT_EQ(count_of(narrow, 'I'), 32);
	EXPECT_EQ(count_of(normal, 'I'), 40);
	EXPECT_EQ(count_of(narrow, 'F'), 32);
}

TEST(AnticCycleMaps, BuiltMapsTranslateBothWays)
{
	fixture::display_start();
	// The usable counts match the plans above: map 0 has no playfield, 2 is normal text, 10 wide
	// text and 70 a normal mode F line.
	struct Case {
		int map, usable;
	} cases[] = {{0, 105}, {2, 33}, {10, 19}, {70, 65}};
	for (const Case &c : cases) {
		const int *c2a = antic_cpu2antic_maps[c.map], *a2c = antic_antic2cpu_maps[c.map];
		EXPECT_EQ(a2c[114], c.usable) << c.map;
		// The processor map runs nine entries past the line's end and is then closed by -1, so the
		// round trip is checked over that tail too.
		for (int k = 0; k < a2c[114] + 9; k++)
			EXPECT_EQ(a2c[c2a[k]], k) << c.map << " " << k;
		EXPECT_EQ(c2a[a2c[114] + 9], -1) << c.map;
	}
	// map 0: the identity but for the refresh cycles
	EXPECT_EQ(antic_antic2cpu_maps[0][28], 28);
	// The refresh takes cycle 28, so the processor has had 28 cycles both before it and after it.
	EXPECT_EQ(antic_antic2cpu_maps[0][29], 28);
	EXPECT_EQ(antic_antic2cpu_maps[0][114], 105);
}

TEST(AnticGeometry, DmactlWidthsSetTheTable)
{
	fixture::display_start();
	// Indexes 0 to 2 are unscrolled cells of 4, 8 and 16 clocks, and 3 is the scrolled 4-clock
	// class. For wide lines the window starts at clock 12, so three 4-clock bytes are skipped and
	// 42 reach clock 180.
	struct Case {
		uint8_t dmactl;
		int fetch0, fetch3, shown0, x0, x1, x2, offset0, left_cells;
	} cases[] = {
		{0x21, 32, 40, 32, 32, 32, 32, 0, 5},
		{0x22, 40, 48, 40, 16, 16, 16, 0, 1},
		{0x23, 48, 48, 42, 12, 8, 0, 3, 0},
	};
	for (const Case &c : cases) {
		antic_write_register(0x00, c.dmactl);
		EXPECT_EQ(antic_fetch_bytes[0], c.fetch0);
		EXPECT_EQ(antic_fetch_bytes[3], c.fetch3);
		EXPECT_EQ(antic_shown_bytes[0], c.shown0);
		EXPECT_EQ(antic_shown_x[0], c.x0);
		EXPECT_EQ(antic_shown_x[1], c.x1);
		EXPECT_EQ(antic_shown_x[2], c.x2);
		EXPECT_EQ(antic_shown_offset[0], c.offset0);
		EXPECT_EQ(antic_left_border_cells, c.left_cells);
	}
	// width 0 leaves the geometry of the last width
	antic_write_register(0x00, 0x20);
	EXPECT_EQ(antic_shown_bytes[0], 42);
}

// Every scrolled class puts fetched byte 0 at the start of the wider fetch plus HSCROL.
TEST(AnticGeometry, ScrolledBytesStartAtTheFetchStartPlusHscrol)
{
	fixture::display_start();
	const int fetch_start[4] = {0, 16, 0, 0};  // by DMACTL width: normal fetch for narrow
	for (int width = 1; width <= 3; width++) {
		antic_write_register(0x00, (uint8_t)(0x20 | width));
		for (int h = 0; h < 16; h++) {
			antic_write_register(0x04, (uint8_t)h);
			const int bw[3] = {4, 8, 16};
			for (int c = 3; c < 6; c++) {
				// Going back over the skipped bytes gives the place of fetched byte 0 even when it
				// lies left of the window. Narrow with HSCROL 5 gives 16 + 5 = 21.
				int byte0 = antic_shown_x[c] - antic_shown_offset[c] * bw[c - 3];
				EXPECT_EQ(byte0, fetch_start[width] + h) << "width " << width << " class " << c << " h " << h;
				int end = antic_shown_x[c] + antic_shown_bytes[c] * bw[c - 3];
				int right = width == 1 ? 160 : width == 2 ? 176 : 180;
				// The shown bytes may overrun the right edge but must reach it, or clocks before
				// the border would have no data.
				EXPECT_GE(end, right) << "width " << width << " class " << c << " h " << h;
			}
			EXPECT_EQ(antic_shown_x[5] - antic_shown_offset[5] * 16, fetch_start[width] + h);
		}
	}
}

TEST(AnticRegisters, VcountAroundTheLineEnd)
{
	fixture::display_start();
	struct Case {
		int ypos, xpos, tv;
		uint8_t vcount;
	} cases[] = {
		{100, 10, 262, 50}, {101, 113, 262, 50}, {101, 114, 262, 51}, {261, 114, 262, 0},
		{261, 113, 262, 130}, {311, 114, 312, 0}, {310, 114, 312, 155},
	};
	for (const Case &c : cases) {
		fixture::display_start(c.tv);
		antic_ypos = c.ypos;
		antic_xpos = c.xpos;
		EXPECT_EQ(antic_read_register(0xD40B), c.vcount) << c.ypos << " " << c.xpos;
	}
}

TEST(AnticRegisters, NmiresAndReadsOfWriteOnlyRegisters)
{
	fixture::display_start();
	antic_nmist = 0x9F;
	// The written 0 is not stored: the write clears the interrupt flag in bit 7 and leaves 0x1F.
	antic_write_register(0xD40F, 0);
	EXPECT_EQ(antic_read_register(0xD40F), 0x1F);
	EXPECT_EQ(antic_read_register(0xD400), 0xFF);
	EXPECT_EQ(antic_read_register(0xD41F), 0x1F);  // only the low four bits decode
}

TEST(AnticRegisters, WidenedLateInTheLineWaitsForTheLineEnd)
{
	fixture::display_start();
	antic_write_register(0x00, 0x22);
	antic_xpos = 60;  // no line being drawn: the beam is the processor's cycle
	antic_write_register(0x00, 0x23);
	EXPECT_EQ(antic_dmactl, 0x22);
	EXPECT_TRUE(antic_dmactl_pending);
	EXPECT_EQ(antic_dmactl_pending_value, 0x23);
	// Early in the line the same write takes effect at once and also cancels the value still
	// waiting.
	antic_xpos = 5;
	antic_write_register(0x00, 0x23);
	EXPECT_EQ(antic_dmactl, 0x23);
	EXPECT_FALSE(antic_dmactl_pending);
}

TEST(AnticRegisters, WsyncOnAnUndrawnLine)
{
	fixture::display_start();
	struct Case {
		// A wait releases at cycle 106. If the limit comes first, or 106 has already passed, the
		// beam stops at the limit and the halt flag stays set to carry the wait on.
		int xpos, limit, want_xpos, want_halt;
	} cases[] = {{50, 114, 106, 0}, {50, 80, 80, 1}, {108, 114, 114, 1}};
	for (const Case &c : cases) {
		// The previous case may have left the halt set.
		antic_wsync_halt = 0;
		antic_xpos = c.xpos;
		antic_xpos_limit = c.limit;
		antic_write_register(0xD40A, 0);
		EXPECT_EQ(antic_xpos, c.want_xpos) << c.xpos << " " << c.limit;
		EXPECT_EQ(antic_wsync_halt, c.want_halt) << c.xpos << " " << c.limit;
	}
}

TEST(AnticFetch, WrapsInsideTheOneKilobyteBlock)
{
	fixture::display_start();
	mem_ram[0x23FF] = 0x11;
	mem_ram[0x2000] = 0x22;
	uint16_t a = 0x23FF;
	EXPECT_EQ(antic_fetch_byte(a), 0x11);
	EXPECT_EQ(a, 0x2000);
	EXPECT_EQ(antic_fetch_byte(a), 0x22);
	// ANTIC's own bank: 0x7FFF continues at 0x7C00 in the bank
	static uint8_t bank[0x4000];
	bank[0x3FFF] = 0x33;
	bank[0x3C00] = 0x44;
	antic_xe_bank = bank;
	a = 0x7FFF;
	// Bank offsets are the address minus 0x4000, so the bytes come from 0x3FFF and 0x3C00, low
	// byte first.
	EXPECT_EQ(antic_fetch_word(a), 0x4433);
	EXPECT_EQ(a, 0x7C01);
	// The pointer is global, and later fetches would otherwise still read this test's bank.
	antic_xe_bank = nullptr;
}

TEST(AnticFetch, WordFeedsGrafp3ThroughTheBusLatch)
{
	fixture::display_start();
	gtia_write_register(0xD01D, 0x02);  // GTIA takes player data, DMA off: the bus latch
	EXPECT_EQ(antic_player_bus_latch, 1);
	mem_ram[0x3000] = 0x5A;
	uint16_t a = 0x3000;
	// The result is not needed: the fetch itself puts the word's first byte into GRAFP3.
	antic_fetch_word(a);
	EXPECT_EQ(gtia_grafp3, 0x5A);
	// Bit 3 turns player DMA on, which ends the use of the bus latch.
	antic_write_register(0x00, 0x08);
	EXPECT_EQ(antic_player_bus_latch, 0);
}

} // namespace

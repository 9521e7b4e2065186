// GTIA's player/missile line, widths and clipping, colour words and the GTIA-11 merge.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/memory.h"
#include "display/antic.h"
#include "display/gtia.h"
#include "display/screen.h"
#include "tests/support/display_fixture.h"

namespace {

// Indices of gtia_pm_line holding `bit`.
std::vector<int> pixels_of(uint8_t bit)
{
	std::vector<int> v;
	for (int i = 0; i < GTIA_PM_LINE_SIZE; i++)
		if (gtia_pm_line[i] & bit)
			v.push_back(i);
	return v;
}

void render(void)
{
	antic_drawn_x = ANTIC_NO_LINE;
	gtia_draw_pm_line();
}

TEST(GtiaPlayers, HposClipTable)
{
	struct Case {
		uint8_t hpos, size;
		int first, count;  // -1: invisible
	} cases[] = {
		{2, 0, -1, 0}, {3, 0, -1, 0}, {33, 0, 2, 7}, {34, 0, 2, 8}, {190, 0, 158, 8},
		{221, 0, 189, 1}, {222, 0, -1, 0}, {200, 3, 168, 22}, {40, 1, 8, 16},
	};
	for (const Case &c : cases) {
		fixture::display_start();
		gtia_write_register(0x00, c.hpos);
		gtia_write_register(0x08, c.size);
		gtia_write_register(0x0D, 0xFF);
		render();
		std::vector<int> p = pixels_of(1);
		EXPECT_EQ((int)p.size(), c.count) << "HPOS " << (int)c.hpos;
		if (c.count > 0) {
			EXPECT_EQ(p.front(), c.first) << "HPOS " << (int)c.hpos;
			EXPECT_EQ(p.back(), c.first + c.count - 1) << "HPOS " << (int)c.hpos;
		}
	}
}

TEST(GtiaPlayers, SizesSpreadEachGraphicsBit)
{
	fixture::display_start();
	gtia_write_register(0x01, 100);
	gtia_write_register(0x0E, 0x81);  // leftmost and rightmost pixels
	const int widths[4] = {1, 2, 1, 4};
	for (int size = 0; size < 4; size++) {
		gtia_write_register(0x09, (uint8_t)size);
		render();
		std::vector<int> p = pixels_of(2);
		int w = widths[size];
		ASSERT_EQ((int)p.size(), 2 * w) << size;
		EXPECT_EQ(p.front(), 100 - 32);
		EXPECT_EQ(p.back(), 100 - 32 + 8 * w - 1);
	}
}

TEST(GtiaMissiles, WidthsAndBitPairs)
{
	struct Case {
		uint8_t sizem, grafm;
		int missile, first, count;
	} cases[] = {
		{0x00, 0x02, 0, 68, 1}, {0x00, 0x01, 0, 69, 1}, {0x00, 0x03, 0, 68, 2}, {0x01, 0x03, 0, 68, 4},
		{0x03, 0x03, 0, 68, 8}, {0x03, 0x01, 0, 72, 4}, {0x04, 0x0C, 1, 68, 4}, {0xC0, 0x80, 3, 68, 4},
	};
	for (const Case &c : cases) {
		fixture::display_start();
		gtia_write_register((uint16_t)(0x04 + c.missile), 100);
		gtia_write_register(0x0C, c.sizem);
		gtia_write_register(0x11, c.grafm);
		render();
		std::vector<int> p = pixels_of((uint8_t)(0x10 << c.missile));
		ASSERT_EQ((int)p.size(), c.count) << (int)c.sizem << " " << (int)c.grafm;
		EXPECT_EQ(p.front(), c.first) << (int)c.sizem << " " << (int)c.grafm;
	}
	// a missile runs only up to index 197
	fixture::display_start();
	gtia_write_register(0x04, 226);
	gtia_write_register(0x0C, 0x03);
	gtia_write_register(0x11, 0x03);
	render();
	EXPECT_EQ(pixels_of(0x10).back(), 197);
}

TEST(GtiaColours, PriorZeroOrsAndPriorFiveBlacksOut)
{
	fixture::display_start();
	gtia_write_register(0x12, 0x36);  // COLPM0
	gtia_write_register(0x16, 0x44);  // COLPF0
	EXPECT_EQ(ANTIC_LOOKUP(0x82), 0x7676);
	gtia_write_register(0x1B, 0x05);
	EXPECT_EQ(ANTIC_LOOKUP(0x82), 0x0000);
	gtia_write_register(0x1B, 0x01);
	EXPECT_EQ(ANTIC_LOOKUP(0x82), 0x3636);
	gtia_write_register(0x1B, 0x04);
	EXPECT_EQ(ANTIC_LOOKUP(0x82), 0x4444);
}

TEST(GtiaColours, FifthPlayerWordsOnlyPriorZeroUsesKeepTheirValues)
{
	fixture::display_start();
	gtia_write_register(0x15, 0x26);  // COLPM3
	gtia_write_register(0x19, 0x50);  // COLPF3
	EXPECT_EQ(ANTIC_LOOKUP(0x16), 0x7676);
	EXPECT_EQ(ANTIC_LOOKUP(0x96), 0x5050);
	gtia_write_register(0x1B, 0x01);
	gtia_write_register(0x19, 0x88);  // under PRIOR 1 these words are not read, and stay
	for (int w : {0x16, 0xD6, 0xF6})
		EXPECT_EQ(ANTIC_LOOKUP(w), 0x7676) << std::hex << w;
	for (int w : {0x96, 0x98, 0xB6, 0xB8})
		EXPECT_EQ(ANTIC_LOOKUP(w), 0x5050) << std::hex << w;
	EXPECT_EQ(ANTIC_LOOKUP(0x14), 0x0000);  // this one has a value of its own
	gtia_write_register(0x1B, 0x00);
	EXPECT_EQ(ANTIC_LOOKUP(0x16), 0xAEAE);
	EXPECT_EQ(ANTIC_LOOKUP(0x96), 0x8888);
}

TEST(GtiaPlayers, PlayerZeroStoresItsBitOverAnUnclearedLine)
{
	// a player moved past the beam renders without clearing the line first
	fixture::display_start();
	gtia_write_register(0x00, 100);
	gtia_write_register(0x01, 100);
	gtia_write_register(0x0D, 0x80);
	gtia_write_register(0x0E, 0x80);
	memset(gtia_pm_line, 0xF4, GTIA_PM_LINE_SIZE);
	gtia_pm_present = 0;
	render();
	EXPECT_EQ(gtia_pm_line[100 - 32], 0x03) << "player 0 stores, player 1 ORs";
	EXPECT_EQ(gtia_pm_line[100 - 33], 0xF4) << "outside the players nothing changes";
	memset(gtia_pm_line, 0, GTIA_PM_LINE_SIZE);
}

TEST(GtiaColours, UnchangedColbkLeavesTheGtiaTables)
{
	fixture::display_start();
	gtia_write_register(0x1B, 0x40);
	gtia_write_register(0x1A, 0x34);
	EXPECT_EQ(gtia_lum_words[5], 0x35353535u);
	EXPECT_EQ(gtia_hue_words[0], 0x30303030u);
	EXPECT_EQ(gtia_hue_words[2], 0x34343434u | 0x20202020u);
	gtia_hue_words[3] = 0xDEADBEEF;  // a marker the same value must not overwrite
	gtia_write_register(0x1A, 0x34);
	EXPECT_EQ(gtia_hue_words[3], 0xDEADBEEFu);
}

TEST(GtiaColours, HiresLuminanceWordsFollowColpf1InScreenOrder)
{
	fixture::display_start();
	gtia_write_register(0x17, 0x3B);
	const uint8_t *right = (const uint8_t *)&antic_hires_lum[0x40];
	const uint8_t *left = (const uint8_t *)&antic_hires_lum[0x80];
	EXPECT_EQ(right[0], 0x00);
	EXPECT_EQ(right[1], 0x0A);
	EXPECT_EQ(left[0], 0x0A);
	EXPECT_EQ(left[1], 0x00);
}

TEST(GtiaPlayers, GrafpWrittenAfterThePlayerBeganWaitsForTheNextLine)
{
	fixture::display_start();
	gtia_write_register(0x00, 60);
	gtia_write_register(0x0D, 0x01);
	render();
	antic_set_maps(0);
	antic_drawn_x = ANTIC_DRAW_LEFT;
	antic_out_row = screen_buffer + 5 * SCREEN_WIDTH;
	antic_mode = 0;
	antic_xpos = 60;  // beam far right of HPOS 60
	gtia_write_register(0x0D, 0xFF);
	EXPECT_EQ(pixels_of(1).size(), 1u);
	antic_drawn_x = ANTIC_NO_LINE;
	render();
	EXPECT_EQ(pixels_of(1).size(), 8u);
}

// A normal row under a GTIA-11 row takes the OR of both; the first row of the
// buffer has no row above, also when the frame before ended in GTIA 11.
TEST(GtiaMerge, NormalRowBelowAGtia11RowAndTheFirstRow)
{
	fixture::display_start();
	for (int i = 0; i < 40 * 240; i++)
		mem_ram[0x4000 + i] = (uint8_t)(i * 7);
	std::vector<uint8_t> dl = {0x4F, 0x00, 0x40};
	for (int i = 0; i < 238; i++)  // the JVB on the last line: the list starts over each frame
		dl.push_back(0x0F);
	dl.insert(dl.end(), {0x41, 0x00, 0x10});
	fixture::poke(0x1000, dl);
	antic_write_register(0xD402, 0x00);
	antic_write_register(0xD403, 0x10);
	antic_write_register(0xD400, 0x22);
	gtia_write_register(0x17, 0x0A);
	gtia_write_register(0x18, 0x90);
	antic_run_frame(1);
	std::vector<uint8_t> plain(screen_buffer, screen_buffer + SCREEN_WIDTH * SCREEN_HEIGHT);
	ASSERT_EQ(plain[0 * SCREEN_WIDTH + 2 * 16], 0x90);  // first row: PF2 where the byte's pixels are clear
	ASSERT_NE(plain[100 * SCREEN_WIDTH + 2 * 30], 0x00);
	gtia_write_register(0x1B, 0xC0);
	antic_run_frame(1);       // every line in GTIA 11 (drawn by the normal drawers for now)
	gtia_write_register(0x1B, 0x00);
	antic_run_frame(1);       // back to normal before the frame: nothing to merge anywhere
	EXPECT_EQ(std::vector<uint8_t>(screen_buffer, screen_buffer + SCREEN_WIDTH * SCREEN_HEIGHT), plain);
}

} // namespace

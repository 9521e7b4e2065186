// The lazy line drawing: a line drawn in pieces equals the line drawn at once, for
// every width, scroll and cut; catch-ups only move forward; borders and clipping.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/memory.h"
#include "display/antic.h"
#include "display/gtia.h"
#include "display/screen.h"
#include "tests/support/display_fixture.h"

namespace {

// Exercises the line renderer directly, without running a frame: a test sets up one scan line by
// hand, draws spans of it into the screen buffer and compares bytes. setup_memory() has to run
// before prepare_line(), which sets only the line's state and relies on the data, character base
// and colours being in place. Positions are colour clocks of two buffer bytes, so clock x starts
// at byte 2 * x. Rows filled with 0x55, which is none of the colours set here, reveal what was not
// drawn.
const uint16_t SCREEN = 0x2000;

// One scan line of mode `mode` ready to draw into buffer row `row`.
void prepare_line(int mode, int dmactl, int hscrol, int row)
{
	antic_write_register(0xD400, (uint8_t)dmactl);
	antic_write_register(0xD404, (uint8_t)(hscrol < 0 ? 0 : hscrol));
	antic_ir = (uint8_t)(mode | (hscrol >= 0 ? 0x10 : 0));
	antic_mode = (uint8_t)mode;
	antic_mode_line = 0;
	// Class 0 has 4 colour clocks per screen byte, class 1 has 8 and class 2 has 16; scrolled
	// lines use 3 to 5. Mode 8 with HSCROL gives 2 + 3 = 5.
	static const int CLASS[16] = {0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 1, 1, 1, 0, 0, 0};
	antic_width_class = CLASS[mode] + (hscrol >= 0 ? 3 : 0);
	antic_line_drawer = antic_drawer_table[0][mode];
	antic_screen_addr = SCREEN;
	antic_line_fetch = 1;
	antic_out_row = screen_buffer + row * SCREEN_WIDTH;
}

void setup_memory(void)
{
	fixture::display_start();
	uint32_t seed = 99;
	// These bytes serve both as screen data and as character shapes, because the character base
	// below points at the same address. The fixed seed makes a failure repeatable.
	for (int i = 0; i < 0x800; i++) {
		seed = seed * 1103515245u + 12345u;
		mem_ram[SCREEN + i] = (uint8_t)(seed >> 16);
	}
	antic_write_register(0xD409, SCREEN >> 8);
	for (auto [reg, v] : {std::pair<int, int>{0x16, 0x24}, {0x17, 0x4A}, {0x18, 0x86}, {0x19, 0xC8}, {0x1A, 0x02},
	                      {0x12, 0x36}, {0x00, 0x80}, {0x0D, 0xA5}})
		gtia_write_register((uint16_t)reg, (uint8_t)v);
	antic_drawn_x = ANTIC_DRAW_LEFT;
	gtia_draw_pm_line();
}

std::vector<uint8_t> row_bytes(int row)
{
	return std::vector<uint8_t>(screen_buffer + row * SCREEN_WIDTH + 24, screen_buffer + row * SCREEN_WIDTH + 360);
}

TEST(AnticEngine, LineInPiecesEqualsLineAtOnce)
{
	setup_memory();
	uint32_t seed = 7;
	for (int mode : {2, 4, 6, 8, 9, 0x0A, 0x0B, 0x0D, 0x0F}) {
		for (int dmactl : {0x21, 0x22, 0x23}) {
			for (int hscrol = -1; hscrol < 16; hscrol += 3) {
				prepare_line(mode, dmactl, hscrol, 10);
				antic_draw_line_part(ANTIC_DRAW_LEFT, ANTIC_DRAW_RIGHT);
				std::vector<uint8_t> whole = row_bytes(10);
				for (int trial = 0; trial < 6; trial++) {
					prepare_line(mode, dmactl, hscrol, 11);
					memset(antic_out_row, 0x55, SCREEN_WIDTH);
					int x = ANTIC_DRAW_LEFT;
					while (x < ANTIC_DRAW_RIGHT) {
						seed = seed * 1103515245u + 12345u;
						// Pieces are 1 to 23 clocks long, so cuts can fall inside a cell, and the
						// last piece may run past ANTIC_DRAW_RIGHT and depend on clipping.
						int to = x + 1 + (int)((seed >> 16) % 23);
						antic_draw_line_part(x, to);
						x = to;
					}
					ASSERT_EQ(row_bytes(11), whole)
					    << "mode " << mode << " dmactl " << dmactl << " hscrol " << hscrol << " trial " << trial;
				}
			}
		}
	}
}

TEST(AnticEngine, EmptyAndClippedPiecesDrawNothingOutside)
{
	setup_memory();
	prepare_line(0x0F, 0x22, -1, 20);
	memset(antic_out_row, 0x55, SCREEN_WIDTH);
	antic_draw_line_part(100, 100);
	antic_draw_line_part(100, 90);
	for (int i = 0; i < SCREEN_WIDTH; i++)
		ASSERT_EQ(antic_out_row[i], 0x55) << i;
	// The end lies beyond the window, so only bytes 24 to 359, clocks 12 to 179, may change.
	antic_draw_line_part(ANTIC_DRAW_LEFT, 400);
	for (int i = 0; i < 24; i++)
		EXPECT_EQ(antic_out_row[i], 0x55) << i;
	for (int i = 360; i < SCREEN_WIDTH; i++)
		EXPECT_EQ(antic_out_row[i], 0x55) << i;
}

TEST(AnticEngine, CatchUpNeverMovesBackwards)
{
	setup_memory();
	prepare_line(0x0F, 0x22, -1, 30);
	memset(antic_out_row, 0x55, SCREEN_WIDTH);
	antic_set_maps(70);
	antic_drawn_x = 120;
	antic_xpos = 10;  // the beam is far left of what is drawn
	antic_catch_up();
	EXPECT_EQ(antic_drawn_x, 120);
	for (int i = 0; i < SCREEN_WIDTH; i++)
		ASSERT_EQ(antic_out_row[i], 0x55) << i;
	// The drawing position and the maps are globals, so they are put back for the tests that
	// follow.
	antic_drawn_x = ANTIC_NO_LINE;
	antic_set_maps(0);
}

TEST(AnticEngine, TwoCatchUpsInOneCellKeepTheFirstPixels)
{
	setup_memory();
	prepare_line(0x0D, 0x22, -1, 40);
	antic_drawn_x = ANTIC_DRAW_LEFT;
	// Mode D cells are 4 clocks wide from clock 16, so one covers 60 to 63. The cuts at 61 and 63
	// both fall inside it.
	antic_draw_line_part(ANTIC_DRAW_LEFT, 61);
	std::vector<uint8_t> first = row_bytes(40);
	gtia_write_register(0x16, 0x92);  // not drawing: no catch-up, the colour changes now
	antic_draw_line_part(61, 63);
	antic_draw_line_part(63, ANTIC_DRAW_RIGHT);
	std::vector<uint8_t> after = row_bytes(40);
	for (int x = 12; x < 61; x++)
		ASSERT_EQ(after[2 * (x - 12)], first[2 * (x - 12)]) << x;
	antic_drawn_x = ANTIC_NO_LINE;
}

TEST(AnticEngine, PlayersShowInBordersAndBlankLines)
{
	setup_memory();
	gtia_write_register(0x00, 32 + 14);  // P0 over the left border of a normal line
	antic_drawn_x = ANTIC_DRAW_LEFT;
	// The player has moved since setup_memory() prepared the player line, so it is prepared again.
	// Position 46 is clock 46 - 32 = 14, left of the playfield's start at 16.
	gtia_draw_pm_line();
	prepare_line(0x0F, 0x22, -1, 50);
	antic_draw_line_part(ANTIC_DRAW_LEFT, ANTIC_DRAW_RIGHT);
	EXPECT_EQ(antic_out_row[2 * 12], 0x02);  // border
	EXPECT_EQ(antic_out_row[2 * 14], 0x36);  // GRAFP0 0xA5: pixel 0 set
	EXPECT_EQ(antic_out_row[2 * 15], 0x02);
	prepare_line(0x01, 0x22, -1, 51);
	antic_draw_line_part(ANTIC_DRAW_LEFT, ANTIC_DRAW_RIGHT);
	EXPECT_EQ(antic_out_row[2 * 14], 0x36);
	EXPECT_EQ(antic_out_row[2 * 100], 0x02);
	antic_drawn_x = ANTIC_NO_LINE;
}

} // namespace

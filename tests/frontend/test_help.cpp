// The help screen: paging through texts of 30 and 10 lines, the missing file, long
// lines, the rows drawn, and the screen itself driven by button presses.
#include <gtest/gtest.h>

#include <SDL.h>
#include <string>

#include "frontend/help.h"
#include "tests/frontend/fe_fixture.h"
#include "tests/support/machine_fixture.h"

namespace {

void load_lines(int n)
{
	help_line_count = 0;
	std::string text;
	for (int i = 0; i < n; i++)
		text += "line " + std::to_string(i) + "\n";
	fixture::TempDir dir;
	dir.write("help.txt", text);
	fixture::ChangeDir cd(dir.path());
	help_load_text();
}

TEST(Help, PagingTable)
{
	struct Step {
		uint32_t buttons;
		int top;
	} thirty[] = {
		{PAD_RIGHT, 24}, {PAD_RIGHT, 24}, {PAD_LEFT, 0}, {PAD_UP, 0}, {PAD_DOWN, 1}, {PAD_LEFT, 0},
		{PAD_RIGHT | PAD_UP, 0},  // RIGHT counts alone only; UP moves
		{PAD_RIGHT, 24}, {PAD_DOWN, 25}, {PAD_DOWN, 26}, {PAD_DOWN, 27}, {PAD_DOWN, 28}, {PAD_DOWN, 29},
		{PAD_DOWN, 29}, {PAD_LEFT, 5}, {PAD_A, 5},
	};
	load_lines(30);
	ASSERT_EQ(help_line_count, 30);
	for (const Step &s : thirty) {
		EXPECT_EQ(help_handle_buttons(s.buttons), 1);
		EXPECT_EQ(help_top, s.top) << s.buttons;
	}
	EXPECT_EQ(help_handle_buttons(PAD_SELECT | PAD_DOWN), 0) << "SELECT leaves";
	help_load_text();
	EXPECT_EQ(help_top, 5) << "read once per run: the screen opens where it was left";
	load_lines(10);
	EXPECT_EQ(help_top, 0);
	EXPECT_EQ(help_handle_buttons(PAD_RIGHT), 1);
	EXPECT_EQ(help_top, 0);
}

TEST(Help, MissingFileAndLongLines)
{
	fixture::TempDir dir;
	fixture::ChangeDir cd(dir.path());
	help_line_count = 0;
	help_load_text();
	ASSERT_EQ(help_line_count, 1);
	EXPECT_EQ(help_lines[0], "no help file found !");
	dir.write("help.txt", std::string(600, 'a') + "\r\n\nlast");
	help_load_text();
	EXPECT_EQ(help_line_count, 1) << "not looked for again in the same run";
	help_line_count = 0;
	help_load_text();
	ASSERT_EQ(help_line_count, 4);
	EXPECT_EQ(help_lines[0].size(), 511u);
	EXPECT_EQ(help_lines[1], std::string(89, 'a'));
	EXPECT_EQ(help_lines[2], "");
	EXPECT_EQ(help_lines[3], "last");
}

using HelpScreen = fefix::FrontEnd;

TEST_F(HelpScreen, TenLinesAndFourteenBlankRowsThenSelectLeaves)
{
	load_lines(10);
	help_draw();
	uint16_t cyan = draw_map_rgb(0, 255, 255);
	auto row_has_text = [&](int row) {
		const uint8_t *p = static_cast<const uint8_t *>(fe_screen->pixels);
		for (int y = 10 * row; y < 10 * row + 10; y++)
			for (int x = 40; x < 40 + 53 * 6; x++)
				if (reinterpret_cast<const uint16_t *>(p + y * fe_screen->pitch)[x] == cyan)
					return true;
		return false;
	};
	for (int row = 0; row < 24; row++)
		EXPECT_EQ(row_has_text(row), row < 10) << row;
	// the same press again counts once more than 150 ms have passed (the pad is read
	// every 100 ms); SELECT leaves. A key-up of a button not held reads as no button.
	struct Event {
		int button;
		bool down;
	} events[] = {{0, false}, {2, true}, {2, false}, {2, true}, {2, false}, {0, false}, {2, true}, {2, false},
	              {8, true}, {8, false}};
	for (const Event &e : events)
		fefix::push_key(e.button, e.down);
	EXPECT_EQ(help_run(), 1);
	EXPECT_EQ(help_top, 2) << "the second DOWN came 100 ms after the first, the third 200 ms";
}

} // namespace

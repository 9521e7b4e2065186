// The program in a real window: a key opens the built-in menus, and the screenshot of
// the window reads as the main menu through the OS font; the virtual keyboard is shown
// and hidden over the waiting menu, and L closes it (the script checks those). Over the
// file-name prompt of "Save State" the keyboard leaves the prompt's box in view whole,
// the name typed on it and its cursor among it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/memory.h"
#include "display/palette.h"
#include "textui/ui.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/ui_screen.h"

namespace {

struct Rgb {
	int r, g, b;
};

int distance(const Rgb &a, int32_t rgb)
{
	int dr = a.r - (rgb >> 16 & 255), dg = a.g - (rgb >> 8 & 255), db = a.b - (rgb & 255);
	return dr * dr + dg * dg + db * db;
}

// The screenshot's text area: each pixel the menus' text or background colour, or neither.
fixture::UiScreen decode_window(const std::string &png, const uint8_t *font)
{
	std::string raw = png + ".rgb";
	fixture::run_command("/usr/bin/convert " + png + " -depth 8 rgb:" + raw);
	std::vector<unsigned char> pixels = fixture::read_file(raw);
	const int width = 400;
	if (pixels.size() != (size_t)width * 240 * 3)
		return {};
	// the window shows screen_buffer 8 pixels to the right
	return fixture::decode_ui_cells(
		[&](int x, int y) {
			size_t at = ((size_t)(UI_SCREEN_TOP + y) * width + UI_SCREEN_LEFT + 8 + x) * 3;
			Rgb c = {pixels[at], pixels[at + 1], pixels[at + 2]};
			int fg = distance(c, palette_ntsc[UI_COLOR_FG]), bg = distance(c, palette_ntsc[UI_COLOR_BG]);
			const int near = 3 * 12 * 12;  // a 16-bit screen rounds each channel
			return fg < near && fg < bg ? 1 : bg < near ? 0 : -1;
		},
		font);
}

TEST(UiWindow, AKeyOpensTheMenusInTheWindow)
{
	fixture::TempDir dir;
	palette_init(nullptr, nullptr);
	std::string roms = fixture::testdata_dir() + "/roms";
	std::vector<unsigned char> rom = fixture::read_file(roms + "/atarixl.rom");
	ASSERT_EQ(rom.size(), 16384u);
	uint8_t font[1024];
	mem_charset_to_atascii(rom.data() + 0x2000, font);

	std::string png = dir.file("menu.png"), prompt_png = dir.file("prompt.png");
	std::string script = std::string(KORBELIN_SOURCE_DIR) + "/tests/frontend/ui_menu_xvfb.sh";
	std::string out =
		fixture::run_command("bash " + script + " " KORBELIN_PROGRAM " " + roms + " " + png + " " + prompt_png);
	ASSERT_NE(out.find(png + " " + prompt_png), std::string::npos) << out;
	fixture::UiScreen s = decode_window(png, font);
	ASSERT_EQ(s.rows.size(), 24u) << "the screenshot is not the 400x240 window";
	EXPECT_EQ(s.line(0), "Korbelin Emulator, Version 2.0.2") << s.dump();
	EXPECT_EQ(s.rows[1], "+" + std::string(38, '-') + "+");
	EXPECT_EQ(s.selected(), fixture::ui_row("Run Atari Program", "Alt+R"));
	EXPECT_EQ(s.line(3), fixture::ui_row("Disk Management", "Alt+D"));
	EXPECT_EQ(s.line(21), fixture::ui_row("Exit Emulator", "F9"));
	EXPECT_EQ(s.rows[23], "+" + std::string(38, '-') + "+");

	// the keyboard covers the window from pixel 240 to 390 and down to row 175: the
	// prompt's three rows stand below it, every cell of them readable
	fixture::UiScreen p = decode_window(prompt_png, font);
	ASSERT_EQ(p.rows.size(), 24u);
	int title = p.find_row("Save as ([Tab] = directory locator)");
	ASSERT_GE(title, 0) << p.dump();
	EXPECT_GE(UI_SCREEN_TOP + 8 * title, 175) << "the prompt is under the keyboard\n" << p.dump();
	ASSERT_LE(title, UI_ROWS - 3);
	for (int r = title; r < title + 3; r++)
		EXPECT_EQ(p.rows[(size_t)r].substr(1, 38).find('?'), std::string::npos) << "row " << r << "\n" << p.dump();
	std::string line = p.rows[(size_t)title + 1].substr(2, 36);
	size_t cursor = p.inverse[(size_t)title + 1].find('#');
	ASSERT_NE(cursor, std::string::npos) << "no cursor\n" << p.dump();
	EXPECT_GE(UI_SCREEN_LEFT + 8 + 8 * (int)cursor, 240) << "the name reaches the keyboard's side";
	std::string name = line.substr(0, cursor - 2);
	EXPECT_EQ(name.substr(0, 1), "/") << p.dump();
	EXPECT_EQ(name.substr(name.size() - 2), "nn") << "typed on the keyboard\n" << p.dump();
	if (HasFailure()) {
		fixture::run_command("cp " + png + " " + std::string(KORBELIN_ASM_DIR) + "/../ui-window.png");
		fixture::run_command("cp " + prompt_png + " " + std::string(KORBELIN_ASM_DIR) + "/../ui-window-prompt.png");
	}
}

} // namespace

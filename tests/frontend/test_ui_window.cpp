// The program in a real window: a key opens the built-in menus, and the screenshot of
// the window reads as the main menu through the OS font; the virtual keyboard is shown
// and hidden over the waiting menu, and L closes it (the script checks those).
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

	std::string png = dir.file("menu.png");
	std::string script = std::string(KORBELIN_SOURCE_DIR) + "/tests/frontend/ui_menu_xvfb.sh";
	std::string out = fixture::run_command("bash " + script + " " KORBELIN_PROGRAM " " + roms + " " + png);
	ASSERT_NE(out.find(png), std::string::npos) << out;
	fixture::UiScreen s = decode_window(png, font);
	ASSERT_EQ(s.rows.size(), 24u) << "the screenshot is not the 400x240 window";
	EXPECT_EQ(s.line(0), "Korbelin Emulator, Version 2.0.2") << s.dump();
	EXPECT_EQ(s.rows[1], "+" + std::string(38, '-') + "+");
	EXPECT_EQ(s.selected(), fixture::ui_row("Run Atari Program", "Alt+R"));
	EXPECT_EQ(s.line(3), fixture::ui_row("Disk Management", "Alt+D"));
	EXPECT_EQ(s.line(21), fixture::ui_row("Exit Emulator", "F9"));
	EXPECT_EQ(s.rows[23], "+" + std::string(38, '-') + "+");
	if (HasFailure())
		fixture::run_command("cp " + png + " " + std::string(KORBELIN_ASM_DIR) + "/../ui-window.png");
}

} // namespace

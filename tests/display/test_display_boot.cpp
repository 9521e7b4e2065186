// The free XL/XE OS and BASIC boot to READY on the 64 KB machine, and the built-in
// replacement OS shows its halt text: read from screen memory and from the picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <cctype>
#include <string>
#include <vector>

#include "core/machine.h"
#include "core/memory.h"
#include "display/antic.h"
#include "display/screen.h"
#include "tests/support/headless_machine.h"
#include "tests/support/png_image.h"

namespace {

// The 40x24 text screen as drawn: each 8x8 cell matched against the glyphs of the
// font ANTIC reads (CHBASE), inverse video included; '?' where nothing matches.
std::vector<std::string> picture_text()
{
	uint16_t font = (uint16_t)(antic_chbase << 8);
	std::vector<std::string> rows;
	for (int r = 0; r < 24; r++) {
		std::string row;
		for (int c = 0; c < 40; c++) {
			uint8_t cell[8];
			int y0 = 24 + 8 * r, x0 = 32 + 8 * c;
			uint8_t pf2 = screen_buffer[y0 * SCREEN_WIDTH + x0];
			for (int y = 0; y < 8; y++) {
				cell[y] = 0;
				for (int x = 0; x < 8; x++)
					if (screen_buffer[(y0 + y) * SCREEN_WIDTH + x0 + x] != pf2)
						cell[y] |= (uint8_t)(0x80 >> x);
			}
			char ch = '?';
			for (int code = 0; code < 128 && ch == '?'; code++) {
				bool plain = true, inverse = true;
				for (int y = 0; y < 8; y++) {
					uint8_t g = mem_ram[(uint16_t)(font + code * 8 + y)];
					plain &= g == cell[y];
					inverse &= (uint8_t)~g == cell[y];
				}
				if (plain || inverse)
					ch = code < 0x40 ? (char)(code + 0x20) : code >= 0x60 ? (char)code : '?';
			}
			row.push_back(ch);
		}
		rows.push_back(row);
	}
	return rows;
}

std::string upper(std::string s)
{
	for (char &c : s)
		c = (char)toupper((unsigned char)c);
	return s;
}

// Case does not matter: BASIC's prompt may be written in either.
bool rows_contain(const std::vector<std::string> &rows, const std::string &text)
{
	for (const std::string &row : rows)
		if (upper(row).find(upper(text)) != std::string::npos)
			return true;
	return false;
}

bool picture_contains(const std::string &text)
{
	return rows_contain(picture_text(), text);
}

TEST(DisplayBoot, FreeOsAndBasicReachReady)
{
	fixture::HeadlessMachine m(fixture::xl_with_free_roms(true));
	ASSERT_TRUE(m.run_until([&] { return rows_contain(m.screen_text(), "READY"); }, 600))
	    << "never READY in screen memory";
	m.run_frames(2);
	bool ok = picture_contains("READY");
	if (!ok)
		fixture::write_png(std::filesystem::temp_directory_path().string() + "/boot_ready.png",
		                   fixture::screen_rows(0, 240));
	EXPECT_TRUE(ok) << "READY not in the picture; see boot_ready.png in the temp directory";
}

TEST(DisplayBoot, ReplacementOsShowsItsHaltText)
{
	fixture::HeadlessMachine m(fixture::xl_without_roms());
	ASSERT_TRUE(m.run_until([&] { return m.screen_contains("EMULATION HALTED"); }, 300));
	m.run_frames(2);
	EXPECT_TRUE(picture_contains("EMULATION HALTED"));
}

} // namespace

/*
 * Compares entries of the NTSC and PAL colour tables with fixed greys and with by_hand, a second
 * implementation of the colour formula. The fixture selects NTSC and calls palette_init before
 * each of its tests. The remaining tests check that changing the TV mode only moves the current
 * pointers, and that an invalid mode ends the process.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/machine.h"
#include "display/palette.h"

namespace {

class Palette : public ::testing::Test {
protected:
	void SetUp() override
	{
		machine_tv_mode = TV_MODE_NTSC;
		palette_init(nullptr, nullptr);
	}
};

TEST_F(Palette, GreyRamp)
{
	// A grey is white level * luminance / 16 * 255, truncated and clamped: NTSC 0x08 gives 1.25 *
	// 0.5 * 255 = 159, or 0x9F, while 0x0F passes 255 and clamps.
	struct Case {
		const int32_t *table;
		int colour;
		int32_t rgb;
	} cases[] = {
		{palette_ntsc, 0x00, 0x000000}, {palette_ntsc, 0x08, 0x9F9F9F}, {palette_ntsc, 0x0F, 0xFFFFFF},
		{palette_pal, 0x00, 0x000000},  {palette_pal, 0x08, 0x7F7F7F},  {palette_pal, 0x0F, 0xEFEFEF},
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.table[c.colour], c.rgb) << std::hex << c.colour;
}

// Hue entries recomputed by hand from the formula, step by step.
int32_t by_hand(double mhz, int base_delay, int hue_delay, float white, float sat, int colour)
{
	const double pi = 3.14159265358979323846;
	double fsc = mhz / 1000;
	int h = colour >> 4, j = colour & 15;
	float x = j / 16.0f;
	float y = white * x;
	// Hue 1 sits at the base angle and each further hue adds hue_delay * fsc of a turn: for NTSC
	// 21 * 0.00358 = 0.075, about 27 degrees.
	float angle = (float)((h - 1) * hue_delay * 2 * pi * fsc + pi * (2 * base_delay * fsc + 0.5));
	float i = (float)(sat * std::cos(angle)), q = (float)(sat * std::sin(angle));
	auto ch = [](double v) {
		int n = (int)(v * 255);
		return n < 0 ? 0 : n > 255 ? 255 : n;
	};
	return ch(y + 0.9563 * i + 0.621 * q) << 16 | ch(y - 0.2721 * i - 0.6474 * q) << 8 |
	       ch(y - 1.107 * i + 1.7046 * q);
}

TEST_F(Palette, HueEntriesFollowTheFormula)
{
	for (int colour : {0x18, 0x36, 0x4A, 0x94, 0xC8, 0xFF}) {
		EXPECT_EQ(palette_ntsc[colour], by_hand(3.5795455f, 167, 21, 1.25f, 0.5f, colour)) << std::hex << colour;
		EXPECT_EQ(palette_pal[colour], by_hand(4.4336185f, 167, 15, 1.0f, 0.2f, colour)) << std::hex << colour;
	}
	// colour actually varies with hue
	EXPECT_NE(palette_ntsc[0x28], palette_ntsc[0x88]);
}

TEST_F(Palette, TvModeOnlySelects)
{
	palette_set_tv_mode(TV_MODE_PAL);
	EXPECT_EQ(palette_current, palette_pal);
	EXPECT_EQ(palette_current_setup, &palette_setup_pal);
	// palette_current points at this table, so a recompute would overwrite the marker.
	palette_pal[5] = 0x123456;
	palette_set_tv_mode(TV_MODE_NTSC);
	palette_set_tv_mode(TV_MODE_PAL);
	EXPECT_EQ(palette_current[5], 0x123456) << "switching must not recompute";
	palette_set_tv_mode(TV_MODE_NTSC);
	EXPECT_EQ(palette_current, palette_ntsc);
}

TEST(PaletteDeathTest, InvalidTvModeEndsWithStatusOne)
{
	EXPECT_EXIT(palette_set_tv_mode(300), ::testing::ExitedWithCode(1), "");
}

} // namespace

// The conversion into the 16-bit picture redraws only what changed: whatever happens to
// the screen, the colours, the picture or the target, the picture must equal a whole
// conversion of the current screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "display/screen.h"
#include "frontend/fe_blit.h"

namespace {

const int PITCH = 800;

struct Blit : ::testing::Test {
	std::vector<uint8_t> screen = std::vector<uint8_t>(SCREEN_BUFFER_SIZE);
	std::vector<uint8_t> picture = std::vector<uint8_t>(PITCH * SCREEN_HEIGHT);
	uint16_t colours[256];
	std::mt19937 random{18};

	void SetUp() override
	{
		for (int i = 0; i < 256; i++)
			colours[i] = (uint16_t)(i * 0x0101 ^ 0x5A3C);
		for (uint8_t &b : screen)
			b = (uint8_t)random();
		fe_blit_redraw_all();
	}
	void convert(std::vector<uint8_t> &into) { fe_convert_screen(screen.data(), colours, into.data(), PITCH); }

	// empty when `got` shows the whole screen, else the first wrong pixel
	std::string wrong_pixel(const std::vector<uint8_t> &got) const
	{
		for (int r = 0; r < SCREEN_HEIGHT; r++)
			for (int x = 0; x < 400; x++) {
				int at = r * SCREEN_WIDTH + x - 8;
				uint16_t expect = colours[at < 0 ? 0 : screen[at]], pixel;
				memcpy(&pixel, &got[r * PITCH + 2 * x], 2);
				if (pixel != expect)
					return "row " + std::to_string(r) + " x " + std::to_string(x);
			}
		return "";
	}
};

TEST_F(Blit, ChangedBytesAnywhereReachThePicture)
{
	convert(picture);
	ASSERT_EQ(wrong_pixel(picture), "");
	// single bytes at the edges of rows and of the buffer, then scattered runs
	for (int at : {0, 1, 391, 392, 399, 400, 407, 95991, 95992, 95999}) {
		screen[at] ^= 0xFF;
		convert(picture);
		ASSERT_EQ(wrong_pixel(picture), "") << "byte " << at;
	}
	for (int frame = 0; frame < 20; frame++) {
		for (int n = 0; n < 50; n++) {
			int at = (int)(random() % SCREEN_BUFFER_SIZE);
			int length = 1 + (int)(random() % 40);
			for (int i = at; i < at + length && i < SCREEN_BUFFER_SIZE; i++)
				screen[i] = (uint8_t)random();
		}
		convert(picture);
		ASSERT_EQ(wrong_pixel(picture), "") << "frame " << frame;
	}
}

TEST_F(Blit, DrawingOverThePictureColoursAndTargetsAreRedrawn)
{
	convert(picture);
	// an overlay over rows 3-12 that asks for them again
	memset(&picture[3 * PITCH], 0x77, 10 * PITCH);
	fe_blit_redraw_rows(3, 10);
	convert(picture);
	EXPECT_EQ(wrong_pixel(picture), "") << "rows drawn over";
	memset(&picture[0], 0x11, picture.size());
	fe_blit_redraw_all();
	convert(picture);
	EXPECT_EQ(wrong_pixel(picture), "") << "a picture drawn over";
	// one colour of the table changes: every pixel of it, whatever its byte did
	colours[screen[5000]] ^= 0x0821;
	convert(picture);
	EXPECT_EQ(wrong_pixel(picture), "") << "colour change";
	// another picture, then back: each is drawn whole
	std::vector<uint8_t> other(PITCH * SCREEN_HEIGHT);
	convert(other);
	EXPECT_EQ(wrong_pixel(other), "") << "second picture";
	screen[12345] ^= 0x40;
	convert(picture);
	EXPECT_EQ(wrong_pixel(picture), "") << "first picture again";
}

} // namespace

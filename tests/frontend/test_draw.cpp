// Drawing and PNG pictures: reading pictures of every kind into the front end's 16-bit
// surfaces, refusing broken and oversized ones, writing screenshots and thumbnails, and
// the primitives and text the menus draw with.
#include <gtest/gtest.h>

#include <SDL.h>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "display/screen.h"
#include "frontend/draw.h"
#include "frontend/fe_display.h"
#include "frontend/fe_game.h"
#include "tests/frontend/fe_fixture.h"
#include "tests/support/machine_fixture.h"

namespace {

using Draw = fefix::FrontEnd;

uint16_t &pixel(SDL_Surface *s, int x, int y)
{
	// The pitch counts bytes and may include padding, so the row offset is added before the cast
	// to 16-bit pixels.
	return reinterpret_cast<uint16_t *>(static_cast<uint8_t *>(s->pixels) + y * s->pitch)[x];
}

uint16_t rgb565(int r, int g, int b)
{
	// Drops the low 3, 2 and 3 bits, so (8, 8, 8) becomes 1, 2, 1, which is 0x0841.
	return (uint16_t)((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}

// The caller owns the surface and must free it. Its masks match the layout rgb565 builds.
SDL_Surface *thumb_surface(uint16_t fill)
{
	SDL_Surface *s = SDL_CreateRGBSurface(0, 128, 80, 16, 0xF800, 0x07E0, 0x001F, 0);
	SDL_FillRect(s, nullptr, fill);
	return s;
}

// A PNG whose header claims another size (with a correct header checksum).
std::string with_claimed_size(const std::string &png, uint32_t w, uint32_t h)
{
	std::string out = png;
	// After the 8-byte signature and the header chunk's length and type, the width starts at byte
	// 16 and the height at byte 20, both with the high byte first.
	for (int i = 0; i < 4; i++) {
		out[16 + i] = (char)(w >> (24 - 8 * i));
		out[20 + i] = (char)(h >> (24 - 8 * i));
	}
	// The checksum covers the 4 type bytes and 13 data bytes, 17 from byte 12, and is stored at
	// byte 29. With a stale one the picture could be refused for its checksum instead of its size.
	uLong crc = crc32(0, reinterpret_cast<const Bytef *>(out.data() + 12), 17);
	for (int i = 0; i < 4; i++)
		out[29 + i] = (char)(crc >> (24 - 8 * i));
	return out;
}

std::string file_bytes(const std::string &path)
{
	std::vector<unsigned char> b = fixture::read_file(path);
	return std::string(b.begin(), b.end());
}

TEST_F(Draw, PicturesOfEveryKindAreReadOrRefused)
{
	fixture::TempDir dir;
	auto make = [&](const std::string &name, const std::string &args) {
		std::string path = dir.file(name);
		fixture::run_command("convert " + args + " " + path);
		return path;
	};
	std::string small = make("small.png", "-size 64x40 xc:'rgb(255,0,0)' PNG24:");
	// One column wider than the 128-pixel surface, which is enough to be refused.
	std::string wide = make("wide.png", "-size 129x80 xc:'rgb(255,0,0)' PNG24:");
	std::string deep = make("deep.png", "-size 8x8 xc:white -depth 16 PNG48:");
	std::string palette = make("palette.png", "-size 8x8 xc:'rgb(0,0,255)' PNG8:");
	std::string grey255 = make("g255.png", "-size 8x8 xc:'gray(255)' -colorspace Gray -depth 8 PNG8:");
	std::string grey8 = make("g8.png", "-size 8x8 xc:'rgb(8,8,8)' -colorspace Gray -depth 8 PNG8:");
	std::string interlaced = make("inter.png", "-size 16x16 xc:'rgb(0,255,0)' -interlace PNG PNG24:");
	// The expected colour is full yellow, so the opacity is dropped and not blended with what the
	// surface held.
	std::string alpha = make("alpha.png", "-size 8x8 xc:'rgba(255,255,0,0.3)' PNG32:");
	std::string whole = file_bytes(small);
	std::string truncated = dir.write("truncated.png", whole.substr(0, whole.size() / 2));
	std::string huge = dir.write("huge.png", with_claimed_size(whole, 100000, 100000));
	std::string text = dir.write("text.png", "this is not a picture");

	// Fills the surface beforehand, so a pixel that was written shows. Refused pictures have a 0 x
	// 0 area in the table, which means the whole surface must keep this value.
	const uint16_t MARK = 0x1234;
	struct Case {
		std::string path;
		int ok;
		int w, h;           // the area the picture fills
		uint16_t expect;    // its colour
	} cases[] = {
		{small, 1, 64, 40, rgb565(255, 0, 0)},
		{wide, 0, 0, 0, 0},
		{deep, 1, 8, 8, 0xFFFF},
		{palette, 1, 8, 8, rgb565(0, 0, 255)},
		{grey255, 1, 8, 8, 0xFFFF},
		{grey8, 1, 8, 8, (uint16_t)(1 << 11 | 2 << 5 | 1)},
		{interlaced, 1, 16, 16, rgb565(0, 255, 0)},
		{alpha, 1, 8, 8, rgb565(255, 255, 0)},
		{truncated, 0, 0, 0, 0},
		{huge, 0, 0, 0, 0},
		{text, 0, 0, 0, 0},
		{dir.file("missing.png"), 0, 0, 0, 0},
	};
	for (const Case &c : cases) {
		SDL_Surface *s = thumb_surface(MARK);
		EXPECT_EQ(draw_load_png(s, c.path.c_str()), c.ok) << c.path;
		for (int y = 0; y < 80; y++)
			for (int x = 0; x < 128; x++) {
				uint16_t want = x < c.w && y < c.h ? c.expect : MARK;
				if (pixel(s, x, y) != want) {
					ADD_FAILURE() << c.path << " pixel " << x << "," << y << " is " << pixel(s, x, y) << " not " << want;
					// The break leaves just the inner loop; setting y ends the outer one too, so a
					// bad picture reports one pixel and the next case still runs.
					y = 80;
					break;
				}
			}
		SDL_FreeSurface(s);
	}
}

TEST_F(Draw, SavedPicturesAreWholePngsOfTheSurface)
{
	fixture::TempDir dir;
	SDL_Surface *s = thumb_surface(0xFFFF);
	// These values are multiples of the 5-6-5 steps (8, 4, 8), so they come back from the file
	// unchanged.
	pixel(s, 5, 7) = rgb565(8, 4, 16);
	std::string path = dir.file("white.png");
	ASSERT_EQ(draw_save_png(s, path.c_str()), 1);
	EXPECT_NE(fixture::run_command("pngcheck " + path).find("OK"), std::string::npos);
	DrawPicture p;
	ASSERT_EQ(draw_read_png_rgb(path.c_str(), 128, 80, &p), 1);
	EXPECT_EQ(p.width, 128);
	EXPECT_EQ(p.height, 80);
	// White comes back as 31 << 3 = 248 and 63 << 2 = 252: the lost low bits are filled with
	// zeros, not stretched to 255.
	EXPECT_EQ(p.rgb[0], 248);
	EXPECT_EQ(p.rgb[1], 252);
	EXPECT_EQ(p.rgb[2], 248);
	size_t at = (7 * 128 + 5) * 3;
	EXPECT_EQ(p.rgb[at], 8);
	EXPECT_EQ(p.rgb[at + 1], 4);
	EXPECT_EQ(p.rgb[at + 2], 16);
	// a folder that is not there: nothing written, not even a part
	std::string nowhere = dir.file("none/white.png");
	EXPECT_EQ(draw_save_png(s, nowhere.c_str()), 0);
	// The -A listing also shows hidden names, so a leftover temporary file would fail the test.
	EXPECT_EQ(fixture::run_command("ls -A " + dir.path()), "white.png\n");

	// a write-protected picture stays; a link stays a link to the new picture
	std::string kept = dir.write("kept.png", "old"), link = dir.file("link.png");
	// Replacing a file by renaming needs write permission on the folder, not on the file, so the
	// picture's own mode has to be respected for this save to fail.
	chmod(kept.c_str(), 0444);
	EXPECT_EQ(draw_save_png(s, kept.c_str()), 0);
	EXPECT_EQ(file_bytes(kept), "old");
	ASSERT_EQ(symlink("white.png", link.c_str()), 0);
	// Marks the new picture: the first byte read back through the link's target must turn from 248
	// to 0.
	pixel(s, 0, 0) = 0;
	ASSERT_EQ(draw_save_png(s, link.c_str()), 1);
	struct stat st;
	ASSERT_EQ(lstat(link.c_str(), &st), 0);
	EXPECT_TRUE(S_ISLNK(st.st_mode));
	ASSERT_EQ(draw_read_png_rgb(path.c_str(), 128, 80, &p), 1);
	EXPECT_EQ(p.rgb[0], 0);
	EXPECT_EQ(fixture::run_command("ls -A " + dir.path()), "kept.png\nlink.png\nwhite.png\n");
	SDL_FreeSurface(s);
}

TEST_F(Draw, ThumbnailSamplesEveryThirdPixelOfTheEmulatedPicture)
{
	fixture::TempDir dir;
	static uint8_t screen[SCREEN_WIDTH * SCREEN_HEIGHT];
	for (int i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; i++)
		screen[i] = (uint8_t)(i * 7 + i / SCREEN_WIDTH * 13);
	uint8_t *saved = screen_buffer;
	screen_buffer = screen;
	// Gives each of the 256 indexes a different colour (0 is 0x5A5A, 1 is 0x5B5B), so a sample of
	// another value cannot pass.
	for (int i = 0; i < 256; i++)
		fe_colour16[i] = (uint16_t)(i * 0x0101 ^ 0x5A5A);
	SDL_Surface *thumb = thumb_surface(0);
	std::string path = dir.file("thumb.png");
	ASSERT_EQ(draw_save_thumbnail(thumb, path.c_str()), 1);
	screen_buffer = saved;
	for (int j = 0; j < 80; j++)
		for (int i = 0; i < 128; i++) {
			// In the top row, i = 2 gives 6 - 8 = -2, which takes colour 0, and i = 3 gives byte
			// 1. In later rows the first columns come from the end of the buffer row before.
			int src = 3 * j * SCREEN_WIDTH + 3 * i - 8;  // the display's 8-pixel shift
			uint16_t want = src < 0 ? fe_colour16[0] : fe_colour16[screen[src]];
			ASSERT_EQ(pixel(thumb, i, j), want) << i << "," << j;
		}
	DrawPicture p;
	ASSERT_EQ(draw_read_png_rgb(path.c_str(), 128, 80, &p), 1);
	EXPECT_EQ(p.width * p.height, 128 * 80);
	SDL_FreeSurface(thumb);
}

TEST_F(Draw, ScreenshotsTakeTenNumbersInTurn)
{
	fixture::TempDir dir;
	snprintf(fe_state.base_dir, sizeof fe_state.base_dir, "%s", dir.path().c_str());
	fe_state.screenshot_counter = 0;
	draw_save_screenshot();  // no "scr" folder: nothing, but the number is used
	EXPECT_EQ(fe_state.screenshot_counter, 1);
	mkdir(dir.file("scr").c_str(), 0755);
	fe_state.screenshot_counter = 0;
	for (int i = 0; i < 10; i++)
		draw_save_screenshot();
	EXPECT_EQ(fe_state.screenshot_counter, 0);
	std::string first = dir.file("scr/screenshot_0.png");
	// With the first file gone, finding it again proves that the eleventh shot wrote number 0 and
	// not a new name.
	remove(first.c_str());
	draw_save_screenshot();  // the eleventh
	EXPECT_EQ(fe_state.screenshot_counter, 1);
	struct stat st;
	EXPECT_EQ(stat(first.c_str(), &st), 0);
	EXPECT_EQ(fixture::run_command("ls " + dir.file("scr") + " | wc -l"), "10\n");
	EXPECT_NE(fixture::run_command("pngcheck " + first).find("400x240"), std::string::npos);
}

TEST_F(Draw, FilledRectanglesIncludeBothEndsAndStayOnTheScreen)
{
	// Width and height are distances to the last pixel: x 10 with w 0 is one column, y 20 with h
	// 10 is the 11 rows 20 to 30. From -5, a width of 7 ends at column 2.
	struct Case {
		int x, y, w, h, mode;
		int x0, y0, x1, y1;  // the pixels changed, ends included
	} cases[] = {
		{10, 20, 0, 10, 0, 10, 20, 10, 30},
		{390, 235, 30, 30, 0, 390, 235, 399, 239},  // over the right and bottom edges
		{-5, -5, 7, 7, 0, 0, 0, 2, 2},
		{0, 239, 399, 0, 0, 0, 239, 399, 239},      // the last row
	};
	const uint16_t C = 0x7BEF;
	for (const Case &c : cases) {
		draw_clear(0);
		draw_fill_rect(c.x, c.y, c.w, c.h, C, c.mode);
		for (int y = 0; y < 240; y++)
			for (int x = 0; x < 400; x++) {
				bool inside = x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1;
				ASSERT_EQ(pixel(fe_screen, x, y), inside ? C : 0) << c.x << "," << c.y << " at " << x << "," << y;
			}
	}
	// XOR leaves the four corners: a 1 x 11 bar keeps its top and bottom pixels
	draw_clear(0x0F0F);
	draw_fill_rect(10, 20, 0, 10, 0x00FF, 1);
	EXPECT_EQ(pixel(fe_screen, 10, 20), 0x0F0F);
	EXPECT_EQ(pixel(fe_screen, 10, 30), 0x0F0F);
	// Between the ends the colours combine: 0x0F0F ^ 0x00FF = 0x0FF0.
	EXPECT_EQ(pixel(fe_screen, 10, 25), 0x0FF0);
	draw_fill_rect(10, 20, -1, 5, 0xFFFF, 0);  // nothing
	EXPECT_EQ(pixel(fe_screen, 10, 22), 0x0FF0);
}

TEST_F(Draw, TextFoldsTwoByteCharactersWrapsAndStopsAtTheBottom)
{
	auto glyph_at = [](int x, int y, int ch, uint16_t fg) {
		for (int r = 0; r < 10; r++)
			for (int k = 0; k < 6; k++) {
				// A glyph is 10 bytes, one per row, with bit 5 as its leftmost pixel. Off pixels
				// must be 0, so the cell's background has to be drawn as well.
				bool on = draw_font_6x10[(size_t)ch * 10 + r] >> (5 - k) & 1;
				if (pixel(fe_screen, x + k, y + r) != (on ? fg : 0))
					return false;
			}
		return true;
	};
	draw_background = nullptr;
	const uint16_t W = 0xFFFF;
	draw_clear(0x1111);
	// The literal is split because the A would otherwise be read as another hex digit of \xA9.
	draw_text(20, 30, "\xC3\xA9" "A\xC2", W);
	EXPECT_TRUE(glyph_at(20, 30, 0xE9, W)) << "C3 A9 is one glyph";
	EXPECT_TRUE(glyph_at(26, 30, 'A', W));
	EXPECT_TRUE(glyph_at(32, 30, 0xC2, W)) << "a C2 at the end is drawn as it is";
	EXPECT_EQ(pixel(fe_screen, 38, 30), 0x1111);
	// a character goes right while another cell would still fit, else to the next row
	draw_clear(0);
	// N fills columns 390 to 395; a third cell would reach 401, so O wraps to the starting column
	// 384, ten rows down.
	draw_text(384, 0, "MNO", W);
	EXPECT_TRUE(glyph_at(384, 0, 'M', W));
	EXPECT_TRUE(glyph_at(390, 0, 'N', W));
	EXPECT_TRUE(glyph_at(384, 10, 'O', W));
	// nothing whose cell would go below the screen; a glyph over the edges is clipped
	draw_clear(0x2222);
	// Rows 231 to 240 would pass the last row, 239, by one, so draw_text leaves out the whole
	// character, while draw_glyph below clips its cell.
	draw_text(0, 231, "X", W);
	EXPECT_EQ(pixel(fe_screen, 1, 239), 0x2222);
	draw_glyph(396, 235, W, 0, ' ', 1, 1);
	EXPECT_EQ(pixel(fe_screen, 399, 239), 0) << "off pixels drawn up to the corner";
	EXPECT_EQ(pixel(fe_screen, 395, 239), 0x2222);
}

TEST_F(Draw, TextTakesItsEmptyPixelsFromTheBackgroundPicture)
{
	draw_clear(0x3333);
	draw_show_help_background();
	ASSERT_NE(draw_help_image, nullptr) << "help.png beside the program";
	SDL_Surface *b = draw_help_image;
	// Covers the picture first, so matching pixels afterwards must have been put back by the text.
	draw_fill_rect(0, 0, 100, 20, 0x4444, 0);
	draw_text(0, 0, " ", 0xFFFF);
	for (int y = 0; y < 10; y++)
		for (int x = 0; x < 6; x++)
			ASSERT_EQ(pixel(fe_screen, x, y), pixel(b, x, y));
	// Column 60 lies just past 50 + 9, so it must keep the fill colour.
	draw_fill_from_background(50, 5, 9, 4);
	EXPECT_EQ(pixel(fe_screen, 55, 7), pixel(b, 55, 7));
	EXPECT_EQ(pixel(fe_screen, 60, 7), 0x4444);
	draw_background = nullptr;
	draw_text(0, 0, " ", 0xFFFF);
	EXPECT_EQ(pixel(fe_screen, 3, 3), 0) << "no picture: black";
}

TEST_F(Draw, PicturesTooSmallForTheirUseAreNotUsed)
{
	fixture::TempDir dir;
	std::string small = dir.file("small.png");
	fixture::run_command("convert -size 200x100 xc:red PNG24:" + small);
	// The two sizes act as minimums: 200 x 100 fails against 400 x 240 but passes against 100 x
	// 100, where an equal height is enough.
	EXPECT_EQ(draw_load_picture(small.c_str(), 400, 240, 0, 0, 0), nullptr);
	SDL_Surface *s = draw_load_picture(small.c_str(), 100, 100, 0, 0, 0);
	ASSERT_NE(s, nullptr);
	EXPECT_EQ(s->format->BitsPerPixel, 16) << "converted to the screen's format";
	SDL_FreeSurface(s);
}

} // namespace

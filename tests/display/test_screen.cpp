/*
 * Saves screenshots from a known screen buffer and examines the files, then draws the disk and
 * speed indicators into the buffer and recognises their glyphs. PNG files are checked with
 * external tools, PCX files with a decoder written here. The code under test keeps its settings
 * and counters in globals that outlive a test, so each fixture sets them again after screen_init.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "core/machine.h"
#include "display/palette.h"
#include "display/screen.h"
#include "core/util.h"
#include "io/sio.h"
#include "tests/support/machine_fixture.h"

namespace {

using fixture::TempDir;

class Screenshots : public ::testing::Test {
protected:
	void SetUp() override
	{
		machine_tv_mode = TV_MODE_NTSC;
		palette_init(nullptr, nullptr);
		char prog[] = "prog";
		char *argv[] = {prog, nullptr};
		int argc = 1;
		screen_init(&argc, argv);
		// The column picks the high nibble in bars 21 pixels wide and the row picks the low
		// nibble, so column 24 of row 3 holds 0x13. At column 336 the product reaches 256 and the
		// cast wraps it to 0.
		for (int i = 0; i < SCREEN_BUFFER_SIZE; i++)
			screen_buffer[i] = (uint8_t)((i % SCREEN_WIDTH) / 21 * 16 + (i / SCREEN_WIDTH) % 16);
		strcpy(screen_shot_pattern, "atari%03d.png");
		screen_shot_limit = 1000;
		// The counter is advanced before use, so -1 makes the first file number 0.
		screen_shot_counter = -1;
		screen_shot_wrapped = 0;
	}

	TempDir dir;
};

TEST_F(Screenshots, PatternOption)
{
	// A single run of n hashes becomes %0nd with a limit of 10 to the power n; nine is the longest
	// run accepted, as 10^10 would not fit a 32-bit int. Two runs or ten hashes give the default
	// pattern, not the one set by the case before. A literal % is doubled because the result is a
	// printf format.
	struct Case {
		const char *pattern, *converted;
		int limit;
	} cases[] = {
		{"shot##.pcx", "shot%02d.pcx", 100},
		{"a#b#.png", "atari%03d.png", 1000},
		{"##########.png", "atari%03d.png", 1000},
		{"50%_#.png", "50%%_%01d.png", 10},
		{"same.png", "same.png", 1},
		{"#########.png", "%09d.png", 1000000000},
	};
	for (const Case &c : cases) {
		char prog[] = "prog", opt[] = "-screenshots";
		std::string value = c.pattern;
		char *argv[] = {prog, opt, value.data(), nullptr};
		int argc = 3;
		fixture::LogCapture log;
		screen_init(&argc, argv);
		EXPECT_EQ(argc, 1);
		EXPECT_STREQ(screen_shot_pattern, c.converted) << c.pattern;
		EXPECT_EQ(screen_shot_limit, c.limit) << c.pattern;
	}
}

TEST_F(Screenshots, NumberingSkipsExistingFilesUntilTheFirstWrap)
{
	fixture::ChangeDir in(dir.path());
	strcpy(screen_shot_pattern, "s%01d.pcx");
	screen_shot_limit = 10;
	// The existing file makes the first pass skip number 1, so nine saves use up 0 and 2 to 9. The
	// tenth wraps to 0, and from then on existing files are overwritten, which is why the eleventh
	// takes 1.
	dir.write("s1.pcx", "x");
	std::vector<std::string> names;
	for (int i = 0; i < 11; i++) {
		screen_save_next_screenshot(0);
		names.push_back("s" + std::to_string(screen_shot_counter) + ".pcx");
	}
	const std::vector<std::string> expect = {"s0.pcx", "s2.pcx", "s3.pcx", "s4.pcx", "s5.pcx", "s6.pcx",
	                                         "s7.pcx", "s8.pcx", "s9.pcx", "s0.pcx", "s1.pcx"};
	EXPECT_EQ(names, expect);
	EXPECT_EQ(screen_shot_wrapped, 1);
}

TEST_F(Screenshots, NamesAndExtensions)
{
	fixture::ChangeDir in(dir.path());
	EXPECT_EQ(screen_save_screenshot("X.PNG", 0), 1);
	EXPECT_EQ(screen_save_screenshot("x.Pcx", 0), 1);
	EXPECT_EQ(screen_save_screenshot("x.gif", 0), 0);
	EXPECT_EQ(screen_save_screenshot("a.p", 0), 0);
	EXPECT_EQ(screen_save_screenshot("no/such/dir/a.png", 0), 0);
	EXPECT_FALSE(util_file_exists("x.gif"));
}

TEST_F(Screenshots, PngReadsBackWithItsPalette)
{
	std::string png = dir.file("shot.png");
	ASSERT_EQ(screen_save_screenshot(png.c_str(), 0), 1);
	std::string check = fixture::run_command("pngcheck " + png);
	EXPECT_NE(check.find("OK"), std::string::npos) << check;
	EXPECT_NE(check.find("336x240"), std::string::npos) << check;
	EXPECT_NE(check.find("palette"), std::string::npos) << check;
	// the pixel at column 0 of row 3 is colour byte screen_buffer[3 * 400 + 24]
	uint8_t c = screen_buffer[3 * SCREEN_WIDTH + 24];
	std::string rgb = fixture::run_command("/usr/bin/convert " + png + " -format '%[pixel:p{0,3}]' info:");
	char expect[64];
	snprintf(expect, sizeof expect, "srgb(%d,%d,%d)", palette_current[c] >> 16 & 255, palette_current[c] >> 8 & 255,
	         palette_current[c] & 255);
	EXPECT_NE(rgb.find(expect), std::string::npos) << rgb << " expected " << expect;
}

TEST_F(Screenshots, InterlacedPngIsRgb)
{
	std::string png = dir.file("both.png");
	ASSERT_EQ(screen_save_screenshot(png.c_str(), 1), 1);
	std::string check = fixture::run_command("pngcheck " + png);
	EXPECT_NE(check.find("RGB"), std::string::npos) << check;
	EXPECT_NE(check.find("OK"), std::string::npos) << check;
}

// A small PCX decoder, independent of the writer.
std::vector<uint8_t> decode_pcx(const std::vector<uint8_t> &file, int planes, size_t *end)
{
	std::vector<uint8_t> out;
	// Pixel data follows the fixed 128-byte PCX header.
	size_t i = 128;
	while (out.size() < (size_t)336 * 240 * planes && i < file.size()) {
		uint8_t b = file[i++];
		// A byte from 0xC0 up holds a run length in its low six bits and the value follows: 0xD5
		// 0x00 is 21 zeros. Smaller bytes stand for themselves.
		if (b >= 0xC0) {
			int n = b - 0xC0;
			uint8_t v = file[i++];
			out.insert(out.end(), n, v);
		} else {
			out.push_back(b);
		}
	}
	*end = i;
	return out;
}

TEST_F(Screenshots, PcxDecodesToTheScreen)
{
	screen_buffer[24] = 0xC5;  // a single value at or above 0xC0 needs a run byte
	std::string pcx = dir.file("s.pcx");
	ASSERT_EQ(screen_save_screenshot(pcx.c_str(), 0), 1);
	std::vector<uint8_t> file = fixture::read_file(pcx);
	ASSERT_GE(file.size(), 128u + 769u);
	EXPECT_EQ(file[0], 10);
	// The header stores the last column and row, so 336 by 240 appears as 335 and 239.
	EXPECT_EQ(file[8] | file[9] << 8, 335);
	EXPECT_EQ(file[10] | file[11] << 8, 239);
	EXPECT_EQ(file[65], 1);
	EXPECT_EQ(file[66] | file[67] << 8, 336);
	EXPECT_EQ(file[128], 0xC1);
	EXPECT_EQ(file[129], 0xC5);
	size_t end;
	std::vector<uint8_t> pixels = decode_pcx(file, 1, &end);
	for (int r = 0; r < 240; r++)
		for (int x = 0; x < 336; x++)
			ASSERT_EQ(pixels[r * 336 + x], screen_buffer[r * SCREEN_WIDTH + 24 + x]) << r << "," << x;
	// After the pixels come one marker byte, 0x0C, and 256 RGB triples: 1 + 768 = 769. The red of
	// colour 0x36 is therefore at end + 1 + 162.
	ASSERT_EQ(file.size(), end + 769);
	EXPECT_EQ(file[end], 0x0C);
	EXPECT_EQ(file[end + 1 + 3 * 0x36], (uint8_t)(palette_current[0x36] >> 16));
}

TEST_F(Screenshots, PcxRunsOfAnEvenRow)
{
	memset(screen_buffer, 0, SCREEN_BUFFER_SIZE);
	std::string pcx = dir.file("z.pcx");
	ASSERT_EQ(screen_save_screenshot(pcx.c_str(), 0), 1);
	std::vector<uint8_t> file = fixture::read_file(pcx);
	// A run holds at most 63 pixels, so 336 equal ones split into five runs of 63 (0xFF) and one
	// of 21 (0xD5).
	const uint8_t row[] = {0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xD5, 0};
	EXPECT_EQ(memcmp(&file[128], row, sizeof row), 0);
}

// Runs in the child process of EXPECT_EXIT, because the lowered file size limit and the ignored
// signal would otherwise affect later tests. With SIGXFSZ ignored, a write past 1000 bytes returns
// an error instead of killing the process. Exit status 0 means the save reported failure and left
// no file.
[[noreturn]] void save_with_size_limit(const std::string &name)
{
	signal(SIGXFSZ, SIG_IGN);
	struct rlimit limit;
	limit.rlim_cur = limit.rlim_max = 1000;
	setrlimit(RLIMIT_FSIZE, &limit);
	int ok = screen_save_screenshot(name.c_str(), 0);
	std::_Exit(ok == 0 && !util_file_exists(name.c_str()) ? 0 : 1);
}

TEST_F(Screenshots, AFailedWriteLeavesNoFile)
{
	for (const char *name : {"full.png", "full.pcx"}) {
		std::string path = dir.file(name);
		EXPECT_EXIT(save_with_size_limit(path), ::testing::ExitedWithCode(0), "") << name;
	}
}

class Indicators : public ::testing::Test {
protected:
	void SetUp() override
	{
		char prog[] = "prog";
		char *argv[] = {prog, nullptr};
		int argc = 1;
		screen_init(&argc, argv);
		// 0x55 is neither 0 nor an indicator colour, so pixels nobody drew stay recognisable.
		memset(screen_buffer, 0x55, SCREEN_BUFFER_SIZE);
		screen_show_disk_led = 1;
		screen_show_sector = 0;
		screen_show_speed = 0;
	}
	// the glyph drawn at a column of the indicator row, or -1
	static int glyph_at(int column, int colour, bool inverted)
	{
		static const uint8_t digits[11][7] = {
			{0, 4, 10, 10, 10, 4, 0}, {0, 4, 12, 4, 4, 4, 0}, {0, 12, 2, 4, 8, 14, 0}, {0, 12, 2, 4, 2, 12, 0},
			{0, 2, 6, 10, 14, 2, 0},  {0, 14, 8, 14, 2, 12, 0}, {0, 4, 8, 12, 10, 4, 0}, {0, 14, 2, 4, 4, 4, 0},
			{0, 4, 10, 4, 10, 4, 0},  {0, 4, 10, 6, 2, 4, 0},  {0, 10, 2, 4, 8, 10, 0},
		};
		for (int g = 0; g < 11; g++) {
			bool match = true;
			for (int y = 0; y < 7 && match; y++)
				for (int x = 0; x < 5 && match; x++) {
					bool set = digits[g][y] & (0x10 >> x);
					// An inverted glyph has its background in the colour and its strokes in 0.
					int expect = set != inverted ? colour : 0;
					match = screen_buffer[(233 + y) * SCREEN_WIDTH + column + x] == expect;
				}
			if (match)
				return g;
		}
		return -1;
	}
};

TEST_F(Indicators, DiskLedCountsDrawnFramesAndShowsTheSector)
{
	// Each draw uses up one frame, so two calls bring the count to 0. Sector 720 is drawn from its
	// last digit leftwards in cells of 5 columns: 0 at 350, 2 at 345, 7 at 340.
	sio_led_frames = 2;
	sio_led_drive = 3;
	sio_led_writing = 1;
	sio_led_sector = 720;
	screen_show_sector = 1;
	screen_draw_disk_led();
	EXPECT_EQ(glyph_at(355, 0x2B, true), 3);
	EXPECT_EQ(glyph_at(350, 0x88, true), 0);
	EXPECT_EQ(glyph_at(345, 0x88, true), 2);
	EXPECT_EQ(glyph_at(340, 0x88, true), 7);
	EXPECT_EQ(screen_buffer[233 * SCREEN_WIDTH + 339], 0x55);
	screen_draw_disk_led();
	EXPECT_EQ(sio_led_frames, 0);
	// Wipes the glyphs of the earlier draws, which would hide whether the third call drew
	// anything.
	memset(screen_buffer, 0x55, SCREEN_BUFFER_SIZE);
	screen_draw_disk_led();
	EXPECT_EQ(screen_buffer[233 * SCREEN_WIDTH + 355], 0x55) << "nothing once the frames ran out";

	// sector only, a read; a wild drive number stays inside the glyphs
	screen_show_disk_led = 0;
	sio_led_frames = 1;
	sio_led_writing = 0;
	sio_led_sector = 0;
	sio_led_drive = 200;
	screen_draw_disk_led();
	EXPECT_EQ(glyph_at(350, 0x88, true), 0);
	EXPECT_EQ(screen_buffer[233 * SCREEN_WIDTH + 355], 0x55);
	screen_show_disk_led = 1;
	sio_led_frames = 1;
	screen_draw_disk_led();
}

TEST_F(Indicators, SpeedShowsOnlyAwayFromFullSpeed)
{
	screen_show_speed = 1;
	screen_speed_percent = 100;
	screen_speed_updated = 0;
	// The first call takes in 100 percent and draws nothing. At frame 110 only 10 frames have
	// passed, so the new 50 is ignored; at 135 it is 35 frames and the speed appears.
	machine_frame_count = 100;
	screen_draw_speed();
	EXPECT_EQ(screen_buffer[233 * SCREEN_WIDTH + 49], 0x55);
	screen_speed_percent = 50;
	machine_frame_count = 110;
	screen_draw_speed();
	EXPECT_EQ(screen_buffer[234 * SCREEN_WIDTH + 49], 0x55) << "refreshed only after 24 frames";
	machine_frame_count = 135;
	screen_draw_speed();
	EXPECT_EQ(glyph_at(49, 0x0C, false), 10);
	EXPECT_EQ(glyph_at(44, 0x0C, false), 0);
	EXPECT_EQ(glyph_at(39, 0x0C, false), 5);
	// SetUp does not reset the percentage, so it is put back here.
	screen_speed_percent = 100;
	screen_show_speed = 0;
}

} // namespace

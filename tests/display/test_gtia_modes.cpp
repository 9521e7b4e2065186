// GTIA modes 9, 10 and 11 over every ANTIC mode, drawn from fixed screen data and
// compared as images with a per-colour-clock model: the 2-bit code of each colour
// clock, pairs at even clocks, the colour of each pixel value, players over them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/cpu.h"
#include "core/memory.h"
#include "display/antic.h"
#include "display/gtia.h"
#include "display/screen.h"
#include "tests/support/display_fixture.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/png_image.h"

namespace {

const uint8_t BK = 0x94, PF0 = 0x24, PF1 = 0x4A, PF2 = 0x86, PF3 = 0xC8;
const uint8_t PM0 = 0x36, PM1 = 0x5C, PM2 = 0x72, PM3 = 0xE8;
const uint16_t DLIST = 0x1000, SCREEN = 0x2000, FONT = 0x3000;
const int FIRST_ROW = 24;  // three blank-8 instructions before the mode line
const int LINES[16] = {0, 0, 8, 10, 8, 16, 8, 16, 8, 4, 4, 2, 1, 2, 1, 1};
// the cases with players: player 1 (quadruple width) over the left border's end and
// missile 0 (double) over the right border's start of the normal width (colour clocks)
const int P1_X = 8, P1_WIDTH = 32, M0_X = 172, M0_WIDTH = 8;

struct GtiaCase {
	int mode, width, hscrol;  // hscrol < 0: the instruction has no HSCROL bit
	uint8_t prior;            // bits 7-6 the GTIA mode; 0x01 players above, 0x10 fifth player
	bool players;
	std::vector<uint8_t> bytes;  // repeated over the screen data; empty: pseudo-random data
	uint16_t screen = SCREEN;    // the mode line's screen data
};

// The 2-bit code the playfield shows at colour clock x on line `line` (0 in the borders);
// -1 where no fetched byte reaches (the start of a wide line scrolled far right).
int model_code(const GtiaCase &s, int line, int x)
{
	static const int CODE_AREA[4][2] = {{0, 0}, {32, 160}, {16, 176}, {12, 200}};
	static const int FETCH_START[4] = {0, 32, 16, 0};
	if (x < CODE_AREA[s.width][0] || x >= CODE_AREA[s.width][1])
		return 0;
	int m = s.mode;
	if (m == 9 || m == 0x0B || m == 0x0C)
		return 0;
	int bw = m == 8 ? 16 : (m == 6 || m == 7 || m == 0x0A) ? 8 : 4;
	int fw = s.hscrol >= 0 && s.width < 3 ? s.width + 1 : s.width;
	int rel = x - FETCH_START[fw] - (s.hscrol >= 0 ? s.hscrol : 0);
	int count = (fw == 1 ? 128 : fw == 2 ? 160 : 192) / bw;
	if (rel < 0 || rel / bw >= count)
		return -1;
	uint8_t d = mem_ram[(s.screen & 0xF000) | ((s.screen + rel / bw) & 0x0FFF)];
	int sub = rel % bw;
	auto two_bit = [](uint8_t byte, int pixel) { return (byte >> (6 - 2 * pixel)) & 3; };
	static const int PAIR[4] = {0, 0, 1, 2};
	switch (m) {
	case 2: case 3: {
		bool shows = (d & 0x60) < 0x60 ? (line & 0x0E) != 8 : !(m == 3 && line < 2);
		uint8_t pattern = (uint8_t)(d & 0x80 ? 0xFF : 0);  // CHACTL 2: inverse video
		if (shows)
			pattern ^= mem_ram[FONT + (d & 0x7F) * 8 + (line & 7)];
		return two_bit(pattern, sub);
	}
	case 4: case 5: {
		uint8_t f = mem_ram[FONT + (d & 0x3F) * 8 + (m == 5 ? line >> 1 : line)];
		int v = two_bit(f, sub);
		return v == 3 && (d & 0x80) ? 3 : PAIR[v];
	}
	case 6: case 7: {
		uint8_t f = mem_ram[FONT + (d & 0x3F) * 8 + (m == 7 ? line >> 1 : line & 7)];
		return (f & (0x80 >> sub)) ? d >> 6 : 0;
	}
	case 8: return PAIR[two_bit(d, sub / 4)];
	case 0x0A: return PAIR[two_bit(d, sub / 2)];
	case 0x0D: case 0x0E: return PAIR[two_bit(d, sub)];
	default: return two_bit(d, sub);  // F
	}
}

// The colour registers the model draws with: COLPM0-3, COLPF0-3, COLBK (0xD012-0xD01A).
uint8_t model_registers[9] = {PM0, PM1, PM2, PM3, PF0, PF1, PF2, PF3, BK};

// The colour of colour clock x: the pixel that covers it and the object over it.
uint8_t model_colour(const GtiaCase &s, int line, int x)
{
	const uint8_t *r = model_registers;
	const uint8_t PM0 = r[0], PM1 = r[1], PM2 = r[2], PM3 = r[3], PF0 = r[4], PF1 = r[5], PF2 = r[6],
	              PF3 = r[7], BK = r[8];
	int gm = s.prior >> 6;
	int pair = gm == 2 ? (x - 1) & ~1 : x & ~1;  // GTIA 10 shows each pixel one clock late
	auto code = [&](int c) { return model_code(s, line, c) < 0 ? 0 : model_code(s, line, c); };
	// a clock without playfield data shows the background: the colours of value 0
	int v = model_code(s, line, x) < 0 ? 0 : code(pair) * 4 + code(pair + 1);
	bool fifth = s.prior & 0x10;
	bool p1 = s.players && x >= P1_X && x < P1_X + P1_WIDTH;
	bool m0 = s.players && x >= M0_X && x < M0_X + M0_WIDTH;
	if (gm == 2) {
		const uint8_t colours[16] = {PM0, PM1, PM2, PM3, PF0, PF1, PF2, PF3, BK, BK, BK, BK, PF0, PF1, PF2, PF3};
		const uint8_t players[4] = {PM0, PM1, PM2, PM3};
		if (p1)
			return v == 0 ? PM0 : PM1;  // value 0 counts as player 0, above player 1
		if (m0)
			return !fifth ? PM0 : v < 4 ? players[v] : PF3;
		return colours[v];
	}
	if (p1)
		return PM1;
	if (m0 && !fifth)
		return PM0;
	if (gm == 1)
		return (uint8_t)((m0 ? PF3 : BK) | v);
	if (v == 0)
		return (m0 ? PF3 : BK) & 0xF0;
	return (uint8_t)((m0 ? PF3 : BK) | v << 4);
}

fixture::ColourImage model_image(const GtiaCase &s)
{
	fixture::ColourImage img;
	img.width = 336;
	img.height = LINES[s.mode];
	for (int line = 0; line < img.height; line++)
		for (int x = 12; x < 180; x++) {
			uint8_t c = model_colour(s, line, x);
			img.pixels.push_back(c);
			img.pixels.push_back(c);
		}
	return img;
}

void fill_screen(const GtiaCase &s)
{
	uint32_t seed = 0x5EEDu + (uint32_t)s.mode * 131u + (uint32_t)(s.hscrol + 1) * 7u;
	for (int i = 0; i < 48; i++) {
		seed = seed * 1103515245u + 12345u;
		mem_ram[SCREEN + i] = s.bytes.empty() ? (uint8_t)(seed >> 16) : s.bytes[i % s.bytes.size()];
	}
	for (int i = 0; i < 1024; i++) {
		seed = seed * 1103515245u + 12345u;
		mem_ram[FONT + i] = (uint8_t)(seed >> 16);
	}
}

void draw(const GtiaCase &s)
{
	fixture::display_start();
	fill_screen(s);
	uint8_t ir = (uint8_t)(0x40 | s.mode | (s.hscrol >= 0 ? 0x10 : 0));
	fixture::poke(DLIST, {0x70, 0x70, 0x70, ir, SCREEN & 0xFF, SCREEN >> 8, 0x41, DLIST & 0xFF, DLIST >> 8});
	antic_write_register(0xD402, DLIST & 0xFF);
	antic_write_register(0xD403, DLIST >> 8);
	antic_write_register(0xD400, (uint8_t)(0x20 | s.width));
	antic_write_register(0xD404, (uint8_t)(s.hscrol >= 0 ? s.hscrol : 0));
	antic_write_register(0xD401, 0x02);
	antic_write_register(0xD409, FONT >> 8);
	const uint8_t colours[9][2] = {{0x12, PM0}, {0x13, PM1}, {0x14, PM2}, {0x15, PM3}, {0x16, PF0},
	                               {0x17, PF1}, {0x18, PF2}, {0x19, PF3}, {0x1A, BK}};
	for (const auto &c : colours)
		gtia_write_register(c[0], c[1]);
	gtia_write_register(0x1B, s.prior);
	if (s.players) {
		gtia_write_register(0x01, (uint8_t)(P1_X + 32));
		gtia_write_register(0x09, 0x03);
		gtia_write_register(0x0E, 0xFF);
		gtia_write_register(0x04, (uint8_t)(M0_X + 32));
		gtia_write_register(0x0C, 0x03);
		gtia_write_register(0x11, 0x03);
	}
	antic_run_frame(1);
}

std::string name_of(const GtiaCase &s)
{
	char buf[80];
	snprintf(buf, sizeof buf, "gtia%d_mode%X_w%d_h%d_p%02X%s%s", 8 + (s.prior >> 6), s.mode, s.width, s.hscrol,
	         s.prior, s.players ? "_pm" : "", s.bytes.empty() ? "" : "_fixed");
	return buf;
}

void check(const GtiaCase &s)
{
	draw(s);
	std::string why;
	EXPECT_TRUE(fixture::same_image(fixture::screen_rows(FIRST_ROW, LINES[s.mode]), model_image(s), name_of(s), &why))
	    << name_of(s) << ": " << why;
}

const uint8_t GTIA9 = 0x40, GTIA10 = 0x80, GTIA11 = 0xC0;

TEST(GtiaModes, FixedBytePatternsInModeF)
{
	const std::vector<GtiaCase> cases = {
		{0x0F, 2, -1, GTIA9, false, {0x00}},        // COLBK
		{0x0F, 2, -1, GTIA9, false, {0xFF}},        // COLBK's hue at luminance 15
		{0x0F, 2, -1, GTIA9, false, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}},
		{0x0F, 2, -1, GTIA11, false, {0x0F, 0xF0}},  // value 0: COLBK's hue at luminance 0
		{0x0F, 2, -1, GTIA11, false, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}},
		{0x0F, 2, -1, GTIA10, false, {0x89, 0xAB}},  // 9, 10, 11 show COLBK like 8
		{0x0F, 2, -1, GTIA10, false, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}},
		{0x0F, 1, -1, GTIA10, false, {0x4C, 0x7F}},
		{0x0F, 3, -1, GTIA10, false, {0x4C, 0x7F, 0x12}},
	};
	for (const GtiaCase &c : cases)
		check(c);
}

// GTIA 10 shows each pixel one colour clock late: the playfield's first clock still
// shows COLPM0, its last pixel reaches one clock into the right border.
TEST(GtiaModes, Gtia10FirstPlayfieldClockShowsColpm0)
{
	const int START[4] = {0, 32, 16, 12}, RIGHT[4] = {0, 160, 176, 180};
	for (int width = 1; width <= 3; width++) {
		check({0x0F, width, -1, GTIA10, false, {0x44}});
		const uint8_t *row = screen_buffer + FIRST_ROW * SCREEN_WIDTH;
		EXPECT_EQ(row[2 * START[width]], PM0) << width;
		EXPECT_EQ(row[2 * START[width] + 2], PF0) << width;
		if (width < 3) {
			EXPECT_EQ(row[2 * RIGHT[width]], PF0) << width;
			EXPECT_EQ(row[2 * RIGHT[width] + 2], PM0) << width;
		}
	}
}

TEST(GtiaModes, EveryAnticModeUnderEachGtiaMode)
{
	for (uint8_t gm : {GTIA9, GTIA10, GTIA11})
		for (int mode = 2; mode <= 0x0F; mode++)
			for (int width = 1; width <= 3; width++)
				check({mode, width, -1, gm, false, {}});
}

// Odd HSCROL: every pixel takes its high code from one byte's last colour clock and its
// low code from the next byte's first; even HSCROL keeps the fast paths.
TEST(GtiaModes, HscrolOddAndEvenAtTheThreeWidths)
{
	for (uint8_t gm : {GTIA9, GTIA10, GTIA11})
		for (int mode : {0x0F, 2, 0x0D, 4, 0x0A, 8, 6})
			for (int width = 1; width <= 3; width++)
				for (int h : {1, 2, 3, 6, 13})
					check({mode, width, h, gm, false, {}});
}

TEST(GtiaModes, PlayersAndMissilesUnderEachMode)
{
	for (uint8_t gm : {GTIA9, GTIA10, GTIA11})
		for (uint8_t low : {0x01, 0x11})
			for (int mode : {0x0F, 2, 3, 0x0D, 4, 6, 8, 9, 0x0A, 0x0B})
				for (int h : {-1, 3})
					check({mode, 2, h, (uint8_t)(gm | low), true, {}});
}

TEST(GtiaModes, FifthPlayerKeepsThePixelValue)
{
	// value 5 under the missile: COLPF3 with 5 in its luminance (GTIA 9) or hue (GTIA 11)
	for (uint8_t gm : {GTIA9, GTIA11}) {
		GtiaCase s = {0x0F, 2, -1, (uint8_t)(gm | 0x10), true, {0x55}};
		check(s);
		const uint8_t *row = screen_buffer + FIRST_ROW * SCREEN_WIDTH;
		EXPECT_EQ(row[2 * (M0_X + 1)], gm == GTIA9 ? (PF3 | 5) : (PF3 | 0x50)) << (int)gm;
	}
}

// Mode 4 under a GTIA mode has 64 characters: 0x01 and 0x41 show the same glyph.
TEST(GtiaModes, Mode4UsesSixBitsOfTheCharacter)
{
	GtiaCase s = {4, 2, -1, GTIA9, false, {0x01, 0x41}};
	check(s);
	const uint8_t *row = screen_buffer + FIRST_ROW * SCREEN_WIDTH;
	for (int k = 0; k < 8; k++)
		EXPECT_EQ(row[2 * (16 + k)], row[2 * (20 + k)]) << k;
}

// GTIA 10 pixels collide as their playfield; GTIA 9 and 11 pixels record nothing.
TEST(GtiaModes, CollisionsOfPlayersOverGtiaPixels)
{
	struct Case {
		uint8_t prior, byte, p1pf, m0pf;
	} cases[] = {
		{0x81, 0x44, 0x01, 0x01},  // values 4: PF0 under player 1 and missile 0
		{0x81, 0x66, 0x04, 0x04},  // values 6: PF2
		{0x81, 0x88, 0x00, 0x00},  // values 8: the background
		{0x91, 0x55, 0x02, 0x02},  // values 5 (PF1), missile 0 as the fifth player
		{0x41, 0x44, 0x00, 0x00},
		{0xC1, 0x44, 0x00, 0x00},
	};
	for (const Case &c : cases) {
		GtiaCase s = {0x0F, 2, -1, c.prior, true, {c.byte}};
		check(s);
		EXPECT_EQ(gtia_read_register(0xD005), c.p1pf) << (int)c.prior << " " << (int)c.byte;
		EXPECT_EQ(gtia_read_register(0xD000), c.m0pf) << (int)c.prior << " " << (int)c.byte;
	}
}

// Artifacting replaces the normal hi-res drawers only: GTIA lines keep theirs.
TEST(GtiaModes, ArtifactingLeavesTheGtiaRows)
{
	fixture::display_start(262, 1);
	EXPECT_EQ(antic_drawer_table[1][0x0F], antic_draw_gtia9_mode_f);
	EXPECT_EQ(antic_drawer_table[2][2], antic_draw_gtia10_mode_2);
	EXPECT_EQ(antic_drawer_table[3][3], antic_draw_gtia11_mode_2);
	EXPECT_EQ(antic_drawer_table[0][0x0F], antic_draw_artif_mode_f);
}

// With no register change a line drawn in two pieces, split anywhere, equals the line
// drawn at once: each piece leaves what lies before its start as the earlier one drew it.
TEST(GtiaModes, ALineDrawnInTwoPiecesEqualsOneDraw)
{
	fixture::display_start();
	uint32_t seed = 99;
	auto next = [&] { return (uint8_t)((seed = seed * 1103515245u + 12345u) >> 16); };
	for (int i = 0; i < 1024; i++)
		mem_ram[FONT + i] = next();
	antic_write_register(0xD409, FONT >> 8);
	antic_write_register(0xD401, 0x02);
	const uint8_t colours[9][2] = {{0x12, PM0}, {0x13, PM1}, {0x14, PM2}, {0x15, PM3}, {0x16, PF0},
	                               {0x17, PF1}, {0x18, PF2}, {0x19, PF3}, {0x1A, BK}};
	for (const auto &c : colours)
		gtia_write_register(c[0], c[1]);
	uint8_t *row = screen_buffer + 100 * SCREEN_WIDTH;
	std::vector<uint8_t> once(SCREEN_WIDTH);
	for (uint8_t prior : {0x40, 0x80, 0xC0, 0x91, 0xD1})
		for (int mode : {2, 4, 6, 8, 9, 0x0A, 0x0D, 0x0F})
			for (int width = 1; width <= 3; width++)
				for (int h : {-1, 3, 6}) {
					antic_write_register(0xD400, (uint8_t)(0x20 | width));
					antic_write_register(0xD404, (uint8_t)(h < 0 ? 0 : h));
					gtia_write_register(0x1B, prior);
					antic_ir = (uint8_t)(mode | (h < 0 ? 0 : 0x10));
					antic_mode = (uint8_t)mode;
					antic_mode_line = 1;
					antic_width_class = ANTIC_WIDTH_CLASS[antic_ir & 0x1F];
					antic_line_drawer = antic_drawer_table[prior >> 6][mode];
					antic_line_fetch = 0;
					for (int i = 0; i < 48; i++)
						antic_line_data[4 + i] = next();
					memset(gtia_pm_line, 0, sizeof gtia_pm_line);
					for (int x = 10; x < 190; x += 7)
						gtia_pm_line[x] = (uint8_t)(next() & 0x12);  // player 1 and missile 0 here and there
					gtia_pm_present = 1;
					antic_out_row = row;
					memset(row, 0xEE, SCREEN_WIDTH);
					antic_draw_line_part(ANTIC_DRAW_LEFT, ANTIC_DRAW_RIGHT);
					memcpy(once.data(), row, SCREEN_WIDTH);
					for (int split = ANTIC_DRAW_LEFT + 1; split < ANTIC_DRAW_RIGHT; split++) {
						memset(row, 0xEE, SCREEN_WIDTH);
						antic_draw_line_part(ANTIC_DRAW_LEFT, split);
						antic_draw_line_part(split, ANTIC_DRAW_RIGHT);
						int bad = 2 * ANTIC_DRAW_LEFT;
						while (bad < 2 * ANTIC_DRAW_RIGHT && row[bad] == once[bad])
							bad++;
						ASSERT_EQ(bad, 2 * ANTIC_DRAW_RIGHT)
						    << "prior " << (int)prior << " mode " << mode << " width " << width << " h " << h
						    << " split " << split << ": clock " << bad / 2;
					}
				}
}

// --- a 6502 program: GTIA modes over a mode-F display list ---

const int PROGRAM_ROWS = 192;

// Scrolled lines fetch 48 bytes; the scan counter wraps inside its 4 KB block.
uint16_t program_line_address(int line, bool scrolled = false)
{
	int step = scrolled ? 48 : 40;
	int base = line < 100 ? 0x4000 : 0x5000, n = line < 100 ? line : line - 100;
	return (uint16_t)(base + ((step * n) & 0x0FFF));
}

enum class Kind { NORMAL, GTIA, AFTER_GTIA };

// Colour clock c of program line `line` as the normal mode F draws it, as the GTIA mode
// draws it, or as mode F draws it after leaving a GTIA mode in mid-line.
void program_clock(Kind kind, uint8_t prior, int line, int c, uint8_t px[2])
{
	uint16_t a = program_line_address(line);
	bool playfield = c >= 16 && c < 176;
	if (kind == Kind::GTIA) {
		GtiaCase s = {0x0F, 2, -1, prior, false, {}, a};
		px[0] = px[1] = model_colour(s, 0, c);
		return;
	}
	if (!playfield) {
		px[0] = px[1] = BK;
		return;
	}
	uint8_t d = mem_ram[a + (c - 16) / 4];
	int shift = 6 - 2 * ((c - 16) % 4);
	if (kind == Kind::AFTER_GTIA) {
		const uint8_t pf[4] = {PF0, PF1, PF2, PF3};
		px[0] = px[1] = pf[(d >> shift) & 3];
		return;
	}
	uint8_t set = (uint8_t)((PF2 & 0xF0) | (PF1 & 0x0E));
	px[0] = (d >> (shift + 1)) & 1 ? set : PF2;
	px[1] = (d >> shift) & 1 ? set : PF2;
}

fixture::ColourImage program_picture(uint8_t prior, const std::function<Kind(int, int)> &kind)
{
	fixture::ColourImage img;
	img.width = 336;
	img.height = PROGRAM_ROWS;
	for (int line = 0; line < PROGRAM_ROWS; line++)
		for (int c = 12; c < 180; c++) {
			uint8_t px[2];
			program_clock(kind(line, c), prior, line, c, px);
			if (prior >= 0xC0 && line > 0 && kind(line, c) != Kind::GTIA && kind(line - 1, c) == Kind::GTIA) {
				// a normal row below a GTIA-11 row shows the OR of both
				size_t above = (size_t)(line - 1) * 336 + 2 * (size_t)(c - 12);
				px[0] |= img.pixels[above];
				px[1] |= img.pixels[above + 1];
			}
			img.pixels.push_back(px[0]);
			img.pixels.push_back(px[1]);
		}
	return img;
}

void run_program(uint8_t prior, int midline, int hscrol = 0, uint8_t reg = 0, uint8_t value = 0, uint8_t old = 0)
{
	fixture::display_start();
	std::vector<unsigned char> image = fixture::read_file(fixture::asm_path("gtia_modes"));
	ASSERT_GT(image.size(), 0x2000u);
	fixture::display_load_program(image, 0);
	cpu_reg_pc = 0x2000;
	mem_ram[0x80] = prior;
	mem_ram[0x81] = (uint8_t)midline;
	mem_ram[0x86] = reg;
	mem_ram[0x87] = value;
	mem_ram[0x88] = old;
	mem_ram[0x89] = (uint8_t)hscrol;
	// the screen fill takes some frames; then two whole frames with the picture
	for (int i = 0; i < 20 && mem_ram[0x3000] != 0xAA; i++) {
		gtia_frame();
		antic_run_frame(1);
	}
	for (int i = 0; i < 2; i++) {
		gtia_frame();
		antic_run_frame(1);
	}
	ASSERT_EQ(mem_ram[0x3000], 0xAA) << "the program did not finish its set-up";
}

TEST(GtiaModes, ProgramShowsEachGtiaModeOverModeF)
{
	for (uint8_t prior : {0x40, 0x80, 0xC0, 0x4F, 0xB1}) {
		run_program(prior, 0);
		fixture::ColourImage expected = program_picture(prior, [](int, int) { return Kind::GTIA; });
		std::string name = "program_gtia_" + std::to_string(prior);
		std::string why;
		EXPECT_TRUE(fixture::same_image(fixture::screen_rows(FIRST_ROW, PROGRAM_ROWS), expected, name, &why))
		    << name << ": " << why;
	}
}

// A display-list interrupt writes PRIOR in mid-line: the GTIA mode starts at the write's
// colour clock; two lines later PRIOR 0 leaves it, and mode F shows its after-GTIA colours
// for the rest of that line.
TEST(GtiaModes, ProgramEntersAndLeavesAGtiaModeInMidLine)
{
	for (uint8_t prior : {0x40, 0x80, 0xC0}) {
		run_program(prior, 1);
		int pos = gtia_prior_log_pos;
		int x1 = gtia_prior_log_x[(pos + 39) % 40], x2 = gtia_prior_log_x[pos];
		ASSERT_EQ(gtia_prior_log_value[(pos + 39) % 40], prior);
		ASSERT_EQ(gtia_prior_log_value[pos], 0x00);
		ASSERT_GT(x1, 20);
		ASSERT_LT(x1, 170);
		ASSERT_GT(x2, 20);
		ASSERT_LT(x2, 170);
		// the first line that differs from the normal picture is the one where it entered
		fixture::ColourImage got = fixture::screen_rows(FIRST_ROW, PROGRAM_ROWS);
		fixture::ColourImage normal = program_picture(prior, [](int, int) { return Kind::NORMAL; });
		int enter = 0;
		while (enter < PROGRAM_ROWS &&
		       std::equal(got.pixels.begin() + enter * 336, got.pixels.begin() + (enter + 1) * 336,
		                  normal.pixels.begin() + enter * 336))
			enter++;
		ASSERT_GT(enter, 40);
		ASSERT_LT(enter, 100);
		auto kind = [&](int line, int c) {
			if (line == enter)
				return c < x1 ? Kind::NORMAL : Kind::GTIA;
			if (line == enter + 1)
				return Kind::GTIA;
			if (line == enter + 2)
				return c < x2 ? Kind::GTIA : Kind::AFTER_GTIA;
			return Kind::NORMAL;
		};
		std::string name = "program_midline_gtia_" + std::to_string(prior);
		std::string why;
		EXPECT_TRUE(fixture::same_image(got, program_picture(prior, kind), name, &why)) << name << ": " << why;
	}
}

// A colour written in mid-line under a GTIA mode, on lines that start at an odd colour
// clock: the line shows the old colours up to some colour clock and the new ones from
// there, so the piece drawn after the write left what lies before it as it was.
TEST(GtiaModes, ProgramChangesAColourInMidLineOnScrolledLines)
{
	struct Case {
		uint8_t prior, reg, value, old;
		int hscrol;
	} cases[] = {
		{0x40, 0x1A, 0x2A, BK, 1}, {0x40, 0x1A, 0x2A, BK, 2}, {0xC0, 0x1A, 0x2A, BK, 3},
		{0x80, 0x12, 0xEA, PM0, 1}, {0x80, 0x1A, 0x2A, BK, 3}, {0x80, 0x16, 0x1C, PF0, 2},
	};
	for (const Case &c : cases) {
		run_program(c.prior, 2, c.hscrol, c.reg, c.value, c.old);
		fixture::ColourImage got = fixture::screen_rows(FIRST_ROW, PROGRAM_ROWS);
		auto line_model = [&](int line, std::vector<uint8_t> &out) {
			out.clear();
			GtiaCase s = {0x0F, 2, c.hscrol, c.prior, false, {}, program_line_address(line, true)};
			for (int x = 12; x < 180; x++)
				out.push_back(model_colour(s, 0, x));
		};
		std::vector<uint8_t> before, after;
		int changed = -1;
		for (int line = 0; line < PROGRAM_ROWS; line++) {
			line_model(line, before);
			model_registers[c.reg - 0x12] = c.value;
			line_model(line, after);
			model_registers[c.reg - 0x12] = c.old;
			const uint8_t *row = got.pixels.data() + line * 336;
			int x = 0;
			while (x < 168 && row[2 * x] == before[x] && row[2 * x + 1] == before[x])
				x++;
			if (x == 168)
				continue;
			EXPECT_EQ(changed, -1) << "a second line with the new colour: " << line;
			changed = line;
			EXPECT_GT(x, 4) << "the new colour from the line's start";
			for (int k = x; k < 168; k++)
				ASSERT_TRUE(row[2 * k] == after[k] && row[2 * k + 1] == after[k])
				    << "prior " << (int)c.prior << " h " << c.hscrol << " line " << line << " clock " << 12 + k
				    << " split at " << 12 + x;
		}
		EXPECT_NE(changed, -1) << "the colour write never showed: prior " << (int)c.prior << " register " << (int)c.reg << " h " << c.hscrol;
	}
}

} // namespace

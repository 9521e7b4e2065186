// Mode lines drawn from fixed screen data, compared as images with a plain
// per-colour-clock model of the chip: playfield position, width, HSCROL, CHACTL.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/memory.h"
#include "display/antic.h"
#include "display/gtia.h"
#include "display/screen.h"
#include "tests/support/display_fixture.h"
#include "tests/support/png_image.h"

namespace {

const uint8_t BK = 0x00, PF0 = 0x24, PF1 = 0x4A, PF2 = 0x86, PF3 = 0xC8;
const uint16_t DLIST = 0x1000, SCREEN = 0x2000, FONT = 0x3000;
const int FIRST_ROW = 24;  // three blank-8 instructions before the mode line
const int LINES[16] = {0, 0, 8, 10, 8, 16, 8, 16, 8, 4, 4, 2, 1, 2, 1, 1};

struct LineSetup {
	int mode, width, hscrol;  // hscrol < 0: the instruction has no HSCROL bit
	uint8_t chactl;
};

uint8_t hires(bool set)
{
	return set ? (uint8_t)((PF2 & 0xF0) | (PF1 & 0x0E)) : PF2;
}

bool font_reflected(const LineSetup &s) { return s.chactl & 4; }

// The hi-res pattern of screen byte d on scan line `line` of a mode 2, 3 or F line.
uint8_t hires_pattern(const LineSetup &s, int line, uint8_t d)
{
	if (s.mode == 0x0F)
		return d;
	uint8_t cls = d & ((s.chactl & 1) ? 0xE0 : 0x60);
	bool shows = cls < 0x60 ? (line & 0x0E) != 8 : cls == 0x60 ? !(s.mode == 3 && line < 2) : false;
	uint8_t pattern = (d & 0x80) && (s.chactl & 2) ? 0xFF : 0;
	int row = font_reflected(s) ? 7 - (line & 7) : (line & 7);
	if (shows)
		pattern ^= mem_ram[FONT + (d & 0x7F) * 8 + row];
	return pattern;
}

// The two pixel bytes of colour clock x on scan line `line` of the mode line.
void model_clock(const LineSetup &s, int line, int x, uint8_t out[2])
{
	out[0] = out[1] = BK;
	static const int VISIBLE[4][2] = {{0, 0}, {32, 160}, {16, 176}, {12, 180}};
	static const int FETCH_START[4] = {0, 32, 16, 0};
	if (x < VISIBLE[s.width][0] || x >= VISIBLE[s.width][1])
		return;
	int m = s.mode;
	int bw = (m >= 8 && m <= 9) ? 16 : (m == 6 || m == 7 || (m >= 0x0A && m <= 0x0C)) ? 8 : 4;
	int fw = s.hscrol >= 0 && s.width < 3 ? s.width + 1 : s.width;
	int h = s.hscrol >= 0 ? s.hscrol : 0;
	int rel = x - FETCH_START[fw] - h;
	int count = (fw == 1 ? 128 : fw == 2 ? 160 : 192) / bw;
	if (rel < 0 || rel / bw >= count)
		return;
	uint8_t d = mem_ram[SCREEN + rel / bw];
	int sub = rel % bw;
	uint8_t pf[4] = {PF0, PF1, PF2, PF3};
	uint8_t two[4] = {BK, PF0, PF1, PF2};
	auto font_row = [&](int r) { return font_reflected(s) ? 7 - (r & 7) : (r & 7); };
	switch (m) {
	case 2: case 3: case 0x0F: {
		uint8_t pattern = hires_pattern(s, line, d);
		out[0] = hires(pattern & (0x80 >> (2 * sub)));
		out[1] = hires(pattern & (0x40 >> (2 * sub)));
		return;
	}
	case 4: case 5: {
		int r = m == 5 ? line >> 1 : line;
		uint8_t f = mem_ram[FONT + (d & 0x7F) * 8 + font_row(r)];
		int v = (f >> (6 - 2 * sub)) & 3;
		out[0] = out[1] = v == 3 && (d & 0x80) ? PF3 : two[v];
		return;
	}
	case 6: case 7: {
		int r = m == 7 ? line >> 1 : line & 7;
		uint8_t f = mem_ram[FONT + (d & 0x3F) * 8 + font_row(r)];
		out[0] = out[1] = (f & (0x80 >> sub)) ? pf[d >> 6] : BK;
		return;
	}
	case 8:
		out[0] = out[1] = two[(d >> (6 - 2 * (sub / 4))) & 3];
		return;
	case 9:
		out[0] = out[1] = (d & (0x80 >> (sub / 2))) ? PF0 : BK;
		return;
	case 0x0A:
		out[0] = out[1] = two[(d >> (6 - 2 * (sub / 2))) & 3];
		return;
	case 0x0B: case 0x0C:
		out[0] = out[1] = (d & (0x80 >> sub)) ? PF0 : BK;
		return;
	case 0x0D: case 0x0E:
		out[0] = out[1] = two[(d >> (6 - 2 * sub)) & 3];
		return;
	}
}

fixture::ColourImage model_image(const LineSetup &s)
{
	fixture::ColourImage img;
	img.width = 336;
	img.height = LINES[s.mode];
	for (int line = 0; line < img.height; line++)
		for (int x = 12; x < 180; x++) {
			uint8_t px[2];
			model_clock(s, line, x, px);
			img.pixels.push_back(px[0]);
			img.pixels.push_back(px[1]);
		}
	return img;
}

void fill_patterns(uint32_t seed)
{
	for (int i = 0; i < 48; i++) {
		seed = seed * 1103515245u + 12345u;
		mem_ram[SCREEN + i] = (uint8_t)(seed >> 16);
	}
	for (int i = 0; i < 1024; i++) {
		seed = seed * 1103515245u + 12345u;
		mem_ram[FONT + i] = (uint8_t)(seed >> 16);
	}
}

void draw_one_mode_line(const LineSetup &s, int artif = 0, uint8_t pf1 = PF1, uint8_t pf2 = PF2)
{
	fixture::display_start(262, artif);
	fill_patterns(0x1234u + (uint32_t)s.mode * 77u);
	uint8_t ir = (uint8_t)(0x40 | s.mode | (s.hscrol >= 0 ? 0x10 : 0));
	fixture::poke(DLIST, {0x70, 0x70, 0x70, ir, SCREEN & 0xFF, SCREEN >> 8, 0x41, DLIST & 0xFF, DLIST >> 8});
	antic_write_register(0xD402, DLIST & 0xFF);
	antic_write_register(0xD403, DLIST >> 8);
	antic_write_register(0xD400, (uint8_t)(0x20 | s.width));
	antic_write_register(0xD404, (uint8_t)(s.hscrol >= 0 ? s.hscrol : 0));
	antic_write_register(0xD401, s.chactl);
	antic_write_register(0xD409, FONT >> 8);
	const uint8_t colours[5][2] = {{0x16, PF0}, {0x17, pf1}, {0x18, pf2}, {0x19, PF3}, {0x1A, BK}};
	for (const auto &c : colours)
		gtia_write_register(c[0], c[1]);
	antic_run_frame(1);
}

std::string name_of(const LineSetup &s)
{
	char buf[64];
	snprintf(buf, sizeof buf, "mode%X_w%d_h%d_c%d", s.mode, s.width, s.hscrol, s.chactl);
	return buf;
}

void check(const LineSetup &s)
{
	draw_one_mode_line(s);
	std::string why;
	EXPECT_TRUE(fixture::same_image(fixture::screen_rows(FIRST_ROW, LINES[s.mode]), model_image(s), name_of(s), &why))
	    << name_of(s) << ": " << why;
}

TEST(AnticModes, EveryModeAtEveryWidth)
{
	for (int mode = 2; mode <= 0x0F; mode++)
		for (int width = 1; width <= 3; width++)
			check({mode, width, -1, 0});
}

TEST(AnticModes, HscrolZeroToFifteenAtTheThreeWidths)
{
	for (int mode : {2, 0x0D, 0x0A, 8, 0x0F, 6})
		for (int width = 1; width <= 3; width++)
			for (int h = 0; h < 16; h++)
				check({mode, width, h, 0});
}

TEST(AnticModes, ChactlInverseBlankAndReflect)
{
	for (int mode : {2, 3, 4, 6, 7})
		for (uint8_t chactl = 0; chactl < 8; chactl++)
			check({mode, 2, -1, chactl});
}

TEST(AnticModes, Mode3DescendersAndBlankRows)
{
	// 0x61 (lower case): blank rows 0-1, font rows 2-7, then font rows 0-1; 0x21: rows 8-9 blank
	LineSetup s = {3, 2, -1, 0};
	fixture::display_start();
	draw_one_mode_line(s);
	for (int i = 0; i < 40; i++)
		mem_ram[SCREEN + i] = i & 1 ? 0x21 : 0x61;
	for (int r = 0; r < 8; r++)
		mem_ram[FONT + 0x61 * 8 + r] = mem_ram[FONT + 0x21 * 8 + r] = (uint8_t)(0x81 << (r & 1));
	antic_run_frame(1);
	std::string why;
	EXPECT_TRUE(fixture::same_image(fixture::screen_rows(FIRST_ROW, 10), model_image(s), "mode3_descenders", &why)) << why;
	// row 0: the lower-case cells are plain COLPF2
	EXPECT_EQ(screen_buffer[FIRST_ROW * SCREEN_WIDTH + 32], PF2);
	EXPECT_EQ(screen_buffer[(FIRST_ROW + 8) * SCREEN_WIDTH + 32], hires(true));
}

TEST(AnticModes, ScreenLineCrossingA4KBoundaryWraps)
{
	fixture::display_start();
	for (int i = 0; i < 40; i++) {
		mem_ram[0x2FEC + i] = 0xAA;  // 20 bytes before the boundary would continue here
		mem_ram[(0x2FEC + i) & 0x2FFF] = (uint8_t)(i < 20 ? 0x55 : 0xFF);
	}
	mem_ram[0x3000] = 0x11;
	mem_ram[0x2014] = 0xFF;
	fixture::poke(DLIST, {0x70, 0x70, 0x70, 0x4E, 0xEC, 0x2F, 0x0E, 0x41, DLIST & 0xFF, DLIST >> 8});
	antic_write_register(0xD402, DLIST & 0xFF);
	antic_write_register(0xD403, DLIST >> 8);
	antic_write_register(0xD400, 0x22);
	gtia_write_register(0x16, PF0);
	gtia_write_register(0x18, PF2);
	antic_run_frame(1);
	const uint8_t *row = screen_buffer + FIRST_ROW * SCREEN_WIDTH;
	EXPECT_EQ(row[2 * 16], PF0);                 // 0x55: four PF0 pixels
	EXPECT_EQ(row[2 * 19], PF0);
	EXPECT_EQ(row[2 * (16 + 4 * 20)], PF2);      // byte 20 is 0x2000 (0xFF), not 0x3000
	EXPECT_EQ(antic_screen_addr, 0x2014 + 40);   // two lines: the second continued from the wrap
	const uint8_t *next = screen_buffer + (FIRST_ROW + 1) * SCREEN_WIDTH;
	EXPECT_EQ(next[2 * 16], PF2);
	EXPECT_EQ(next[2 * 20], BK);
}

// Screen bytes where the memory map says hardware come from the chips, wherever the
// first such byte lies: at the end of the line, at the last byte before the 4 KB wrap,
// or after the wrap. An address without a chip answers 0xFF; TRIG0 answers 1.
TEST(AnticModes, ScreenBytesFromHardwareComeFromTheChips)
{
	struct Case {
		const char *what;
		uint16_t lms, hardware;
		int byte;
		uint8_t ram, chip;
	};
	const Case cases[] = {
	    {"last byte of an unwrapped line", 0x2000, 0x2027, 39, 0x01, 0xFF},
	    {"last byte before the wrap", 0x2FE0, 0x2FFF, 31, 0x01, 0xFF},
	    {"first byte after the wrap", 0x2FF0, 0x2000, 16, 0x01, 0xFF},
	    {"last byte after the wrap", 0x2FF0, 0x2017, 39, 0x01, 0xFF},
	    {"TRIG0 after a wrap from RAM", 0xDFF0, 0xD010, 32, 0xFF, 0x01},
	};
	const uint8_t colour[4] = {BK, PF0, PF1, PF2};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		fixture::display_start();
		if (c.hardware < 0xD000)
			mem_attrib[c.hardware] = MEM_ATTR_HARDWARE;
		mem_ram[c.hardware] = c.ram;
		fixture::poke(DLIST, {0x70, 0x70, 0x70, 0x4E, (uint8_t)(c.lms & 0xFF), (uint8_t)(c.lms >> 8), 0x41,
		                      DLIST & 0xFF, DLIST >> 8});
		antic_write_register(0xD402, DLIST & 0xFF);
		antic_write_register(0xD403, DLIST >> 8);
		antic_write_register(0xD400, 0x22);
		gtia_write_register(0x16, PF0);
		gtia_write_register(0x17, PF1);
		gtia_write_register(0x18, PF2);
		antic_run_frame(1);
		const uint8_t *cell = screen_buffer + FIRST_ROW * SCREEN_WIDTH + 2 * (16 + 4 * c.byte);
		for (int k = 0; k < 4; k++)
			EXPECT_EQ(cell[2 * k], colour[(c.chip >> (6 - 2 * k)) & 3]) << "pixel " << k;
	}
}

// Mode 4: an inverse character's pixel value 3 is PF3, also under a player, where it
// collides as PF3; the next normal character under the player is PF2 again.
TEST(AnticModes, Mode4InverseCharacterUnderAPlayer)
{
	fixture::display_start();
	for (int r = 0; r < 8; r++)
		mem_ram[FONT + 1 * 8 + r] = 0xFF;  // character 1: four pixels of value 3
	for (int i = 0; i < 40; i++)
		mem_ram[SCREEN + i] = (uint8_t)(i == 10 ? 0x81 : 0x01);
	fixture::poke(DLIST, {0x70, 0x70, 0x70, 0x44, SCREEN & 0xFF, SCREEN >> 8, 0x41, DLIST & 0xFF, DLIST >> 8});
	antic_write_register(0xD402, DLIST & 0xFF);
	antic_write_register(0xD403, DLIST >> 8);
	antic_write_register(0xD400, 0x22);
	antic_write_register(0xD409, FONT >> 8);
	const uint8_t colours[4][2] = {{0x18, PF2}, {0x19, PF3}, {0x12, 0x36}, {0x1B, 0x04}};
	for (const auto &c : colours)
		gtia_write_register(c[0], c[1]);
	gtia_write_register(0x00, 32 + 16 + 40);  // P0 over characters 10 and 11 (PF above players)
	gtia_write_register(0x0D, 0xFF);
	antic_run_frame(1);
	const uint8_t *row = screen_buffer + FIRST_ROW * SCREEN_WIDTH;
	EXPECT_EQ(row[2 * (16 + 40)], PF3);
	EXPECT_EQ(row[2 * (16 + 44)], PF2);
	EXPECT_EQ(gtia_read_register(0xD004), 0x0C);  // P0PF: PF2 and PF3
}

// Artifacting: the pixels of a set pixel between clear ones, by its phase.
TEST(AnticModes, ArtifactingColoursALonePixelByItsPhase)
{
	struct Case {
		uint8_t byte;
		int clock;  // colour clock of the set pixel within the byte's cell
		int side;   // 0 left pixel, 1 right pixel
		uint8_t colour;
	} cases[] = {
		{0x20, 1, 0, 0x88},  // pixel 2 of the byte: even position, index 0 (mode 1 colours)
		{0x10, 1, 1, 0x14},  // pixel 3: odd position, index 1
	};
	for (const Case &c : cases) {
		fixture::display_start(262, 1);
		for (int i = 0; i < 40; i++)
			mem_ram[SCREEN + i] = c.byte;
		fixture::poke(DLIST, {0x70, 0x70, 0x70, 0x4F, SCREEN & 0xFF, SCREEN >> 8, 0x41, DLIST & 0xFF, DLIST >> 8});
		antic_write_register(0xD402, DLIST & 0xFF);
		antic_write_register(0xD403, DLIST >> 8);
		antic_write_register(0xD400, 0x22);
		gtia_write_register(0x17, 0x0E);
		gtia_write_register(0x18, 0x00);
		antic_run_frame(1);
		const uint8_t *row = screen_buffer + FIRST_ROW * SCREEN_WIDTH;
		EXPECT_EQ(row[2 * (20 + c.clock) + c.side], c.colour) << (int)c.byte;
		EXPECT_EQ(row[2 * 20], 0x00) << (int)c.byte;  // a plain clear pixel keeps COLPF2
	}
}

TEST(AnticModes, ArtifactingFollowsAColpf2ChangeWithoutRebuilding)
{
	fixture::display_start(262, 1);
	for (int i = 0; i < 40; i++)
		mem_ram[SCREEN + i] = 0xF0;  // a run: plain colours inside it
	fixture::poke(DLIST, {0x70, 0x70, 0x70, 0x4F, SCREEN & 0xFF, SCREEN >> 8, 0x41, DLIST & 0xFF, DLIST >> 8});
	antic_write_register(0xD402, DLIST & 0xFF);
	antic_write_register(0xD403, DLIST >> 8);
	antic_write_register(0xD400, 0x22);
	gtia_write_register(0x17, 0x0C);
	gtia_write_register(0x18, 0x42);
	antic_run_frame(1);
	const uint8_t *row = screen_buffer + FIRST_ROW * SCREEN_WIDTH;
	EXPECT_EQ(row[2 * 20 + 1], 0x4C);  // set: COLPF2's hue, COLPF1's luminance
	EXPECT_EQ(row[2 * 22 + 1], 0x42);  // clear: COLPF2
	gtia_write_register(0x18, 0x94);
	antic_run_frame(1);
	EXPECT_EQ(row[2 * 20 + 1], 0x9C);
	EXPECT_EQ(row[2 * 22 + 1], 0x94);
}

// The right border begins where the last playfield cell ends: 32 + 32 x 4 = 160 (narrow)
// and 16 + 40 x 4 = 176 (normal); a wide playfield runs to the window's end at 180.
// From 168 or 184 it would leave the eight colour clocks in between to no drawer (only
// filled as a gap), and GTIA 10's last pixel, shown a clock late, would lose its end.
TEST(AnticModes, RightBorderStartsWhereTheLastPlayfieldCellEnds)
{
	const int END[4] = {0, 160, 176, 180};
	for (int width = 1; width <= 3; width++) {
		draw_one_mode_line({0x0F, width, -1, 0});
		memset(mem_ram + SCREEN, 0xFF, 48);
		uint8_t *row = screen_buffer + FIRST_ROW * SCREEN_WIDTH;
		memset(row, 0x55, SCREEN_WIDTH);  // a byte no drawer writes here
		antic_run_frame(1);
		for (int x = 12; x < 180; x++)
			ASSERT_NE(row[2 * x], 0x55) << "width " << width << ": colour clock " << x << " not drawn";
		EXPECT_EQ(row[2 * (END[width] - 1) + 1], hires(true)) << "width " << width;
		if (END[width] < 180) {
			EXPECT_EQ(row[2 * END[width]], BK) << "width " << width;
		}
		// GTIA 10 shows its pixels a colour clock late: the border's first clock still
		// holds the last pixel, the next one the border colour
		if (END[width] < 180) {
			gtia_write_register(0x12, 0x36);  // COLPM0, GTIA 10's background
			gtia_write_register(0x16, PF0);
			gtia_write_register(0x1B, 0x80);
			memset(mem_ram + SCREEN, 0x44, 48);  // colour 4 everywhere: COLPF0
			antic_run_frame(1);
			EXPECT_EQ(row[2 * (END[width] - 1)], PF0) << "width " << width;
			EXPECT_EQ(row[2 * END[width]], PF0) << "width " << width;
			EXPECT_EQ(row[2 * (END[width] + 1)], 0x36) << "width " << width;
		}
	}
}

// NTSC artifacting, hi-res pixel by hi-res pixel: the five pixels around each one (set
// B: with every pixel inverted) name an artifact colour, else the plain hi-res colour.
const uint8_t ARTIFACT_COLOURS[4][8] = {
	{0x88, 0x14, 0x88, 0x14, 0x8F, 0x1F, 0xBB, 0x5F},
	{0x14, 0x88, 0x14, 0x88, 0x1F, 0x8F, 0x5F, 0xBB},
	{0xD6, 0x46, 0xD6, 0x46, 0xDF, 0x4A, 0x4F, 0xAC},
	{0x46, 0xD6, 0x46, 0xD6, 0x4A, 0xDF, 0xAC, 0x4F},
};

// Left two, the pixel, right two; x matches either value.
const struct {
	const char *around;
	int index;
} ARTIFACT_RULES[] = {
	{"x010x", 0}, {"01010", 1}, {"11011", 3}, {"x0110", 6}, {"10111", 4}, {"0110x", 7}, {"11101", 4},
};

int artifact_of(const std::string &around)
{
	for (const auto &rule : ARTIFACT_RULES) {
		bool match = true;
		for (int i = 0; i < 5; i++)
			match = match && (rule.around[i] == 'x' || rule.around[i] == around[(size_t)i]);
		if (match)
			return rule.index;
	}
	return -1;
}

fixture::ColourImage artifact_model(const LineSetup &s, int artif, uint8_t pf1, uint8_t pf2)
{
	bool set_b = (pf1 & 0x0F) < (pf2 & 0x0F);
	fixture::ColourImage img;
	img.width = 336;
	img.height = LINES[s.mode];
	for (int line = 0; line < img.height; line++) {
		std::vector<int> on;  // the 320 hi-res pixels of the normal-width playfield
		for (int b = 0; b < 40; b++)
			for (int bit = 7; bit >= 0; bit--)
				on.push_back(hires_pattern(s, line, mem_ram[SCREEN + b]) >> bit & 1);
		for (int x = 12; x < 180; x++)
			for (int side = 0; side < 2; side++) {
				int p = 2 * (x - 16) + side;
				uint8_t colour = BK;
				if (p >= 0 && p < 320) {
					std::string around;
					for (int q = p - 2; q <= p + 2; q++)
						around += (q >= 0 && q < 320 && on[(size_t)q]) != set_b ? '1' : '0';
					int index = artifact_of(around);
					if (index >= 0)
						colour = ARTIFACT_COLOURS[artif - 1][index ^ (p & 1)];
					else
						colour = on[(size_t)p] ? (uint8_t)((pf2 & 0xF0) | (pf1 & 0x0F)) : pf2;
				}
				img.pixels.push_back(colour);
			}
	}
	return img;
}

TEST(AnticModes, ArtifactingModesAndSetsAgainstThePixelModel)
{
	struct Colours {
		const char *set;
		uint8_t pf1, pf2;
	} sets[] = {{"A", 0x4A, 0x86}, {"B", 0x42, 0x8C}};  // B: COLPF1 darker than COLPF2
	for (int mode : {0x0F, 2})
		for (int artif = 1; artif <= 4; artif++)
			for (const Colours &c : sets) {
				LineSetup s = {mode, 2, -1, 0};
				draw_one_mode_line(s, artif, c.pf1, c.pf2);
				std::string name = name_of(s) + "_artif" + std::to_string(artif) + c.set, why;
				EXPECT_TRUE(fixture::same_image(fixture::screen_rows(FIRST_ROW, LINES[mode]),
				                                artifact_model(s, artif, c.pf1, c.pf2), name, &why))
				    << name << ": " << why;
			}
}

} // namespace

// Lines of the same data in the same colours reuse their colour words from line to
// line; after a colour change every line, the first as the later ones, shows the new
// colours: the model's picture with each colour moved.
TEST(AnticModes, RepeatedLinesFollowAColourChange)
{
	for (int mode : {2, 0x0D, 0x0F}) {
		LineSetup s = {mode, 2, -1, 0x02};
		fixture::display_start();
		fill_patterns(0x77u + (uint32_t)mode);
		std::vector<uint8_t> list = {0x70, 0x70, 0x70};
		const int repeats = 6;
		for (int i = 0; i < repeats; i++)
			list.insert(list.end(), {(uint8_t)(0x40 | mode), SCREEN & 0xFF, SCREEN >> 8});
		list.insert(list.end(), {0x41, DLIST & 0xFF, DLIST >> 8});
		fixture::poke(DLIST, list);
		antic_write_register(0xD402, DLIST & 0xFF);
		antic_write_register(0xD403, DLIST >> 8);
		antic_write_register(0xD400, 0x22);
		antic_write_register(0xD401, s.chactl);
		antic_write_register(0xD409, FONT >> 8);
		for (uint8_t shift : {0x00, 0x22, 0x44}) {
			const uint8_t colours[5][2] = {{0x16, (uint8_t)(PF0 + shift)}, {0x17, (uint8_t)(PF1 + shift)},
			                               {0x18, (uint8_t)(PF2 + shift)}, {0x19, PF3}, {0x1A, (uint8_t)(BK + shift)}};
			for (const auto &c : colours)
				gtia_write_register(c[0], c[1]);
			antic_run_frame(1);
			fixture::ColourImage expect = model_image(s);
			for (uint8_t &c : expect.pixels)
				c = c == hires(true) ? (uint8_t)(((PF2 + shift) & 0xF0) | ((PF1 + shift) & 0x0E))
				    : c == PF3   ? c
				                 : (uint8_t)(c + shift);
			for (int i = 0; i < repeats; i++) {
				std::string why, name = name_of(s) + "_line" + std::to_string(i) + "_plus" + std::to_string(shift);
				EXPECT_TRUE(fixture::same_image(fixture::screen_rows(FIRST_ROW + i * LINES[mode], LINES[mode]), expect,
				                                name, &why))
				    << name << ": " << why;
			}
		}
	}
}

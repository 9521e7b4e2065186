// Real 6502 programs on ANTIC and GTIA: beam, interrupts, DMA cycles, mid-line
// writes, collisions, priorities, console keys and triggers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/cpu.h"
#include "core/machine.h"
#include "core/memory.h"
#include "display/antic.h"
#include "display/gtia.h"
#include "display/screen.h"
#include "io/input.h"
#include "textui/monitor.h"
#include "tests/support/headless_machine.h"
#include "tests/support/display_fixture.h"
#include "tests/support/machine_fixture.h"

namespace {

enum : uint16_t {
	VCOUNT_PER_LINE = 0x2000,
	NMI_RECORDER = 0x2003,
	CYCLES_PER_LINE = 0x2006,
	COLBK_MIDLINE = 0x2009,
	REGISTER_WRITES = 0x200C,
	HITCLR_MIDLINE = 0x200F,
	CONSOL_READS = 0x2012,
	TRIG_PER_FRAME = 0x2015,
	HPOS_MIDLINE = 0x2018,
	WRITES_THEN_READS = 0x201B,
	DLI_PRIOR = 0x201E,
	MIDLINE_STORE = 0x2021,
	LIGHT_PEN = 0x2024,
	DL_FETCH_OFF = 0x2027,
};
const uint16_t OUT = 0x3000, DLIST = 0x1000, SCREEN = 0x4000;

void start(uint16_t entry, int tv = 262, uint8_t param = 0, uint8_t param2 = 0)
{
	fixture::display_start(tv);
	std::vector<unsigned char> image = fixture::read_file(fixture::asm_path("display_programs"));
	ASSERT_GT(image.size(), 0x2000u);
	fixture::display_load_program(image, 0);
	mem_ram[0x80] = param;
	mem_ram[0x81] = param2;
	cpu_reg_pc = entry;
}

void frames(int n, int draw = 1)
{
	for (int i = 0; i < n; i++) {
		gtia_frame();
		antic_run_frame(draw);
	}
}

// (address, value) pairs for the register-writes program, ended by address 0.
void writes(std::initializer_list<std::pair<uint16_t, uint8_t>> list)
{
	uint16_t a = 0x3800;
	for (auto [reg, value] : list) {
		fixture::poke(a, {(uint8_t)(reg & 0xFF), (uint8_t)(reg >> 8), value});
		a += 3;
	}
	fixture::poke(a, {0, 0, 0});
}

void display_list(std::vector<uint8_t> dl)
{
	fixture::poke(DLIST, dl);
}

TEST(DisplayPrograms, VcountAfterEachWsyncOverAWholeFrame)
{
	for (int tv : {262, 312}) {
		start(VCOUNT_PER_LINE, tv);
		frames(3);
		ASSERT_EQ(cpu_reg_pc >= 0x2000, true);
		int first = mem_ram[OUT];
		bool matched = false;
		for (int line0 : {2 * first, 2 * first + 1}) {
			bool all = true;
			for (int k = 0; k < 356; k++)
				all &= mem_ram[OUT + k] == ((line0 + k) % tv) >> 1;
			matched |= all;
		}
		EXPECT_TRUE(matched) << "lines per frame " << tv;
	}
}

std::vector<uint8_t> nmi_display_list()
{
	uint8_t lo = DLIST & 0xFF, hi = DLIST >> 8;
	uint16_t dl2 = DLIST + 9;
	return {0x70, 0x70, 0xF0, 0xC2, SCREEN & 0xFF, SCREEN >> 8, 0x01, (uint8_t)(dl2 & 0xFF), (uint8_t)(dl2 >> 8),
	        0xA2, 0xA2, 0x82, 0xF0, 0xC1, lo, hi};
}

TEST(DisplayPrograms, DliLinesAndNmistOverADisplayList)
{
	// blank 8 x 3 (DLI on the last), LMS mode 2 with DLI, JMP, a VSCROL region of
	// 5 + 8 + 4 lines (VSCROL 3) with DLIs, blank 8 with DLI, JVB with DLI
	std::vector<int> lines = {31, 39, 45, 53, 57, 65};
	for (int l = 66; l < 248; l++)
		lines.push_back(l);
	for (int draw : {1, 0}) {
		start(NMI_RECORDER);
		display_list(nmi_display_list());
		antic_write_register(0xD402, DLIST & 0xFF);
		antic_write_register(0xD403, DLIST >> 8);
		antic_write_register(0xD405, 3);
		antic_write_register(0xD400, 0x22);
		frames(3, draw);
		ASSERT_EQ(mem_ram[OUT + 0x201], lines.size()) << "draw " << draw;
		EXPECT_EQ(mem_ram[OUT + 0x200], 0x5F) << "NMIST at the VBI";
		for (size_t i = 0; i < lines.size(); i++) {
			EXPECT_EQ(mem_ram[OUT + i], lines[i] >> 1) << "DLI " << i << " draw " << draw;
			EXPECT_EQ(mem_ram[OUT + 0x100 + i], 0x9F) << "NMIST at DLI " << i;
		}
	}
}

// A JMP that ends a scrolled region lasts VSCROL + 1 lines; it loads its address once.
TEST(DisplayPrograms, JmpInsideAScrolledRegionLoadsOnce)
{
	start(NMI_RECORDER);
	const uint16_t dl2 = 0x1100;
	display_list({0x70, 0x70, 0x70, 0x62, SCREEN & 0xFF, SCREEN >> 8, 0x01, dl2 & 0xFF, dl2 >> 8});
	fixture::poke(dl2, {0x8F, 0x41, DLIST & 0xFF, DLIST >> 8});
	antic_write_register(0xD402, DLIST & 0xFF);
	antic_write_register(0xD403, DLIST >> 8);
	antic_write_register(0xD405, 3);
	antic_write_register(0xD400, 0x22);
	frames(3);
	// mode 2 on lines 32-36 (rows 3-7), the JMP on 37-40, mode F with its DLI on 41
	ASSERT_EQ(mem_ram[OUT + 0x201], 1);
	EXPECT_EQ(mem_ram[OUT], 41 >> 1);
}

TEST(DisplayPrograms, DliSetsNmistEvenWhenNmienMasksIt)
{
	start(REGISTER_WRITES);
	display_list(nmi_display_list());
	writes({{0xD402, DLIST & 0xFF}, {0xD403, DLIST >> 8}, {0xD400, 0x22}, {0xD40E, 0x00}});
	frames(2);
	antic_nmist = 0x1F;
	antic_run_frame(1);
	EXPECT_EQ(antic_nmist, 0x5F);  // the VBI came last; a DLI on line 247 set 0x9F before it
	EXPECT_EQ(cpu_reg_s, 0xFF);    // no interrupt was taken
}

struct CycleCase {
	uint8_t mode, dmactl, hscrol;  // hscrol 0xFF: none
};

int loop_count(const CycleCase &c, int draw)
{
	start(CYCLES_PER_LINE, 262, 24, 16);
	std::vector<uint8_t> dl = {0x70, 0x70, 0x70};
	uint8_t ir = (uint8_t)(c.mode | (c.hscrol != 0xFF ? 0x10 : 0));
	dl.push_back((uint8_t)(ir | 0x40));
	dl.push_back(SCREEN & 0xFF);
	dl.push_back(SCREEN >> 8);
	for (int i = 0; i < 40; i++)
		dl.push_back(ir);
	dl.push_back(0x41);
	dl.push_back(DLIST & 0xFF);
	dl.push_back(DLIST >> 8);
	display_list(dl);
	antic_write_register(0xD402, DLIST & 0xFF);
	antic_write_register(0xD403, DLIST >> 8);
	antic_write_register(0xD400, c.dmactl);
	antic_write_register(0xD404, c.hscrol != 0xFF ? c.hscrol : 0);
	frames(3, draw);
	return mem_ram[OUT] | mem_ram[OUT + 1] << 8;
}

TEST(DisplayPrograms, CyclesPerLineMatchInDrawnAndUndrawnFrames)
{
	const CycleCase cases[] = {
		{2, 0x21, 0xFF}, {2, 0x22, 0xFF}, {2, 0x23, 0xFF}, {2, 0x22, 5}, {4, 0x22, 0xFF}, {6, 0x22, 0xFF},
		{8, 0x22, 0xFF}, {0x0A, 0x22, 0xFF}, {0x0D, 0x23, 0xFF}, {0x0F, 0x22, 0xFF}, {0x0F, 0x21, 0xFF},
		{0x0F, 0x23, 7},
	};
	int blank = loop_count({2, 0x20, 0xFF}, 1);
	for (const CycleCase &c : cases) {
		int drawn = loop_count(c, 1), undrawn = loop_count(c, 0);
		// the estimate of undrawn frames may differ by one cycle per line: 16 lines, 14 cycles a loop
		EXPECT_NEAR(drawn, undrawn, 2) << "mode " << (int)c.mode << " dmactl " << (int)c.dmactl;
		EXPECT_LT(drawn, blank) << "mode " << (int)c.mode;
	}
	// player and missile DMA cost their cycles also when GRACTL takes no data
	EXPECT_LT(loop_count({0x0F, 0x2E, 0xFF}, 1), loop_count({0x0F, 0x22, 0xFF}, 1));
	EXPECT_LT(loop_count({0x0F, 0x2E, 0xFF}, 0), loop_count({0x0F, 0x22, 0xFF}, 0));
	// wide text leaves the fewest cycles, a mode F line far more
	EXPECT_LT(loop_count({2, 0x23, 0xFF}, 1), loop_count({2, 0x21, 0xFF}, 1));
	EXPECT_LT(loop_count({2, 0x22, 0xFF}, 1), loop_count({0x0F, 0x22, 0xFF}, 1));
}

// Where a COLBK write after n NOPs changes the row: colour clock 2b - 37.
TEST(DisplayPrograms, MidLineColbkChangesAtTheCatchUpPosition)
{
	const int row = 121 - 8;
	std::vector<int> change;
	for (int n = 0; n <= 36; n++) {
		start(COLBK_MIDLINE, 262, (uint8_t)n);
		frames(2);
		const uint8_t *r = screen_buffer + row * SCREEN_WIDTH;
		int x = -1;
		for (int c = 12; c < 180; c++)
			if (r[2 * c] == 0x46 && r[2 * c + 1] == 0x46) {
				x = c;
				break;
			}
		ASSERT_GE(x, 12) << n;
		for (int c = x; c < 180; c++)
			ASSERT_EQ(r[2 * c], 0x46) << n << " " << c;
		change.push_back(x);
	}
	// the line has no playfield: map 0, whose refresh cycles the processor cannot use
	const int *c2a = antic_cpu2antic_maps[0];
	int first = 0;
	while (first <= 36 && change[first] == 12)
		first++;
	ASSERT_LT(first, 16) << "the write never came after the left edge";
	int base = -1;
	for (int k = 0; k < 100; k++)
		if (2 * c2a[k] - 37 == change[first])
			base = k - 2 * first;
	ASSERT_GE(base, 0) << change[first];
	for (int n = 0; n <= 36; n++) {
		int want = 2 * c2a[base + 2 * n] - 37;
		EXPECT_EQ(change[n], want < 12 ? 12 : want) << n;
	}
	EXPECT_GT(change[36], change[first] + 60);
}

void collision_setup(void)
{
	// mode D: PF0 on colour clocks 16-95, PF1 on 96-175 of every line
	for (int line = 0; line < 100; line++)
		for (int i = 0; i < 40; i++)
			mem_ram[SCREEN + line * 40 + i] = i < 20 ? 0x55 : 0xAA;
	std::vector<uint8_t> dl = {0x70, 0x70, 0x70, 0x4D, SCREEN & 0xFF, SCREEN >> 8};
	for (int i = 0; i < 9; i++)
		dl.push_back(0x0D);
	dl.insert(dl.end(), {0x41, DLIST & 0xFF, DLIST >> 8});
	display_list(dl);
}

TEST(DisplayPrograms, CollisionsInModeD)
{
	start(WRITES_THEN_READS);
	collision_setup();
	// P0 on 90-97, P1 on 94-101, M0 on 100-101 (both GRAFM bits: twice its width)
	writes({{0xD402, DLIST & 0xFF}, {0xD403, DLIST >> 8}, {0xD400, 0x22}, {0xD016, 0x24}, {0xD017, 0x4A},
	        {0xD000, 32 + 90}, {0xD001, 32 + 94}, {0xD004, 32 + 100}, {0xD00D, 0xFF}, {0xD00E, 0xFF},
	        {0xD011, 0x03}, {0xD01E, 0}});
	frames(4);
	const uint8_t *c = mem_ram + OUT;
	EXPECT_EQ(c[0], 0x02) << "M0PF";
	EXPECT_EQ(c[4], 0x03) << "P0PF";
	EXPECT_EQ(c[5], 0x03) << "P1PF";
	EXPECT_EQ(c[6], 0x00) << "P2PF";
	EXPECT_EQ(c[8], 0x02) << "M0PL";
	EXPECT_EQ(c[12], 0x02) << "P0PL: P1, never its own bit";
	EXPECT_EQ(c[13], 0x01) << "P1PL";
	EXPECT_EQ(c[15], 0x00) << "P3PL";
}

TEST(DisplayPrograms, HitclrInMidLineDropsWhatCameBefore)
{
	// one mode D line (scan lines 32-33): PF0 then PF1; a quadruple P0 on 80-111
	std::vector<int> results;
	for (int n = 0; n <= 36; n += 2) {
		start(REGISTER_WRITES);
		collision_setup();
		display_list({0x70, 0x70, 0x70, 0x4D, SCREEN & 0xFF, SCREEN >> 8, 0x41, DLIST & 0xFF, DLIST >> 8});
		writes({{0xD402, DLIST & 0xFF}, {0xD403, DLIST >> 8}, {0xD400, 0x22}, {0xD000, 32 + 80},
		        {0xD008, 3}, {0xD00D, 0xFF}});
		frames(1);
		mem_ram[0x80] = (uint8_t)n;
		cpu_reg_pc = HITCLR_MIDLINE;
		frames(3);
		results.push_back(mem_ram[OUT]);
	}
	EXPECT_EQ(results[0], 0x03) << "no HITCLR in the line";
	// later HITCLRs drop PF0 first, then everything
	bool seen2 = false, seen0 = false;
	for (size_t i = 1; i < results.size(); i++) {
		EXPECT_LE(results[i], results[i - 1]) << i;
		seen2 |= results[i] == 0x02;
		seen0 |= results[i] == 0x00;
	}
	EXPECT_TRUE(seen2);
	EXPECT_TRUE(seen0);
}

TEST(DisplayPrograms, HposClipShownByPlayerCollisions)
{
	struct Case {
		uint8_t hpos, p1pl;
	} cases[] = {{2, 0}, {3, 0}, {34, 1}, {190, 1}, {221, 1}, {222, 0}, {255, 0}};
	for (const Case &c : cases) {
		start(WRITES_THEN_READS);
		writes({{0xD000, c.hpos}, {0xD001, c.hpos}, {0xD00D, 0xFF}, {0xD00E, 0xFF}, {0xD01E, 0}});
		frames(4);
		EXPECT_EQ(mem_ram[OUT + 13], c.p1pl) << "HPOS " << (int)c.hpos;
	}
}

TEST(DisplayPrograms, MidLineHposMoves)
{
	const int row = 81 - 8;
	struct Case {
		uint8_t nops, new_hpos;
		bool old_shown, new_shown;
	} cases[] = {
		{35, 0xB0, true, true},   // from left of the beam to its right: drawn twice
		{4, 0x28, false, false},  // from right of the beam to its left: gone for the line
	};
	for (const Case &c : cases) {
		start(HPOS_MIDLINE, 262, c.nops, c.new_hpos);
		gtia_write_register(0xD012, 0x36);
		gtia_write_register(0xD000, 0x80);
		gtia_write_register(0xD00D, 0xFF);
		frames(2);
		const uint8_t *r = screen_buffer + row * SCREEN_WIDTH;
		EXPECT_EQ(r[2 * (0x80 - 32)] == 0x36, c.old_shown) << (int)c.nops;
		EXPECT_EQ(r[2 * (c.new_hpos - 32 + 2)] == 0x36, c.new_shown) << (int)c.nops;
		// the line before shows the player at its old place only
		const uint8_t *above = r - SCREEN_WIDTH;
		EXPECT_EQ(above[2 * (0x80 - 32)], 0x36);
	}
}

// Priorities: a player over a playfield colour as PRIOR chooses.
TEST(DisplayPrograms, PriorTableOfPlayersOverPlayfields)
{
	const uint8_t P0 = 0x36, P1 = 0x52, P2 = 0x74, P3 = 0x98, C0 = 0x24, C1 = 0x4A, C2 = 0x86, C3 = 0xC8;
	struct Case {
		uint8_t prior;
		int player;  // 0-3
		int pf;      // 0-3, or -1 for the background
		uint8_t colour;
	} cases[] = {
		{0x01, 0, 0, P0}, {0x01, 2, 2, P2}, {0x02, 0, 0, P0}, {0x02, 2, 0, C0}, {0x02, 2, -1, P2},
		{0x04, 0, 0, C0}, {0x04, 3, 3, C3}, {0x08, 0, 0, C0}, {0x08, 0, 2, P0}, {0x08, 2, 2, P2},
		{0x08, 3, 1, C1}, {0x00, 0, 0, C0 | P0}, {0x00, 2, 2, C2 | P2}, {0x05, 0, 0, 0x00},
		{0x0F, 1, 1, 0x00}, {0x0F, 3, 2, 0x00}, {0x0F, 0, 2, C2}, {0x01, 1, -1, P1}, {0x04, 3, -1, P3},
	};
	const uint8_t pf_byte[5] = {0x00, 0x55, 0xAA, 0xFF, 0xFF};  // mode D: 1 PF0, 2 PF1, 3 PF2
	for (const Case &c : cases) {
		start(REGISTER_WRITES);
		uint8_t fill = c.pf < 0 ? 0x00 : pf_byte[c.pf + 1];
		for (int i = 0; i < 40 * 2; i++)
			mem_ram[SCREEN + i] = fill;
		// PF3 is mode 4's inverse pixel 3; here mode D shows PF2 for 3, so PF3 uses mode 4
		uint8_t mode = c.pf == 3 ? 0x04 : 0x0D;
		if (c.pf == 3) {
			for (int i = 0; i < 40; i++)
				mem_ram[SCREEN + i] = 0x81;
			for (int r = 0; r < 8; r++)
				mem_ram[0x3C00 + 8 + r] = 0xFF;
		}
		display_list({0x70, 0x70, 0x70, (uint8_t)(0x40 | mode), SCREEN & 0xFF, SCREEN >> 8, 0x41, DLIST & 0xFF,
		              DLIST >> 8});
		uint16_t hpos = (uint16_t)(0xD000 + c.player), graf = (uint16_t)(0xD00D + c.player);
		writes({{0xD402, DLIST & 0xFF}, {0xD403, DLIST >> 8}, {0xD400, 0x22}, {0xD409, 0x3C},
		        {0xD012, P0}, {0xD013, P1}, {0xD014, P2}, {0xD015, P3}, {0xD016, C0}, {0xD017, C1},
		        {0xD018, C2}, {0xD019, C3}, {0xD01A, 0x00}, {0xD01B, c.prior}, {hpos, 32 + 60}, {graf, 0xFF}});
		frames(2);
		const uint8_t *r = screen_buffer + 24 * SCREEN_WIDTH;
		EXPECT_EQ(r[2 * 62], c.colour) << "PRIOR " << (int)c.prior << " P" << c.player << " over PF" << c.pf;
	}
}

TEST(DisplayPrograms, ConsolAfterAColdStart)
{
	start(CONSOL_READS);
	machine_disable_basic = 1;
	machine_cold_start();
	cpu_reg_pc = CONSOL_READS;
	cpu_reg_p = 0x34;
	input_consol = 7;
	frames(1);
	// OPTION is held for the first two reads (BASIC off), then the live keys
	EXPECT_EQ(mem_ram[OUT], 0x0B);
	EXPECT_EQ(mem_ram[OUT + 1], 0x0B);
	EXPECT_EQ(mem_ram[OUT + 2], 0x0F);
}

TEST(DisplayPrograms, TriggerLatchHoldsAPressUntilGractlClears)
{
	for (uint8_t gractl : {0x04, 0x00}) {
		start(TRIG_PER_FRAME, 262, gractl);
		const uint8_t pressed[6] = {1, 0, 1, 1, 1, 1};
		for (uint8_t p : pressed) {
			gtia_trig[0] = p;
			frames(1);
		}
		for (int f = 0; f < 5; f++) {
			uint8_t want = gractl ? (f == 0 ? 1 : 0) : pressed[f];
			EXPECT_EQ(mem_ram[OUT + f], want) << "GRACTL " << (int)gractl << " frame " << f;
		}
	}
}

// Playfield DMA switched off in mid-line: the rest of the line is background.
TEST(DisplayPrograms, PlayfieldOffInMidLine)
{
	const int row = 81 - 8;
	start(MIDLINE_STORE, 262, 12, 0x20);
	fixture::poke(0x84, {0x00, 0xD4, 0x22});  // DMACTL: off, then back to normal width
	for (int i = 0; i < 40 * 240; i++)
		mem_ram[SCREEN + i] = 0xFF;
	std::vector<uint8_t> dl = {0x4F, SCREEN & 0xFF, SCREEN >> 8};
	for (int k = 1; k < 239; k++)
		dl.push_back(0x0F);
	dl.insert(dl.end(), {0x41, DLIST & 0xFF, DLIST >> 8});
	display_list(dl);
	antic_write_register(0xD402, DLIST & 0xFF);
	antic_write_register(0xD403, DLIST >> 8);
	antic_write_register(0xD400, 0x22);
	gtia_write_register(0xD017, 0x0E);
	gtia_write_register(0xD018, 0x80);
	gtia_write_register(0xD01A, 0x34);
	frames(2);
	const uint8_t *r = screen_buffer + row * SCREEN_WIDTH;
	const uint8_t lit = 0x8E;
	EXPECT_EQ(r[2 * 20], lit);    // playfield before the write
	EXPECT_EQ(r[2 * 170], 0x34);  // background after it
	int edge = 20;
	while (edge < 176 && r[2 * edge] == lit)
		edge++;
	EXPECT_GT(edge, 40);
	EXPECT_LT(edge, 150);
	for (int c = edge; c < 180; c++)
		ASSERT_EQ(r[2 * c], 0x34) << c;
	const uint8_t *next = r + 2 * SCREEN_WIDTH;
	EXPECT_EQ(next[2 * 20], lit);  // playfield is back two lines later
}

// On the pair of scan lines the pen points at, ANTIC latches PENH and PENV, and with
// GRACTL's latch bit the pen's press latches the trigger of its port.
TEST(DisplayPrograms, LightPenLatchesItsPositionAndTheTrigger)
{
	struct Case {
		const char *what;
		int mode;  // input_mouse_mode
		uint8_t penv;
		bool latched;
	} cases[] = {
		{"light pen", 4, 50, true},
		{"light gun", 5, 100, true},
		{"paddles", 1, 50, false},
		{"vertical blank", 4, 124, false},  // scan lines 248-249 are no display lines
	};
	int mode = input_mouse_mode, port = input_mouse_port;
	for (const Case &c : cases) {
		start(LIGHT_PEN);
		input_mouse_mode = c.mode;
		input_mouse_port = 0;
		antic_penh_input = 0x5A;
		antic_penv_input = c.penv;
		antic_penh = antic_penv = 0;
		frames(3);
		EXPECT_EQ(mem_ram[OUT], c.latched ? 0x5A : 0) << c.what << ": PENH";
		EXPECT_EQ(mem_ram[OUT + 1], c.latched ? c.penv : 0) << c.what << ": PENV";
		EXPECT_EQ(mem_ram[OUT + 2], c.latched ? 0 : 1) << c.what << ": TRIG0";
	}
	input_mouse_mode = mode;
	input_mouse_port = port;
}

// With DMACTL's instruction-fetch bit clear ANTIC fetches nothing from the display list:
// the last instruction repeats, without its interrupt bit, on every line that follows,
// and in later frames from the top.
TEST(DisplayPrograms, DisplayListFetchOffRepeatsTheLastInstruction)
{
	const uint16_t FONT = 0x5000;
	const uint8_t HIRES = 0x9A;  // a set pixel: COLPF2's hue, COLPF1's luminance
	for (uint8_t dmactl : {0x22, 0x02}) {  // what the DLI writes: fetch stays on, or goes off
		start(DL_FETCH_OFF, 262, dmactl);
		memset(mem_ram + SCREEN, 1, 0x1000);
		memset(mem_ram + FONT + 8, 0xFF, 8);  // character 1: a solid cell
		display_list({0x70, 0x70, 0x70, 0xC2, SCREEN & 0xFF, SCREEN >> 8, 0x70, 0x70, 0x41, DLIST & 0xFF, DLIST >> 8});
		antic_write_register(0xD402, DLIST & 0xFF);
		antic_write_register(0xD403, DLIST >> 8);
		antic_write_register(0xD409, FONT >> 8);
		antic_write_register(0xD400, 0x22);
		gtia_write_register(0xD017, 0x0A);
		gtia_write_register(0xD018, 0x94);
		frames(1);
		bool off = dmactl == 0x02;
		EXPECT_EQ(mem_ram[OUT], 1) << "the mode line's DLI";
		// scan line 40, right after the mode line: blank, or the mode line again
		EXPECT_EQ(screen_buffer[(40 - 8) * SCREEN_WIDTH + 2 * 100], off ? HIRES : 0x00) << (int)dmactl;
		EXPECT_EQ(screen_buffer[(240 - 8) * SCREEN_WIDTH + 2 * 100], off ? HIRES : 0x00) << (int)dmactl;
		frames(2);
		EXPECT_EQ(mem_ram[OUT], off ? 1 : 3) << "a repeated instruction raises no DLI";
		EXPECT_EQ(screen_buffer[(8 - 8) * SCREEN_WIDTH + 2 * 100], off ? HIRES : 0x00) << (int)dmactl;
	}
}

// The monitor's blinking break line is drawn by ANTIC: with monitor_break_line at 1000 +
// a scan line, that line's row is all colour 0x0F on every other frame.
TEST(DisplayPrograms, MonitorBreakLineBlinksEveryOtherFrame)
{
	struct Case {
		const char *what;
		uint8_t dmactl;
		int line;
	} cases[] = {{"blank line", 0x00, 100}, {"playfield line", 0x22, 60}};
	int saved = monitor_break_line;
	for (const Case &c : cases) {
		start(REGISTER_WRITES);
		writes({{0xD01A, 0x34}, {0xD018, 0x86}, {0xD400, c.dmactl}});  // COLBK, COLPF2, DMACTL
		std::vector<uint8_t> dl = {0x70, 0x70, 0x70, 0x4F, SCREEN & 0xFF, SCREEN >> 8};
		dl.insert(dl.end(), 100, 0x0F);
		dl.insert(dl.end(), {0x41, DLIST & 0xFF, DLIST >> 8});
		display_list(dl);
		antic_write_register(0xD402, DLIST & 0xFF);
		antic_write_register(0xD403, DLIST >> 8);
		frames(1);  // the program sets the colours
		monitor_break_line = 1000 + c.line;
		const uint8_t *row = screen_buffer + (c.line - 8) * SCREEN_WIDTH;
		uint8_t normal = c.dmactl ? 0x86 : 0x34;
		std::vector<bool> lit;
		for (int f = 0; f < 4; f++) {
			frames(1);
			bool all = true, none = true;
			for (int x = 2 * ANTIC_DRAW_LEFT; x < 2 * ANTIC_DRAW_RIGHT; x++) {
				all = all && row[x] == 0x0F;
				none = none && row[x] != 0x0F;
			}
			EXPECT_TRUE(all || none) << c.what << ": frame " << f;
			if (!all) {
				EXPECT_EQ(row[2 * 100], normal) << c.what << ": its colour between blinks";
			}
			EXPECT_EQ(row[SCREEN_WIDTH + 2 * 100], normal) << c.what << ": the next line never blinks";
			lit.push_back(all);
		}
		monitor_break_line = saved;
		EXPECT_EQ(lit, std::vector<bool>({lit[0], !lit[0], lit[0], !lit[0]})) << c.what;
	}
}

// A normal row right below a GTIA-11 row shows the OR of both rows where the row
// above was in GTIA 11 and this one is not (the DLIs write PRIOR in mid-line).
TEST(DisplayPrograms, Gtia11MergeIntoTheNormalRowBelow)
{
	std::vector<uint8_t> plain, gtia11;
	for (int pass = 0; pass < 3; pass++) {
		start(DLI_PRIOR);
		for (int i = 0; i < 40 * 240; i++)
			mem_ram[SCREEN + i] = (uint8_t)(i * 13 + (i >> 5));
		std::vector<uint8_t> dl = {0x4D, SCREEN & 0xFF, SCREEN >> 8};
		for (int k = 1; k < 119; k++)  // mode D: two lines each, the JVB on the last line
			dl.push_back(pass == 2 && (k == 46 || k == 47) ? 0x8D : 0x0D);
		dl.insert(dl.end(), {0x41, DLIST & 0xFF, DLIST >> 8});
		display_list(dl);
		antic_write_register(0xD402, DLIST & 0xFF);
		antic_write_register(0xD403, DLIST >> 8);
		antic_write_register(0xD400, 0x22);
		for (auto [reg, v] : {std::pair<int, int>{0x16, 0x06}, {0x17, 0x0A}, {0x18, 0x90}, {0x1A, 0x30}})
			gtia_write_register((uint16_t)reg, (uint8_t)v);
		if (pass == 1)
			gtia_write_register(0x1B, 0xC0);  // the whole frame in GTIA 11: no row below a normal one
		frames(2);
		if (pass < 2) {
			(pass == 0 ? plain : gtia11).assign(screen_buffer, screen_buffer + SCREEN_WIDTH * SCREEN_HEIGHT);
			continue;
		}
		// DLIs on lines 101 and 103 (rows 93 and 95): GTIA 11 from x1 of row 93 to x2 of row 95
		int pos = gtia_prior_log_pos;
		int x1 = gtia_prior_log_x[(pos + 39) % 40], x2 = gtia_prior_log_x[pos];
		ASSERT_EQ(gtia_prior_log_value[(pos + 39) % 40], 0xC0);
		ASSERT_EQ(gtia_prior_log_value[pos], 0x00);
		ASSERT_GT(x1, 12);
		ASSERT_LT(x2, 170);
		auto in_gtia11 = [&](int row, int c) {
			return (row == 93 && c >= x1) || row == 94 || (row == 95 && c < x2);
		};
		for (int row = 93; row <= 96; row++) {
			for (int c = 12; c < 180; c++) {
				for (int b = 2 * c; b < 2 * c + 2; b++) {
					uint8_t want = in_gtia11(row, c) ? gtia11[row * SCREEN_WIDTH + b] : plain[row * SCREEN_WIDTH + b];
					if (!in_gtia11(row, c) && in_gtia11(row - 1, c))
						want |= gtia11[(row - 1) * SCREEN_WIDTH + b];
					ASSERT_EQ(screen_buffer[row * SCREEN_WIDTH + b], want) << "row " << row << " clock " << c;
				}
			}
		}
	}
}

} // namespace

namespace {

// Screen data in ROM (the XL/XE's 0xD800 page) is fetched from memory, not from the chips.
TEST(ScreenData, FetchedFromRomAtD800)
{
	fixture::HeadlessMachine m(fixture::xl_with_free_roms(false));
	m.run_frames(30);
	const uint8_t dl[] = {0x70, 0x70, 0x70, 0x4F, 0x00, 0xD8, 0x41, 0x00, 0x28};
	m.load(0x2800, std::vector<uint8_t>(dl, dl + sizeof dl));
	m.poke(0x2C5, 0x0E);  // COLOR1: lit pixels
	m.poke(0x2C6, 0x94);  // COLOR2: the field
	m.poke(0x230, 0x00);
	m.poke(0x231, 0x28);
	m.poke(0x22F, 0x22);
	// park the processor in a loop of its own so the OS's VBI copies the shadows
	const uint8_t park[] = {0x58, 0x4C, 0x01, 0x29};  // CLI; JMP $2901
	m.load(0x2900, std::vector<uint8_t>(park, park + sizeof park));
	m.poke(0x42, 0);  // CRITIC
	cpu_reg_pc = 0x2900;
	m.run_frames(3);
	ASSERT_NE(m.peek(0xD800), 0xFF) << "the ROM byte must differ from what an unowned chip page reads";
	// the first mode-F line (after 24 blank ones): its first 8 pixels are the bits at 0xD800
	const uint8_t *row = screen_buffer + 24 * SCREEN_WIDTH;
	int first = -1;
	// only the visible columns are drawn; the others hold what was there before
	for (int x = screen_visible_left; x < screen_visible_right && first < 0; x++)
		if (row[x] == 0x94 || row[x] == 0x9E)
			first = x;
	ASSERT_GE(first, 0) << "no playfield on the line";
	EXPECT_EQ(screen_buffer[23 * SCREEN_WIDTH + first], screen_buffer[23 * SCREEN_WIDTH + screen_visible_left])
		<< "the line above is border";
	uint8_t byte = m.peek(0xD800);
	for (int bit = 0; bit < 8; bit++) {
		uint8_t expect = (byte & (0x80 >> bit)) ? 0x9E : 0x94;
		EXPECT_EQ(row[first + bit], expect) << "pixel " << bit << " of 0x" << std::hex << (int)byte;
	}
}

} // namespace

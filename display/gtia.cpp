// GTIA: register file, the colour words the drawers read, players and missiles
// rendered into the line buffer, collisions, console keys and triggers.
#include "display/gtia.h"

#include <cstring>

#include "core/machine.h"
#include "display/antic.h"
#include "io/cassette.h"
#include "io/input.h"
#include "io/sound.h"

// Holds GTIA's registers and turns writes to them into tables the line drawers read. While a line
// is being drawn, a write first lets ANTIC draw up to the beam, then changes the register and may
// render gtia_pm_line again. That buffer has one byte per colour clock, bits 0-3 for players and
// 4-7 for missiles, and collisions between them are read from it; hits on playfields are stored by
// the drawers inside antic_color_lookup. gtia_init must come first, as the spread tables start
// empty.
uint8_t gtia_hposp0, gtia_hposp1, gtia_hposp2, gtia_hposp3;
uint8_t gtia_hposm0, gtia_hposm1, gtia_hposm2, gtia_hposm3;
uint8_t gtia_sizep0, gtia_sizep1, gtia_sizep2, gtia_sizep3, gtia_sizem;
uint8_t gtia_grafp0, gtia_grafp1, gtia_grafp2, gtia_grafp3, gtia_grafm;
uint8_t gtia_colpm0, gtia_colpm1, gtia_colpm2, gtia_colpm3;
uint8_t gtia_colpf0, gtia_colpf1, gtia_colpf2, gtia_colpf3, gtia_colbk;
uint8_t gtia_prior, gtia_vdelay, gtia_gractl;
uint8_t gtia_gractl_players, gtia_gractl_missiles;

uint8_t gtia_consol_out = 0x0F;
int gtia_speaker;
uint8_t gtia_consol_table[3] = {0x0F, 0x0F, 0x0F};
int gtia_consol_countdown;
uint8_t gtia_trig[4] = {1, 1, 1, 1};
uint8_t gtia_trig_latch[4] = {1, 1, 1, 1};

alignas(4) uint8_t gtia_pm_line[GTIA_PM_LINE_SIZE];
uint8_t gtia_pm_present = 1;
int gtia_pm_start[8];
uint32_t gtia_player_clip[4];
uint32_t gtia_spread_tables[4][256];
const uint32_t *gtia_player_spread[4] = {gtia_spread_tables[0], gtia_spread_tables[0], gtia_spread_tables[0],
                                         gtia_spread_tables[0]};
int gtia_missile_width[4] = {1, 1, 1, 1};

uint8_t gtia_player_hits[4], gtia_missile_hits[4];
// What the whole line would hit, found while rendering; added to the totals at the line's end if
// HITCLR was not written on it.
uint8_t gtia_line_player_hits[4], gtia_line_missile_hits[4];
// Positions in gtia_pm_line. A write at the beam gives 2 * beam - 37, which is odd, so 0 can mean
// that no HITCLR came on this line.
int gtia_collision_x, gtia_hitclr_x;
const uint8_t gtia_collision_mask[4] = {0x0F, 0x0F, 0x0F, 0x0F};

uint32_t gtia_lum_words[16];
uint32_t gtia_hue_words[16];
int gtia_prior_log_pos;
int gtia_prior_log_x[40];
uint8_t gtia_prior_log_value[40];

static uint8_t *const HPOSP[4] = {&gtia_hposp0, &gtia_hposp1, &gtia_hposp2, &gtia_hposp3};
static uint8_t *const HPOSM[4] = {&gtia_hposm0, &gtia_hposm1, &gtia_hposm2, &gtia_hposm3};
static uint8_t *const SIZEP[4] = {&gtia_sizep0, &gtia_sizep1, &gtia_sizep2, &gtia_sizep3};
static uint8_t *const GRAFP[4] = {&gtia_grafp0, &gtia_grafp1, &gtia_grafp2, &gtia_grafp3};
static uint8_t *const COLOUR[8] = {&gtia_colpm0, &gtia_colpm1, &gtia_colpm2, &gtia_colpm3,
                                   &gtia_colpf0, &gtia_colpf1, &gtia_colpf2, &gtia_colpf3};
static const int MISSILE_WIDTHS[4] = {1, 2, 1, 4};

// The byte at +0x1A of a playfield block: its collision byte.
static inline uint16_t &pf_hits(int pf)
{
	return ANTIC_LOOKUP(0x80 + 0x20 * pf + 0x1A);
}

static inline uint16_t word(uint8_t colour)
{
	return (uint16_t)(colour * 0x0101);
}

void gtia_update_prior_words(uint8_t prior)
{
	int p = prior & 0x0F;
	uint16_t bk = word(gtia_colbk);
	uint16_t pf[4] = {word(gtia_colpf0), word(gtia_colpf1), word(gtia_colpf2), word(gtia_colpf3)};
	uint16_t p0 = word(gtia_colpm0), p1 = word(gtia_colpm1), p2 = word(gtia_colpm2), p3 = word(gtia_colpm3);
	uint16_t p01 = p0 | p1, p23 = p2 | p3;
	uint16_t *L = antic_color_lookup;
	auto set = [L](int off, uint16_t w) { L[off >> 1] = w; };
	set(0x00, bk);
	for (int i = 0; i < 4; i++)
		set(0x80 + 0x20 * i, pf[i]);
	set(0x02, p0), set(0x04, p1), set(0x06, p01);
	set(0x0E, p0), set(0x10, p1), set(0x12, p01);
	set(0x08, p2), set(0x0A, p3), set(0x0C, p23);
	for (int i = 0; i < 2; i++) {  // PF0 and PF1
		int b = 0x80 + 0x20 * i;
		uint16_t f = pf[i];
		// Priority bits 0-1 put players 0/1 in front, bits 2-3 the playfield. With neither, the
		// colours mix by OR; both together, such as 5, cancel to black.
		bool lo = (p & 3) != 0, hi = (p & 0x0C) != 0;
		uint16_t a0, a1, a2;
		if (!lo && !hi)
			a0 = f | p0, a1 = f | p1, a2 = f | p01;
		else if (lo && !hi)
			a0 = p0, a1 = p1, a2 = p01;
		else if (!lo && hi)
			a0 = a1 = a2 = f;
		else
			a0 = a1 = a2 = 0;
		set(b + 0x02, a0), set(b + 0x04, a1), set(b + 0x06, a2);
		if (p & 1)
			set(b + 0x08, p2), set(b + 0x0A, p3), set(b + 0x0C, p23);
		else
			set(b + 0x08, f), set(b + 0x0A, f), set(b + 0x0C, f);
		uint16_t both = p == 0x0C ? f : 0;
		set(b + 0x0E, both), set(b + 0x10, both), set(b + 0x12, both);
		set(b + 0x14, p == 0 ? pf[3] : f);
		if (p == 0)
			set(b + 0x16, pf[3]), set(b + 0x18, pf[3]);
	}
	for (int i = 2; i < 4; i++) {  // PF2 and PF3
		int b = 0x80 + 0x20 * i;
		uint16_t f = pf[i];
		if (p & 4)
			set(b + 0x02, f), set(b + 0x04, f), set(b + 0x06, f);
		else
			set(b + 0x02, p0), set(b + 0x04, p1), set(b + 0x06, p01);
		// PF2 and PF3 drop out under players 2/3 when bit 0 or 3 is set. Priority 0 gives f | p2,
		// 1 gives p2 alone, 4 gives f alone and 12 gives 0.
		uint16_t c = (p & 9) == 0 ? f : 0;
		if (p & 6)
			set(b + 0x08, c), set(b + 0x0A, c), set(b + 0x0C, c);
		else
			set(b + 0x08, c | p2), set(b + 0x0A, c | p3), set(b + 0x0C, c | p23);
		set(b + 0x0E, 0), set(b + 0x10, 0), set(b + 0x12, 0);
	}
	// the fifth player with players 2/3; the words that only PRIOR & 0x0F = 0 reads keep
	// whatever they held under any other priority
	uint16_t f3 = pf[3];
	set(0x14, p == 0 ? f3 | p2 : 0), set(0xD4, p == 0 ? f3 | p2 : 0), set(0xF4, p == 0 ? f3 | p2 : 0);
	if (p == 0) {
		set(0x16, f3 | p3), set(0xD6, f3 | p3), set(0xF6, f3 | p3);
		set(0x18, f3 | p23), set(0xD8, f3 | p23), set(0xF8, f3 | p23);
	}
}

static void rebuild_gtia_tables(void)
{
	uint32_t w = gtia_colbk * 0x01010101u;
	for (int k = 0; k < 16; k++)
		gtia_lum_words[k] = w | k * 0x01010101u;
	// Value 0 keeps the hue and loses its luminance; the others OR a hue in, so COLBK 0x04 with k
	// = 3 gives 0x34.
	gtia_hue_words[0] = w & 0xF0F0F0F0u;
	for (int k = 1; k < 16; k++)
		gtia_hue_words[k] = w | k * 0x10101010u;
}

static inline bool drawing(void)
{
	return antic_drawn_x != ANTIC_NO_LINE;
}

void gtia_draw_pm_line(void)
{
	gtia_line_player_hits[1] = gtia_line_player_hits[2] = gtia_line_player_hits[3] = 0;
	memset(gtia_line_missile_hits, 0, sizeof gtia_line_missile_hits);
	if (gtia_pm_present) {
		memset(gtia_pm_line, 0, 200);
		gtia_pm_present = 0;
	}
	if ((gtia_grafp0 | gtia_grafp1 | gtia_grafp2 | gtia_grafp3 | gtia_grafm) == 0)
		return;  // most lines of most screens
	for (int n = 0; n < 4; n++) {
		uint8_t g = *GRAFP[n];
		if (g == 0)
			continue;
		// Clipping cuts the image's bits, so the loop below stays inside the buffer even for a
		// start such as -22.
		uint32_t bits = gtia_player_spread[n][g] & gtia_player_clip[n];
		if (bits == 0)
			continue;
		gtia_pm_present = 1;
		uint8_t *p = gtia_pm_line + gtia_pm_start[n];
		uint8_t bit = (uint8_t)(1 << n);
		uint8_t hits = 0;
		for (int i = 0; bits != 0; i++, bits >>= 1) {
			if (bits & 1) {
				// player 0 replaces what the byte held; the other players add their bits
				p[i] = n == 0 ? bit : p[i] | bit;
				// Lower players are already in the byte, so a pair is noted with the higher player
				// alone; reading registers 12-15 restores the other direction.
				hits |= p[i];
			}
		}
		if (n > 0)
			gtia_line_player_hits[n] |= hits;
	}
	if (gtia_grafm == 0)
		return;
	gtia_pm_present = 1;
	for (int n = 3; n >= 0; n--) {
		int bits = (gtia_grafm >> (2 * n)) & 3;
		if (bits == 0)
			continue;
		int w = gtia_missile_width[n];
		int start = gtia_pm_start[4 + n];
		int width = w;
		// Bit 1 is the left half and bit 0 the right: at start 50 with width 2, a value of 1
		// covers 52-53 and 3 covers 50-53.
		if (bits == 3)
			width = 2 * w;
		else if (bits == 1)
			start += w;
		int end = start + width;
		if (start < 2)
			start = 2;
		if (end > 198)
			end = 198;
		uint8_t bit = (uint8_t)(0x10 << n);
		uint8_t hits = 0;
		for (int i = start; i < end; i++) {
			gtia_pm_line[i] |= bit;
			hits |= gtia_pm_line[i];
		}
		gtia_line_missile_hits[n] |= hits;
	}
}

static void scan_collisions(int from, int to)
{
	for (int i = from; i <= to; i++) {
		uint8_t b = gtia_pm_line[i];
		if (b == 0)
			continue;
		for (int n = 1; n < 4; n++)
			if (b & (1 << n))
				gtia_player_hits[n] |= b;
		for (int n = 0; n < 4; n++)
			if (b & (0x10 << n))
				gtia_missile_hits[n] |= b;
	}
}

void gtia_update_collisions(void)
{
	// only a line being drawn has a current player/missile line
	if (!drawing())
		return;
	// A cycle is two colour clocks: beam 50 is position 63. The end position is scanned again by
	// the next call, which adds nothing new as hits are ORed.
	int x = 2 * antic_beam() - 37;
	if (x >= 0 && gtia_collision_x < GTIA_PM_LINE_SIZE) {
		int from = gtia_collision_x > 0 ? gtia_collision_x : 0;
		scan_collisions(from, x < GTIA_PM_LINE_SIZE - 1 ? x : GTIA_PM_LINE_SIZE - 1);
	}
	gtia_collision_x = x;
}

void gtia_end_line_collisions(void)
{
	// Without HITCLR the sums from rendering serve; after one, only positions from the clearing
	// point on count, and a clear beyond the buffer leaves nothing to add.
	if (gtia_hitclr_x == 0) {
		for (int n = 1; n < 4; n++)
			gtia_player_hits[n] |= gtia_line_player_hits[n];
		for (int n = 0; n < 4; n++)
			gtia_missile_hits[n] |= gtia_line_missile_hits[n];
	} else if (gtia_hitclr_x < GTIA_PM_LINE_SIZE) {
		scan_collisions(gtia_hitclr_x > 0 ? gtia_hitclr_x : 0, GTIA_PM_LINE_SIZE - 1);
	}
	gtia_hitclr_x = gtia_collision_x = 0;
}

static void render_if_drawing(void)
{
	if (drawing())
		gtia_draw_pm_line();
}

static uint32_t player_clip(int v)
{
	if (v < 3)
		return 0;
	// HPOS 10 starts at -22, so 24 bits go and the image begins at position 2. On the right, 200
	// starts at 168 and keeps 22 bits, to position 189. The limits keep shifts between 1 and 31,
	// as shifting a 32-bit value by 32 is undefined.
	if (v < 34)
		return 0xFFFFFFFFu << (34 - v);
	if (v < 191)
		return 0xFFFFFFFFu;
	if (v < 222)
		return 0xFFFFFFFFu >> (v - 190);
	return 0;
}

static void write_hposp(int n, uint8_t value)
{
	gtia_pm_start[n] = value - 32;
	gtia_player_clip[n] = player_clip(value);
	int h = 2 * antic_beam() - 1;
	int old = *HPOSP[n];
	if (old < h && value < h) {
	} else if (old < h) {
		// the player keeps its image left of the beam and gains the new one
		gtia_pm_present = 0;
		render_if_drawing();
		// The flag comes back on even if the new image is clipped away, as the old one is still in
		// the buffer.
		gtia_pm_present = 1;
	} else if (value >= h) {
		render_if_drawing();
	} else if (drawing()) {
		// The player left its place before the beam arrived and the new place is already past, so
		// this line goes without it; its graphics return for the next line.
		uint8_t g = *GRAFP[n];
		*GRAFP[n] = 0;
		gtia_draw_pm_line();
		*GRAFP[n] = g;
	}
	*HPOSP[n] = value;
}

void gtia_write_register(uint16_t address, uint8_t value)
{
	int reg = address & 0x1F;
	if (drawing()) {
		// Drawing up to the beam must come before the change, so that pixels left of it keep the
		// old setting.
		if (reg == 27)
			antic_catch_up_prior();
		else
			antic_catch_up();
	}
	switch (reg) {
	case 0: case 1: case 2: case 3:
		write_hposp(reg, value);
		break;
	case 4: case 5: case 6: case 7:
		gtia_pm_start[reg] = value - 32;
		*HPOSM[reg - 4] = value;
		render_if_drawing();
		break;
	case 8: case 9: case 10: case 11:
		gtia_player_spread[reg - 8] = gtia_spread_tables[value & 3];
		*SIZEP[reg - 8] = value;
		render_if_drawing();
		break;
	case 12:
		for (int n = 0; n < 4; n++)
			gtia_missile_width[n] = MISSILE_WIDTHS[(value >> (2 * n)) & 3];
		gtia_sizem = value;
		render_if_drawing();
		break;
	case 13: case 14: case 15: case 16:
		*GRAFP[reg - 13] = value;
		if (drawing() && *HPOSP[reg - 13] >= 2 * antic_beam() - 3)
			gtia_draw_pm_line();
		break;
	case 17:
		gtia_grafm = value;
		render_if_drawing();
		break;
	case 18: case 19: case 20: case 21: case 22: case 23: case 24: case 25:
		if (*COLOUR[reg - 18] == (value & 0xFE))
			break;  // programs often rewrite a colour unchanged
		*COLOUR[reg - 18] = value & 0xFE;
		if (reg == 23) {
			uint8_t lum = value & 0x0E;
			// Hi-res pairs hold two pixel bytes: only the right, only the left or both get
			// COLPF1's luminance.
			uint8_t l[2] = {0, lum}, r[2] = {lum, 0}, b[2] = {lum, lum};
			memcpy(&antic_hires_lum[0x40], l, 2);
			memcpy(&antic_hires_lum[0x80], r, 2);
			memcpy(&antic_hires_lum[0xC0], b, 2);
		}
		gtia_update_prior_words(gtia_prior);
		break;
	case 26:
		gtia_colbk = value & 0xFE;
		ANTIC_LOOKUP(0x00) = word(gtia_colbk);
		// The first entry records the background in use. With PRIOR bit 6 clear the other words
		// wait for the PRIOR write that sets the bit, which rebuilds them.
		if (gtia_lum_words[0] != gtia_colbk * 0x01010101u) {
			gtia_lum_words[0] = gtia_colbk * 0x01010101u;
			if (gtia_prior & 0x40)
				rebuild_gtia_tables();
		}
		break;
	case 27:
		// The position moves before the store and so names the newest entry; the frame loop reads
		// from the one after its mark.
		gtia_prior_log_pos = (gtia_prior_log_pos + 1) % 40;
		gtia_prior_log_x[gtia_prior_log_pos] = 2 * antic_beam() - 35;
		gtia_prior_log_value[gtia_prior_log_pos] = value;
		antic_prior_changed(value);
		gtia_prior = value;
		if (value & 0x40)
			rebuild_gtia_tables();
		break;
	case 28:
		gtia_vdelay = value;
		break;
	case 29:
		gtia_gractl_players = value & 2;
		gtia_gractl_missiles = value & 1;
		gtia_gractl = value;
		antic_update_bus_latches();
		if (!(value & 4))
			memset(gtia_trig_latch, 1, sizeof gtia_trig_latch);
		break;
	case 30:
		for (int pf = 0; pf < 4; pf++)
			pf_hits(pf) = 0;
		memset(gtia_player_hits, 0, sizeof gtia_player_hits);
		memset(gtia_missile_hits, 0, sizeof gtia_missile_hits);
		// outside a drawn line the whole next line counts again
		gtia_hitclr_x = gtia_collision_x = drawing() ? 2 * antic_beam() - 37 : 0;
		break;
	case 31:
		gtia_speaker = (value & 8) ? 0 : 1;
		sound_hooks.console_speaker(1);
		gtia_consol_out = (uint8_t)(~value & 0x0F);
		break;
	}
}

uint8_t gtia_read_register(uint16_t address)
{
	int reg = address & 0x1F;
	switch (reg) {
	case 0: case 1: case 2: case 3: {
		uint8_t v = 0;
		// Playfield hits are stored by playfield, but the register asks by object: missile 1 on
		// PF2 is bit 0x20 of PF2's byte and reads back as 4.
		for (int pf = 0; pf < 4; pf++)
			if (pf_hits(pf) & (0x10 << reg))
				v |= (uint8_t)(1 << pf);
		return v & gtia_collision_mask[0];
	}
	case 4: case 5: case 6: case 7: {
		uint8_t v = 0;
		for (int pf = 0; pf < 4; pf++)
			if (pf_hits(pf) & (1 << (reg - 4)))
				v |= (uint8_t)(1 << pf);
		return v & gtia_collision_mask[1];
	}
	case 8: case 9: case 10: case 11:
		gtia_update_collisions();
		return gtia_missile_hits[reg - 8] & gtia_collision_mask[2];
	case 12: case 13: case 14: case 15: {
		gtia_update_collisions();
		uint8_t h1 = gtia_player_hits[1], h2 = gtia_player_hits[2], h3 = gtia_player_hits[3];
		uint8_t v;
		// Players 1 and 3 overlapping leave bit 1 in h3: register 13 reads 8 and register 15 reads
		// 2. A player's own bit is left out.
		if (reg == 12)
			v = (uint8_t)((h1 & 1) << 1 | (h2 & 1) << 2 | (h3 & 1) << 3);
		else if (reg == 13)
			v = (uint8_t)((h1 & 1) | (h2 & 2) << 1 | (h3 & 2) << 2);
		else if (reg == 14)
			v = (uint8_t)((h2 & 3) | (h3 & 4) << 1);
		else
			v = h3 & 7;
		return v & gtia_collision_mask[3];
	}
	case 16: case 17: case 18: case 19:
		return gtia_trig[reg - 16] & gtia_trig_latch[reg - 16];
	case 20:
		return machine_tv_mode == TV_MODE_PAL ? 1 : 0x0F;
	case 31: {
		int k = gtia_consol_countdown;
		if (k < 0 || k > 2)
			k = 0;
		uint8_t v = gtia_consol_table[k] & gtia_consol_out;
		// A read counts down, so the held keys last for a set number of reads, not for a time.
		if (gtia_consol_countdown > 0 && --gtia_consol_countdown == 0 && cassette_hold_start) {
			// the tape boot's START was held through the OS's check: now it asks for a key
			cassette_press_space = 1;
			cassette_hold_start = cassette_boot_setting;
		}
		return v;
	}
	default:
		return 0x0F;
	}
}

void gtia_frame(void)
{
	uint8_t live = (uint8_t)(input_consol | 8);
	gtia_consol_table[0] = live;
	gtia_consol_table[1] = gtia_consol_table[2] = live & gtia_consol_table[2];
	// A latched trigger stays 0 after release until GRACTL bit 2 is cleared.
	if (gtia_gractl & 4)
		for (int n = 0; n < 4; n++)
			gtia_trig_latch[n] &= gtia_trig[n];
}

void gtia_init(int *, char **)
{
	static const int REPEAT[4] = {1, 2, 1, 4};
	for (int row = 0; row < 4; row++) {
		for (int g = 0; g < 256; g++) {
			uint32_t bits = 0;
			int pos = 0;
			// Bit 7 is leftmost and lands in bit 0: 0x80 at double width gives 3, at quadruple
			// width 0x0F.
			for (int b = 7; b >= 0; b--)
				for (int r = 0; r < REPEAT[row]; r++, pos++)
					if (g & (1 << b))
						bits |= 1u << pos;
			gtia_spread_tables[row][g] = bits;
		}
	}
	// A colour write of an unchanged 0 returns early, so the words must already be black before
	// the loop.
	memset(antic_color_lookup, 0, sizeof antic_color_lookup);
	for (int reg = 0; reg < 32; reg++)
		gtia_write_register((uint16_t)reg, 0);
}

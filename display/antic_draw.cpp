// The line drawing engine: lazy drawing of the current scan line up to the beam,
// the borders, the priority rows, PRIOR changes and the blank-line drawers.
#include "display/antic.h"

#include <cstring>

#include "core/memory.h"
#include "display/gtia.h"

// Draws the current scan line into the row at antic_out_row in pieces, each reaching up to a point
// derived from the beam. A catch-up turns the beam position into a colour clock and has
// antic_draw_line_part draw from antic_drawn_x to there, so it has to run before a new register
// value takes effect. That function narrows shared window variables, reads the screen data once
// the playfield is reached, calls the current drawer through a pointer, then restores the window.
// antic_init_drawing must run first, because the drawer and priority tables start out empty.
AnticDrawFn antic_drawer_table[4][16];
AnticDrawFn antic_line_drawer = antic_draw_mode_8;
AnticDrawFn antic_blank_drawer = antic_draw_blank;
AnticDrawFn antic_saved_drawer;
int antic_drawer_restore;
// The drawers take their range from these two and the border variables, not from arguments. Code
// that narrows them for one piece has to put them back.
int antic_draw_left = ANTIC_DRAW_LEFT, antic_draw_right = ANTIC_DRAW_RIGHT;
alignas(4) uint8_t antic_line_data[4 + 48 + 4];
alignas(4) uint16_t antic_color_lookup[128];
uint8_t antic_prior_rows[20][256];
const uint8_t *antic_prior_row = antic_prior_rows[0];
uint8_t antic_pixel_block[0x101];
uint16_t antic_hires_masks[256], antic_hires_lum[256];
uint8_t antic_gtia_pair_codes[256];
uint8_t antic_hires_last_byte;

// A word of two colour bytes in screen order, whatever the host's byte order.
static uint16_t word_of(uint8_t left, uint8_t right)
{
	uint8_t b[2] = {left, right};
	uint16_t w;
	memcpy(&w, b, 2);
	return w;
}

// Fills the tables that depend only on constants. Luminance words start at zero here.
void antic_init_drawing(void)
{
	memset(antic_hires_lum, 0, sizeof antic_hires_lum);
	memset(antic_pixel_block, 0, sizeof antic_pixel_block);
	antic_pixel_block[0x40] = 0x80;
	antic_pixel_block[0x80] = 0xA0;
	antic_pixel_block[0xC0] = 0xC0;
	// Index 0x100 is a real entry, hence the array's 0x101 elements.
	antic_pixel_block[0x100] = 0xE0;
	antic_hires_masks[0x00] = 0xFFFF;
	// A set pixel clears the low nibble of its own colour byte: 0x40 affects the right byte, 0x80
	// the left. word_of keeps that true on either byte order; 0xFFFF and 0xF0F0 read the same both
	// ways.
	antic_hires_masks[0x40] = word_of(0xFF, 0xF0);
	antic_hires_masks[0x80] = word_of(0xF0, 0xFF);
	antic_hires_masks[0xC0] = 0xF0F0;
	// Each template r makes two rows: r with remapped values, r + 10 with the values as they
	// stand.
	for (int r = 0; r < 10; r++) {
		uint8_t plain[16], remapped[16];
		for (int i = 0; i < 16; i++) {
			// Values below 25 are halved to index the 13-entry remap table, so 24 reaches its last
			// entry, 12. Larger values pass through unchanged.
			uint8_t v = ANTIC_PRIOR_TEMPLATES[r][i];
			plain[i] = v;
			remapped[i] = v < 25 ? ANTIC_PRIOR_REMAP[v >> 1] : v;
		}
		for (int i = 0; i < 256; i++) {
			int k;
			const uint8_t *t0 = nullptr;
			if (r < 2) {
				// The first two rows merge both nibbles: 0x21 looks up entry 3.
				k = (i >> 4) | (i & 0x0F);
			} else if (i < 16) {
				k = i;
				// With an empty high nibble the later rows fall back on template 0 or 1. For r =
				// 7, index 0x05 reads template 1 at 5, while 0x25 reads template 7 at 5.
				t0 = ANTIC_PRIOR_TEMPLATES[r <= 6 ? 0 : 1];
			} else {
				k = i & 0x0F;
			}
			if (t0 != nullptr) {
				uint8_t v = t0[k];
				antic_prior_rows[r + 10][i] = v;
				antic_prior_rows[r][i] = v < 25 ? ANTIC_PRIOR_REMAP[v >> 1] : v;
			} else {
				antic_prior_rows[r + 10][i] = plain[k];
				antic_prior_rows[r][i] = remapped[k];
			}
		}
	}
	antic_prior_row = antic_prior_rows[0];
	// a two-bit value v in any bit pair gives v - 1
	memset(antic_gtia_pair_codes, 0, sizeof antic_gtia_pair_codes);
	for (int shift = 0; shift < 8; shift += 2)
		for (int v = 1; v <= 3; v++)
			antic_gtia_pair_codes[v << shift] = (uint8_t)(v - 1);
	for (int mode = 0; mode < 2; mode++)
		for (int row = 0; row < 4; row++)
			antic_drawer_table[row][mode] = antic_draw_blank_current;
	static const AnticDrawFn ROW0[16] = {
		antic_draw_blank_current, antic_draw_blank_current, antic_draw_mode_2, antic_draw_mode_2,
		antic_draw_mode_4, antic_draw_mode_4, antic_draw_mode_6, antic_draw_mode_6,
		antic_draw_mode_8, antic_draw_mode_9, antic_draw_mode_a, antic_draw_mode_b,
		antic_draw_mode_b, antic_draw_mode_d, antic_draw_mode_d, antic_draw_mode_f,
	};
	// GTIA 9, 10 and 11 by ANTIC mode
	static const AnticDrawFn GTIA_ROWS[3][16] = {
		{antic_draw_blank_current, antic_draw_blank_current, antic_draw_gtia9_mode_2, antic_draw_gtia9_mode_2,
		 antic_draw_gtia9_mode_4, antic_draw_gtia9_mode_4, antic_draw_gtia9_mode_6, antic_draw_gtia9_mode_6,
		 antic_draw_gtia9_mode_8, antic_draw_gtia9_mode_9, antic_draw_gtia9_mode_a, antic_draw_gtia9_mode_9,
		 antic_draw_gtia9_mode_9, antic_draw_gtia9_mode_d, antic_draw_gtia9_mode_d, antic_draw_gtia9_mode_f},
		{antic_draw_blank_current, antic_draw_blank_current, antic_draw_gtia10_mode_2, antic_draw_gtia10_mode_2,
		 antic_draw_gtia10_mode_4, antic_draw_gtia10_mode_4, antic_draw_gtia10_mode_6, antic_draw_gtia10_mode_6,
		 antic_draw_gtia10_mode_8, antic_draw_gtia10_mode_9, antic_draw_gtia10_mode_a, antic_draw_gtia10_mode_9,
		 antic_draw_gtia10_mode_9, antic_draw_gtia10_mode_d, antic_draw_gtia10_mode_d, antic_draw_gtia10_mode_f},
		{antic_draw_blank_current, antic_draw_blank_current, antic_draw_gtia11_mode_2, antic_draw_gtia11_mode_2,
		 antic_draw_gtia11_mode_4, antic_draw_gtia11_mode_4, antic_draw_gtia11_mode_6, antic_draw_gtia11_mode_6,
		 antic_draw_gtia11_mode_8, antic_draw_gtia11_mode_9, antic_draw_gtia11_mode_a, antic_draw_gtia11_mode_9,
		 antic_draw_gtia11_mode_9, antic_draw_gtia11_mode_d, antic_draw_gtia11_mode_d, antic_draw_gtia11_mode_f},
	};
	for (int mode = 0; mode < 16; mode++) {
		// The row is PRIOR >> 6, as antic_prior_changed indexes it; row 0 is the normal display.
		antic_drawer_table[0][mode] = ROW0[mode];
		for (int row = 1; row < 4; row++)
			antic_drawer_table[row][mode] = GTIA_ROWS[row - 1][mode];
	}
}

// --- background with players and missiles ---

static inline uint32_t pm_cell(const uint8_t *pm)
{
	uint32_t v;
	// memcpy because pm may have any alignment; the result is only compared with zero, so byte
	// order is irrelevant.
	memcpy(&v, pm, 4);
	return v;
}

static inline void store2(uint16_t *out, uint16_t w)
{
	// Both halves hold the same word, so the store gives the same pixels on any byte order.
	uint32_t v = (uint32_t)w * 0x10001u;  // four equal bytes
	memcpy(out, &v, 4);
}

// Colour clocks x0..x1 of the current row as background words bg, players and
// missiles through the priority row (or row[pm | or_bits]).
static void fill_background(int x0, int x1, uint16_t bg, uint8_t or_bits)
{
	// Callers rely on empty or reversed ranges drawing nothing, for example a border of no cells.
	if (x1 <= x0)
		return;
	uint16_t *out = (uint16_t *)antic_out_row + x0;
	const uint8_t *pm = gtia_pm_line + x0;
	int n = x1 - x0;
	if (!gtia_pm_present) {
		// rows start on 4-byte boundaries: after at most one word the stores are aligned
		int i = 0;
		if (reinterpret_cast<uintptr_t>(out) & 3)
			out[i++] = bg;
		uint32_t both = (uint32_t)bg * 0x10001u;
		uint16_t *pairs = static_cast<uint16_t *>(__builtin_assume_aligned(out + i, 4));
		int count = (n - i) >> 1;
		for (int k = 0; k < count; k++)
			memcpy(pairs + 2 * k, &both, 4);
		// An odd word may remain: with n = 5 and an aligned start, two pairs cover 0 to 3 and this
		// writes 4. With a misaligned start, one word and two pairs already cover all five.
		if (i + 2 * count < n)
			out[n - 1] = bg;
		return;
	}
	const uint8_t *row = antic_prior_row;
	int i = 0;
	for (; i + 4 <= n; i += 4) {
		// Tests four colour clocks at once, so stretches without players skip the priority lookup.
		if (pm_cell(pm + i) == 0) {
			store2(out + i, bg);
			store2(out + i + 2, bg);
		} else {
			for (int k = 0; k < 4; k++) {
				uint8_t p = pm[i + k];
				// Zero must take bg and not row[0]. With or_bits 1, a pixel of 0x04 is looked up
				// as 0x05, as if bit 0 were present everywhere.
				out[i + k] = p ? ANTIC_LOOKUP(row[p | or_bits]) : bg;
			}
		}
	}
	for (; i < n; i++) {
		uint8_t p = pm[i];
		out[i] = p ? ANTIC_LOOKUP(row[p | or_bits]) : bg;
	}
}

void antic_draw_border(void)
{
	uint16_t bg = ANTIC_LOOKUP(0x00);
	fill_background(antic_draw_left, antic_draw_left + 4 * antic_left_border_cells, bg, 0);
	fill_background(antic_right_border_x, antic_draw_right, bg, 0);
}

// GTIA 10 shows its pixels one colour clock late: the clock after the left border cells
// is still background, the clock at the right border keeps the last pixel's second half.
void antic_gtia10_border(void)
{
	uint16_t bg = ANTIC_LOOKUP(0x02);
	// Without this test the extra clock would overwrite a playfield pixel in a piece that has no
	// left border.
	if (antic_left_border_cells > 0)
		fill_background(antic_draw_left, antic_draw_left + 4 * antic_left_border_cells + 1, bg, 1);
	int first = antic_right_border_x + 1;
	int width = antic_dmactl & 3;
	// a piece that starts inside the right border draws it from its own start
	if (width != 0 && antic_right_border_x > ANTIC_WIDTH_GEOMETRY[width - 1].right_x)
		first--;
	fill_background(first, antic_draw_right, bg, 1);
}

void antic_draw_blank(int, const uint8_t *, uint16_t *, const uint8_t *)
{
	fill_background(antic_draw_left, antic_draw_right, ANTIC_LOOKUP(0x00), 0);
}

void antic_draw_blank_gtia10(int, const uint8_t *, uint16_t *, const uint8_t *)
{
	fill_background(antic_draw_left, antic_draw_right, ANTIC_LOOKUP(0x02), 1);
}

void antic_draw_blank_gtia11(int, const uint8_t *, uint16_t *, const uint8_t *)
{
	// fill_background fetches player pixels through the lookup, so passing another bg is not
	// enough: entries 0x00 and 0xE0 are swapped for the call and restored afterwards. The mask
	// drops the low nibble of both bytes of 0xE0.
	uint16_t bk = ANTIC_LOOKUP(0x00), pf3 = ANTIC_LOOKUP(0xE0);
	uint16_t hue0 = (uint16_t)(gtia_hue_words[0] & 0xFFFF);
	ANTIC_LOOKUP(0x00) = hue0;
	ANTIC_LOOKUP(0xE0) = pf3 & 0xF0F0;
	fill_background(antic_draw_left, antic_draw_right, hue0, 0);
	ANTIC_LOOKUP(0x00) = bk;
	ANTIC_LOOKUP(0xE0) = pf3;
}

static inline int byte_width(int c)
{
	// Colour clocks per screen byte: 40, 20 or 10 bytes each span 160 clocks. Classes 3 to 5
	// repeat the widths.
	static const int WIDTH[6] = {4, 8, 16, 4, 8, 16};
	return WIDTH[c];
}

// The playfield of a line without its data: the bytes' colour clocks as blank.
void antic_draw_blank_current(int count, const uint8_t *, uint16_t *out, const uint8_t *)
{
	// The start is recovered from the output pointer. With out at clock 20, three bytes of class 1
	// blank clocks 20 to 43.
	int x0 = (int)(out - (uint16_t *)antic_out_row);
	int x1 = x0 + count * byte_width(antic_width_class);
	int left = antic_draw_left, right = antic_draw_right;
	antic_draw_left = x0 < ANTIC_DRAW_LEFT ? ANTIC_DRAW_LEFT : x0;
	antic_draw_right = x1 > ANTIC_DRAW_RIGHT ? ANTIC_DRAW_RIGHT : x1;
	antic_blank_drawer(0, nullptr, nullptr, nullptr);
	antic_draw_left = left;
	antic_draw_right = right;
	// Needs the piece's own window back, so it comes after the restore. It also runs for a count
	// of zero.
	antic_draw_border();
}

// Playfield columns without screen data: the background of the current PRIOR mode.
static void fill_gap(int x0, int x1)
{
	if (x1 <= x0)
		return;
	// The blank drawers ignore their arguments and read only the window, so it is moved to the gap
	// for the call.
	int left = antic_draw_left, right = antic_draw_right;
	antic_draw_left = x0;
	antic_draw_right = x1;
	antic_blank_drawer(0, nullptr, nullptr, nullptr);
	antic_draw_left = left;
	antic_draw_right = right;
}

// --- screen data ---

static void fetch_line_data(void)
{
	// Reads the line's bytes to index 4 onwards and advances the scan counter within its 4 KB
	// block. From 0x1FF0 with 40 bytes, 16 come from there and 24 from 0x1000, leaving the counter
	// at 0x1018.
	int n = antic_fetch_bytes[antic_width_class];
	uint16_t a = antic_screen_addr;
	uint8_t *dst = antic_line_data + 4;
	uint16_t block = a & 0xF000;
	bool xe = antic_xe_bank != nullptr && block >= 0x4000 && block < 0x8000;
	// the fetch wraps inside its 4 KB block; chips answer where the map says hardware
	int first = 0x1000 - (a & 0x0FFF);
	bool hardware = false;
	if (!xe) {
		int head = first < n ? first : n;
		// One hardware byte in either part of the range sends the whole line down the byte-by-byte
		// path, since a plain copy would bypass machine_read_hardware.
		hardware = memchr(mem_attrib + a, MEM_ATTR_HARDWARE, (size_t)head) != nullptr ||
		           (head < n && memchr(mem_attrib + block, MEM_ATTR_HARDWARE, (size_t)(n - head)) != nullptr);
	}
	if (!xe && !hardware) {
		if (first >= n) {
			memcpy(dst, mem_ram + a, (size_t)n);
		} else {
			memcpy(dst, mem_ram + a, (size_t)first);
			memcpy(dst + first, mem_ram + block, (size_t)(n - first));
		}
	} else {
		for (int i = 0; i < n; i++) {
			uint16_t x = (uint16_t)(block | ((a + i) & 0x0FFF));
			if (xe)
				dst[i] = antic_xe_bank[x - 0x4000];
			else if (mem_attrib[x] == MEM_ATTR_HARDWARE)
				dst[i] = machine_read_hardware(x);
			else
				dst[i] = mem_ram[x];
		}
	}
	// Clears the rest of the buffer, so a shorter fetch leaves no bytes of an earlier line behind
	// it.
	memset(dst + n, 0, sizeof antic_line_data - 4 - (size_t)n);
	antic_screen_addr = (uint16_t)(block | ((a + n) & 0x0FFF));
	// Later pieces of this line reuse the buffer; a second fetch would advance the scan counter
	// twice.
	antic_line_fetch = 0;
}

// Draws colour clocks from..to, clipped to 12..180. Drawers work in whole cells or bytes, so a
// piece may spill over both ends: what it overwrites on the left is saved and put back, and what
// lies beyond `to` is drawn again by the next piece.
void antic_draw_line_part(int from, int to)
{
	if (to > ANTIC_DRAW_RIGHT)
		to = ANTIC_DRAW_RIGHT;
	if (from > ANTIC_DRAW_RIGHT)
		from = ANTIC_DRAW_RIGHT;
	if (from < ANTIC_DRAW_LEFT)
		from = ANTIC_DRAW_LEFT;
	if (to < ANTIC_DRAW_LEFT || to <= from)
		return;
	uint16_t *row = (uint16_t *)antic_out_row;
	int cells = antic_left_border_cells, right_x = antic_right_border_x;
	// Sixteen words suffice: the widest byte spans 16 clocks, so at most 15 finished ones precede
	// `from`.
	uint16_t saved[16];
	int save_from;

	bool blank = antic_mode < 2 || (antic_dmactl & 3) == 0;
	if (blank) {
		// Rounds out to cells of four: 50..61 draws 48..64, then clocks 48 and 49 are put back.
		save_from = from & ~3;
		if (from > save_from)
			memcpy(saved, row + save_from, (size_t)(from - save_from) * 2);
		antic_draw_left = save_from;
		antic_draw_right = (to + 3) & ~3;
		if (antic_draw_right > ANTIC_DRAW_RIGHT)
			antic_draw_right = ANTIC_DRAW_RIGHT;
		antic_blank_drawer(0, nullptr, nullptr, nullptr);
	} else {
		int c = antic_width_class;
		int start = (cells + 3) * 4;  // first visible colour clock of the playfield
		int bw = byte_width(c);
		int sx = antic_shown_x[c];
		int nb = antic_shown_bytes[c];
		int offset = antic_shown_offset[c];
		if (offset < 0) {
			// nothing was fetched before the first byte: background there
			sx -= offset * bw;
			nb += offset;
			offset = 0;
		}
		save_from = from;
		// left border cells that meet the piece
		int c0 = 0, c1 = 0;
		if (from < start) {
			// First cell rounded down, end rounded up. With five cells, 18..27 gives c0 = 1 and c1
			// = 4, which is clocks 16 to 27.
			c0 = (from - ANTIC_DRAW_LEFT) >> 2;
			int end = to < start ? to : start;
			c1 = (end - ANTIC_DRAW_LEFT + 3) >> 2;
			if (c1 > cells)
				c1 = cells;
			if (c1 > c0 && ANTIC_DRAW_LEFT + 4 * c0 < save_from)
				save_from = ANTIC_DRAW_LEFT + 4 * c0;
		}
		antic_draw_left = ANTIC_DRAW_LEFT + 4 * c0;
		antic_left_border_cells = c1 > c0 ? c1 - c0 : 0;
		// right border from the piece's start, whole cells up to the one holding `to`
		antic_draw_right = right_x;
		if (to > right_x) {
			antic_draw_right = (to + 3) & ~3;
			if (antic_draw_right > ANTIC_DRAW_RIGHT)
				antic_draw_right = ANTIC_DRAW_RIGHT;
			if (from > right_x) {
				// Moves the border's start to the piece's own cell, so the finished part of the
				// border is not drawn again.
				antic_right_border_x = from & ~3;
				if (antic_right_border_x < save_from)
					save_from = antic_right_border_x;
			}
		}
		// playfield bytes that meet the visible part of the piece
		int count = 0, first = 0;
		if (to > start && from < right_x) {
			// The fetch waits for the first piece that touches the playfield, so it sees memory
			// and the scan counter as they are then.
			if (antic_line_fetch)
				fetch_line_data();
			int lo = from > start ? from : start;
			int hi = to < right_x ? to : right_x;
			if (hi > sx) {
				// Rounds out to whole bytes. With sx = 20, bw = 8 and a visible part of 30..45,
				// first is 1 and last is 4: three bytes covering 28..52.
				first = lo > sx ? (lo - sx) / bw : 0;
				int last = (hi - sx + bw - 1) / bw;
				if (last > nb)
					last = nb;
				count = last - first;
				if (count > 0 && sx + first * bw < save_from)
					save_from = sx + first * bw;
			}
		}
		if (from > save_from)
			memcpy(saved, row + save_from, (size_t)(from - save_from) * 2);
		if (count > 0) {
			int x = sx + first * bw;
			antic_line_drawer(count, antic_line_data + 4 + offset + first, row + x, gtia_pm_line + x);
		} else {
			// A count of zero still needs the call, because the borders are drawn from within the
			// drawer, as in antic_draw_blank_current.
			antic_line_drawer(0, antic_line_data + 4, row + ANTIC_DRAW_LEFT, gtia_pm_line + ANTIC_DRAW_LEFT);
		}
		// columns of the playfield that no shown byte covers stay background
		if (to > start && from < right_x) {
			int lo = from > start ? from : start;
			int hi = to < right_x ? to : right_x;
			int pf_end = sx + nb * bw;
			// Either range may come out empty or reversed, which fill_gap ignores.
			fill_gap(lo, hi < sx ? hi : sx);
			fill_gap(lo > pf_end ? lo : pf_end, hi);
		}
	}
	if (from > save_from)  // most pieces start on a cell: nothing to put back
		memcpy(row + save_from, saved, (size_t)(from - save_from) * 2);
	// Puts back the line's full geometry; the next piece computes its cells from these values.
	antic_left_border_cells = cells;
	antic_right_border_x = right_x;
	antic_draw_left = ANTIC_DRAW_LEFT;
	antic_draw_right = ANTIC_DRAW_RIGHT;
}

// --- catch-ups: draw the current line up to the beam with the old values ---

static void catch_up_to(int target)
{
	// Several writes at one beam position draw only once, and the drawn position never moves back
	// here.
	if (target <= antic_drawn_x)
		return;
	antic_draw_line_part(antic_drawn_x, target);
	antic_drawn_x = target;
}

static inline int scroll_of_line(void)
{
	// HSCROL counts only when bit 4 of the instruction enables it.
	return (antic_ir & 0x10) ? antic_hscrol : 0;
}

void antic_catch_up(void)
{
	// Two colour clocks pass per cycle: beam 50 gives 63. Beam 10 gives -17, which draws nothing
	// yet still moves antic_drawn_x; the next piece is clipped to start at 12.
	catch_up_to(2 * antic_beam() - 37);
}

void antic_catch_up_prior(void)
{
	// Two clocks later than antic_catch_up: beam 50 gives 65.
	catch_up_to(2 * antic_beam() - 35);
}

void antic_catch_up_chactl_blank(void)
{
	// An odd scroll shifts the point by one clock: beam 50 gives 70, or 71 with HSCROL 3.
	catch_up_to(2 * antic_beam() - 30 + (scroll_of_line() & 1));
}

void antic_catch_up_chactl_invert(void)
{
	catch_up_to(2 * antic_beam() - 33 + (scroll_of_line() & 1));
}

void antic_catch_up_charset(void)
{
	int b = antic_beam();
	int s = scroll_of_line();
	int d = 0;
	// Rounds up to a character boundary so that no character is split between two sets.
	// Unscrolled, beams 49 and 50 both give 72 and 51 gives 76.
	if (antic_mode >= 2 && antic_mode <= 5)
		d = ((s / 2 - b) & 1) * 2 + 9;
	else if (antic_mode >= 6 && antic_mode <= 7)
		d = ((s / 2 - b + 2) & 3) * 2 + 9;
	catch_up_to(2 * b - 37 + (s & 1) + d);
}

void antic_prior_changed(uint8_t n)
{
	// Compares with the old PRIOR, so gtia_prior must not yet hold the new value.
	uint8_t o = gtia_prior;
	if ((n ^ o) & 0x0F)
		gtia_update_prior_words(n);
	antic_prior_row = antic_prior_rows[ANTIC_PRIOR_ROW_OF[n & 0x3F]];
	// Only the top two bits choose the blank drawer; 0x40 to 0x7F share the plain one with normal
	// display.
	antic_blank_drawer = n < 0x80 ? antic_draw_blank : n < 0xC0 ? antic_draw_blank_gtia10 : antic_draw_blank_gtia11;
	if (n >= 0x40) {
		antic_line_drawer = antic_drawer_table[n >> 6][antic_mode];
	} else if (o < 0x40 && antic_line_drawer != antic_draw_mode_f_after_gtia) {
		antic_line_drawer = antic_drawer_table[0][antic_mode];
	} else if (antic_mode != 0x0F) {
		antic_line_drawer = antic_drawer_table[0][antic_mode];
	} else {
		// Mode F returning from a GTIA mode gets its usual drawer only if the beam is still before
		// the limit, 16 for a wide playfield and 18 otherwise. Later in the line it needs the
		// after-GTIA drawer, and a further normal PRIOR write repeats this test.
		int limit = (antic_dmactl & 3) == 3 ? 16 : 18;
		antic_line_drawer = antic_beam() < limit ? antic_drawer_table[0][0x0F] : antic_draw_mode_f_after_gtia;
	}
}

void antic_playfield_off_midline(void)
{
	// Kept with the flag so that the replaced drawer can be reinstated.
	antic_saved_drawer = antic_line_drawer;
	antic_drawer_restore = 1;
	// Cancels a fetch still outstanding, so the scan counter does not advance for it.
	antic_line_fetch = 0;
	if (antic_mode == 2 || antic_mode == 3) {
		antic_line_drawer = antic_draw_hires_dma_off;
		// The last byte fetched for the line: index 43 for a 40-byte fetch. Mode F uses zero
		// instead.
		antic_hires_last_byte = antic_line_data[4 + antic_fetch_bytes[antic_width_class] - 1];
	} else if (antic_mode == 0x0F) {
		antic_line_drawer = antic_draw_hires_dma_off;
		antic_hires_last_byte = 0;
	} else {
		antic_line_drawer = antic_draw_blank_current;
	}
}


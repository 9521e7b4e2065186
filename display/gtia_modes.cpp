// The GTIA-mode line drawers (PRIOR bits 7-6 = 1, 2, 3): the playfield's 2-bit codes
// taken two colour clocks at a time as one 4-bit pixel, for every ANTIC mode.
// GTIA pairs start at even screen colour clocks, so a horizontally scrolled line forms
// its pixels across byte boundaries; lines that start even take a fast path.
#include "display/gtia.h"

#include <cstring>

#include "core/memory.h"
#include "display/antic.h"
#include "display/antic_text.h"

// Codes by screen colour clock with room for one byte of 16 clocks on either side, so
// the neighbours of a piece's first and last byte need no bounds checks.
static uint8_t code_line[16 + GTIA_PM_LINE_SIZE + 16];
uint8_t *const gtia_pixel_codes = code_line + 16;

// GTIA 10 by pixel value: the block it counts as and the player it counts as.
static const uint8_t GTIA_MODE10_BLOCK[16] = {0x00, 0x00, 0x00, 0x00, 0x80, 0xA0, 0xC0, 0xE0,
                                              0x00, 0x00, 0x00, 0x00, 0x80, 0xA0, 0xC0, 0xE0};
static const uint8_t GTIA_MODE10_PLAYER_BIT[16] = {1, 2, 4, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
static const uint8_t MODE10_WORD_OFFSET[16] = {0x02, 0x04, 0x08, 0x0A, 0x80, 0xA0, 0xC0, 0xE0,
                                               0x00, 0x00, 0x00, 0x00, 0x80, 0xA0, 0xC0, 0xE0};
// Pixel value of a nibble of two 2-bit pixels (modes D and E): 00 and 01 give 0, 10 gives 1, 11 gives 2.
static const uint8_t NIBBLE_OF_TWO_PIXELS[16] = {0, 0, 1, 2, 0, 0, 1, 2, 4, 4, 5, 6, 8, 8, 9, 10};

static inline uint32_t pm_cell(const uint8_t *pm)
{
	uint32_t v;
	memcpy(&v, pm, 4);
	return v;
}

static inline uint16_t low_word(uint32_t four_equal_bytes)
{
	return (uint16_t)(four_equal_bytes & 0xFFFF);
}

static inline void store_word32(uint16_t *out, uint32_t w)
{
	memcpy(out, &w, 4);
}

// A player or missile over a GTIA 9 pixel of value v: the fifth player keeps v in its luminance.
static inline uint16_t pm_word_gtia9(int v, uint8_t p)
{
	uint8_t r = antic_prior_row[p];
	if (r == 0xE0)
		return (uint16_t)(ANTIC_LOOKUP(0xE0) | (v * 0x0101));
	return ANTIC_LOOKUP(r);
}

// The same over GTIA 11: the fifth player keeps v in its hue (value 0 drops the luminance).
static inline uint16_t pm_word_gtia11(int v, uint8_t p)
{
	uint8_t r = antic_prior_row[p];
	if (r == 0xE0)
		return v == 0 ? (uint16_t)(ANTIC_LOOKUP(0xE0) & 0xF0F0) : (uint16_t)(ANTIC_LOOKUP(0xE0) | (v * 0x1010));
	return ANTIC_LOOKUP(r);
}

// --- step 1: the code of every colour clock of the bytes ---

static inline void codes_of_bit_pairs(uint8_t *c, uint8_t pattern)
{
	c[0] = pattern >> 6;
	c[1] = (pattern >> 4) & 3;
	c[2] = (pattern >> 2) & 3;
	c[3] = pattern & 3;
}

static inline uint8_t pair_code(uint8_t byte, int pixel)
{
	return antic_gtia_pair_codes[byte & (0xC0 >> (2 * pixel))];
}

// The first colour clock of the playfield: the clocks before it are border, code 0.
static inline int playfield_start(void)
{
	int width = antic_dmactl & 3;
	return width == 0 ? 0 : (ANTIC_WIDTH_GEOMETRY[width - 1].left_cells + 3) * 4;
}

// Fill the codes of bytes -1 .. count (the neighbours feed pairs across the edges);
// a neighbour outside the fetched data, and every clock left of the playfield, counts as 0.
static void fill_codes(int count, const uint8_t *data, int x)
{
	int bw;
	switch (antic_mode) {
	case 6: case 7: case 0x0A: bw = 8; break;
	case 8: bw = 16; break;
	default: bw = 4; break;
	}
	const uint8_t *fetched = antic_line_data + 4;
	const uint8_t *end = fetched + antic_fetch_bytes[antic_width_class];
	int first = data - 1 >= fetched ? -1 : 0;
	int last = data + count < end ? count : count - 1;
	if (first == 0)
		memset(gtia_pixel_codes + x - bw, 0, (size_t)bw);
	if (last < count)
		memset(gtia_pixel_codes + x + count * bw, 0, (size_t)bw);
	uint8_t *c = gtia_pixel_codes + x + first * bw;
	switch (antic_mode) {
	case 2: case 3: {
		AnticTextPattern glyph;
		for (int i = first; i <= last; i++, c += 4)
			codes_of_bit_pairs(c, glyph(data[i]));
		break;
	}
	case 0x0F:
		for (int i = first; i <= last; i++, c += 4)
			codes_of_bit_pairs(c, data[i]);
		break;
	case 4: case 5: {
		int r = antic_mode == 5 ? antic_mode_line >> 1 : antic_mode_line;
		const uint8_t *font = antic_font_at((uint16_t)((antic_chbase_addr ^ r) & 0xFC07));
		for (int i = first; i <= last; i++, c += 4) {
			uint8_t ch = data[i];
			uint8_t f = font[(ch & 0x3F) * 8];
			uint8_t top = (ch & 0x80) ? 3 : 2;  // pixel 11 of an inverse character
			for (int k = 0; k < 4; k++) {
				uint8_t v = pair_code(f, k);
				c[k] = v == 2 ? top : v;
			}
		}
		break;
	}
	case 6: case 7: {
		int r = antic_mode == 7 ? antic_mode_line >> 1 : antic_mode_line & 7;
		const uint8_t *font = antic_font_at((uint16_t)(antic_chbase_addr ^ r));
		for (int i = first; i <= last; i++, c += 8) {
			uint8_t ch = data[i];
			uint8_t f = font[(ch & 0x3F) * 8];
			uint8_t on = ch >> 6;
			for (int k = 0; k < 8; k++)
				c[k] = (f & (0x80 >> k)) ? on : 0;
		}
		break;
	}
	case 8:
		for (int i = first; i <= last; i++, c += 16)
			for (int k = 0; k < 4; k++)
				memset(c + 4 * k, pair_code(data[i], k), 4);
		break;
	case 0x0A:
		for (int i = first; i <= last; i++, c += 8)
			for (int k = 0; k < 4; k++)
				c[2 * k] = c[2 * k + 1] = pair_code(data[i], k);
		break;
	default:  // D, E
		for (int i = first; i <= last; i++, c += 4)
			for (int k = 0; k < 4; k++)
				c[k] = pair_code(data[i], k);
		break;
	}
	int start = playfield_start();
	if (x - bw < start)
		memset(gtia_pixel_codes + x - bw, 0, (size_t)(start - (x - bw)));
}

static inline int pair_value(int e)
{
	return gtia_pixel_codes[e] * 4 + gtia_pixel_codes[e + 1];
}

// --- steps 2-4 from the codes: colour clocks x0 .. x1 - 1 ---

// GTIA 9 and 11 show pair value v on colour clocks 2k and 2k + 1.
template <bool HUE>
static void form_pixels_9_11(int x0, int x1)
{
	const uint32_t *words = HUE ? gtia_hue_words : gtia_lum_words;
	uint16_t *row = (uint16_t *)antic_out_row;
	const uint8_t *pm = gtia_pm_line;
	bool players = gtia_pm_present != 0;
	auto one = [&](int c) {
		int v = pair_value(c & ~1);
		uint8_t p = players ? pm[c] : 0;
		row[c] = p == 0 ? low_word(words[v]) : HUE ? pm_word_gtia11(v, p) : pm_word_gtia9(v, p);
	};
	int c = x0;
	if ((c & 1) && c < x1)
		one(c++);
	for (; c + 2 <= x1; c += 2) {
		if (!players || (pm[c] | pm[c + 1]) == 0) {
			store_word32(row + c, words[pair_value(c)]);
		} else {
			one(c);
			one(c + 1);
		}
	}
	if (c < x1)
		one(c);
}

// The sixteen GTIA 10 colour words of this call, by pixel value.
struct Mode10Words {
	uint16_t w[16];
	Mode10Words()
	{
		for (int v = 0; v < 16; v++)
			w[v] = ANTIC_LOOKUP(MODE10_WORD_OFFSET[v]);
	}
};

static inline uint16_t pm_word_gtia10(int v, uint8_t p)
{
	uint8_t block = GTIA_MODE10_BLOCK[v];
	ANTIC_LOOKUP(block + 0x1A) |= p;
	return ANTIC_LOOKUP(antic_prior_row[p | GTIA_MODE10_PLAYER_BIT[v]] | block);
}

// GTIA 10 shows pair value v one colour clock late, on 2k + 1 and 2k + 2.
static void form_pixels_10(int x0, int x1, const Mode10Words &m)
{
	uint16_t *row = (uint16_t *)antic_out_row;
	const uint8_t *pm = gtia_pm_line;
	bool players = gtia_pm_present != 0;
	for (int c = x0; c < x1; c++) {
		int v = pair_value((c - 1) & ~1);
		uint8_t p = players ? pm[c] : 0;
		row[c] = p == 0 ? m.w[v] : pm_word_gtia10(v, p);
	}
}

// --- borders ---

static void gtia11_border(void)
{
	uint16_t bk = ANTIC_LOOKUP(0x00), pf3 = ANTIC_LOOKUP(0xE0);
	ANTIC_LOOKUP(0x00) = low_word(gtia_hue_words[0]);
	ANTIC_LOOKUP(0xE0) = pf3 & 0xF0F0;
	antic_draw_border();
	ANTIC_LOOKUP(0x00) = bk;
	ANTIC_LOOKUP(0xE0) = pf3;
}

static inline int clock_of(const uint16_t *out)
{
	return (int)(out - (const uint16_t *)antic_out_row);
}

// The end of the colour clocks a piece's bytes cover, cut so that GTIA 10's one clock
// more stays inside the row of 200.
static inline int end_of(int x, int count, int bw)
{
	int e = x + count * bw;
	return e > 199 ? 199 : e;
}

static inline int byte_width_of_mode(void)
{
	switch (antic_mode) {
	case 6: case 7: case 0x0A: return 8;
	case 8: return 16;
	default: return 4;
	}
}

// --- general drawers: codes first, then pixels ---

static void general_gtia9(int count, const uint8_t *data, uint16_t *out)
{
	int x = clock_of(out);
	if (count > 0) {
		fill_codes(count, data, x);
		form_pixels_9_11<false>(x, end_of(x, count, byte_width_of_mode()));
	}
	antic_draw_border();
}

static void general_gtia11(int count, const uint8_t *data, uint16_t *out)
{
	int x = clock_of(out);
	if (count > 0) {
		fill_codes(count, data, x);
		form_pixels_9_11<true>(x, end_of(x, count, byte_width_of_mode()));
	}
	gtia11_border();
}

// GTIA 10 also draws the colour clock after its bytes: the second half of their last pixel.
static void general_gtia10(int count, const uint8_t *data, uint16_t *out)
{
	int x = clock_of(out);
	if (count > 0) {
		Mode10Words m;
		fill_codes(count, data, x);
		form_pixels_10(x, end_of(x, count, byte_width_of_mode()) + 1, m);
	}
	antic_gtia10_border();
}

// --- fast paths for 4-colour-clock bytes that start at an even colour clock ---

// Two GTIA pixels per byte: values hi and lo, each one 32-bit store of four equal bytes.
template <bool HUE, typename Values>
static void even_gtia9_11(int count, const uint8_t *data, uint16_t *out, const uint8_t *pm, Values values)
{
	const uint32_t *words = HUE ? gtia_hue_words : gtia_lum_words;
	if (!gtia_pm_present) {
		for (int i = 0; i < count; i++, out += 4) {
			uint8_t v = values(data[i]);
			store_word32(out, words[v >> 4]);
			store_word32(out + 2, words[v & 0x0F]);
		}
		return;
	}
	for (int i = 0; i < count; i++, out += 4, pm += 4) {
		uint8_t v = values(data[i]);
		if (pm_cell(pm) == 0) {
			store_word32(out, words[v >> 4]);
			store_word32(out + 2, words[v & 0x0F]);
			continue;
		}
		for (int k = 0; k < 4; k++) {
			int pv = k < 2 ? v >> 4 : v & 0x0F;
			uint8_t p = pm[k];
			out[k] = p == 0 ? low_word(words[pv]) : HUE ? pm_word_gtia11(pv, p) : pm_word_gtia9(pv, p);
		}
	}
}

// GTIA 10: each byte's cell shows the previous pixel's second half, then hi, hi, lo;
// lo's second half falls on the next cell's first colour clock.
template <typename Values>
static void even_gtia10(int count, const uint8_t *data, uint16_t *out, const uint8_t *pm, Values values)
{
	Mode10Words m;
	const uint8_t *fetched = antic_line_data + 4;
	// the first clock shows the pixel before: border (0) at the playfield's start
	int prev = data - 1 >= fetched && clock_of(out) > playfield_start() ? values(data[-1]) & 0x0F : 0;
	bool players = gtia_pm_present != 0;
	for (int i = 0; i < count; i++, out += 4, pm += 4) {
		uint8_t v = values(data[i]);
		int hi = v >> 4, lo = v & 0x0F;
		if (!players || pm_cell(pm) == 0) {
			uint16_t cell[4] = {m.w[prev], m.w[hi], m.w[hi], m.w[lo]};
			memcpy(out, cell, 8);
		} else {
			const int pv[4] = {prev, hi, hi, lo};
			for (int k = 0; k < 4; k++)
				out[k] = pm[k] == 0 ? m.w[pv[k]] : pm_word_gtia10(pv[k], pm[k]);
		}
		prev = lo;
	}
	if (count > 0)
		*out = (players && *pm) ? pm_word_gtia10(prev, *pm) : m.w[prev];
}

// --- the drawers of the table ---

struct HiresValues {
	uint8_t operator()(uint8_t d) const { return d; }
};

struct DeValues {
	uint8_t operator()(uint8_t d) const
	{
		return (uint8_t)(NIBBLE_OF_TWO_PIXELS[d >> 4] << 4 | NIBBLE_OF_TWO_PIXELS[d & 0x0F]);
	}
};

static inline bool starts_even(const uint16_t *out)
{
	return (clock_of(out) & 1) == 0;
}

void antic_draw_gtia9_mode_2(int count, const uint8_t *data, uint16_t *out, const uint8_t *pm)
{
	if (!starts_even(out))
		return general_gtia9(count, data, out);
	even_gtia9_11<false>(count, data, out, pm, AnticTextPattern());
	antic_draw_border();
}

void antic_draw_gtia10_mode_2(int count, const uint8_t *data, uint16_t *out, const uint8_t *pm)
{
	if (!starts_even(out) || clock_of(out) < playfield_start())
		return general_gtia10(count, data, out);
	even_gtia10(count, data, out, pm, AnticTextPattern());
	antic_gtia10_border();
}

void antic_draw_gtia11_mode_2(int count, const uint8_t *data, uint16_t *out, const uint8_t *pm)
{
	if (!starts_even(out))
		return general_gtia11(count, data, out);
	even_gtia9_11<true>(count, data, out, pm, AnticTextPattern());
	gtia11_border();
}

void antic_draw_gtia9_mode_f(int count, const uint8_t *data, uint16_t *out, const uint8_t *pm)
{
	if (!starts_even(out))
		return general_gtia9(count, data, out);
	even_gtia9_11<false>(count, data, out, pm, HiresValues());
	antic_draw_border();
}

void antic_draw_gtia10_mode_f(int count, const uint8_t *data, uint16_t *out, const uint8_t *pm)
{
	if (!starts_even(out) || clock_of(out) < playfield_start())
		return general_gtia10(count, data, out);
	even_gtia10(count, data, out, pm, HiresValues());
	antic_gtia10_border();
}

void antic_draw_gtia11_mode_f(int count, const uint8_t *data, uint16_t *out, const uint8_t *pm)
{
	if (!starts_even(out))
		return general_gtia11(count, data, out);
	even_gtia9_11<true>(count, data, out, pm, HiresValues());
	gtia11_border();
}

void antic_draw_gtia9_mode_d(int count, const uint8_t *data, uint16_t *out, const uint8_t *pm)
{
	if (!starts_even(out))
		return general_gtia9(count, data, out);
	even_gtia9_11<false>(count, data, out, pm, DeValues());
	antic_draw_border();
}

void antic_draw_gtia10_mode_d(int count, const uint8_t *data, uint16_t *out, const uint8_t *)
{
	general_gtia10(count, data, out);
}

void antic_draw_gtia11_mode_d(int count, const uint8_t *data, uint16_t *out, const uint8_t *)
{
	general_gtia11(count, data, out);
}

#define GTIA_GENERAL_DRAWERS(suffix)                                                                         \
	void antic_draw_gtia9_mode_##suffix(int count, const uint8_t *data, uint16_t *out, const uint8_t *)   \
	{                                                                                                    \
		general_gtia9(count, data, out);                                                                 \
	}                                                                                                    \
	void antic_draw_gtia10_mode_##suffix(int count, const uint8_t *data, uint16_t *out, const uint8_t *)  \
	{                                                                                                    \
		general_gtia10(count, data, out);                                                                \
	}                                                                                                    \
	void antic_draw_gtia11_mode_##suffix(int count, const uint8_t *data, uint16_t *out, const uint8_t *)  \
	{                                                                                                    \
		general_gtia11(count, data, out);                                                                \
	}

GTIA_GENERAL_DRAWERS(4)
GTIA_GENERAL_DRAWERS(6)
GTIA_GENERAL_DRAWERS(8)
GTIA_GENERAL_DRAWERS(a)

// --- modes 9, B and C: no playfield under a GTIA mode, only background and players ---

static void no_playfield(int count, uint16_t *out, AnticDrawFn blank, int extra)
{
	int x0 = clock_of(out);
	int x1 = count > 0 ? x0 + count * (antic_mode == 9 ? 16 : 8) + extra : x0;
	int left = antic_draw_left, right = antic_draw_right;
	antic_draw_left = x0 < ANTIC_DRAW_LEFT ? ANTIC_DRAW_LEFT : x0;
	antic_draw_right = x1 > ANTIC_DRAW_RIGHT ? ANTIC_DRAW_RIGHT : x1;
	if (antic_draw_right > antic_draw_left)
		blank(0, nullptr, nullptr, nullptr);
	antic_draw_left = left;
	antic_draw_right = right;
}

void antic_draw_gtia9_mode_9(int count, const uint8_t *, uint16_t *out, const uint8_t *)
{
	no_playfield(count, out, antic_draw_blank, 0);
	antic_draw_border();
}

void antic_draw_gtia10_mode_9(int count, const uint8_t *, uint16_t *out, const uint8_t *)
{
	no_playfield(count, out, antic_draw_blank_gtia10, 1);
	antic_gtia10_border();
}

void antic_draw_gtia11_mode_9(int count, const uint8_t *, uint16_t *out, const uint8_t *)
{
	no_playfield(count, out, antic_draw_blank_gtia11, 0);
	gtia11_border();
}

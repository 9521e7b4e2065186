// The normal mode-line drawers (PRIOR bits 7-6 clear) for ANTIC modes 2 to F,
// hi-res with NTSC colour artifacting, and the two drawers for mid-line changes.
#include "display/antic.h"
#include "display/antic_text.h"

#include <cstring>

#include "core/memory.h"
#include "display/gtia.h"

namespace {

// Colour words of the blocks by block offset >> 5 (0x00 BK, 0x80-0xE0 PF0-PF3).
struct BlockWords {
	uint16_t w[8];
	// Built anew on each drawer call, so the part of a line drawn after a colour write gets the
	// new colours.
	BlockWords()
	{
		w[0] = ANTIC_LOOKUP(0x00);
		w[1] = w[2] = w[3] = w[0];
		w[4] = ANTIC_LOOKUP(0x80);
		w[5] = ANTIC_LOOKUP(0xA0);
		w[6] = ANTIC_LOOKUP(0xC0);
		w[7] = ANTIC_LOOKUP(0xE0);
	}
	uint16_t operator[](uint8_t block) const { return w[block >> 5]; }
};

// The hi-res words by pixel pair 0-3 (none, right, left, both set).
struct HiresWords {
	uint16_t plain[4], mask[4], lum[4];
	HiresWords()
	{
		uint16_t pf2 = ANTIC_LOOKUP(0xC0);
		for (int v = 0; v < 4; v++) {
			// The tables are indexed by a pattern byte's top pair: 1 is 0x40, right pixel set, and
			// 3 is 0xC0.
			mask[v] = antic_hires_masks[v << 6];
			lum[v] = antic_hires_lum[v << 6];
			plain[v] = v == 0 ? pf2 : (uint16_t)((pf2 & mask[v]) | lum[v]);
		}
	}
};

} // namespace

static inline uint32_t pm_cell(const uint8_t *pm)
{
	uint32_t v;
	memcpy(&v, pm, 4);
	return v;
}

// A playfield colour clock of block `block` under players/missiles p (p nonzero).
static inline uint16_t pm_pixel(uint8_t block, uint8_t p, const uint8_t *row)
{
	// The collision byte sits 0x1A into the block and gathers bits until HITCLR. The priority
	// words lie less than 0x20 into a block, so OR acts as addition: 0x80 | 0x0A is PF0's word for
	// player 3.
	ANTIC_LOOKUP(block + 0x1A) |= p;
	return ANTIC_LOOKUP(block | row[p]);
}

static inline void put_cell(uint16_t *out, const uint8_t *pm, const BlockWords &bw, uint8_t b0, uint8_t b1,
                            uint8_t b2, uint8_t b3)
{
	// gtia_pm_present spares reading pm on a line with no player or missile; otherwise a cell of
	// four is plain only if all its bytes are 0.
	if (!gtia_pm_present || pm_cell(pm) == 0) {
		out[0] = bw[b0];
		out[1] = bw[b1];
		out[2] = bw[b2];
		out[3] = bw[b3];
		return;
	}
	const uint8_t *row = antic_prior_row;
	const uint8_t b[4] = {b0, b1, b2, b3};
	for (int k = 0; k < 4; k++)
		out[k] = pm[k] ? pm_pixel(b[k], pm[k], row) : bw[b[k]];
}

static inline void put_hires_cell(uint16_t *out, const uint8_t *pm, const HiresWords &h, uint8_t pattern)
{
	if (!gtia_pm_present || pm_cell(pm) == 0) {
		out[0] = h.plain[pattern >> 6];
		out[1] = h.plain[(pattern >> 4) & 3];
		out[2] = h.plain[(pattern >> 2) & 3];
		out[3] = h.plain[pattern & 3];
		return;
	}
	const uint8_t *row = antic_prior_row;
	for (int k = 0; k < 4; k++) {
		int v = (pattern >> (6 - 2 * k)) & 3;
		uint8_t p = pm[k];
		if (p == 0) {
			out[k] = h.plain[v];
			continue;
		}
		// Keeps the masked bits of what priority shows at PF2 and adds COLPF1's luminance, so
		// hi-res text shows on top of a player.
		out[k] = (uint16_t)((h.mask[v] & ANTIC_LOOKUP(0xC0 | row[p])) | h.lum[v]);
		if (v)
			ANTIC_LOOKUP(0xC0 + 0x1A) |= p;  // hi-res pixels collide as playfield 2
	}
}

static const uint8_t BLOCK_OF_2BIT[4] = {0x00, 0x80, 0xA0, 0xC0};

// Two words (colour clocks) for every nibble of a pattern, in screen order: a whole
// byte is then two 4-byte copies when no player or missile is on the line.
struct NibbleWords {
	uint16_t w[16][2];
	explicit NibbleWords(const uint16_t *words)
	{
		for (int v = 0; v < 16; v++) {
			w[v][0] = words[v >> 2];
			w[v][1] = words[v & 3];
		}
	}
	void store(uint16_t *out, uint8_t pattern) const
	{
		memcpy(out, w[pattern >> 4], 4);
		memcpy(out + 2, w[pattern & 0x0F], 4);
	}
};

// The four words of every pattern byte (its bit pairs through four colour words), kept
// while the words stay: most screens draw many lines in the same colours. A table is
// built only for words that a second line in a row asks for, so lines that change
// colours every time keep to the nibble words.
struct PatternWords {
	alignas(8) uint16_t w[256][4];
	uint16_t key[4];
	uint16_t asked[4];
	bool built;
	// Tells whether w fits the words, building it on the second request in a row. Asked for A, A,
	// B, A it answers false, builds and answers true, answers false for B, then true at once, as
	// the table for A still stands. On false the caller must not read w.
	bool holds(const uint16_t *words)
	{
		if (built && memcmp(key, words, sizeof key) == 0)
			return true;
		if (memcmp(asked, words, sizeof asked) != 0) {
			memcpy(asked, words, sizeof asked);
			return false;
		}
		// Pattern 0x1B has the pairs 0, 1, 2, 3 and so takes the four words in order.
		for (int p = 0; p < 256; p++)
			for (int k = 0; k < 4; k++)
				w[p][k] = words[(p >> (6 - 2 * k)) & 3];
		memcpy(key, words, sizeof key);
		built = true;
		return true;
	}
};

static PatternWords hires_patterns, colour_patterns;

// count bytes as patterns through the four words (v = a bit pair's value); rows start on
// 4-byte boundaries, so most lines take aligned stores
template <typename Pattern>
static void store_patterns(PatternWords &cache, const uint16_t *words, int count, const uint8_t *data, uint16_t *out,
                           Pattern pattern)
{
	bool aligned = (reinterpret_cast<uintptr_t>(out) & 3) == 0;
	if (cache.holds(words)) {
		if (aligned)
			for (int i = 0; i < count; i++)
				memcpy(__builtin_assume_aligned(out + 4 * i, 4), cache.w[pattern(data[i])], 8);
		else
			for (int i = 0; i < count; i++)
				memcpy(out + 4 * i, cache.w[pattern(data[i])], 8);
		return;
	}
	NibbleWords n(words);
	if (aligned)
		for (int i = 0; i < count; i++)
			n.store(static_cast<uint16_t *>(__builtin_assume_aligned(out + 4 * i, 4)), pattern(data[i]));
	else
		for (int i = 0; i < count; i++)
			n.store(out + 4 * i, pattern(data[i]));
}

static inline uint8_t same_byte(uint8_t d)
{
	return d;
}

void antic_draw_mode_2(int count, const uint8_t *data, uint16_t *out, const uint8_t *pm)
{
	HiresWords h;
	AnticTextPattern text;
	// Without players the colours are four fixed words, so bytes can go through the cache; with
	// them each cell needs its own test. Modes 2 and F share hires_patterns because both map pairs
	// through h.plain.
	if (!gtia_pm_present) {
		store_patterns(hires_patterns, h.plain, count, data, out, text);
	} else {
		for (int i = 0; i < count; i++, out += 4, pm += 4)
			put_hires_cell(out, pm, h, text(data[i]));
	}
	antic_draw_border();
}

void antic_draw_mode_f(int count, const uint8_t *data, uint16_t *out, const uint8_t *pm)
{
	HiresWords h;
	if (!gtia_pm_present) {
		store_patterns(hires_patterns, h.plain, count, data, out, same_byte);
	} else {
		for (int i = 0; i < count; i++, out += 4, pm += 4)
			put_hires_cell(out, pm, h, data[i]);
	}
	antic_draw_border();
}

void antic_draw_hires_dma_off(int count, const uint8_t *, uint16_t *out, const uint8_t *pm)
{
	HiresWords h;
	// With no data to show, the last byte's inverse bit decides: set, with CHACTL bit 1 on, it
	// fills the part with set pixels, else with plain COLPF2.
	uint8_t pattern = (antic_hires_last_byte & 0x80) && (antic_chactl & 2) ? 0xFF : 0;
	for (int i = 0; i < count; i++, out += 4, pm += 4)
		put_hires_cell(out, pm, h, pattern);
	antic_draw_border();
}

void antic_draw_mode_4(int count, const uint8_t *data, uint16_t *out, const uint8_t *pm)
{
	BlockWords bw;
	int r = antic_mode == 5 ? antic_mode_line >> 1 : antic_mode_line;
	// The row is XORed in, so a base whose low three bits are set reads the glyph upside down: row
	// 2 becomes 5. The mask leaves a 1K boundary plus the row.
	const uint8_t *font = antic_font_at((uint16_t)((antic_chbase_addr ^ r) & 0xFC07));
	for (int i = 0; i < count; i++, out += 4, pm += 4) {
		uint8_t ch = data[i];
		uint8_t f = font[(ch & 0x7F) * 8];
		// Only pair 3 depends on bit 7: character 0x81 takes it from PF3, 0x01 from PF2.
		uint8_t b3 = (ch & 0x80) ? 0xE0 : 0xC0;
		uint8_t b[4];
		for (int k = 0; k < 4; k++) {
			int v = (f >> (6 - 2 * k)) & 3;
			b[k] = v == 3 ? b3 : BLOCK_OF_2BIT[v];
		}
		put_cell(out, pm, bw, b[0], b[1], b[2], b[3]);
	}
	antic_draw_border();
}

void antic_draw_mode_6(int count, const uint8_t *data, uint16_t *out, const uint8_t *pm)
{
	BlockWords bw;
	int r = antic_mode == 7 ? antic_mode_line >> 1 : antic_mode_line & 7;
	const uint8_t *font = antic_font_at((uint16_t)(antic_chbase_addr ^ r));
	for (int i = 0; i < count; i++, out += 8, pm += 8) {
		uint8_t ch = data[i];
		uint8_t f = font[(ch & 0x3F) * 8];
		// The top two bits choose the playfield: 0xC1 looks at 0xC0 + 0x40 = 0x100, so the table
		// needs more than 256 entries.
		uint8_t on = antic_pixel_block[((ch >> 6) << 6) + 0x40];
		uint8_t b[8];
		for (int k = 0; k < 8; k++)
			b[k] = (f & (0x80 >> k)) ? on : 0;
		put_cell(out, pm, bw, b[0], b[1], b[2], b[3]);
		put_cell(out + 4, pm + 4, bw, b[4], b[5], b[6], b[7]);
	}
	antic_draw_border();
}

void antic_draw_mode_8(int count, const uint8_t *data, uint16_t *out, const uint8_t *pm)
{
	BlockWords bw;
	for (int i = 0; i < count; i++) {
		uint8_t d = data[i];
		for (int k = 0; k < 4; k++, out += 4, pm += 4) {
			// A pair covers four colour clocks, a whole cell, and a byte sixteen.
			uint8_t b = BLOCK_OF_2BIT[(d >> (6 - 2 * k)) & 3];
			put_cell(out, pm, bw, b, b, b, b);
		}
	}
	antic_draw_border();
}

void antic_draw_mode_9(int count, const uint8_t *data, uint16_t *out, const uint8_t *pm)
{
	BlockWords bw;
	for (int i = 0; i < count; i++) {
		uint8_t d = data[i];
		for (int k = 0; k < 4; k++, out += 4, pm += 4) {
			// A bit covers two colour clocks, so one cell takes two bits: k = 1 tests 0x20 and
			// 0x10.
			uint8_t l = (d & (0x80 >> (2 * k))) ? 0x80 : 0;
			uint8_t r = (d & (0x40 >> (2 * k))) ? 0x80 : 0;
			put_cell(out, pm, bw, l, l, r, r);
		}
	}
	antic_draw_border();
}

void antic_draw_mode_a(int count, const uint8_t *data, uint16_t *out, const uint8_t *pm)
{
	BlockWords bw;
	for (int i = 0; i < count; i++, out += 8, pm += 8) {
		uint8_t d = data[i];
		uint8_t b0 = BLOCK_OF_2BIT[d >> 6], b1 = BLOCK_OF_2BIT[(d >> 4) & 3];
		uint8_t b2 = BLOCK_OF_2BIT[(d >> 2) & 3], b3 = BLOCK_OF_2BIT[d & 3];
		put_cell(out, pm, bw, b0, b0, b1, b1);
		put_cell(out + 4, pm + 4, bw, b2, b2, b3, b3);
	}
	antic_draw_border();
}

void antic_draw_mode_b(int count, const uint8_t *data, uint16_t *out, const uint8_t *pm)
{
	BlockWords bw;
	for (int i = 0; i < count; i++, out += 8, pm += 8) {
		uint8_t d = data[i];
		uint8_t b[8];
		for (int k = 0; k < 8; k++)
			b[k] = (d & (0x80 >> k)) ? 0x80 : 0;
		put_cell(out, pm, bw, b[0], b[1], b[2], b[3]);
		put_cell(out + 4, pm + 4, bw, b[4], b[5], b[6], b[7]);
	}
	antic_draw_border();
}

void antic_draw_mode_d(int count, const uint8_t *data, uint16_t *out, const uint8_t *pm)
{
	BlockWords bw;
	if (!gtia_pm_present) {
		// The order must match BLOCK_OF_2BIT, or lines with and without players would differ in
		// colour. A cache of its own keeps hi-res lines in between from displacing these words.
		const uint16_t words[4] = {bw[0x00], bw[0x80], bw[0xA0], bw[0xC0]};
		store_patterns(colour_patterns, words, count, data, out, same_byte);
	} else {
		for (int i = 0; i < count; i++, out += 4, pm += 4) {
			uint8_t d = data[i];
			put_cell(out, pm, bw, BLOCK_OF_2BIT[d >> 6], BLOCK_OF_2BIT[(d >> 4) & 3],
			         BLOCK_OF_2BIT[(d >> 2) & 3], BLOCK_OF_2BIT[d & 3]);
		}
	}
	antic_draw_border();
}

void antic_draw_mode_f_after_gtia(int count, const uint8_t *data, uint16_t *out, const uint8_t *pm)
{
	BlockWords bw;
	// Unlike BLOCK_OF_2BIT, pair 0 is PF0 and not background, and each pair moves up one
	// playfield.
	static const uint8_t BLOCK[4] = {0x80, 0xA0, 0xC0, 0xE0};
	for (int i = 0; i < count; i++, out += 4, pm += 4) {
		uint8_t d = data[i];
		put_cell(out, pm, bw, BLOCK[d >> 6], BLOCK[(d >> 4) & 3], BLOCK[(d >> 2) & 3], BLOCK[d & 3]);
	}
	antic_draw_border();
}

// --- artifacting ---

namespace {

// Four pixel bytes per window, the parts of COLPF1's luminance and COLPF2 in each.
struct ArtifactSet {
	uint8_t colour[256][4];
	// The masks say which bits of a colour byte come from COLPF1 and which from COLPF2, so that a
	// later change can be applied by XOR; 0 in both means a fixed artifact colour.
	uint8_t mask1[256][4];
	uint8_t mask2[256][4];
	uint8_t pf1_lum, pf2;
};

} // namespace

// Set 0 is for COLPF1 at least as bright as COLPF2, set 1 for darker pixels on a lighter ground.
static ArtifactSet artifact_sets[2];

// Artifact index of the pixel in the middle of five (bit 4 leftmost), -1 for none.
static int artifact_index(int bits)
{
	// A lone pixel 00100 gives 0, the gap in 01010 gives 1, 00110 gives 6 and 10111 gives 4, while
	// 00111 gives -1 and keeps its plain colour.
	int l2 = bits >> 4 & 1, l1 = bits >> 3 & 1, c = bits >> 2 & 1, r1 = bits >> 1 & 1, r2 = bits & 1;
	if (!c)
		return bits == 0x0A ? 1 : bits == 0x1B ? 3 : -1;
	if (!l1 && !r1)
		return 0;
	if (!l1 && r1)
		return !r2 ? 6 : l2 ? 4 : -1;
	if (l1 && !r1)
		return !l2 ? 7 : r2 ? 4 : -1;
	return -1;
}

static void build_artifact_set(ArtifactSet &s, bool inverted, const uint8_t *colours)
{
	s.pf1_lum = gtia_colpf1 & 0x0F;
	s.pf2 = gtia_colpf2;
	for (int i = 0; i < 256; i++) {
		int w = inverted ? 255 - i : i;
		for (int k = 0; k < 4; k++) {
			// Pixel k of the window is bit 5 - k, with two neighbours on either side: k = 0 looks
			// at bits 7 to 3.
			int idx = artifact_index((w >> (3 - k)) & 0x1F);
			if (idx >= 0) {
				// Odd and even columns swap the two colours of a pair, as an artifact's colour
				// depends on its column.
				s.colour[i][k] = colours[idx ^ (k & 1)];
				s.mask1[i][k] = s.mask2[i][k] = 0;
			} else if (i & (0x20 >> k)) {
				s.colour[i][k] = (uint8_t)((s.pf2 & 0xF0) | s.pf1_lum);
				s.mask1[i][k] = 0x0F;
				s.mask2[i][k] = 0xF0;
			} else {
				s.colour[i][k] = s.pf2;
				s.mask1[i][k] = 0;
				s.mask2[i][k] = 0xFF;
			}
		}
	}
}

void antic_set_artifacting(void)
{
	AnticDrawFn mode2 = antic_draw_mode_2, modef = antic_draw_mode_f;
	if (antic_artif_mode != 0) {
		// Modes 1 to 4 take rows 0 to 3; any other nonzero mode falls back to row 2.
		int m = antic_artif_mode >= 1 && antic_artif_mode <= 4 ? antic_artif_mode - 1 : 2;
		build_artifact_set(artifact_sets[0], false, ANTIC_ARTIFACT_COLOURS[m]);
		build_artifact_set(artifact_sets[1], true, ANTIC_ARTIFACT_COLOURS[m]);
		mode2 = antic_draw_artif_mode_2;
		modef = antic_draw_artif_mode_f;
	}
	antic_drawer_table[0][2] = antic_drawer_table[0][3] = mode2;
	antic_drawer_table[0][0x0F] = modef;
}

// The set for the current colours, patched when COLPF1's luminance or COLPF2 moved.
static ArtifactSet &current_artifact_set(void)
{
	uint8_t lum1 = gtia_colpf1 & 0x0F, pf2 = gtia_colpf2;
	ArtifactSet &s = artifact_sets[lum1 >= (pf2 & 0x0F) ? 0 : 1];
	if (s.pf1_lum != lum1 || s.pf2 != pf2) {
		uint8_t d1 = s.pf1_lum ^ lum1, d2 = s.pf2 ^ pf2;
		// XOR flips just the changed bits: luminance 0x0A to 0x0E flips 0x04 where mask1 covers
		// it. The windows need no new sorting, as their artifact indexes do not depend on the
		// registers.
		for (int i = 0; i < 256; i++)
			for (int k = 0; k < 4; k++)
				s.colour[i][k] ^= (uint8_t)((d1 & s.mask1[i][k]) | (d2 & s.mask2[i][k]));
		s.pf1_lum = lum1;
		s.pf2 = pf2;
	}
	return s;
}

static inline void put_artifact_pixels(uint16_t *out, const uint8_t *colour)
{
	// two words of four pixel bytes in screen order
	uint8_t b[4] = {colour[0], colour[1], colour[2], colour[3]};
	memcpy(out, b, 4);
}

template <typename Pattern>
static void draw_artifacted(int count, const uint8_t *data, uint16_t *out, const uint8_t *pm, Pattern pattern)
{
	HiresWords h;
	ArtifactSet &s = current_artifact_set();
	const uint8_t *first = antic_line_data + 4;
	const uint8_t *end = antic_line_data + 4 + antic_fetch_bytes[antic_width_class];
	// A part of a line can start mid-row, so the left neighbour is read from data[-1]; beyond the
	// fetched bytes neighbours count as clear.
	uint32_t prev = data > first ? pattern(data[-1]) : 0;
	uint32_t cur = count > 0 ? pattern(data[0]) : 0;
	for (int i = 0; i < count; i++, out += 4, pm += 4) {
		uint32_t next = data + i + 1 < end ? pattern(data[i + 1]) : 0;
		if (gtia_pm_present && pm_cell(pm) != 0) {
			put_hires_cell(out, pm, h, (uint8_t)cur);
		} else {
			// Of the 24 bits, v >> 10 holds two pixels of prev and the top six of cur, for cur's
			// left four pixels; v >> 6 frames its right four in the same way.
			uint32_t v = prev << 16 | cur << 8 | next;
			put_artifact_pixels(out, s.colour[(v >> 10) & 0xFF]);
			put_artifact_pixels(out + 2, s.colour[(v >> 6) & 0xFF]);
		}
		prev = cur;
		cur = next;
	}
	antic_draw_border();
}

void antic_draw_artif_mode_2(int count, const uint8_t *data, uint16_t *out, const uint8_t *pm)
{
	AnticTextPattern text;
	draw_artifacted(count, data, out, pm, text);
}

void antic_draw_artif_mode_f(int count, const uint8_t *data, uint16_t *out, const uint8_t *pm)
{
	draw_artifacted(count, data, out, pm, [](uint8_t d) { return d; });
}

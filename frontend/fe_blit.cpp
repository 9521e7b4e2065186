#include "frontend/fe_blit.h"

#include <cstring>

#include "display/screen.h"

namespace {

const int SCREEN_SHIFT = FE_SCREEN_SHIFT;

// What the last picture shows: the screen bytes and colours it was converted from.
alignas(4) uint8_t shown[SCREEN_BUFFER_SIZE];
uint16_t shown_colours[256];
const uint8_t *shown_pixels;
int shown_pitch;
bool redraw_all = true;
bool redraw_row[SCREEN_HEIGHT];

inline uint32_t pair(const uint16_t *colour16, const uint8_t *b)
{
	return colour16[b[0]] | (uint32_t)colour16[b[1]] << 16;
}

inline uint32_t word_at(const uint8_t *p, int at)
{
	uint32_t w;
	memcpy(&w, static_cast<const uint8_t *>(__builtin_assume_aligned(p, 4)) + at, 4);
	return w;
}

// Display pixels x..399 of row r from their bytes, which become the shown ones.
void convert_row(const uint8_t *screen, const uint16_t *colour16, uint32_t *dst, int r, int x)
{
	int at = r * SCREEN_WIDTH + x - SCREEN_SHIFT;
	const uint8_t *src = screen + at;
	memcpy(shown + at, src, (size_t)(SCREEN_WIDTH - x));
	dst += x >> 1;
	for (; x < SCREEN_WIDTH; x += 4, src += 4, dst += 2) {
		dst[0] = pair(colour16, src);
		dst[1] = pair(colour16, src + 2);
	}
}

// The bytes that differ from the shown ones, four at a time: byte b is display pixel
// b + 8 counted through the rows, and rows start on 4-byte boundaries.
void convert_changes(const uint8_t *screen, const uint16_t *colour16, uint8_t *pixels, int pitch)
{
	for (int at = 0; at < SCREEN_BUFFER_SIZE; at += 32) {
		if (word_at(screen, at) == word_at(shown, at) && word_at(screen, at + 4) == word_at(shown, at + 4) &&
		    word_at(screen, at + 8) == word_at(shown, at + 8) && word_at(screen, at + 12) == word_at(shown, at + 12) &&
		    word_at(screen, at + 16) == word_at(shown, at + 16) && word_at(screen, at + 20) == word_at(shown, at + 20) &&
		    word_at(screen, at + 24) == word_at(shown, at + 24) && word_at(screen, at + 28) == word_at(shown, at + 28))
			continue;
		for (int b = at; b < at + 32; b += 4) {
			uint32_t now = word_at(screen, b);
			if (now == word_at(shown, b))
				continue;
			memcpy(shown + b, &now, 4);
			int p = b + SCREEN_SHIFT;
			if (p >= SCREEN_BUFFER_SIZE)
				break;  // the last bytes are never shown
			int r = p / SCREEN_WIDTH, x = p - r * SCREEN_WIDTH;
			uint32_t *dst = reinterpret_cast<uint32_t *>(pixels + r * pitch) + (x >> 1);
			dst[0] = pair(colour16, screen + b);
			dst[1] = pair(colour16, screen + b + 2);
		}
	}
}

// Without 4-byte alignment: every pixel, every time.
void convert_unaligned(const uint8_t *screen, const uint16_t *colour16, uint8_t *pixels, int pitch)
{
	for (int r = 0; r < SCREEN_HEIGHT; r++) {
		uint8_t *dst = pixels + r * pitch;
		for (int x = 0; x < SCREEN_WIDTH; x++) {
			int at = r * SCREEN_WIDTH + x - SCREEN_SHIFT;
			uint16_t c = colour16[at < 0 ? 0 : screen[at]];
			memcpy(dst + 2 * x, &c, 2);
		}
	}
	redraw_all = true;
}

} // namespace

void fe_blit_redraw_all(void)
{
	redraw_all = true;
}

void fe_blit_redraw_rows(int first, int count)
{
	for (int r = first < 0 ? 0 : first; r < first + count && r < SCREEN_HEIGHT; r++)
		redraw_row[r] = true;
}

void fe_convert_screen(const uint8_t *screen, const uint16_t *colour16, uint8_t *pixels, int pitch)
{
	if (((uintptr_t)screen | (uintptr_t)pixels | (uintptr_t)pitch) & 3) {
		convert_unaligned(screen, colour16, pixels, pitch);
		return;
	}
	if (pixels != shown_pixels || pitch != shown_pitch || memcmp(colour16, shown_colours, sizeof shown_colours) != 0) {
		shown_pixels = pixels;
		shown_pitch = pitch;
		memcpy(shown_colours, colour16, sizeof shown_colours);
		redraw_all = true;
	}
	for (int r = 0; r < SCREEN_HEIGHT; r++) {
		if (!redraw_all && !redraw_row[r])
			continue;
		redraw_row[r] = false;
		uint32_t *dst = reinterpret_cast<uint32_t *>(pixels + r * pitch);
		int x = 0;
		if (r == 0) {
			// row 0 has no bytes to its left: its first pixels take colour 0
			for (; x < SCREEN_SHIFT; x += 2)
				dst[x >> 1] = colour16[0] | (uint32_t)colour16[0] << 16;
		}
		// display pixel x shows byte x - 8 of the row (the row above's last bytes for x < 8)
		convert_row(screen, colour16, dst, r, x);
	}
	redraw_all = false;
	convert_changes(screen, colour16, pixels, pitch);
}

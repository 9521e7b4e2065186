#include "frontend/fe_blit.h"

#include "display/screen.h"

namespace {
const int SCREEN_SHIFT = 8;
}

void fe_convert_screen(const uint8_t *screen, const uint16_t *colour16, uint8_t *pixels, int pitch)
{
	for (int r = 0; r < SCREEN_HEIGHT; r++) {
		uint32_t *dst = reinterpret_cast<uint32_t *>(pixels + r * pitch);
		int x = 0;
		if (r == 0) {
			// row 0 has no bytes to its left: its first pixels take colour 0
			uint32_t pair = colour16[0] | (uint32_t)colour16[0] << 16;
			for (; x < SCREEN_SHIFT; x += 2)
				dst[x >> 1] = pair;
		}
		// display pixel x shows byte x - 8 of the row (the row above's last bytes for x < 8)
		const uint8_t *row = screen + r * SCREEN_WIDTH;
		for (; x < SCREEN_WIDTH; x += 2)
			dst[x >> 1] = colour16[row[x - SCREEN_SHIFT]] | (uint32_t)colour16[row[x + 1 - SCREEN_SHIFT]] << 16;
	}
}

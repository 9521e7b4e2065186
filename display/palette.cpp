#include "display/palette.h"

uint32_t palette_current[256];

void palette_init(int *, char **)
{
	// a grey ramp by luminance until the TV palettes are computed
	for (int i = 0; i < 256; i++) {
		uint32_t y = (uint32_t)(i & 0x0F) * 17;
		palette_current[i] = y << 16 | y << 8 | y;
	}
}

// Colour palettes and the TV mode: two 256-entry RGB tables computed at start-up
// from each TV system's analogue parameters.
#pragma once

#include <cstdint>

struct PaletteSetup {
	float black_level;
	float white_level;
	float saturation;
	float phase_offset;   // half turns
	float gamma;
	float saturation_falloff;
	float subcarrier_mhz;
	int32_t base_delay_ns;
	int32_t hue_delay_ns;
};

extern int32_t palette_ntsc[256];  // 0xRRGGBB, index = hue * 16 + luminance
extern int32_t palette_pal[256];
extern const int32_t *palette_current;
extern const PaletteSetup *palette_current_setup;
extern const PaletteSetup palette_setup_ntsc;
extern const PaletteSetup palette_setup_pal;

void palette_init(int *argc, char **argv);
void palette_set_tv_mode(int lines);
void palette_generate(int32_t *palette, const PaletteSetup *setup);

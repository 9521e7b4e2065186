/*
 * Computes one 256-colour table for NTSC and one for PAL from analogue signal parameters, and
 * keeps pointers to the table and setup in use. palette_init fills both tables and then picks one
 * by machine_tv_mode, so a later change of TV mode moves the two pointers and computes nothing.
 */
#include "display/palette.h"

#include <cmath>
#include <cstdlib>

#include "core/log.h"
#include "core/machine.h"

int32_t palette_ntsc[256];
int32_t palette_pal[256];
const int32_t *palette_current = palette_ntsc;

const PaletteSetup palette_setup_ntsc = {0.0f, 1.25f, 0.5f, 0.5f, 1.0f, 0.0f, 3.5795455f, 167, 21};
const PaletteSetup palette_setup_pal = {0.0f, 1.0f, 0.2f, 0.5f, 1.0f, 0.0f, 4.4336185f, 167, 15};
const PaletteSetup *palette_current_setup = &palette_setup_ntsc;

static int32_t channel(double value)
{
	int v = (int)(value * 255);
	return v < 0 ? 0 : v > 255 ? 255 : v;
}

void palette_generate(int32_t *palette, const PaletteSetup *setup)
{
	const double pi = 3.14159265358979323846;
	// Subcarrier cycles per nanosecond, so a delay times fsc is a fraction of a turn: the NTSC hue
	// delay of 21 ns gives 21 * 0.00358 = 0.075 turn, about 27 degrees from one hue to the next.
	double fsc = 1 / (1000 / (double)setup->subcarrier_mhz);
	double base = pi * (2 * setup->base_delay_ns * fsc + setup->phase_offset);
	double step = setup->hue_delay_ns * 2 * pi * fsc;

	float x[16], y[16];
	for (int j = 0; j < 16; j++) {
		x[j] = (float)(j * 0.0625);
		y[j] = (float)(setup->black_level + setup->white_level * std::pow((double)x[j], (double)setup->gamma));
		// Hue 0 carries no colour signal. The multiplication copies one byte into red, green and
		// blue: 0x80 becomes 0x808080.
		palette[j] = channel(y[j]) * 0x010101;
	}
	for (int h = 1; h < 16; h++) {
		float angle = (float)((h - 1) * step + base);
		for (int j = 0; j < 16; j++) {
			float s = (float)(setup->saturation * (1 - x[j] * setup->saturation_falloff));
			float i = (float)(s * std::cos((double)angle));
			float q = (float)(s * std::sin((double)angle));
			double r = y[j] + 0.9563 * i + 0.621 * q;
			double g = y[j] - 0.2721 * i - 0.6474 * q;
			double b = y[j] - 1.107 * i + 1.7046 * q;
			palette[h * 16 + j] = channel(r) << 16 | channel(g) << 8 | channel(b);
		}
	}
}

void palette_set_tv_mode(int lines)
{
	if (lines == TV_MODE_NTSC) {
		palette_current = palette_ntsc;
		palette_current_setup = &palette_setup_ntsc;
	} else if (lines == TV_MODE_PAL) {
		palette_current = palette_pal;
		palette_current_setup = &palette_setup_pal;
	} else {
		machine_exit(0);
		log_print("Interal error: Invalid tv_mode\n");
		exit(1);
	}
}

void palette_init(int *, char **)
{
	palette_generate(palette_ntsc, &palette_setup_ntsc);
	palette_generate(palette_pal, &palette_setup_pal);
	palette_set_tv_mode(machine_tv_mode);
}

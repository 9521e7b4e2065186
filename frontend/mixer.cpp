/*
 * Keeps the volume as a percentage, moves it in steps of 2 held within 0 to 100, and writes it out
 * after each step.
 */
#include "frontend/mixer.h"

#include "frontend/platform/platform.h"

int mixer_volume = 50;

static int clamp_volume(int v)
{
	return v < 0 ? 0 : v > 100 ? 100 : v;
}

int mixer_get_volume(void)
{
	return mixer_volume;
}

void mixer_raise_volume(void)
{
	mixer_volume = clamp_volume(clamp_volume(mixer_volume) + 2);
	mixer_apply_volume();
}

void mixer_lower_volume(void)
{
	mixer_volume = clamp_volume(clamp_volume(mixer_volume) - 2);
	mixer_apply_volume();
}

void mixer_apply_volume(void)
{
	int v = clamp_volume(mixer_volume);
	// Both channels get the same level: 50 is sent as 0x3232.
	platform_write_mixer_volume(v | v << 8);
}

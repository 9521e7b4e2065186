// Colour palettes and the TV mode. Not built yet: the table only.
#pragma once

#include <cstdint>

extern uint32_t palette_current[256];  // 0xRRGGBB

void palette_init(int *argc, char **argv);

void palette_set_tv_mode(int lines);

// Joystick settings: the swap of the d-pad with the analog directions, auto-fire and its
// period, and the per-game ".joy" file that keeps the swap and the period.
// The joystick screen is not built yet.
#pragma once

#include <cstdio>

#define JOYCFG_DEFAULT_AUTOFIRE_PERIOD 10
#define JOYCFG_AUTOFIRE_PERIOD_MAX 19

void joycfg_reset(void);
// 0 when written or read, 1 when the file did not open
int joycfg_write_file(const char *path);
int joycfg_read_file(const char *path);
void joycfg_parse(FILE *f);

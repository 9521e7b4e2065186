// The R-Time 8 clock cartridge. Not built yet: its options only.
#pragma once

extern int rtime_enabled;

void rtime_init(int *argc, char **argv);

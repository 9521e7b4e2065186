// The machine-code monitor. Not built yet: the entry point (0: quit, nonzero: continue).
#pragma once

int monitor_run(void);

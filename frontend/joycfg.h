// Joystick settings and the ".joy" files. Not built yet: the start-up calls only.
#pragma once

void joycfg_reset(void);
int joycfg_read_file(const char *path);

// Button mapping: buttons to Atari keys, joystick, console keys and hot keys.
// Not built yet: until it is, SELECT leaves the program and nothing else is mapped.
#pragma once

void keymap_reset_defaults(void);
// 0 when read, 1 when the file did not open
int keymap_read_file(const char *path);
int keymap_poll(void);

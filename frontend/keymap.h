// Button mapping: buttons to Atari keys, joystick, console keys and hot keys.
// Not built yet: until it is, SELECT leaves the program and nothing else is mapped.
#pragma once

// pressed flags of JOY_UP, JOY_DOWN, JOY_LEFT, JOY_RIGHT, JOY_FIRE1, JOY_FIRE2
extern int keymap_joy_state[6];

void keymap_reset_defaults(void);
int keymap_keyboard_shown(void);
// 0 when read, 1 when the file did not open
int keymap_read_file(const char *path);
int keymap_poll(void);
// The built-in menus' fixed map is in force between these two calls.
void keymap_install_ui_map(void);
void keymap_restore_user_map(void);

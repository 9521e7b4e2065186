// Joystick settings: the swap of the d-pad with the analog directions, auto-fire and its
// period, the per-game ".joy" file that keeps the swap and the period, and the joystick
// screen, which edits copies and applies them when it is left.
#pragma once

#include <cstdint>
#include <cstdio>

#define JOYCFG_DEFAULT_AUTOFIRE_PERIOD 10
#define JOYCFG_AUTOFIRE_PERIOD_MAX 19
#define JOYCFG_MENU_ROWS 7

// The screen's copies, and its row (kept between visits)
extern int32_t joycfg_edit_reverse_analog;
extern int32_t joycfg_edit_autofire_enabled;
extern int32_t joycfg_edit_autofire_period;
extern int32_t joycfg_menu_row;

void joycfg_reset(void);
// 0 when written or read, 1 when the file did not open
int joycfg_write_file(const char *path);
int joycfg_read_file(const char *path);
void joycfg_parse(FILE *f);

// The joystick screen; returns 1.
int joycfg_run_menu(void);
void joycfg_draw_menu(void);
// One accepted button mask: the menus' MENU_CLOSE and MENU_CLEAR_REPEAT flags.
int joycfg_menu_buttons(uint32_t buttons);

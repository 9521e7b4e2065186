// The front end's own menus: the main menu (the program's first screen, and what SELECT
// opens at any time), the keyboard-mapping menu and the settings menu; and what every
// front-end screen shares: the button repeat rule and the one-second messages. They run
// inside the button poll, so the emulation stands still while one is open.
#pragma once

#include <cstdint>

#include "frontend/keymap.h"
#include "frontend/pad.h"

#define MENU_REPEAT_US 150000
#define MENU_MAIN_ROWS 17
#define MENU_KEYBOARD_ROWS 21
#define MENU_SETTINGS_ROWS 12
#define MENU_LAYER_COUNT 3

// Main menu rows
enum {
	MENU_ROW_SCREENSHOT,
	MENU_ROW_VOLUME,
	MENU_ROW_LOAD_SLOT,
	MENU_ROW_SAVE_SLOT,
	MENU_ROW_DELETE_SLOT,
	MENU_ROW_HELP,
	MENU_ROW_LOAD_ROM,
	MENU_ROW_LOAD_CART,
	MENU_ROW_ATARI_MENU,
	MENU_ROW_COMMENTS,
	MENU_ROW_CHEATS,
	MENU_ROW_KEYBOARD,
	MENU_ROW_JOYSTICK,
	MENU_ROW_SETTINGS,
	MENU_ROW_RESET,
	MENU_ROW_BACK,
	MENU_ROW_EXIT,
};

// What one accepted button mask did to a menu
enum {
	MENU_CLOSE = 1,         // the menu leaves
	MENU_CLEAR_REPEAT = 2,  // the next reading counts even if it repeats the last
};

// The settings as the settings menu edits them
struct MenuSettings {
	int32_t snd_enable;
	int32_t view_fps;
	int32_t kbd_transparency;
	int32_t vsync;
	int32_t render_mode;
	int32_t skip_max_frame;
	int32_t speed_limiter;
	int32_t cpu_clock;
};

// Each menu reopens where it was left
extern int32_t menu_main_row;      // 0-16, "Load Rom 800" at first
extern int32_t menu_slot;          // the selected save slot, 0-4
extern int32_t menu_keyboard_row;  // 0-20, "Load Keyboard" at first
extern int32_t menu_keyboard_layer;  // shown and edited: -1 standard, -2 left, -3 right
extern int32_t menu_keymap_copy[MENU_LAYER_COUNT][KEYMAP_BUTTON_COUNT];
extern int32_t menu_settings_row;  // 0-11, "Load settings" at first
extern MenuSettings menu_settings_copy;
extern int menu_keyboard_typing;   // the virtual keyboard is shown over the keyboard menu

// The repeat rule of the front end's screens: a mask equal to the last accepted one
// counts again only once more than MENU_REPEAT_US have passed since its acceptance.
struct MenuRepeat {
	uint32_t buttons;
	uint32_t time_us;
	int valid;  // 0: nothing accepted yet, or the memory was cleared
};
void menu_repeat_clear(MenuRepeat *r);
// 1 when the rule accepts the reading, which then becomes the reference
int menu_repeat_accepts(MenuRepeat *r, const PadState &pad);
// A button press the rule accepts.
PadState menu_wait_press(MenuRepeat *r);
// The next reading that differs from the last accepted one, or repeats it once the
// interval has passed (an empty mask too).
PadState menu_wait_change(MenuRepeat *r);
// text over what the screen shows, yellow for success, red for failures and resets;
// flipped, then a second's pause
void menu_message(int x, int y, const char *text, int success);
// How a screen shows a result: its own picture with the text at its place.
typedef void (*MenuShow)(const char *text, int success);
// The file requester of a kind, its result shown ("File loaded !", "Can't load file !",
// nothing when the user left); 1 when a file was loaded.
int menu_request_file(int kind, MenuShow show);
// A save's result (0: written) shown; 1 when it was written.
int menu_report_save(int result, MenuShow show);
// A screen's loop: draw, flip, an accepted press to act on, until it gives MENU_CLOSE.
void menu_loop(void (*draw)(void), int (*act)(uint32_t buttons));
// UP and DOWN move row round 0 .. rows - 1; 1 when one of them was held.
int menu_move_row(int32_t *row, int rows, uint32_t buttons);
// LEFT, RIGHT, A or B alone, the buttons that act on a row; -1, 1, 0, 0 as a direction.
int menu_acts_on_row(uint32_t buttons);
int menu_direction(uint32_t buttons);

// 1 when it closes without ending the process.
int menu_run_main(void);
void menu_draw_main(void);
// One accepted mask: MENU_CLOSE and MENU_CLEAR_REPEAT flags.
int menu_main_buttons(uint32_t buttons);
// 0 when cancelled; does not return when confirmed.
int menu_confirm_exit(void);
// The file requester for programs (1) or 5200 cartridges (2); 1 when one was loaded.
int menu_load_file(int kind);
void menu_edit_comment(void);
// Make buf exactly n characters long, padding with blanks or cutting.
void menu_pad_text(char *buf, int n);

void menu_run_keyboard(void);
void menu_draw_keyboard(void);
int menu_keyboard_buttons(uint32_t buttons);

int menu_run_settings(void);
void menu_draw_settings(void);
int menu_settings_buttons(uint32_t buttons);
// The defaults, shown over the settings menu with a message; the caller redraws.
void menu_reset_settings(void);

// Button mapping: once per frame the 12 buttons become an Atari key code, the emulated
// joystick, console keys and hot keys, through a base layer and two layers selected by
// holding a shoulder button. Also plays typed key sequences and auto-fire.
#pragma once

#include <cstdint>

#include "frontend/pad.h"

#define KEYMAP_ACTION_COUNT 137
#define KEYMAP_BUTTON_COUNT 16  // the 12 buttons and the four analog directions
#define KEYMAP_KEY_NAME_COUNT 48

// Layer entries besides action numbers
enum {
	KEYMAP_NONE = -1,
	KEYMAP_HOLD_L = -2,
	KEYMAP_HOLD_R = -3,
};

// Action ranges and the actions named elsewhere
enum {
	KEYMAP_FIRST_SPECIAL = 114,  // 114-117 special key codes
	KEYMAP_FIRST_JOY = 118,      // 118-123 joystick
	KEYMAP_FIRST_CONSOLE = 124,  // 124-126 console keys
	KEYMAP_FIRST_HOTKEY = 127,   // 127-136 front-end hot keys
	KEYMAP_ACTION_DELETE = 13,
	KEYMAP_ACTION_TAB = 25,
	KEYMAP_ACTION_RETURN = 78,
	KEYMAP_ACTION_SPACE = 84,
	KEYMAP_ACTION_JOY_FIRE1 = 122,
	KEYMAP_ACTION_C_FPS = 127,
	KEYMAP_ACTION_C_SCREEN = 136,
};

enum {
	KEYMAP_BUTTON_B = 6,
	KEYMAP_BUTTON_SELECT = 8,
	KEYMAP_BUTTON_START = 9,
};

// The character the UI key sends from a typed sequence or the virtual keyboard
#define KEYMAP_CHAR_UI 12

struct KeymapAction {
	int32_t index;
	int32_t code;     // Atari key code (0x40 SHIFT, 0x80 CONTROL), console bits or a special code
	int32_t shifted;  // 1 for characters typed with SHIFT
	char name[12];
};

struct KeymapCharAction {
	int32_t action;
	int32_t character;
};

// Data
extern const KeymapAction keymap_actions[KEYMAP_ACTION_COUNT];
extern const char KEYMAP_KEY_NAMES[KEYMAP_KEY_NAME_COUNT][20];
extern const KeymapCharAction KEYMAP_CHAR_ACTIONS[];
extern const int KEYMAP_CHAR_ACTION_COUNT;
extern const int32_t KEYMAP_DEFAULT_BASE[KEYMAP_BUTTON_COUNT];
extern const int32_t KEYMAP_DEFAULT_L[KEYMAP_BUTTON_COUNT];
extern const int32_t KEYMAP_DEFAULT_R[KEYMAP_BUTTON_COUNT];
extern const int32_t KEYMAP_UI_MAP[KEYMAP_BUTTON_COUNT];

// Layers
extern int32_t keymap_layer_base[KEYMAP_BUTTON_COUNT];
extern int32_t keymap_layer_l[KEYMAP_BUTTON_COUNT];
extern int32_t keymap_layer_r[KEYMAP_BUTTON_COUNT];

// State
extern int keymap_hold_l;
extern int keymap_hold_r;
extern int32_t keymap_button_action[KEYMAP_BUTTON_COUNT];
extern PadState keymap_prev_buttons;
extern int keymap_key_code;   // returned to the core; MACHINE_KEY_NONE when no key
extern int keymap_key_held;
// pressed flags of JOY_UP, JOY_DOWN, JOY_LEFT, JOY_RIGHT, JOY_FIRE1, JOY_FIRE2
extern int keymap_joy_state[6];
extern int keymap_ui_active;  // the built-in text menus run with the core-UI map
extern int keymap_first_poll;

// The virtual keyboard as the poll sees it
extern int keymap_keyboard_visible;

int keymap_poll(void);
void keymap_apply_action(int action, int pressed);
void keymap_button_event(int button, int pressed);
void keymap_reset_defaults(void);
void keymap_set_hotkeys(void);
void keymap_install_ui_map(void);
void keymap_restore_user_map(void);
// 0 when read or written, 1 when the file did not open
int keymap_read_file(const char *path);
int keymap_write_file(const char *path);
void keymap_queue_ui_key(void);
int keymap_action_for_char(int c);
int keymap_keyboard_shown(void);
void keymap_set_autofire(int on);
void keymap_wait_release(void);
// One input step of the shown virtual keyboard: 0, 1 (SELECT), 2 (START) or 12 (UI).
int keymap_keyboard_step(void);
// Forget presses, releases, layer holds, sequences and timers: the state of a fresh start.
void keymap_reset_state(void);

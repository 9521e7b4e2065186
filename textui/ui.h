// The built-in text menus: a 40 x 24 text screen in the OS character set drawn into
// screen_buffer, keys from the front end's poll, and the emulator's own menus on top of
// one driver of nine operations.
#pragma once

#include <cstdint>

#define UI_PATH_SIZE 4096
#define UI_SCREEN_LEFT 32  // pixel of cell (0, 0) in screen_buffer
#define UI_SCREEN_TOP 24
#define UI_COLUMNS 40
#define UI_ROWS 24
#define UI_COLOR_FG 0x9A
#define UI_COLOR_BG 0x94
#define UI_VERSION_TITLE "Korbelin Emulator, Version 2.0.2"

// UiMenuItem flags: the low four bits give the kind; flags 0 hide the entry.
enum {
	UI_ITEM_HIDDEN = 0x00,
	UI_ITEM_ACTION = 0x01,
	UI_ITEM_CHECKBOX = 0x02,
	UI_ITEM_FILESEL = 0x03,
	UI_ITEM_SUBMENU = 0x04,
	UI_ITEM_TYPE_MASK = 0x0F,
	UI_ITEM_CHECKED = 0x10,
	UI_ITEM_TIP = 0x20,  // the suffix is the hint line, not a second column
};

// A menu entry; an array ends at the first entry without item text. A negative value
// marks a label row that Up and Down step over.
struct UiMenuItem {
	uint16_t flags;
	int16_t value;
	const char *prefix;
	const char *item;
	const char *suffix;
};

// select flags
enum { UI_SELECT_POPUP = 1, UI_SELECT_DRAG = 2 };
// how an entry was chosen (select's kind out-parameter)
enum {
	UI_USER_SELECT = 1,     // Return
	UI_USER_TOGGLE = 2,     // Space
	UI_USER_DELETE = 3,     // Backspace
	UI_USER_DRAG_UP = 4,
	UI_USER_DRAG_DOWN = 5,
};

// The ATASCII codes the key reader returns.
enum {
	UI_KEY_ESCAPE = 0x1B,
	UI_KEY_UP = 0x1C,
	UI_KEY_DOWN = 0x1D,
	UI_KEY_LEFT = 0x1E,
	UI_KEY_RIGHT = 0x1F,
	UI_KEY_SPACE = 0x20,
	UI_KEY_CLEAR = 0x7D,
	UI_KEY_CLEAR_SHIFTED = 0x9C,
	UI_KEY_BACKSPACE = 0x7E,
	UI_KEY_TAB = 0x7F,
	UI_KEY_RETURN = 0x9B,
	UI_KEY_DELETE = 0xFE,
};

typedef const char (*UiDirList)[UI_PATH_SIZE];

struct UiDriver {
	// value of the chosen entry; -1 Escape or nothing shown, -2 Tab
	int (*select)(const char *title, int flags, int default_value, const UiMenuItem *items, int *kind);
	// the chosen number; current on Escape, Tab or a range that cannot be shown
	int (*select_int)(int current, int lowest, int highest);
	int (*edit_string)(const char *title, char *buffer, int size);  // 1 accepted, 0 Escape
	// path is a UI_PATH_SIZE buffer; 1 and the path, or 0
	int (*get_save_filename)(char *path, UiDirList dirs, int n);
	int (*get_load_filename)(char *path, UiDirList dirs, int n);
	int (*get_directory_path)(char *path);
	int (*message)(const char *text);                          // the key that dismissed it
	int (*info_screen)(const char *title, const char *lines);  // texts one after another, ended by "\n..."
	void (*init)(void);
};

extern UiDriver ui_driver_basic;
extern UiDriver *ui_driver;  // always ui_driver_basic

// The driver's state.
extern uint8_t ui_font[1024];  // 128 glyphs in ATASCII order
extern int ui_font_loaded;
extern int ui_pending_action;  // -1, or a main-menu value to carry out at once
extern int ui_key_repeat;      // auto-repeat countdown in 16 ms ticks
// ATASCII typed by each Atari key code (bit 6 Shift, bit 7 Control); 0 types nothing
extern const uint8_t ui_key_to_atascii[256];

// Main-menu values
enum {
	UI_MENU_DISK = 0,
	UI_MENU_CARTRIDGE = 1,
	UI_MENU_RUN = 2,
	UI_MENU_SYSTEM = 3,
	UI_MENU_SOUND = 4,
	UI_MENU_SOUND_RECORDING = 5,
	UI_MENU_DISPLAY = 6,
	UI_MENU_SETTINGS = 7,
	UI_MENU_SAVE_STATE = 8,
	UI_MENU_LOAD_STATE = 9,
	UI_MENU_SAVE_SCREENSHOT = 10,
	UI_MENU_SAVE_SCREENSHOT_INTERLACED = 11,
	UI_MENU_BACK = 12,
	UI_MENU_WARM_START = 13,
	UI_MENU_COLD_START = 14,
	UI_MENU_MONITOR = 15,
	UI_MENU_ABOUT = 16,
	UI_MENU_EXIT = 17,
	UI_MENU_TAPE = 18,
	UI_MENU_CONTROLLER = 19,
};

// The last path used per purpose, kept for the life of the process.
extern char ui_program_path[UI_PATH_SIZE];
extern char ui_cart_path[UI_PATH_SIZE];
extern char ui_tape_path[UI_PATH_SIZE];
extern char ui_state_path[UI_PATH_SIZE];
extern char ui_screenshot_path[UI_PATH_SIZE];
extern char ui_disk_path[UI_PATH_SIZE];
extern char ui_diskset_path[UI_PATH_SIZE];

// A cartridge went in or a program was run: on leaving, the front end loads the files
// of the game its file names.
extern int ui_game_files_pending;
extern char ui_game_path[UI_PATH_SIZE];
extern char ui_crash_text[44];

// The messages of every file action, shown with ui_message_printf and the path.
#define UI_MESSAGE_CANT_LOAD "Can't load \"%s\""
#define UI_MESSAGE_CANT_SAVE "Can't save \"%s\""
#define UI_MESSAGE_CREATED "Created \"%s\""

// One visit of the menus (the crash dialog first when cpu_crash_code >= 0).
void ui_run(void);
// a type 1-42 whose image is kb KB long, or 0
int ui_select_cartridge_type(int kb);
void ui_message_printf(const char *format, const char *argument);
// A file picked in the file selector (UI_PICK_LOAD) or named in the name field, starting from
// path and offering one of the two directory lists with Tab; 1 when picked.
enum { UI_PICK_LOAD, UI_PICK_SAVE };
enum { UI_DIRS_SOFTWARE, UI_DIRS_SAVED };
int ui_pick_file(int save, char *path, int dirs);
// A check box entry showing on (nonzero) or off.
void ui_set_checkbox(UiMenuItem *item, int on);
void ui_cartridge_management(void);
void ui_disk_management(void);
void ui_emulator_settings(void);

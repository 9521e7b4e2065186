// The file browser: every file the user loads is picked here, from folders remembered
// per kind of file; subdirectories first, then the files of the kind, sorted; a slot
// thumbnail and comment line as preview; type-ahead through the virtual keyboard;
// deleting files; the chosen file loaded with the loader of its kind.
#pragma once

#include <cstdint>

#define BROWSER_MAX_ENTRIES 2048
#define BROWSER_PATH_SIZE 256
#define BROWSER_NAME_SIZE 257  // 255 characters, a "/" for directories, the NUL
#define BROWSER_ROWS 20
#define BROWSER_COLUMNS 52
#define BROWSER_FOLDER_COUNT 5

// File kinds, by the text after the last "." of a name
enum {
	BROWSER_KIND_NONE = 0,
	BROWSER_KIND_PROGRAM = 1,  // .rom .bin .atr
	BROWSER_KIND_5200 = 2,     // .a52
	BROWSER_KIND_STATE = 3,    // .sta
	BROWSER_KIND_KEYMAP = 4,   // .kbd
	BROWSER_KIND_JOYSTICK = 5, // .joy
	BROWSER_KIND_CHEATS = 6,   // .cht
	BROWSER_KIND_ZIP = 7,      // .zip
	BROWSER_KIND_SETTINGS = 8, // .set
};

struct BrowserEntry {
	uint8_t is_dir;
	char name[BROWSER_NAME_SIZE];  // a directory's ends in "/", except ".."
};

// Listing
extern BrowserEntry browser_entries[BROWSER_MAX_ENTRIES];
extern BrowserEntry *browser_entry_ptrs[BROWSER_MAX_ENTRIES];  // in display order
extern int browser_count;
extern int32_t browser_kind;    // the kind the current request lists
extern int32_t browser_cursor;  // kept between requests while it fits the listing
extern int browser_last_letter;  // type-ahead: the last letter typed
extern int browser_letter_pos;   // and the index of its last match, -1 none

// Folders by kind (keymap, joystick, settings, cheats, everything else), made on the
// first request; each becomes the directory its last file was chosen in.
extern char browser_folders[BROWSER_FOLDER_COUNT][BROWSER_PATH_SIZE];
extern int browser_folders_ready;

// 1 when a file was chosen and loaded (or needs no loading), -1 when it is gone or its
// loader failed, 0 when the user left.
int browser_request_file(int kind);
// 1 with path = folder + name of the chosen file and folder = its directory (both
// BROWSER_PATH_SIZE bytes), 0 when the user left (both unchanged).
int browser_run(char *path, char *folder);
// Fill the listing for browser_kind; an unreadable directory leaves it empty (or "..").
void browser_read_directory(const char *dir);
// The names of dir's subdirectories (hidden ones left out), each ending in "/", sorted,
// as copies the caller frees; at most max of them. Returns how many.
int browser_list_subdirectories(const char *dir, int max, char **out);
int browser_file_kind(const char *name);
// Directories first, then names without regard to the case of ASCII letters.
int browser_compare_entries(const BrowserEntry *a, const BrowserEntry *b);
// Quicksort of ptrs[lo..hi], both ends included.
void browser_sort_entries(BrowserEntry **ptrs, int lo, int hi);

// The screen in steps, as browser_run drives it: open a folder, draw, one accepted
// button mask (1 when a file was chosen, 0 when the user left, -1 to go on).
void browser_open(const char *folder);
void browser_draw(void);
int browser_press(uint32_t buttons, char *path, char *folder);

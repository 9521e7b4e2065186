// The front end's state record: the game in play, its five save slots (state file and
// thumbnail) and ten cheats, the front end's settings and their per-game files, and the
// comment and thumbnail indexes of the file browser. File functions return 0 on success.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>

struct SDL_Surface;

#define FE_PATH_SIZE 256
#define FE_SLOT_COUNT 5
#define FE_CHEAT_COUNT 10

struct FeSlot {
	SDL_Surface *thumbnail;
	uint8_t exists;
	uint8_t has_thumbnail;
	int32_t mtime;
};

struct FeCheat {
	uint8_t type;  // 0 empty, 1 active, anything else kept but inactive
	uint16_t addr;
	uint8_t value;
	char comment[25];
};

struct FeState {
	FeSlot slots[FE_SLOT_COUNT];
	FeCheat cheats[FE_CHEAT_COUNT];
	int32_t comment_exists;
	char game_name[FE_PATH_SIZE];
	char base_dir[FE_PATH_SIZE];
	int32_t screenshot_counter;
	int32_t cpu_clock;
	int32_t reverse_analog;
	int32_t clock_applied;
	int32_t view_fps;
	int32_t fps_value;
	int32_t snd_enable;
	int32_t render_mode;
	int32_t speed_limiter;
	int32_t vsync;
	int32_t kbd_transparency;
	int32_t skip_max_frame;
	int32_t skip_countdown;
	int32_t autofire_enabled;
	int32_t autofire_phase;
	int32_t autofire_period;
};

extern FeState fe_state;

void fe_default_settings(void);
// "<base_dir>/<folder>/<game_name>.<ext>" into a 256-byte buffer; 0 when it does not fit
int fe_game_file_path(char *out, const char *folder, const char *ext);
// "<base_dir>/save/sav_<game_name>_<n>.<ext>"; 0 when it does not fit
int fe_slot_path(char *out, int n, const char *ext);
// The front end's text files: lines of at most 511 characters cut at LF and CR; each
// "key=value" line is handed on, comments ("#") and lines without "=" are skipped.
void fe_read_setting_lines(FILE *f, const std::function<void(const char *key, const char *value)> &fn);
void fe_cut_line(char *line);

void fe_set_current_game(const char *name);
// 1 for a slot number outside 0-4
int fe_load_slot(int n);
int fe_save_slot(int n);
int fe_delete_slot(int n);
// -1 when the selected slot is empty
int fe_load_current_slot(void);
int fe_save_current_slot(void);

int fe_write_settings(void);
// 1 when the file did not open (nothing changes)
int fe_read_settings(const char *path);
int fe_read_chosen_settings(const char *path);
void fe_apply_cpu_clock(int mhz);

// Every cheat is cleared first; 1 when the file did not open.
int cheat_read_file(const char *path);
int cheat_read_chosen_file(const char *path);
int cheat_write_file(void);
void cheat_apply(void);

int fe_write_joystick_file(void);
int fe_write_keymap_file(void);

// The browser's previews: the first line of the comment of a file's game (null when
// none), and its first slot thumbnail loaded into fe_preview_surface (1 when one loaded).
char *fe_find_comment(const char *entry);
void fe_scan_comments(void);
int fe_find_thumbnail(const char *entry);
void fe_scan_thumbnails(void);

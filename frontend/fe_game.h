// The front end's state record: the game in play, its save slots and cheats, and the
// front end's settings. Not built yet: the save slots, the settings and cheat files and
// the comment and thumbnail indexes (the readers report a missing file).
#pragma once

#include <cstdint>

struct SDL_Surface;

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
	FeSlot slots[5];
	FeCheat cheats[10];
	int32_t comment_exists;
	char game_name[256];
	char base_dir[256];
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
void fe_set_current_game(const char *name);
// 0 when read, nonzero when the file did not open
int fe_read_settings(const char *path);
int cheat_read_file(const char *path);
void fe_apply_cpu_clock(int mhz);

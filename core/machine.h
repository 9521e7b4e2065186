// Machine control: start-up, the emulated frame, cold and warm start, the exit,
// the OS patches and the ROM images with the built-in replacement OS.
#pragma once

enum {
	MACHINE_TYPE_OSA = 0,
	MACHINE_TYPE_OSB = 1,
	MACHINE_TYPE_XLXE = 2,
	MACHINE_TYPE_5200 = 3,
};

// lines per frame, used directly as such
enum {
	TV_MODE_NTSC = 262,
	TV_MODE_PAL = 312,
};

// special values of input_key_code
enum {
	MACHINE_KEY_NONE = -1,
	MACHINE_KEY_WARMSTART = -2,
	MACHINE_KEY_COLDSTART = -3,
	MACHINE_KEY_EXIT = -4,
	MACHINE_KEY_BREAK = -5,
	MACHINE_KEY_UI = -7,
	MACHINE_KEY_SCREENSHOT = -8,
	MACHINE_KEY_SCREENSHOT_INTERLACED = -9,
};

// Machine configuration (set by the configuration file, the command line and the menus)
extern int machine_type;
extern int machine_ram_kb;            // 320 is RAMBO, 321 COMPY SHOP
extern int machine_tv_mode;
extern int machine_disable_basic;
extern int machine_refresh_ratio;     // SCREEN_REFRESH_RATIO

// Frame bookkeeping
extern int machine_refresh_counter;
extern int machine_frame_drawn;
extern int machine_frame_count;
extern int machine_accurate_skipped;

// ROM images
extern int machine_have_basic;
extern const unsigned char machine_builtin_os[8192];

// The front end's part in start-up, the frame and the exit. The core has no SDL:
// the program installs its own operations here; tests and benchmarks keep the
// defaults, which do nothing (and whose exit never enters a monitor).
struct MachineFrontend {
	void (*start)(void);                          // state, settings, media layer, the "default" game's files
	int (*init_display)(int *argc, char **argv);   // runs in its place among the unit initialisers
	int (*exit)(int run_monitor);                  // 1: the emulation goes on
	void (*pause_sound)(void);                    // around every outermost visit of the menus
	void (*resume_sound)(void);
	void (*frame_hook)(void);
	void (*palette_changed)(void);                 // palette_current now points elsewhere

	// The built-in menus' screen and keys. Without a key source (poll_keycode null) the
	// menus cannot be used and a visit ends at once, leaving the machine as it was.
	void (*display_frame)(void);                   // show screen_buffer now
	void (*pace_ui)(void);                         // wait for the next 16 ms step
	int (*poll_keycode)(void);                     // the key held now, MACHINE_KEY_NONE or a special code
	// The rectangle of screen_buffer pixels the front end draws over now (the shown virtual
	// keyboard): 1 and the rectangle, or 0 when nothing is covered.
	int (*covered_area)(int *x, int *y, int *width, int *height);
	void (*limit_speed)(void);                     // the speed limiter alone
	void (*install_ui_map)(void);                  // buttons send the menus' key codes
	void (*restore_user_map)(void);
	int (*set_frame_skip)(int frames);             // returns the previous frame skip
	int (*load_game_files)(const char *path);      // the per-game files of the game a file belongs to
	char *(*describe_key_joystick)(int stick, char *out, int size);  // stick 0 or 1
	int *key_joystick_enabled[2];                  // the two keyboard joysticks' switches
};
extern MachineFrontend machine_frontend;

int machine_initialise(int *argc, char **argv);
int machine_setup(void);
void machine_find_roms(const char *directory, int only_unset);
// The ROM names searched for, per path in the order OS/A, OS/B, XL/XE, 5200, BASIC, and
// the name each path gets when none of them is found.
extern const char *const *const ROM_CANDIDATE_NAMES[5];
extern const char *const ROM_DEFAULT_NAMES[5];
// The shared ROM folder searched after the current directory (tests point it elsewhere).
extern const char *machine_rom_share_dir;

void machine_run_frame(void);
void machine_cold_start(void);
void machine_warm_start(void);
int machine_exit(int run_monitor);
void machine_patch_os(void);
void machine_reapply_patches(void);

// File types by content (machine_detect_file_type)
enum {
	FILE_TYPE_UNKNOWN = 0,
	FILE_TYPE_ATR,
	FILE_TYPE_XFD,
	FILE_TYPE_ATR_GZ,
	FILE_TYPE_XFD_GZ,
	FILE_TYPE_DCM,
	FILE_TYPE_XEX,
	FILE_TYPE_BAS,
	FILE_TYPE_LST,
	FILE_TYPE_CART,
	FILE_TYPE_ROM,
	FILE_TYPE_CAS,
	FILE_TYPE_BOOT_TAPE,
	FILE_TYPE_STATE,
	FILE_TYPE_STATE_GZ,
};
int machine_detect_file_type(const char *path);
// The type machine_open_file would open the file as, or FILE_TYPE_UNKNOWN when it would
// refuse it: the detection, then the unit's own check of the content (a disk image's
// header and geometry, a cartridge of one known type); nothing changes.
int machine_check_file(const char *path);
// the detected type on success, FILE_TYPE_UNKNOWN when not recognised or refused; a file
// that fails machine_check_file is refused before anything changes
int machine_open_file(const char *path, int reboot, int drive, int read_only);

int machine_read_rom_file(const char *path, unsigned char *buffer, int size);
int machine_load_roms(void);

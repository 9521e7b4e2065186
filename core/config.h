// The configuration file: KEY=value lines after one banner line.
#pragma once

#define CONFIG_PATH_SIZE 4096
#define CONFIG_MAX_DIRS 8
#define CONFIG_BANNER "Korbelin Emulator, Version 2.0.2"

extern char config_os_a_rom[CONFIG_PATH_SIZE];
extern char config_os_b_rom[CONFIG_PATH_SIZE];
extern char config_xlxe_rom[CONFIG_PATH_SIZE];
extern char config_5200_rom[CONFIG_PATH_SIZE];
extern char config_basic_rom[CONFIG_PATH_SIZE];
// the five ROM paths in the order OS/A, OS/B, XL/XE, 5200, BASIC
extern char *const config_rom_paths[5];

extern char config_atari_files_dirs[CONFIG_MAX_DIRS][CONFIG_PATH_SIZE];
extern int config_atari_files_dir_count;
extern char config_saved_files_dirs[CONFIG_MAX_DIRS][CONFIG_PATH_SIZE];
extern int config_saved_files_dir_count;

extern char config_file_name[CONFIG_PATH_SIZE];

// null or "" reads the default locations; 1 when a file was read
int config_read(const char *path);
// 1 on success; the old file survives a failed write
int config_write(void);
// A path buffer whose first character is a newline holds no path.
inline bool config_path_is_set(const char *path) { return path[0] != '\n'; }

// Game loading: the machine for the file, a rebuilt machine, the file opened through the
// core, and the game's own mapping, joystick, cheat and settings files; plain files or
// the first fitting member of a zip archive. Also the front end's reset and hot keys.
// The loaders return 0 on success, 1 on failure; only a success names the game and reads
// its files. A file (or zip member) that would be refused is refused before the machine
// or the extraction folder is touched; a program that fails only once the machine has been
// rebuilt leaves the default game in play, with its files.
#pragma once

#define FE_EXTRACT_FOLDER "roms"
#define FE_PROGRAM_WORDS "rom.bin.atr"
#define FE_5200_WORDS ".a52"

// disk images and programs for the 400/800/XL/XE, forced to a 64 KB XL/XE
int fe_load_program(const char *path, int from_zip);
// 5200 cartridges, forced to the 5200
int fe_load_cartridge_5200(const char *path, int from_zip);
int fe_load_state_and_game_files(const char *path);
// set the game from a file name and load its files; the settings file's result
int fe_load_game_files(const char *path);
// the current game's files, in the order mapping, joystick, cheats, settings
int fe_load_current_game_files(void);
void fe_reset_machine(void);
// actions 127-136; other values do nothing
void fe_run_hotkey(int action);

// The 5200 type of a raw image that fits several types: the one of its size, else
// the standard 32 KB cartridge, never a type larger than the image.
int fe_5200_type_for_size(int kb);

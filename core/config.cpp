/*
 * Reads KEY=value settings into global variables of this and other modules, and writes them back.
 * config_read chooses the file, takes its first line as a banner and passes the others to
 * apply_line, which splits each one and finds the setting its key belongs to. config_write builds
 * a new file from the current globals, so lines that were not understood on reading are not
 * carried over. It writes to the name config_read left in config_file_name, so a read has to come
 * first. Settings missing from the file keep the value they had.
 */
#include "core/config.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/log.h"
#include "core/machine.h"
#include "core/memory.h"
#include "core/util.h"
#include "io/devices.h"
#include "io/hdev.h"
#include "io/pdev.h"
#include "io/pokey.h"
#include "io/sio.h"
#include "io/sound.h"

// The newline in the first character is the unset mark that config_path_is_set tests. An empty
// string would count as a set path, and the ROM search would then skip it.
char config_os_a_rom[CONFIG_PATH_SIZE] = "\n";
char config_os_b_rom[CONFIG_PATH_SIZE] = "\n";
char config_xlxe_rom[CONFIG_PATH_SIZE] = "\n";
char config_5200_rom[CONFIG_PATH_SIZE] = "\n";
char config_basic_rom[CONFIG_PATH_SIZE] = "\n";
// The index is shared with ROM_CANDIDATE_NAMES, ROM_DEFAULT_NAMES and the rom numbers in
// PATH_KEYS, so a new order here has to be made in all of them.
char *const config_rom_paths[5] = {config_os_a_rom, config_os_b_rom, config_xlxe_rom,
                                   config_5200_rom, config_basic_rom};

// Entries 0 to count - 1 are in use. add_dir appends them in the order of the file, and
// config_write puts them out in that same order.
char config_atari_files_dirs[CONFIG_MAX_DIRS][CONFIG_PATH_SIZE];
int config_atari_files_dir_count = 0;
char config_saved_files_dirs[CONFIG_MAX_DIRS][CONFIG_PATH_SIZE];
int config_saved_files_dir_count = 0;

// Holds the user file's name even when the settings came from the system-wide file, so
// config_write creates or replaces the user's file and leaves the system one alone.
char config_file_name[CONFIG_PATH_SIZE];

namespace {

const char SYSTEM_CONFIG[] = "/etc/korbelin.cfg";
const char USER_CONFIG[] = ".korbelin.cfg";

// apply_line copies into hdev_dirs with CONFIG_PATH_SIZE as the bound, so a smaller buffer there
// would be overrun by a long path.
static_assert(HDEV_PATH_SIZE >= CONFIG_PATH_SIZE, "H: directories take configuration paths");

struct PathKey {
	const char *key;
	// Has to point to at least CONFIG_PATH_SIZE bytes, the bound used for the copy.
	char *value;
	// the ROM's place in config_rom_paths, -1 for the other paths; an empty ROM path
	// leaves it unset, so start-up searches for the ROM
	int rom;
};

// the ROM keys first, in the order the file holds them
const PathKey PATH_KEYS[] = {
	{"OS/A_ROM", config_os_a_rom, 0},   {"OS/B_ROM", config_os_b_rom, 1},
	{"XL/XE_ROM", config_xlxe_rom, 2},  {"BASIC_ROM", config_basic_rom, 4},
	{"5200_ROM", config_5200_rom, 3},   {"H1_DIR", hdev_dirs[0], -1},
	{"H2_DIR", hdev_dirs[1], -1},       {"H3_DIR", hdev_dirs[2], -1},
	{"H4_DIR", hdev_dirs[3], -1},
};

struct FlagKey {
	const char *key;
	int *value;
	// False for a key that is understood when read but left out by config_write, so such a setting
	// does not survive a rewrite of the file.
	bool written;
};

const FlagKey FLAG_KEYS[] = {
	{"DISABLE_BASIC", &machine_disable_basic, true},
	{"ENABLE_SIO_PATCH", &sio_patch_enabled, true},
	{"ENABLE_H_PATCH", &hdev_patch_enabled, true},
	{"ENABLE_P_PATCH", &pdev_patch_enabled, true},
	{"ENABLE_R_PATCH", &devices_r_patch_enabled, false},
	{"ENABLE_NEW_POKEY", &pokey_new_enabled, true},
	{"STEREO_POKEY", &pokey_stereo, true},
	{"SPEAKER_SOUND", &sound_speaker_enabled, true},
};

struct NamedValue {
	const char *name;
	int value;
};

// config_write prints "Atari " followed by its own short name, and the result has to equal one of
// these strings or the next read rejects it.
const NamedValue MACHINE_TYPES[] = {
	{"Atari OS/A", MACHINE_TYPE_OSA}, {"Atari OS/B", MACHINE_TYPE_OSB},
	{"Atari XL/XE", MACHINE_TYPE_XLXE}, {"Atari 5200", MACHINE_TYPE_5200},
};

// Both 320 KB layouts need a number of their own, so 321 stands for the COMPY SHOP one. A bare
// "320" matches no entry and is refused.
const NamedValue RAM_SIZES[] = {
	{"16", 16}, {"48", 48}, {"52", 52}, {"64", 64}, {"128", 128}, {"192", 192},
	{"320 (RAMBO)", 320}, {"320 (COMPY SHOP)", 321}, {"576", 576}, {"1088", 1088},
};

const NamedValue TV_MODES[] = {{"PAL", TV_MODE_PAL}, {"NTSC", TV_MODE_NTSC}};

// Compares the whole name, case included. On a miss *out is left alone, so an invalid value in the
// file keeps the setting that was in force.
template <size_t N>
bool lookup(const NamedValue (&table)[N], const char *name, int *out)
{
	for (const NamedValue &entry : table)
		if (strcmp(entry.name, name) == 0) {
			*out = entry.value;
			return true;
		}
	return false;
}

bool is_obsolete_key(const char *key)
{
	return strcmp(key, "DISK_DIR") == 0 || strcmp(key, "ROM_DIR") == 0 ||
	       strcmp(key, "EXE_DIR") == 0 || strcmp(key, "STATE_DIR") == 0;
}

void add_dir(char (*dirs)[CONFIG_PATH_SIZE], int *count, const char *value, const char *key)
{
	// A directory beyond CONFIG_MAX_DIRS is logged and dropped; the ones already stored stay.
	if (*count >= CONFIG_MAX_DIRS) {
		log_print("All %s slots used!", key);
		return;
	}
	util_strlcpy(dirs[(*count)++], value, CONFIG_PATH_SIZE);
}

// Works inside the caller's buffer: the '=' becomes the end of the key, and key and value are
// trimmed in place. The first table or test that knows the key ends the search.
void apply_line(char *line, bool *obsolete_seen)
{
	util_chomp(line);
	// The first '=' splits the line, so a value may contain more of them: "H1_DIR=/a=b" gives the
	// value "/a=b".
	char *eq = strchr(line, '=');
	if (eq == nullptr) {
		log_print("Ignored config line: %s", line);
		return;
	}
	*eq = '\0';
	char *key = line;
	char *value = eq + 1;
	util_trim(key);
	util_trim(value);

	for (const PathKey &p : PATH_KEYS)
		if (strcmp(key, p.key) == 0) {
			util_strlcpy(p.value, p.rom >= 0 && value[0] == '\0' ? "\n" : value, CONFIG_PATH_SIZE);
			return;
		}
	if (strcmp(key, "ATARI_FILES_DIR") == 0) {
		add_dir(config_atari_files_dirs, &config_atari_files_dir_count, value, key);
		return;
	}
	if (strcmp(key, "SAVED_FILES_DIR") == 0) {
		add_dir(config_saved_files_dirs, &config_saved_files_dir_count, value, key);
		return;
	}
	// An obsolete key that is empty or "." asks for nothing, so it does not bring up the notice
	// that config_read prints once after the last line.
	if (is_obsolete_key(key)) {
		if (value[0] != '\0' && strcmp(value, ".") != 0)
			*obsolete_seen = true;
		return;
	}
	if (strcmp(key, "HD_READ_ONLY") == 0) {
		hdev_read_only = util_parse_dec(value);
		return;
	}
	if (strcmp(key, "SCREEN_REFRESH_RATIO") == 0) {
		machine_refresh_ratio = util_parse_dec(value);
		return;
	}
	if (strcmp(key, "PRINT_COMMAND") == 0) {
		if (!pdev_set_print_command(value))
			log_print("Unsafe PRINT_COMMAND ignored");
		return;
	}
	for (const FlagKey &f : FLAG_KEYS)
		if (strcmp(key, f.key) == 0) {
			*f.value = util_parse_bool(value);
			return;
		}
	// Accepted without effect, which keeps it from being logged as unrecognized.
	if (strcmp(key, "SERIO_SOUND") == 0)
		return;
	if (strcmp(key, "MACHINE_TYPE") == 0) {
		if (!lookup(MACHINE_TYPES, value, &machine_type))
			log_print("Invalid machine type: %s", value);
		return;
	}
	if (strcmp(key, "RAM_SIZE") == 0) {
		if (!lookup(RAM_SIZES, value, &machine_ram_kb))
			log_print("Invalid RAM size: %s", value);
		return;
	}
	if (strcmp(key, "DEFAULT_TV_MODE") == 0) {
		if (!lookup(TV_MODES, value, &machine_tv_mode))
			log_print("Invalid TV Mode: %s", value);
		return;
	}
	log_print("Unrecognized variable: %s", key);
}

} // namespace

// Returns 0 when neither the user file nor the system one opens; the globals are then unchanged
// apart from config_file_name.
int config_read(const char *path)
{
	if (path != nullptr && path[0] != '\0') {
		util_strlcpy(config_file_name, path, CONFIG_PATH_SIZE - 1);
	} else {
		// Without HOME the bare file name is used, which is relative to the current directory.
		const char *home = getenv("HOME");
		if (home != nullptr)
			util_join_path(config_file_name, home, USER_CONFIG, sizeof config_file_name);
		else
			util_strlcpy(config_file_name, USER_CONFIG, sizeof config_file_name);
	}

	FILE *f = fopen(config_file_name, "r");
	if (f == nullptr) {
		if (errno == ENOENT)
			log_print("User config file '%s' not found.", config_file_name);
		else
			log_print("User config file '%s' cannot be read: %s", config_file_name, strerror(errno));
		log_print("Trying system wide config file: %s", SYSTEM_CONFIG);
		f = fopen(SYSTEM_CONFIG, "r");
		if (f == nullptr) {
			log_print("No configuration file found, will create fresh one from scratch:");
			return 0;
		}
	}

	// This line is logged as the banner and not parsed, so a setting placed on it has no effect.
	std::string line;
	util_read_line(f, line);  // however long, so that every path that can be written reads back
	log_print("Using Korbelin config file: %s\nCreated by %s", config_file_name, line.c_str());

	bool obsolete_seen = false;
	// data() gives a writable, null-terminated buffer, which apply_line needs because it cuts the
	// line up in place.
	while (util_read_line(f, line))
		apply_line(line.data(), &obsolete_seen);
	if (obsolete_seen)
		log_print("DISK_DIR, ROM_DIR, EXE_DIR and STATE_DIR configuration options\n"
		          "are no longer supported. Please use ATARI_FILES_DIR\n"
		          "and SAVED_FILES_DIR in your Korbelin configuration file.");
	fclose(f);
	mem_fit_ram_size();  // a machine is never built with memory its type cannot hold
	return 1;
}

namespace {

// A file written here is read later by starts from other directories: a ROM that is there
// is stored with its absolute path, and a default name that names no file is stored empty,
// so the next start searches for it again. Other paths (set by hand) stay as they are.
std::string rom_path_to_store(int index)
{
	// Takes an index into config_rom_paths.
	const char *path = config_rom_paths[index];
	if (!config_path_is_set(path) || (strcmp(path, ROM_DEFAULT_NAMES[index]) == 0 && !util_file_exists(path)))
		return "";
	if (path[0] == '/' || !util_file_exists(path))
		return path;
	// The error_code overload reports a failure through error instead of throwing. The size must
	// stay below CONFIG_PATH_SIZE to leave room for the terminating null when the path is read
	// back; otherwise the relative path is stored.
	std::error_code error;
	std::string absolute = std::filesystem::absolute(path, error).string();
	return !error && absolute.size() < CONFIG_PATH_SIZE ? absolute : path;  // never a cut path
}

// Takes the error number as an argument because perror reads errno, which later calls may have
// changed since the failure. The 0 it returns is config_write's own failure result.
int cannot_write(int err)
{
	errno = err;
	perror(config_file_name);
	log_print("Cannot write to config file: %s", config_file_name);
	return 0;
}

} // namespace

int config_write(void)
{
	// A full disk never costs the old file, a link keeps linking to the rewritten file, and
	// a file that may not be written keeps its settings.
	UtilOutputFile out(config_file_name);
	FILE *f = out.stream();
	if (f == nullptr)
		return cannot_write(out.error());
	log_print("Writing config file: %s", config_file_name);

	fprintf(f, "%s\n", CONFIG_BANNER);
	// Rows with rom -1 are the H: directories, which are written further down, after the directory
	// lists.
	for (const PathKey &p : PATH_KEYS)
		if (p.rom >= 0)
			fprintf(f, "%s=%s\n", p.key, rom_path_to_store(p.rom).c_str());
	for (int i = 0; i < config_atari_files_dir_count; i++)
		fprintf(f, "ATARI_FILES_DIR=%s\n", config_atari_files_dirs[i]);
	for (int i = 0; i < config_saved_files_dir_count; i++)
		fprintf(f, "SAVED_FILES_DIR=%s\n", config_saved_files_dirs[i]);
	for (int i = 0; i < 4; i++)
		fprintf(f, "H%c_DIR=%s\n", '1' + i, hdev_dirs[i]);
	fprintf(f, "HD_READ_ONLY=%d\n", hdev_read_only);
	fprintf(f, "PRINT_COMMAND=%s\n", pdev_print_command);
	fprintf(f, "SCREEN_REFRESH_RATIO=%d\n", machine_refresh_ratio);
	// Indexed by machine_type, so the order has to follow the MACHINE_TYPE_ numbers. A number
	// outside 0 to 3 is written as XL/XE.
	const char *type_names[] = {"OS/A", "OS/B", "XL/XE", "5200"};
	fprintf(f, "MACHINE_TYPE=Atari %s\n",
	        type_names[machine_type >= 0 && machine_type <= 3 ? machine_type : MACHINE_TYPE_XLXE]);
	// The two 320 KB layouts are spelled as in RAM_SIZES. Printed as a number, 321 would give
	// "RAM_SIZE=321", which lookup does not find.
	if (machine_ram_kb == 320)
		fputs("RAM_SIZE=320 (RAMBO)\n", f);
	else if (machine_ram_kb == 321)
		fputs("RAM_SIZE=320 (COMPY SHOP)\n", f);
	else
		fprintf(f, "RAM_SIZE=%d\n", machine_ram_kb);
	fprintf(f, "DEFAULT_TV_MODE=%s\n", machine_tv_mode == TV_MODE_PAL ? "PAL" : "NTSC");
	for (const FlagKey &flag : FLAG_KEYS)
		if (flag.written)
			fprintf(f, "%s=%d\n", flag.key, *flag.value);

	// Errors that show up only when the output is finished are reported here, so success is not
	// known before this call.
	int err = out.commit();
	if (err != 0)
		return cannot_write(err);
	return 1;
}

#include "frontend/fe_loader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/cart.h"
#include "core/machine.h"
#include "core/state.h"
#include "core/util.h"
#include "frontend/draw.h"
#include "frontend/fe_display.h"
#include "frontend/fe_game.h"
#include "frontend/joycfg.h"
#include "frontend/keymap.h"
#include "frontend/zip.h"

namespace {

const int CART_5200_STANDARD_32K = 4;

bool file_present(const char *path)
{
	struct stat st;
	return stat(path, &st) == 0;
}

// The game is the file's name without folder and extension ("sav_" rule applied).
void set_game_from_path(const char *path)
{
	char name[FE_PATH_SIZE];
	snprintf(name, sizeof name, "%s", path);
	char *dot = strrchr(name, '.');
	char *slash = strrchr(name, '/');
	if (dot != nullptr && (slash == nullptr || dot > slash))
		*dot = '\0';
	fe_set_current_game(name);
}

// A file the loader can take: true when it would not be refused.
using FileCheck = bool (*)(const char *path);

bool program_fits(const char *path)
{
	return machine_check_file(path) != FILE_TYPE_UNKNOWN;
}

bool cartridge_fits(const char *path)
{
	int r = cart_check_file(path, 1);
	return r != -1 && r != -2;
}

// Whether the member's bytes would be taken, tried on a file of their own beside the
// extraction folder's files, so that a refused member replaces none of them.
bool member_fits(const std::vector<uint8_t> &data, FileCheck fits)
{
	char trial[] = FE_EXTRACT_FOLDER "/.member-XXXXXX";
	int fd = mkstemp(trial);
	if (fd < 0)
		return false;
	close(fd);
	bool ok = util_replace_file(trial, data.data(), data.size()) == 0 && fits(trial);
	remove(trial);
	return ok;
}

// Write the member under its own base name into the extraction folder; file gets that path.
bool extract_member(const char *archive, const std::string &member, FileCheck fits, std::string &file)
{
	std::vector<uint8_t> data;
	if (!zip_read_entry(archive, member.c_str(), data))
		return false;
	size_t cut = member.find_last_of("/\\");
	std::string base = cut == std::string::npos ? member : member.substr(cut + 1);
	if (base.empty() || base == "." || base == ".." || !member_fits(data, fits))
		return false;
	file = std::string(FE_EXTRACT_FOLDER) + "/" + base;
	return util_replace_file(file.c_str(), data.data(), data.size()) == 0;
}

// The file to open: the path itself, or the first fitting member taken out of the archive;
// false, with nothing changed, when there is none or the loader would refuse it.
bool choose_file(const char *path, int from_zip, const char *words, FileCheck fits, std::string &file)
{
	if (!from_zip) {
		file = path;
		return fits(path);
	}
	const char *found = zip_find_entry(path, words);
	if (found == nullptr)
		return false;
	std::string member = found;
	return extract_member(path, member, fits, file);
}

// Only a load that succeeded names the game (a zip's game is the archive's) and brings
// its files: a failed one leaves the slots, comments and settings with the game in play.
int loaded(const char *path)
{
	set_game_from_path(path);
	fe_load_current_game_files();
	return 0;
}

} // namespace

int fe_5200_type_for_size(int kb)
{
	for (int type = 1; type < 43; type++)
		if (cart_is_5200_type(type) && cart_type_kb[type] == kb)
			return type;
	return CART_5200_STANDARD_32K;
}

int fe_load_current_game_files(void)
{
	char path[FE_PATH_SIZE];
	if (fe_game_file_path(path, "kbd", "kbd") && file_present(path))
		keymap_read_file(path);
	if (fe_game_file_path(path, "joy", "joy") && file_present(path))
		joycfg_read_file(path);
	// a name too long for the folders has no files: its cheats start empty all the same
	cheat_read_file(fe_game_file_path(path, "cht", "cht") ? path : "");
	return fe_game_file_path(path, "set", "set") ? fe_read_settings(path) : 1;
}

int fe_load_program(const char *path, int from_zip)
{
	std::string file;
	if (!choose_file(path, from_zip, FE_PROGRAM_WORDS, program_fits, file))
		return 1;
	cart_remove();
	machine_type = MACHINE_TYPE_XLXE;
	machine_ram_kb = 64;
	machine_setup();  // a failed ROM load leaves the memory map: the file is opened on it regardless
	if (machine_open_file(file.c_str(), 1, 1, 0) == FILE_TYPE_UNKNOWN) {
		// the game in play is gone (a state whose content fails once it is read): the bare
		// machine is the default game, as at start, and no game's slots or files take it
		fe_set_current_game("");
		fe_load_current_game_files();
		return 1;
	}
	return loaded(path);
}

int fe_load_cartridge_5200(const char *path, int from_zip)
{
	std::string file;
	if (!choose_file(path, from_zip, FE_5200_WORDS, cartridge_fits, file))
		return 1;
	// a bad checksum is warned about and the cartridge goes in all the same; a refusal
	// leaves the machine and its cartridge as they were
	int r = cart_insert(file.c_str());
	if (r == -1 || r == -2)
		return 1;
	if (r > 0)
		cart_type = fe_5200_type_for_size(r);
	machine_type = MACHINE_TYPE_5200;
	machine_ram_kb = 16;
	machine_setup();
	machine_cold_start();
	return loaded(path);
}

int fe_load_state_and_game_files(const char *path)
{
	if (!state_load_file(path, "rb"))
		return 1;
	return loaded(path);
}

int fe_load_game_files(const char *path)
{
	set_game_from_path(path);
	return fe_load_current_game_files();
}

void fe_reset_machine(void)
{
	machine_cold_start();
}

void fe_run_hotkey(int action)
{
	switch (action) {
	case 127:  // C_FPS
		fe_state.view_fps = !fe_state.view_fps;
		break;
	case 128:  // C_JOY
		fe_state.reverse_analog = !fe_state.reverse_analog;
		break;
	case 129:  // C_RENDER: one render mode only
		draw_clear_both_buffers();
		fe_state.render_mode = fe_state.render_mode + 1 >= 1 ? 0 : fe_state.render_mode + 1;
		break;
	case 130:  // C_LOAD
		fe_load_current_slot();
		break;
	case 131:  // C_SAVE
		fe_save_current_slot();
		break;
	case 132:  // C_RESET
		draw_clear_both_buffers();
		machine_cold_start();
		break;
	case 133:  // C_AUTOFIRE
		keymap_set_autofire(!fe_state.autofire_enabled);
		break;
	case 134:  // C_INCFIRE
		fe_state.autofire_period = std::min(fe_state.autofire_period + 1, JOYCFG_AUTOFIRE_PERIOD_MAX);
		break;
	case 135:  // C_DECFIRE
		fe_state.autofire_period = std::max(fe_state.autofire_period - 1, 0);
		break;
	case 136:  // C_SCREEN: at the tenth displayed frame from now
		fe_screenshot_countdown = 10;
		break;
	default:
		break;
	}
}

/*
 * Holds fe_state and carries it between memory and the game's files under base_dir.
 * fe_set_current_game fixes game_name, from which the slot, settings, cheat, joystick and keymap
 * paths are built, so base_dir and the game must be set before those paths are used. Settings go
 * both ways through one key table, while slot records are refreshed by a rescan and then kept in
 * step by saving and deleting. The browser's lookups search indexes that hold only what the last
 * fe_scan_comments or fe_scan_thumbnails found.
 */
#include "frontend/fe_game.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

#include "core/memory.h"
#include "core/state.h"
#include "core/util.h"
#include "frontend/draw.h"
#include "frontend/joycfg.h"
#include "frontend/keymap.h"
#include "frontend/menu.h"
#include "frontend/soc.h"

FeState fe_state;

namespace {

// A pointer to member ties a file key to its field, so reading and writing share one table and a
// new setting needs one row.
struct SettingKey {
	const char *key;
	int32_t FeState::*field;
};

// in the order they are written
const SettingKey SETTING_KEYS[] = {
	{"kvo_cpu_clock", &FeState::cpu_clock},
	{"kvo_skip_max_frame", &FeState::skip_max_frame},
	{"atari_snd_enable", &FeState::snd_enable},
	{"atari_render_mode", &FeState::render_mode},
	{"atari_vsync", &FeState::vsync},
	{"trelkin_trans", &FeState::kbd_transparency},
	{"atari_speed_limiter", &FeState::speed_limiter},
	{"atari_view_fps", &FeState::view_fps},
};

struct IndexEntry {
	std::string key;
	std::string file;
};
// one entry per key (without regard to case): the first file the listing returned
std::vector<IndexEntry> comment_index;
std::vector<IndexEntry> thumbnail_index;

bool fits(int n, size_t size)
{
	// snprintf returns the length it wanted without the terminator, so for 256 bytes a result of
	// 255 fits and 256 was cut.
	return n >= 0 && (size_t)n < size;
}

bool file_stat(const char *path, struct stat *st)
{
	return stat(path, st) == 0;
}

bool file_present(const char *path)
{
	struct stat st;
	return file_stat(path, &st);
}

void apply_default_settings(void)
{
	fe_state.kbd_transparency = 1;
	fe_state.speed_limiter = 60;
	fe_state.snd_enable = 1;
	fe_state.render_mode = 0;
	fe_state.vsync = 0;
	fe_state.skip_countdown = 0;
	fe_state.skip_max_frame = 0;
	fe_state.cpu_clock = SOC_DEFAULT_MHZ;
	fe_state.screenshot_counter = 0;
	fe_state.view_fps = 0;
}

void rescan_slots(void)
{
	for (int n = 0; n < FE_SLOT_COUNT; n++) {
		FeSlot &slot = fe_state.slots[n];
		// Cleared first, so a slot with no state file does not keep the previous game's values.
		slot.exists = 0;
		slot.mtime = 0;
		slot.has_thumbnail = 0;
		char path[FE_PATH_SIZE];
		struct stat st;
		if (!fe_slot_path(path, n, "sta") || !file_stat(path, &st))
			continue;
		slot.mtime = (int32_t)st.st_mtime;
		slot.exists = 1;
		// The path buffer is reused, since the state file has been examined. The flag is set only
		// once the picture has loaded into an existing surface.
		if (fe_slot_path(path, n, "png") && file_present(path) && slot.thumbnail != nullptr &&
		    draw_load_png_file(slot.thumbnail, path))
			slot.has_thumbnail = 1;
	}
}

// The entry's name without its folder and extension.
std::string entry_key(const char *entry)
{
	// "roms/Foo.v2.atr" gives "Foo.v2", as only the last extension goes. A name such as ".txt"
	// gives an empty key.
	const char *name = strrchr(entry, '/');
	std::string key = name != nullptr ? name + 1 : entry;
	size_t dot = key.rfind('.');
	if (dot != std::string::npos)
		key.erase(dot);
	return key;
}

bool has_extension(const char *name, const char *ext)
{
	const char *dot = strrchr(name, '.');
	return dot != nullptr && strcasecmp(dot, ext) == 0;
}

void add_entry(std::vector<IndexEntry> &index, const std::string &key, const char *file)
{
	for (const IndexEntry &e : index)
		if (strcasecmp(e.key.c_str(), key.c_str()) == 0)
			return;
	index.push_back({key, file});
}

// Files of a folder below the base directory, hidden names and directories left out.
template <class Fn> void scan_folder(const char *folder, Fn fn)
{
	char dir_path[FE_PATH_SIZE];
	if (!fits(snprintf(dir_path, sizeof dir_path, "%s/%s", fe_state.base_dir, folder), sizeof dir_path))
		return;
	DIR *dir = opendir(dir_path);
	if (dir == nullptr)
		return;
	while (dirent *e = readdir(dir)) {
		if (e->d_name[0] == '.')
			continue;
		std::string full = std::string(dir_path) + "/" + e->d_name;
		struct stat st;
		if (stat(full.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
			continue;
		// d_name holds only until the next readdir, so fn must copy what it keeps; add_entry does
		// so.
		fn(e->d_name);
	}
	closedir(dir);
}

} // namespace

void fe_default_settings(void)
{
	apply_default_settings();
	if (fe_state.clock_applied != SOC_DEFAULT_MHZ) {
		soc_set_cpu_mhz(SOC_DEFAULT_MHZ);
		fe_state.clock_applied = SOC_DEFAULT_MHZ;
	}
}

int fe_game_file_path(char *out, const char *folder, const char *ext)
{
	return fits(snprintf(out, FE_PATH_SIZE, "%s/%s/%s.%s", fe_state.base_dir, folder, fe_state.game_name, ext),
	            FE_PATH_SIZE);
}

int fe_slot_path(char *out, int n, const char *ext)
{
	return fits(snprintf(out, FE_PATH_SIZE, "%s/save/sav_%s_%d.%s", fe_state.base_dir, fe_state.game_name, n, ext),
	            FE_PATH_SIZE);
}

void fe_cut_line(char *line)
{
	line[strcspn(line, "\n")] = '\0';
	line[strcspn(line, "\r")] = '\0';
}

void fe_read_setting_lines(FILE *f, const std::function<void(const char *key, const char *value)> &fn)
{
	char line[512];
	while (fgets(line, sizeof line, f) != nullptr) {
		fe_cut_line(line);
		char *eq = strchr(line, '=');
		if (line[0] == '#' || eq == nullptr)
			continue;
		*eq = '\0';
		// Both pointers lead into line, which the next fgets overwrites. The split is at the first
		// '=', so a value may contain more of them.
		fn(line, eq + 1);
	}
}

void fe_set_current_game(const char *name)
{
	const char *slash = strrchr(name, '/');
	std::string rest = slash != nullptr ? slash + 1 : name;
	std::string game = rest;
	if (strncasecmp(rest.c_str(), "sav_", 4) == 0) {
		// a slot's own state file names its game
		size_t u = rest.rfind('_');
		// "sav_Foo_3" has its last underscore at 7, so the game is the 3 characters from 4, "Foo".
		// In "sav_1" that underscore is at 3, part of the prefix, and the name stays whole.
		if (u != std::string::npos && u >= 4 && u + 1 < rest.size() && rest[u + 1] >= '0' && rest[u + 1] <= '5')
			game = rest.substr(4, u - 4);
	}
	if (game.empty())
		game = "default";
	// The name goes in before the rescan and the comment check, because both build their paths
	// from it.
	util_strlcpy(fe_state.game_name, game.c_str(), sizeof fe_state.game_name);
	rescan_slots();
	char path[FE_PATH_SIZE];
	fe_state.comment_exists = fe_game_file_path(path, "txt", "txt") && file_present(path);
}

int fe_load_slot(int n)
{
	char path[FE_PATH_SIZE];
	if (n < 0 || n >= FE_SLOT_COUNT || !fe_slot_path(path, n, "sta"))
		return 1;
	return state_load_file(path, "rb") ? 0 : 1;
}

int fe_save_slot(int n)
{
	char state[FE_PATH_SIZE], thumb[FE_PATH_SIZE];
	// both names must be whole: a cut name could make the thumbnail overwrite the state
	if (n < 0 || n >= FE_SLOT_COUNT || !fe_slot_path(state, n, "sta") || !fe_slot_path(thumb, n, "png"))
		return 1;
	if (!state_save_file(state, "wb", 1))
		return 1;
	struct stat st;
	// The state has been saved by now, so a failed stat still reports success and leaves the slot
	// record as it was.
	if (!file_stat(state, &st))
		return 0;
	FeSlot &slot = fe_state.slots[n];
	slot.mtime = (int32_t)st.st_mtime;
	slot.exists = 1;
	slot.has_thumbnail = 0;
	if (slot.thumbnail != nullptr && draw_save_thumbnail(slot.thumbnail, thumb))
		slot.has_thumbnail = 1;
	return 0;
}

int fe_delete_slot(int n)
{
	char path[FE_PATH_SIZE];
	if (n < 0 || n >= FE_SLOT_COUNT || !fe_slot_path(path, n, "sta"))
		return 1;
	// The record changes only after the state file is gone, so a failed removal leaves the slot
	// marked as before.
	if (remove(path) != 0)
		return 1;
	FeSlot &slot = fe_state.slots[n];
	slot.exists = 0;
	slot.has_thumbnail = 0;
	slot.mtime = 0;
	// slot 0's picture stays for the browser's preview
	if (n > 0 && fe_slot_path(path, n, "png") && file_present(path))
		remove(path);
	return 0;
}

int fe_load_current_slot(void)
{
	if (menu_slot < 0 || menu_slot >= FE_SLOT_COUNT || !fe_state.slots[menu_slot].exists)
		return -1;
	return fe_load_slot(menu_slot);
}

int fe_save_current_slot(void)
{
	return fe_save_slot(menu_slot);
}

int fe_write_settings(void)
{
	char path[FE_PATH_SIZE];
	if (!fe_game_file_path(path, "set", "set"))
		return 1;
	UtilOutputFile out(path);
	FILE *f = out.stream();
	if (f == nullptr)
		return 1;
	for (const SettingKey &k : SETTING_KEYS)
		fprintf(f, "%s=%d\n", k.key, fe_state.*k.field);
	return out.commit() == 0 ? 0 : 1;
}

int fe_read_settings(const char *path)
{
	FILE *f = fopen(path, "r");
	if (f == nullptr)
		return 1;
	fe_read_setting_lines(f, [](const char *key, const char *value) {
		for (const SettingKey &k : SETTING_KEYS)
			if (strcasecmp(key, k.key) == 0) {
				// atoi turns a value that is not a number into 0; keys absent from the file keep
				// their present values.
				fe_state.*k.field = atoi(value);
				// A countdown left from a larger skip would not fall once skip_max_frame is 0, and
				// no frame would be shown.
				if (k.field == &FeState::skip_max_frame)
					fe_state.skip_countdown = 0;
				break;
			}
	});
	fclose(f);
	fe_apply_cpu_clock(fe_state.cpu_clock);
	return 0;
}

int fe_read_chosen_settings(const char *path)
{
	return fe_read_settings(path);
}

void fe_apply_cpu_clock(int mhz)
{
	if (mhz == fe_state.clock_applied)
		return;
	soc_set_cpu_mhz(mhz);
	fe_state.clock_applied = mhz;
}

int cheat_read_file(const char *path)
{
	memset(fe_state.cheats, 0, sizeof fe_state.cheats);
	FILE *f = fopen(path, "r");
	if (f == nullptr)
		return 1;
	char line[512];
	int count = 0;
	while (count < FE_CHEAT_COUNT && fgets(line, sizeof line, f) != nullptr) {
		fe_cut_line(line);
		if (line[0] == '#')
			continue;
		// "1,2c0,ff,lives" is read as type 1, address 0x2c0, value 0xff and comment "lives". The
		// first three commas become terminators, so each number is parsed within its own field and
		// the comment may contain commas.
		char *c1 = strchr(line, ',');
		char *c2 = c1 != nullptr ? strchr(c1 + 1, ',') : nullptr;
		char *c3 = c2 != nullptr ? strchr(c2 + 1, ',') : nullptr;
		if (c3 == nullptr)
			continue;
		*c1 = *c2 = *c3 = '\0';
		int type;
		unsigned addr, value;
		if (sscanf(line, "%d", &type) != 1 || sscanf(c1 + 1, "%x", &addr) != 1 || sscanf(c2 + 1, "%x", &value) != 1 ||
		    type == 0)
			continue;
		FeCheat &cheat = fe_state.cheats[count++];
		cheat.type = (uint8_t)type;
		cheat.addr = (uint16_t)addr;
		cheat.value = (uint8_t)value;
		util_strlcpy(cheat.comment, c3 + 1, sizeof cheat.comment);
	}
	fclose(f);
	return 0;
}

int cheat_read_chosen_file(const char *path)
{
	return cheat_read_file(path);
}

int cheat_write_file(void)
{
	char path[FE_PATH_SIZE];
	if (!fe_game_file_path(path, "cht", "cht"))
		return 1;
	UtilOutputFile out(path);
	FILE *f = out.stream();
	if (f == nullptr)
		return 1;
	// Empty records are left out, so gaps close when the file is read back: cheats in records 0
	// and 3 return in 0 and 1.
	for (const FeCheat &c : fe_state.cheats)
		if (c.type != 0)
			fprintf(f, "%d,%x,%x,%s\n", c.type, c.addr, c.value, c.comment);
	return out.commit() == 0 ? 0 : 1;
}

void cheat_apply(void)
{
	uint8_t *ram = mem_get_base();
	// One store per call: a value the running program changes again stays changed until the next
	// call.
	for (const FeCheat &c : fe_state.cheats)
		if (c.type == 1)
			ram[c.addr] = c.value;
}

int fe_write_joystick_file(void)
{
	char path[FE_PATH_SIZE];
	return fe_game_file_path(path, "joy", "joy") ? joycfg_write_file(path) : 1;
}

int fe_write_keymap_file(void)
{
	char path[FE_PATH_SIZE];
	return fe_game_file_path(path, "kbd", "kbd") ? keymap_write_file(path) : 1;
}

void fe_scan_comments(void)
{
	comment_index.clear();
	scan_folder("txt", [](const char *name) {
		if (has_extension(name, ".txt"))
			add_entry(comment_index, entry_key(name), name);
	});
}

char *fe_find_comment(const char *entry)
{
	// The caller gets this shared buffer, so the next successful lookup replaces the text; at most
	// 59 characters are kept.
	static char first_line[60];
	std::string key = entry_key(entry);
	if (key.empty())
		return nullptr;
	for (const IndexEntry &e : comment_index) {
		if (strcasecmp(e.key.c_str(), key.c_str()) != 0)
			continue;
		std::string path = std::string(fe_state.base_dir) + "/txt/" + e.file;
		FILE *f = fopen(path.c_str(), "r");
		if (f == nullptr)
			continue;
		// An empty file reads nothing, and without the reset the previous lookup's text would be
		// returned.
		if (fgets(first_line, sizeof first_line, f) == nullptr)
			first_line[0] = '\0';
		fclose(f);
		fe_cut_line(first_line);
		return first_line;
	}
	return nullptr;
}

void fe_scan_thumbnails(void)
{
	thumbnail_index.clear();
	scan_folder("save", [](const char *name) {
		if (!has_extension(name, ".png") || strncasecmp(name, "sav_", 4) != 0)
			return;
		// "sav_Foo_2.png" gives "Foo". The last underscore is the one before the slot number, so a
		// game name may have underscores of its own.
		const char *u = strrchr(name + 4, '_');
		if (u == nullptr)
			return;
		add_entry(thumbnail_index, std::string(name + 4, (size_t)(u - (name + 4))), name);
	});
}

int fe_find_thumbnail(const char *entry)
{
	std::string key = entry_key(entry);
	for (const IndexEntry &e : thumbnail_index) {
		if (strcasecmp(e.key.c_str(), key.c_str()) != 0)
			continue;
		std::string path = std::string(fe_state.base_dir) + "/save/" + e.file;
		if (fe_preview_surface != nullptr && draw_load_png_file(fe_preview_surface, path.c_str()))
			return 1;
	}
	return 0;
}

// The emulator settings: machine options, the H: and P: devices, ROM paths, the
// directory lists of the file selectors, and writing the configuration file.
#include "textui/ui.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "core/config.h"
#include "core/machine.h"
#include "core/util.h"
#include "io/cassette.h"
#include "io/hdev.h"
#include "io/pdev.h"
#include "io/rtime.h"
#include "io/sio.h"

namespace {

// N is deduced from the destination array, so the bound follows its declared size. A plain char
// pointer does not match this template; the ROM path case below holds only a pointer and so passes
// its size itself.
template <size_t N>
void copy_path(char (&dst)[N], const char *src)
{
	util_strlcpy(dst, src, N);
}

// Pick a directory starting from dir (a buffer of any size); true when it changed.
template <size_t N>
bool pick_directory(char (&dir)[N])
{
	// The selector works on a copy, so cancelling leaves dir untouched. A result of N or more
	// characters is refused rather than cut short, since a truncated path would name a different
	// directory. Picking the same directory again also counts as no change, which spares
	// change_hdev_root from closing files for nothing.
	char path[UI_PATH_SIZE];
	util_strlcpy(path, dir, sizeof path);
	if (!ui_driver->get_directory_path(path) || strlen(path) >= N || strcmp(path, dir) == 0)
		return false;
	copy_path(dir, path);
	return true;
}

// ---- Advanced H: options ----

void hdev_menu(void)
{
	// The second row points at this buffer, so rewriting it at the top of each pass is enough to
	// update the menu text.
	char open_files[32];
	UiMenuItem items[] = {
		{UI_ITEM_ACTION, 0, nullptr, "Atari executables path", nullptr},
		{UI_ITEM_ACTION | UI_ITEM_TIP, 1, nullptr, open_files, nullptr},
		{UI_ITEM_ACTION, -1, nullptr, "Current directories:", nullptr},
		{UI_ITEM_ACTION | UI_ITEM_TIP, 2, "H1:", hdev_current_dirs[0], nullptr},
		{UI_ITEM_ACTION | UI_ITEM_TIP, 3, "H2:", hdev_current_dirs[1], nullptr},
		{UI_ITEM_ACTION | UI_ITEM_TIP, 4, "H3:", hdev_current_dirs[2], nullptr},
		{UI_ITEM_ACTION | UI_ITEM_TIP, 5, "H4:", hdev_current_dirs[3], nullptr},
		{0, 0, nullptr, nullptr, nullptr},
	};
	for (int current = 0;;) {
		int n = hdev_count_open_files();
		snprintf(open_files, sizeof open_files, "%d currently open file%s", n, n == 1 ? "" : "s");
		items[1].suffix = n == 0 ? nullptr : n == 1 ? "Backspace: close" : "Backspace: close all";
		for (int unit = 0; unit < 4; unit++)
			items[3 + unit].suffix = hdev_current_dirs[unit][0] != '\0' ? "Backspace: reset to root" : nullptr;
		int kind = 0;
		current = ui_driver->select("Advanced H: options", 0, current, items, &kind);
		if (current < 0)
			return;
		if (current == 0) {
			char path[UI_PATH_SIZE];
			copy_path(path, hdev_exe_path);
			if (ui_driver->edit_string("Atari executables path", path, UI_PATH_SIZE - 1))
				copy_path(hdev_exe_path, path);
		} else if (kind == UI_USER_DELETE) {
			// Rows 2 to 5 stand for units 0 to 3, hence the offset: row 4 (H3:) clears
			// hdev_current_dirs[2]. An empty string means the root, as the suffix logic above
			// shows.
			if (current == 1)
				hdev_close_all();
			else
				hdev_current_dirs[current - 2][0] = '\0';
		}
	}
}

// ---- Configure directories ----

const char DIRECTORIES_HELP[] =
	"You can configure directories,\0"
	"where you usually store files used by\0"
	"Korbelin, to make them available\0"
	"at Tab key press in file selectors.\0"
	"\0"
	"\"Directories with Atari software\"\0"
	"are for disk images, cartridge images,\0"
	"tape images, executables\0"
	"and BASIC programs.\0"
	"\0"
	"\"Directories for emulator-saved files\"\0"
	"are for state files, disk sets and\0"
	"screenshots taken via User Interface.\0"
	"\n";

// A view onto one configuration list. It holds pointers, so every edit in the menu changes the
// configuration arrays and their counts directly.
struct DirList {
	char (*dirs)[CONFIG_PATH_SIZE];
	int *count;
	int first_row;  // menu value of its first entry; the add row is first_row + 8
};

// Runs the editor for both directory lists in one menu. Array positions and menu values differ by
// one: list l has its heading at l * 10, entries from l * 10 + 1 and the add row at l * 10 + 9,
// while the values run 0 to 8 and 10 to 18, leaving 9 for help and 19 for back. The layout has
// room for eight entries per list, so a larger CONFIG_MAX_DIRS needs new numbers.
void directories_menu(void)
{
	const DirList lists[2] = {{config_atari_files_dirs, &config_atari_files_dir_count, 0},
	                          {config_saved_files_dirs, &config_saved_files_dir_count, 10}};
	// Zero-initialised, so the last element, which is never assigned, ends the menu.
	UiMenuItem items[23] = {};
	items[0] = {UI_ITEM_ACTION, -1, nullptr, "Directories with Atari software:", nullptr};
	items[10] = {UI_ITEM_ACTION, -1, nullptr, "Directories for emulator-saved files:", nullptr};
	for (int l = 0; l < 2; l++) {
		for (int i = 0; i < CONFIG_MAX_DIRS; i++)
			items[l * 10 + 1 + i] = {0, (int16_t)(lists[l].first_row + i), nullptr, lists[l].dirs[i], nullptr};
		items[l * 10 + 9] = {0, (int16_t)(lists[l].first_row + 8), nullptr, "[add directory]", nullptr};
	}
	items[20] = {UI_ITEM_ACTION, 9, nullptr, "What's this?", nullptr};
	items[21] = {UI_ITEM_ACTION, 19, nullptr, "Back to Emulator Settings", nullptr};

	bool drag = false;
	for (int current = 9;;) {
		// The rows point at fixed slots in the lists, so only visibility and hints need refreshing
		// after an edit. Reordering is offered from two entries up.
		for (int l = 0; l < 2; l++) {
			int count = *lists[l].count;
			for (int i = 0; i < CONFIG_MAX_DIRS; i++) {
				UiMenuItem &row = items[l * 10 + 1 + i];
				row.flags = i < count ? (uint16_t)(UI_ITEM_FILESEL | UI_ITEM_TIP) : (uint16_t)UI_ITEM_HIDDEN;
				row.suffix = count < 2 ? "Return:change Backspace:delete"
				             : drag    ? "Up/Down:move Space:release"
				                       : "Ret:change Bksp:delete Space:reorder";
			}
			items[l * 10 + 9].flags = count < CONFIG_MAX_DIRS ? UI_ITEM_FILESEL : UI_ITEM_HIDDEN;
		}
		int kind = 0;
		int r = ui_driver->select("Configure Directories", drag ? UI_SELECT_DRAG : 0, current, items, &kind);
		if (r < 0 || (!drag && r == 19))
			return;
		current = r;
		if (!drag && r == 9) {
			ui_driver->info_screen("Configure Directories - Help", DIRECTORIES_HELP);
			continue;
		}
		// For example, r = 13 gives the second list and index 3.
		const DirList &list = lists[r >= 10];
		int index = r - list.first_row;
		int &count = *list.count;
		if (index == 8) {  // [add directory]
			char path[UI_PATH_SIZE] = "";
			if (!drag && ui_driver->get_directory_path(path) && strlen(path) < CONFIG_PATH_SIZE) {
				// The slot at count exists because the add row is hidden once the list is full.
				copy_path(list.dirs[count], path);
				current = list.first_row + count++;
			}
			continue;
		}
		// Catches values that are not entries, such as 9 and 19, which reach this point while
		// dragging.
		if (index < 0 || index >= count)
			continue;
		if (drag) {
			// Any input other than up or down releases the entry. A move past either end is
			// ignored and the drag goes on.
			int other = kind == UI_USER_DRAG_UP ? index - 1 : kind == UI_USER_DRAG_DOWN ? index + 1 : -1;
			if (kind != UI_USER_DRAG_UP && kind != UI_USER_DRAG_DOWN)
				drag = false;
			else if (other >= 0 && other < count) {
				// Swaps the path contents, not the rows, so the cursor has to follow the entry to
				// its new position.
				std::swap(list.dirs[index], list.dirs[other]);
				current = list.first_row + other;
			}
		} else if (kind == UI_USER_TOGGLE) {
			drag = count >= 2;
		} else if (kind == UI_USER_DELETE) {
			// Closes the gap by moving later entries down. Deleting index 0 of 3 copies 1 to 0 and
			// 2 to 1, then clears slot 2. If the last entry was deleted, its row is now hidden, so
			// the cursor goes to the add row.
			for (int i = index; i + 1 < count; i++)
				copy_path(list.dirs[i], list.dirs[i + 1]);
			list.dirs[--count][0] = '\0';
			if (index == count)
				current = list.first_row + 8;
		} else {
			pick_directory(list.dirs[index]);
		}
	}
}

// ---- The settings menu ----

int *const CHECKBOXES[] = {&machine_disable_basic, &cassette_boot_setting, &rtime_enabled, &sio_patch_enabled,
                           nullptr, &pdev_patch_enabled};

// The first six rows have equal positions and values, which the refresh loop in
// ui_emulator_settings relies on. After them the two diverge: value 7 sits at position 6.
UiMenuItem settings_menu[] = {
	{UI_ITEM_CHECKBOX, 0, nullptr, "Disable BASIC when booting Atari:", nullptr},
	{UI_ITEM_CHECKBOX, 1, nullptr, "Boot from tape (hold Start):", nullptr},
	{UI_ITEM_CHECKBOX, 2, nullptr, "Enable R-Time 8:", nullptr},
	{UI_ITEM_CHECKBOX, 3, nullptr, "SIO patch (fast disk access):", nullptr},
	{UI_ITEM_ACTION, 4, nullptr, "H: device (hard disk):", nullptr},
	{UI_ITEM_CHECKBOX, 5, nullptr, "P: device (printer):", nullptr},
	{UI_ITEM_FILESEL, 7, "H1: ", hdev_dirs[0], nullptr},
	{UI_ITEM_FILESEL, 8, "H2: ", hdev_dirs[1], nullptr},
	{UI_ITEM_FILESEL, 9, "H3: ", hdev_dirs[2], nullptr},
	{UI_ITEM_FILESEL, 10, "H4: ", hdev_dirs[3], nullptr},
	{UI_ITEM_SUBMENU, 20, nullptr, "Advanced H: options", nullptr},
	{UI_ITEM_ACTION, 11, "Print command: ", pdev_print_command, nullptr},
	{UI_ITEM_FILESEL, 12, " OS/A ROM: ", config_os_a_rom, nullptr},
	{UI_ITEM_FILESEL, 13, " OS/B ROM: ", config_os_b_rom, nullptr},
	{UI_ITEM_FILESEL, 14, "XL/XE ROM: ", config_xlxe_rom, nullptr},
	{UI_ITEM_FILESEL, 15, " 5200 ROM: ", config_5200_rom, nullptr},
	{UI_ITEM_FILESEL, 16, "BASIC ROM: ", config_basic_rom, nullptr},
	{UI_ITEM_FILESEL, 17, nullptr, "Find ROM images in a directory", nullptr},
	{UI_ITEM_SUBMENU, 18, nullptr, "Configure directories", nullptr},
	{UI_ITEM_ACTION, 19, nullptr, "Save configuration file", nullptr},
	{0, 0, nullptr, nullptr, nullptr},
};

// A new root leaves no file open below the old one and starts at its top.
void change_hdev_root(int unit, bool empty)
{
	if (empty) {
		// With no root set there is nothing to reset, and the unit's open files stay open.
		if (hdev_dirs[unit][0] == '\0')
			return;
		hdev_dirs[unit][0] = '\0';
	} else if (!pick_directory(hdev_dirs[unit])) {
		return;
	}
	hdev_close_unit(unit);
	hdev_current_dirs[unit][0] = '\0';
}

// Acts on one choice; false when the menu closes.
bool apply_setting(int value, int kind)
{
	switch (value) {
	case 0:
	case 2:
	case 3:
	case 5:
		*CHECKBOXES[value] = !*CHECKBOXES[value];
		return true;
	case 1:
		// Kept apart from the other checkboxes because cassette_hold_start must follow the
		// setting.
		cassette_boot_setting = !cassette_boot_setting;
		cassette_hold_start = cassette_boot_setting;
		return true;
	case 4:  // No -> Read-only -> Read/write -> No
		if (!hdev_patch_enabled) {
			hdev_read_only = 1;
			hdev_patch_enabled = 1;
		} else if (hdev_read_only) {
			hdev_read_only = 0;
		} else {
			hdev_read_only = 1;
			hdev_patch_enabled = 0;
		}
		return true;
	case 7:
	case 8:
	case 9:
	case 10:
		change_hdev_root(value - 7, kind == UI_USER_DELETE);
		return true;
	case 11: {
		// Edited as a copy, so the current command survives both a cancelled edit and a rejected
		// one. Only a rejection shows the message.
		char command[PDEV_COMMAND_SIZE];
		copy_path(command, pdev_print_command);
		if (ui_driver->edit_string("Print command", command, sizeof command) && !pdev_set_print_command(command))
			ui_driver->message("Specified command is not allowed");
		return true;
	}
	case 12:
	case 13:
	case 14:
	case 15:
	case 16: {
		// Value 14 gives index 2, the XL/XE path. Backspace empties the path; otherwise the
		// selector opens on the current one.
		char *rom = config_rom_paths[value - 12];  // OS/A, OS/B, XL/XE, 5200, BASIC
		if (kind == UI_USER_DELETE) {
			rom[0] = '\0';
		} else {
			char path[UI_PATH_SIZE];
			util_strlcpy(path, rom, sizeof path);
			if (ui_driver->get_load_filename(path, nullptr, 0))
				util_strlcpy(rom, path, CONFIG_PATH_SIZE);
		}
		return true;
	}
	case 17: {
		char dir[UI_PATH_SIZE];
		// The search starts from the directory of the current XL/XE ROM.
		util_split_path(config_xlxe_rom, dir, nullptr, sizeof dir);
		if (ui_driver->get_directory_path(dir))
			machine_find_roms(dir, 0);
		return true;
	}
	case 18:
		directories_menu();
		return true;
	case 19:
		ui_driver->message(config_write() ? "Configuration file updated" : "Error writing configuration file");
		return true;
	case 20:
		hdev_menu();
		return true;
	// A negative result from a closed menu ends up here and stops the caller's loop.
	default:
		return false;
	}
}

} // namespace

// Shows the settings menu until apply_setting returns false. Checkbox marks and the H: state are
// rebuilt from the live variables before each display, so changes made in apply_setting need no
// menu update of their own. Patches are reapplied once, after the loop, whatever was changed.
void ui_emulator_settings(void)
{
	for (int current = 0;;) {
		for (int i = 0; i < 6; i++)
			if (CHECKBOXES[i] != nullptr)
				ui_set_checkbox(&settings_menu[i], *CHECKBOXES[i]);
		settings_menu[4].suffix = !hdev_patch_enabled ? "No " : hdev_read_only ? "Read-only" : "Read/write";
		int kind = 0;
		current = ui_driver->select("Emulator Settings", 0, current, settings_menu, &kind);
		if (!apply_setting(current, kind))
			break;
	}
	machine_reapply_patches();
}

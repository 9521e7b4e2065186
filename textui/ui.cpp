// The built-in menus: the crash dialog, the main menu and its smaller submenus.
#include "textui/ui.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/config.h"
#include "core/cpu.h"
#include "core/machine.h"
#include "core/state.h"
#include "core/util.h"
#include "display/antic.h"
#include "display/palette.h"
#include "display/screen.h"
#include "io/cassette.h"
#include "io/input.h"
#include "io/pokey.h"
#include "io/sound.h"

// Runs a visit to the menus on top of the operations in ui_driver. ui_run silences the sound,
// copies the picture, lets crash_dialog speak first after a processor crash, and then hands over
// to main_loop, which passes each chosen value to carry_out. Shortcut keys and crash choices
// travel through ui_pending_action, a one-place mailbox that main_loop empties before acting on
// it. Submenus change the emulator's settings in place and report by their return value whether
// the menus should close. visit_depth and frames_allowed tell a nested visit what it must leave
// alone.
char ui_program_path[UI_PATH_SIZE];
char ui_cart_path[UI_PATH_SIZE];
char ui_tape_path[UI_PATH_SIZE];
char ui_state_path[UI_PATH_SIZE];
char ui_screenshot_path[UI_PATH_SIZE];
int ui_game_files_pending;
char ui_game_path[UI_PATH_SIZE];
// The longest usual text, a two-digit code and a four-digit address, takes 31 characters and the
// terminator. crash_menu points straight at this buffer.
char ui_crash_text[44];

namespace {

// Nested visits come from a crash inside a frame that a menu ran.
int visit_depth;
// Inside a processor crash no frame may run: the menus are called from within one.
bool frames_allowed;

// Rows appear in array order, while the values are the UI_MENU_ numbers, so rows can be moved
// freely. The suffixes are only drawn as a second column; choosing a row never looks at them.
UiMenuItem main_menu[] = {
	{UI_ITEM_FILESEL, UI_MENU_RUN, nullptr, "Run Atari Program", "Alt+R"},
	{UI_ITEM_SUBMENU, UI_MENU_DISK, nullptr, "Disk Management", "Alt+D"},
	{UI_ITEM_SUBMENU, UI_MENU_CARTRIDGE, nullptr, "Cartridge Management", "Alt+C"},
	{UI_ITEM_FILESEL, UI_MENU_TAPE, nullptr, "Select Tape Image", nullptr},
	{UI_ITEM_SUBMENU, UI_MENU_SYSTEM, nullptr, "Select System", "Alt+Y"},
	{UI_ITEM_SUBMENU, UI_MENU_SOUND, nullptr, "Sound Settings", "Alt+O"},
	{UI_ITEM_ACTION, UI_MENU_SOUND_RECORDING, nullptr, "Sound Recording Start/Stop", "Alt+W"},
	{UI_ITEM_SUBMENU, UI_MENU_DISPLAY, nullptr, "Display Settings", nullptr},
	{UI_ITEM_SUBMENU, UI_MENU_CONTROLLER, nullptr, "Controller Configuration", nullptr},
	{UI_ITEM_SUBMENU, UI_MENU_SETTINGS, nullptr, "Emulator Configuration", nullptr},
	{UI_ITEM_FILESEL, UI_MENU_SAVE_STATE, nullptr, "Save State", "Alt+S"},
	{UI_ITEM_FILESEL, UI_MENU_LOAD_STATE, nullptr, "Load State", "Alt+L"},
	{UI_ITEM_FILESEL, UI_MENU_SAVE_SCREENSHOT, nullptr, "Save Screenshot", "F10"},
	{UI_ITEM_FILESEL, UI_MENU_SAVE_SCREENSHOT_INTERLACED, nullptr, "Save Interlaced Screenshot", "Shift+F10"},
	{UI_ITEM_ACTION, UI_MENU_BACK, nullptr, "Back to Emulated Atari", "Esc"},
	{UI_ITEM_ACTION, UI_MENU_WARM_START, nullptr, "Reset (Warm Start)", "F5"},
	{UI_ITEM_ACTION, UI_MENU_COLD_START, nullptr, "Reboot (Cold Start)", "Shift+F5"},
	{UI_ITEM_ACTION, UI_MENU_MONITOR, nullptr, "Enter Monitor", "F8"},
	{UI_ITEM_ACTION, UI_MENU_ABOUT, nullptr, "About the Emulator", "Alt+A"},
	{UI_ITEM_ACTION, UI_MENU_EXIT, nullptr, "Exit Emulator", "F9"},
	{0, 0, nullptr, nullptr, nullptr},
};

// A numbering of its own, which crash_dialog must translate: CRASH_WARM is 0, and main_loop would
// take 0 for UI_MENU_DISK.
enum { CRASH_WARM, CRASH_COLD, CRASH_MENU, CRASH_MONITOR, CRASH_CONTINUE, CRASH_EXIT };

// The first row is a label with the value -1. It holds a pointer to ui_crash_text, so filling that
// buffer before select is enough to update it.
UiMenuItem crash_menu[] = {
	{UI_ITEM_ACTION, -1, nullptr, ui_crash_text, nullptr},
	{UI_ITEM_ACTION, CRASH_WARM, nullptr, "Reset (Warm Start)", "F5"},
	{UI_ITEM_ACTION, CRASH_COLD, nullptr, "Reboot (Cold Start)", "Shift+F5"},
	{UI_ITEM_ACTION, CRASH_MENU, nullptr, "Menu", "F1"},
	{UI_ITEM_ACTION, CRASH_MONITOR, nullptr, "Enter Monitor", "F8"},
	{UI_ITEM_ACTION, CRASH_CONTINUE, nullptr, "Continue After CIM", "Esc"},
	{UI_ITEM_ACTION, CRASH_EXIT, nullptr, "Exit Emulator", "F9"},
	{0, 0, nullptr, nullptr, nullptr},
};

// info_screen steps from text to text by length plus one and stops at a text that begins with a
// newline, so the last literal must stay. An empty text leaves a blank row. A digit directly after
// \0 inside one literal would be read as part of an octal escape.
const char ABOUT_LINES[] =
	UI_VERSION_TITLE "\0"
	"\0"
	"An emulator of the Atari 8-bit\0"
	"computers and the Atari 5200,\0"
	"chip by chip, for a pocket\0"
	"game device with twelve buttons.\0"
	"\0"
	"Written by the Korbelin developers\0"
	"from the machines' published\0"
	"programming interfaces and\0"
	"hardware facts.\0"
	"\0"
	"You may copy, change and share it\0"
	"under the terms of its licence.\0"
	"It comes without any warranty\0"
	"of any kind.\0"
	"\n";

struct SystemRow {
	// ram_kb is a key matched against machine_ram_kb as well as a size: 320 and 321 tell the two
	// 320 KB XL/XE layouts apart.
	int type, ram_kb;
	const char *name;
};

// The index of a row is also its menu value in system_menu. Another row means raising the 15 here
// and in the loop there, SYSTEM_VIDEO, and the size of the items array.
const SystemRow SYSTEMS[15] = {
	{MACHINE_TYPE_OSA, 16, "Atari OS/A (16 KB)"},
	{MACHINE_TYPE_OSA, 48, "Atari OS/A (48 KB)"},
	{MACHINE_TYPE_OSA, 52, "Atari OS/A (52 KB)"},
	{MACHINE_TYPE_OSB, 16, "Atari OS/B (16 KB)"},
	{MACHINE_TYPE_OSB, 48, "Atari OS/B (48 KB)"},
	{MACHINE_TYPE_OSB, 52, "Atari OS/B (52 KB)"},
	{MACHINE_TYPE_XLXE, 16, "Atari 600XL (16 KB)"},
	{MACHINE_TYPE_XLXE, 64, "Atari 800XL (64 KB)"},
	{MACHINE_TYPE_XLXE, 128, "Atari 130XE (128 KB)"},
	{MACHINE_TYPE_XLXE, 192, "Atari XL/XE (192 KB)"},
	{MACHINE_TYPE_XLXE, 320, "Atari XL/XE (320 KB RAMBO)"},
	{MACHINE_TYPE_XLXE, 321, "Atari XL/XE (320 KB COMPY SHOP)"},
	{MACHINE_TYPE_XLXE, 576, "Atari XL/XE (576 KB)"},
	{MACHINE_TYPE_XLXE, 1088, "Atari XL/XE (1088 KB)"},
	{MACHINE_TYPE_5200, 16, "Atari 5200 (16 KB)"},
};
const int SYSTEM_VIDEO = 15;

// A new TV system needs its palette in the front end as well as a rebuilt machine.
void rebuild_palette(void)
{
	palette_set_tv_mode(machine_tv_mode);
	machine_frontend.palette_changed();
}

// The video row flips machine_tv_mode at once, but the palette and the machine are rebuilt only on
// leaving. Choosing a system always runs machine_setup; Escape or Tab does so only if the TV mode
// differs from the one at entry, so flipping it twice and leaving costs nothing.
void system_menu(void)
{
	// 15 systems, the video row and a zeroed entry whose null item text ends the list.
	UiMenuItem items[17] = {};
	int current = 0;
	for (int i = 0; i < 15; i++) {
		items[i] = {UI_ITEM_ACTION, (int16_t)i, nullptr, SYSTEMS[i].name, nullptr};
		// Starts the cursor on the running system: XL/XE with 320 gives row 10. Without a match it
		// stays on row 0.
		if (SYSTEMS[i].type == machine_type && SYSTEMS[i].ram_kb == machine_ram_kb && current == 0)
			current = i;
	}
	items[SYSTEM_VIDEO] = {UI_ITEM_ACTION, SYSTEM_VIDEO, nullptr, "Video system:", nullptr};
	const int tv_at_entry = machine_tv_mode;
	for (;;) {
		items[SYSTEM_VIDEO].suffix = machine_tv_mode == TV_MODE_PAL ? "PAL" : "NTSC";
		int r = ui_driver->select("Select System", 0, current, items, nullptr);
		if (r >= SYSTEM_VIDEO) {
			machine_tv_mode = machine_tv_mode == TV_MODE_PAL ? TV_MODE_NTSC : TV_MODE_PAL;
			current = SYSTEM_VIDEO;
			continue;
		}
		if (r >= 0) {
			machine_type = SYSTEMS[r].type;
			machine_ram_kb = SYSTEMS[r].ram_kb;
		} else if (machine_tv_mode == tv_at_entry) {
			return;
		}
		// The comparison is with the mode at entry, so an even number of flips leaves the palette
		// alone.
		if (machine_tv_mode != tv_at_entry)
			rebuild_palette();
		machine_setup();
		return;
	}
}

// true: leave the menus (the change needs a reboot)
bool sound_menu(void)
{
	// The index here equals the value of the menu entry, so both lists must keep the same order.
	int *const settings[3] = {&pokey_new_enabled, &pokey_stereo, &sound_speaker_enabled};
	UiMenuItem items[] = {
		{UI_ITEM_CHECKBOX, 0, nullptr, "High Fidelity POKEY:", nullptr},
		{UI_ITEM_CHECKBOX, 1, nullptr, "Dual POKEY (Stereo):", nullptr},
		{UI_ITEM_CHECKBOX, 2, nullptr, "Speaker (Key Click):", nullptr},
		{0, 0, nullptr, nullptr, nullptr},
	};
	for (int current = 0;;) {
		for (int i = 0; i < 3; i++)
			ui_set_checkbox(&items[i], *settings[i]);
		current = ui_driver->select("Sound Settings", 0, current, items, nullptr);
		if (current < 0)
			return false;
		*settings[current] = !*settings[current];
		// Only the first entry forces a reboot. The setting is already flipped when sound_reinit
		// runs, and the message waits for a key before the cold start. Returning true makes
		// carry_out and main_loop close the menus too.
		if (current == 0) {
			sound_reinit();
			ui_driver->message("Will reboot to apply the change");
			machine_cold_start();
			return true;
		}
	}
}

void display_menu(void)
{
	static const char *const ARTIFACTS[] = {"none", "blue/brown 1", "blue/brown 2", "GTIA", "CTIA"};
	// Five modes and a zeroed entry that ends the list; each value is the mode number itself.
	UiMenuItem artifacts[6] = {};
	for (int i = 0; i < 5; i++)
		artifacts[i] = {UI_ITEM_ACTION, (int16_t)i, nullptr, ARTIFACTS[i], nullptr};
	// Entries 2 to 5 map to checks 0 to 3, hence the offset of 2 below: entry 3 flips
	// screen_show_speed.
	int *const checks[4] = {&machine_accurate_skipped, &screen_show_speed, &screen_show_disk_led,
	                        &screen_show_sector};
	char ratio[8];
	UiMenuItem items[] = {
		{UI_ITEM_SUBMENU, 0, nullptr, "Artifacting mode:", nullptr},
		{UI_ITEM_SUBMENU, 1, nullptr, "Current refresh rate:", ratio},
		{UI_ITEM_CHECKBOX, 2, nullptr, "Accurate skipped frames:", nullptr},
		{UI_ITEM_CHECKBOX, 3, nullptr, "Show percents of Atari speed:", nullptr},
		{UI_ITEM_CHECKBOX, 4, nullptr, "Show disk drive activity:", nullptr},
		{UI_ITEM_CHECKBOX, 5, nullptr, "Show sector counter:", nullptr},
		{0, 0, nullptr, nullptr, nullptr},
	};
	for (int current = 0;;) {
		items[0].suffix = antic_artif_mode >= 0 && antic_artif_mode < 5 ? ARTIFACTS[antic_artif_mode] : "";
		// The entry points at this buffer, so it is rewritten before each select. Suffixes are
		// right-aligned; padding 5 to "1:5 " keeps its digit under the first digit of a two-digit
		// rate.
		snprintf(ratio, sizeof ratio, "1:%-2d", machine_refresh_ratio % 100);
		for (int i = 0; i < 4; i++)
			ui_set_checkbox(&items[2 + i], *checks[i]);
		current = ui_driver->select("Display Settings", 0, current, items, nullptr);
		if (current < 0)
			return;
		if (current == 0) {
			// A popup is drawn over the page already shown and its title is not used. A negative
			// result leaves the mode as it was.
			int mode = ui_driver->select("", UI_SELECT_POPUP, antic_artif_mode, artifacts, nullptr);
			if (mode >= 0) {
				antic_artif_mode = mode;
				antic_set_artifacting();
			}
		} else if (current == 1) {
			// No check for Escape is needed, because select_int then returns the number it was
			// given.
			machine_refresh_ratio = ui_driver->select_int(machine_refresh_ratio, 1, 99);
		} else {
			// This is only a notice: the setting is flipped all the same.
			if (current == 2 && machine_refresh_ratio == 1)
				ui_driver->message("No effect with refresh rate 1");
			*checks[current - 2] = !*checks[current - 2];
		}
	}
}

void controller_menu(void)
{
	static const char *const AUTOFIRE[] = {"No ", "Fire", "Always"};
	static const char *const MICE[] = {"None",      "Paddles",   "Touch tablet", "Koala pad", "Light pen",
	                                   "Light gun", "Amiga mouse", "ST mouse",   "Trak-ball", "Joystick"};
	UiMenuItem mice[11] = {};
	for (int i = 0; i < 10; i++)
		mice[i] = {UI_ITEM_ACTION, (int16_t)i, nullptr, MICE[i], nullptr};
	// The entries keep pointers to these buffers, which must therefore outlive the loop and be
	// refilled on each pass.
	char port[12], speed[12], keys1[40], keys2[40];
	UiMenuItem items[] = {
		{UI_ITEM_SUBMENU, 0, nullptr, "Joystick autofire:", nullptr},
		{UI_ITEM_CHECKBOX, 1, nullptr, "Enable MultiJoy4:", nullptr},
		{UI_ITEM_SUBMENU, 2, nullptr, "Mouse device: ", nullptr},
		{UI_ITEM_SUBMENU, 3, nullptr, "Mouse port:", port},
		{UI_ITEM_SUBMENU, 4, nullptr, "Mouse speed:", speed},
		{UI_ITEM_CHECKBOX, 5, nullptr, "Enable keyboard joystick 1:", nullptr},
		{UI_ITEM_ACTION, -1, nullptr, keys1, nullptr},
		{UI_ITEM_CHECKBOX, 7, nullptr, "Enable keyboard joystick 2:", nullptr},
		{UI_ITEM_ACTION, -1, nullptr, keys2, nullptr},
		{0, 0, nullptr, nullptr, nullptr},
	};
	for (int current = 0;;) {
		// A value outside 0 to 2 is shown as "No " instead of indexing past the labels.
		items[0].suffix = AUTOFIRE[input_joy_autofire[0] >= 0 && input_joy_autofire[0] < 3 ? input_joy_autofire[0] : 0];
		ui_set_checkbox(&items[1], input_multijoy);
		items[2].suffix = input_mouse_mode >= 0 && input_mouse_mode < 10 ? MICE[input_mouse_mode] : "";
		// Ports are stored from 0 and shown from 1, so port 0 reads "1".
		snprintf(port, sizeof port, "%d", (input_mouse_port + 1) % 10);
		snprintf(speed, sizeof speed, "%d", input_mouse_speed % 10);
		ui_set_checkbox(&items[5], *machine_frontend.key_joystick_enabled[0]);
		ui_set_checkbox(&items[7], *machine_frontend.key_joystick_enabled[1]);
		machine_frontend.describe_key_joystick(0, keys1, sizeof keys1);
		machine_frontend.describe_key_joystick(1, keys2, sizeof keys2);
		current = ui_driver->select("Controller Configuration", 0, current, items, nullptr);
		switch (current) {
		case 0: {
			// Stick 0 decides the next mode and all sticks receive it, so differing settings
			// become equal after one press. Mode 2 wraps to 0.
			int next = (input_joy_autofire[0] + 1) % 3;
			for (int &stick : input_joy_autofire)
				stick = next;
			break;
		}
		case 1:
			input_multijoy = !input_multijoy;
			break;
		case 2: {
			int mode = ui_driver->select("", UI_SELECT_POPUP, input_mouse_mode, mice, nullptr);
			if (mode >= 0)
				input_mouse_mode = mode;
			break;
		}
		case 3:
			// On Escape select_int hands back port + 1, and subtracting 1 restores the old port.
			input_mouse_port = ui_driver->select_int(input_mouse_port + 1, 1, 4) - 1;
			break;
		case 4:
			input_mouse_speed = ui_driver->select_int(input_mouse_speed, 1, 9);
			break;
		case 5:
		case 7: {
			// The comparison gives the index: entry 5 is joystick 0, entry 7 is joystick 1. The
			// array holds pointers, so the flip changes the front end's own variable.
			int *enabled = machine_frontend.key_joystick_enabled[current == 7];
			*enabled = !*enabled;
			break;
		}
		default:
			return;
		}
	}
}

// true: leave the menus
bool carry_out(int value, const std::vector<uint8_t> &picture)
{
	switch (value) {
	case UI_MENU_RUN:
		// The path buffer is both the starting point and the result, so the next visit begins at
		// the last choice. Cancelling changes nothing and shows no message.
		if (ui_pick_file(UI_PICK_LOAD, ui_program_path, UI_DIRS_SOFTWARE)) {
			if (machine_open_file(ui_program_path, 1, 1, 0)) {
				// the program is the game now: its slots, comments and settings
				ui_game_files_pending = 1;
				util_strlcpy(ui_game_path, ui_program_path, sizeof ui_game_path);
				return true;
			}
			ui_message_printf(UI_MESSAGE_CANT_LOAD, ui_program_path);
		}
		return false;
	case UI_MENU_TAPE:
		if (ui_pick_file(UI_PICK_LOAD, ui_tape_path, UI_DIRS_SOFTWARE) &&
		    !cassette_insert(ui_tape_path))
			ui_message_printf(UI_MESSAGE_CANT_LOAD, ui_tape_path);
		return false;
	case UI_MENU_SAVE_STATE:
		if (ui_pick_file(UI_PICK_SAVE, ui_state_path, UI_DIRS_SAVED) &&
		    !state_save_file(ui_state_path, "wb", 1))
			ui_message_printf(UI_MESSAGE_CANT_SAVE, ui_state_path);
		return false;
	case UI_MENU_LOAD_STATE:
		if (ui_pick_file(UI_PICK_LOAD, ui_state_path, UI_DIRS_SAVED) &&
		    !state_load_file(ui_state_path, "rb"))
			ui_message_printf(UI_MESSAGE_CANT_LOAD, ui_state_path);
		return false;
	case UI_MENU_SAVE_SCREENSHOT:
	case UI_MENU_SAVE_SCREENSHOT_INTERLACED:
		// The path is asked for first because the selector draws into screen_buffer; only then is
		// the emulated picture put back. The copy is as large as the buffer was when ui_run took
		// it.
		if (ui_pick_file(UI_PICK_SAVE, ui_screenshot_path, UI_DIRS_SAVED)) {
			// the emulated picture in place of the menu: a fresh frame, or the one the crash interrupted
			if (frames_allowed)
				antic_run_frame(1);
			else if (screen_buffer != nullptr)
				memcpy(screen_buffer, picture.data(), picture.size());
			if (!screen_save_screenshot(ui_screenshot_path, value == UI_MENU_SAVE_SCREENSHOT_INTERLACED))
				ui_message_printf(UI_MESSAGE_CANT_SAVE, ui_screenshot_path);
		}
		return false;
	case UI_MENU_WARM_START:
		machine_warm_start();
		return true;
	case UI_MENU_COLD_START:
		machine_cold_start();
		return true;
	case UI_MENU_MONITOR:
		// a monitor that quits has already closed everything down
		if (machine_exit(1))
			return true;
		exit(0);
	case UI_MENU_ABOUT:
		ui_driver->info_screen("About the Emulator", ABOUT_LINES);
		return false;
	case UI_MENU_EXIT:
		machine_exit(0);
		exit(0);
	case UI_MENU_DISK:
		ui_disk_management();
		return false;
	case UI_MENU_CARTRIDGE:
		ui_cartridge_management();
		return false;
	case UI_MENU_SYSTEM:
		system_menu();
		return false;
	case UI_MENU_SOUND:
		// The one submenu whose result is passed on, since its reboot must also close the main
		// menu.
		return sound_menu();
	case UI_MENU_DISPLAY:
		display_menu();
		return false;
	case UI_MENU_CONTROLLER:
		controller_menu();
		return false;
	case UI_MENU_SETTINGS:
		ui_emulator_settings();
		return false;
	default:  // sound recording: nothing
		return false;
	}
}

void main_loop(const std::vector<uint8_t> &picture)
{
	// Remembers the last row chosen, so the menu reopens there after a submenu.
	int current = UI_MENU_RUN;
	for (;;) {
		int value;
		// A pending action is carried out without showing the main menu, and the visit ends
		// afterwards whatever carry_out returns. A hot key for a screenshot thus goes straight
		// back to the emulation.
		bool one_shot = ui_pending_action >= 0;
		if (one_shot) {
			value = ui_pending_action;
			// Must be cleared before carry_out: while an action is pending the key reader answers
			// Escape at once, and a file selector opened by the action would close immediately.
			ui_pending_action = -1;
		} else {
			value = ui_driver->select(UI_VERSION_TITLE, 0, current, main_menu, nullptr);
			// A shortcut pressed in the menu makes select return -1. Testing the mailbox first
			// keeps this from being taken for Escape; the next pass carries the action out.
			if (ui_pending_action >= 0)
				continue;
			if (value >= 0)
				current = value;
		}
		if (value < 0 || value == UI_MENU_BACK)
			return;
		if (carry_out(value, picture) || one_shot)
			return;
	}
}

// false: go back to the emulation at once
bool crash_dialog(void)
{
	// The mask keeps the code to two digits. The text must be made before cpu_crash_code is reset
	// below.
	snprintf(ui_crash_text, sizeof ui_crash_text, "Code $%02X (CIM) at address $%04X",
	         (unsigned)cpu_crash_code & 0xFF, (unsigned)cpu_crash_addr);
	int r = ui_driver->select("!!! The Atari computer has crashed !!!", 0, CRASH_WARM, crash_menu, nullptr);
	bool menus = true;
	// If a shortcut ended the dialog, r is -1 but the action is already in the mailbox. Without
	// this test the crash would be treated as Continue.
	if (ui_pending_action < 0) {
		switch (r) {
		case CRASH_WARM: ui_pending_action = UI_MENU_WARM_START; break;
		case CRASH_COLD: ui_pending_action = UI_MENU_COLD_START; break;
		case CRASH_MONITOR: ui_pending_action = UI_MENU_MONITOR; break;
		case CRASH_EXIT: ui_pending_action = UI_MENU_EXIT; break;
		// Nothing is left pending, so main_loop shows the full menu.
		case CRASH_MENU: break;
		default:  // Continue After CIM, Escape, Tab
			// Emulation resumes at the address recorded for the instruction after the crash, and
			// returning false skips main_loop.
			cpu_reg_pc = cpu_crash_next_addr;
			menus = false;
			break;
		}
	}
	// Reset on every way out of the dialog, so that the next visit does not show it again.
	cpu_crash_code = -1;
	return menus;
}

} // namespace

// Saving uses the name editor, which accepts a file that does not exist yet; loading picks from a
// directory listing. dirs only decides which configured list is offered.
int ui_pick_file(int save, char *path, int dirs)
{
	bool saved = dirs == UI_DIRS_SAVED;
	UiDirList list = saved ? config_saved_files_dirs : config_atari_files_dirs;
	int n = saved ? config_saved_files_dir_count : config_atari_files_dir_count;
	return save == UI_PICK_SAVE ? ui_driver->get_save_filename(path, list, n)
	                            : ui_driver->get_load_filename(path, list, n);
}

void ui_set_checkbox(UiMenuItem *item, int on)
{
	// Replaces all flags, so a checked box becomes 0x12 and any other flag the entry had is lost.
	item->flags = (uint16_t)(UI_ITEM_CHECKBOX | (on ? UI_ITEM_CHECKED : 0));
}

void ui_message_printf(const char *format, const char *argument)
{
	// Room for the longest path of 4095 characters, the 13 of the "Can't load" text and the
	// terminator. The path is an argument, not the format, so percent signs in a file name are
	// printed as they are.
	char text[4128];
	snprintf(text, sizeof text, format, argument);
	ui_driver->message(text);
}

void ui_run(void)
{
	// Without a key source no menu could ever be closed.
	if (machine_frontend.poll_keycode == nullptr)
		return;
	const bool outermost = visit_depth == 0;
	const bool saved_frames_allowed = frames_allowed;
	visit_depth++;
	// Worked out before crash_dialog resets cpu_crash_code, so frames stay forbidden for the whole
	// visit after a crash, even in the main menu reached from the dialog.
	frames_allowed = outermost && cpu_crash_code < 0;
	int saved_frame_skip = 0;
	// A nested visit finds the sound, key map and frame skip already set by the outermost one and
	// must not save or restore them a second time.
	if (outermost) {
		// also under a crash dialog, which a frame opens without the menu key
		machine_frontend.pause_sound();
		machine_frontend.install_ui_map();
		saved_frame_skip = machine_frontend.set_frame_skip(0);
	}
	// Taken before anything is drawn, because the menus overwrite the same screen_buffer.
	// carry_out uses it for screenshots when no frame may run.
	std::vector<uint8_t> picture;
	if (screen_buffer != nullptr)
		picture.assign(screen_buffer, screen_buffer + SCREEN_BUFFER_SIZE);
	ui_driver->init();

	if (cpu_crash_code < 0 || crash_dialog())
		main_loop(picture);

	// the key that closed the menus must not reach the emulation
	while (machine_frontend.poll_keycode() != MACHINE_KEY_NONE)
		machine_frontend.limit_speed();
	// Drops a shortcut pressed too late to be carried out, which the next visit would otherwise
	// run unasked.
	ui_pending_action = -1;
	// Gives an interrupted outer visit its own permission back, as it may still save a screenshot.
	frames_allowed = saved_frames_allowed;
	visit_depth--;
	if (outermost) {
		machine_frontend.restore_user_map();
		machine_frontend.set_frame_skip(saved_frame_skip);
		// Only the outermost visit loads the files, after the user's key map is back, and clears
		// the flag so that they are loaded once per program or cartridge.
		if (ui_game_files_pending) {
			machine_frontend.load_game_files(ui_game_path);
			ui_game_files_pending = 0;
		}
		machine_frontend.resume_sound();
	}
}

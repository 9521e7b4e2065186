/*
 * Draws the main menu and turns button presses into row actions, and holds the loop, repeat filter
 * and message helpers behind it. menu_run_main hands menu_draw_main and menu_main_buttons to
 * menu_loop, which redraws before each wait for a press. A press on a row goes through MAIN_ROWS
 * to an act_ function, and its result steers the loop: MENU_CLOSE ends it, MENU_CLEAR_REPEAT
 * forgets the last press, 0 stays in the menu. The selected row and slot live outside the loop, so
 * closing the menu does not reset them.
 */
#include "frontend/menu.h"

#include <cstdio>
#include <cstring>

#include "frontend/browser.h"
#include "frontend/cheat.h"
#include "frontend/draw.h"
#include "frontend/editor.h"
#include "frontend/fe_clock.h"
#include "frontend/fe_display.h"
#include "frontend/fe_game.h"
#include "frontend/fe_loader.h"
#include "frontend/fe_sound.h"
#include "frontend/help.h"
#include "frontend/joycfg.h"
#include "frontend/mixer.h"

int32_t menu_main_row = MENU_ROW_LOAD_ROM;
int32_t menu_slot;

namespace {

const int MESSAGE_X = 180, MESSAGE_Y = 100;

struct MainRow {
	const char *label;
	int gap_after;  // 10 more pixels below the row
	int (*act)(int direction);  // LEFT -1, RIGHT +1, A or B 0
};

// Redraws the whole menu first, because menu_message adds only its text before it flips. The
// signature fits MenuShow, so file requests and save reports can use it as their callback.
void main_message(const char *text, int success)
{
	menu_draw_main();
	menu_message(MESSAGE_X, MESSAGE_Y, text, success);
}

int act_screenshot(int)
{
	fe_screenshot_countdown = 10;
	return MENU_CLOSE;
}

int act_volume(int direction)
{
	// one step per press, then the menus' repeat while held; a pass takes only milliseconds
	if (direction < 0)
		mixer_lower_volume();
	else if (direction > 0)
		mixer_raise_volume();
	return 0;
}

// LEFT and RIGHT choose the slot; true when they did
bool step_slot(int direction)
{
	if (direction == 0)
		return false;
	// Adding the count keeps the left side of % from going negative: LEFT on slot 0 of 5 gives (0
	// - 1 + 5) % 5 = 4.
	menu_slot = (menu_slot + direction + FE_SLOT_COUNT) % FE_SLOT_COUNT;
	return true;
}

bool slot_empty(void)
{
	if (fe_state.slots[menu_slot].exists)
		return false;
	main_message("Slot is empty !", 1);
	return true;
}

int act_load_slot(int direction)
{
	// The order matters: LEFT and RIGHT must step past empty slots without the message, so the
	// slot is tested only when no step was made.
	if (step_slot(direction) || slot_empty())
		return 0;
	if (fe_load_slot(menu_slot) == 0) {
		main_message("File loaded !", 1);
		return MENU_CLOSE;
	}
	main_message("Can't load file !", 0);
	return 0;
}

int act_save_slot(int direction)
{
	if (step_slot(direction))
		return 0;
	menu_report_save(fe_save_slot(menu_slot), main_message);
	return 0;
}

int act_delete_slot(int direction)
{
	if (step_slot(direction) || slot_empty())
		return 0;
	if (fe_delete_slot(menu_slot) == 0)
		main_message("File deleted !", 1);
	else
		main_message("Can't delete file !", 0);
	return 0;
}

int act_help(int)
{
	help_run();
	// The submenu has taken presses of its own, so the remembered one is stale; clearing it lets
	// the next press count at once.
	return MENU_CLEAR_REPEAT;
}

int act_load_rom(int)
{
	return menu_load_file(BROWSER_KIND_PROGRAM) ? MENU_CLOSE : MENU_CLEAR_REPEAT;
}

int act_load_cart(int)
{
	return menu_load_file(BROWSER_KIND_5200) ? MENU_CLOSE : MENU_CLEAR_REPEAT;
}

int act_atari_menu(int)
{
	// The key is only queued here; the menu has to close before the emulation can receive it.
	keymap_queue_ui_key();
	return MENU_CLOSE;
}

int act_comments(int)
{
	menu_edit_comment();
	return MENU_CLEAR_REPEAT;
}

int act_cheats(int)
{
	cheat_run_menu();
	return MENU_CLEAR_REPEAT;
}

int act_keyboard(int)
{
	menu_run_keyboard();
	return MENU_CLEAR_REPEAT;
}

int act_joystick(int)
{
	joycfg_run_menu();
	return MENU_CLEAR_REPEAT;
}

int act_settings(int)
{
	menu_run_settings();
	return MENU_CLEAR_REPEAT;
}

int act_reset(int)
{
	// Drawn directly instead of through main_message, whose one-second wait would come before the
	// reset. Here the text appears, the machine resets, and then the wait keeps the text readable.
	menu_draw_main();
	draw_text(MESSAGE_X, MESSAGE_Y, "Reset Atari !", draw_map_rgb(255, 0, 0));
	draw_flip();
	fe_reset_machine();
	fe_clock_delay(1000);
	return MENU_CLOSE;
}

int act_back(int)
{
	return MENU_CLOSE;
}

int act_exit(int)
{
	menu_confirm_exit();
	return 0;
}

// Indexed by menu_main_row, so the order must match the MENU_ROW_ constants that menu_draw_main
// compares with.
const MainRow MAIN_ROWS[MENU_MAIN_ROWS] = {
	{"Save Screenshot :", 0, act_screenshot},
	{"Volume          :", 1, act_volume},
	{"Load Slot", 0, act_load_slot},
	{"Save Slot", 0, act_save_slot},
	{"Delete Slot", 1, act_delete_slot},
	{"Help", 1, act_help},
	{"Load Rom 800", 0, act_load_rom},
	{"Load Cart 5200", 0, act_load_cart},
	{"Atari menu", 1, act_atari_menu},
	{"Comments", 0, act_comments},  // drawn as "View comment" or "New comment"
	{"Cheats", 0, act_cheats},
	{"Keyboard", 0, act_keyboard},
	{"Joystick", 0, act_joystick},
	{"Settings", 1, act_settings},
	{"Reset Atari", 0, act_reset},
	{"Back to Atari", 0, act_back},
	{"Exit", 0, act_exit},
};

// "%d" padded to 4 characters at x = 170
void draw_number(int y, int value, uint16_t colour)
{
	char text[16];
	snprintf(text, sizeof text, "%d", value);
	menu_pad_text(text, 4);
	draw_text(170, y, text, colour);
}

} // namespace

// Compares for equality, so a combination such as LEFT with B is no row action, whereas
// menu_move_row tests single bits.
int menu_acts_on_row(uint32_t buttons)
{
	return buttons == PAD_LEFT || buttons == PAD_RIGHT || buttons == PAD_B || buttons == PAD_A;
}

int menu_direction(uint32_t buttons)
{
	return buttons == PAD_LEFT ? -1 : buttons == PAD_RIGHT ? 1 : 0;
}

// Wraps at both ends: with 17 rows, UP on row 0 gives (0 + 17 - 1) % 17 = 16. UP wins when both
// directions are held.
int menu_move_row(int32_t *row, int rows, uint32_t buttons)
{
	if (buttons & PAD_UP)
		*row = (*row + rows - 1) % rows;
	else if (buttons & PAD_DOWN)
		*row = (*row + 1) % rows;
	else
		return 0;
	return 1;
}

void menu_loop(void (*draw)(void), int (*act)(uint32_t buttons))
{
	// Starts out invalid, so the first press is accepted whatever its time.
	MenuRepeat repeat = {};
	for (;;) {
		draw();
		draw_flip();
		int r = act(menu_wait_press(&repeat).buttons);
		if (r & MENU_CLOSE)
			return;
		if (r & MENU_CLEAR_REPEAT)
			menu_repeat_clear(&repeat);
	}
}

void menu_repeat_clear(MenuRepeat *r)
{
	r->valid = 0;
}

// Refuses the same buttons until more than MENU_REPEAT_US has passed since they were last
// accepted. A refusal leaves the stored time alone, so a held button repeats at that interval. The
// unsigned difference survives the clock's wrap: from 0xFFFFFFF0 to 0x10 is 32 microseconds.
int menu_repeat_accepts(MenuRepeat *r, const PadState &pad)
{
	if (r->valid && pad.buttons == r->buttons && (uint32_t)(pad.time_us - r->time_us) <= MENU_REPEAT_US)
		return 0;
	r->buttons = pad.buttons;
	r->time_us = pad.time_us;
	r->valid = 1;
	return 1;
}

PadState menu_wait_press(MenuRepeat *r)
{
	PadState pad;
	do
		pad_wait_button(&pad);
	while (!menu_repeat_accepts(r, pad));
	return pad;
}

// Any state from pad_read counts here, including no buttons at all, so a release returns too. An
// unchanged state returns again once the repeat time has passed.
PadState menu_wait_change(MenuRepeat *r)
{
	PadState pad;
	for (;;) {
		pad_read(&pad);
		if (menu_repeat_accepts(r, pad))
			return pad;
		// nothing new: a millisecond's rest rather than a spinning processor
		fe_clock_delay(1);
	}
}

void menu_message(int x, int y, const char *text, int success)
{
	draw_text(x, y, text, success ? draw_map_rgb(255, 255, 0) : draw_map_rgb(255, 0, 0));
	draw_flip();
	fe_clock_delay(1000);
}

// Results other than 1 and -1 show no message and count as not loaded.
int menu_request_file(int kind, MenuShow show)
{
	int r = browser_request_file(kind);
	if (r == 1)
		show("File loaded !", 1);
	else if (r == -1)
		show("Can't load file !", 0);
	return r == 1;
}

int menu_report_save(int result, MenuShow show)
{
	show(result == 0 ? "File saved !" : "Can't save file !", result == 0);
	return result == 0;
}

// buf needs room for n + 1 bytes, since the terminator goes to buf[n].
void menu_pad_text(char *buf, int n)
{
	int len = (int)strlen(buf);
	if (len < n)
		memset(buf + len, ' ', (size_t)(n - len));
	buf[n] = '\0';
}

void menu_draw_main(void)
{
	draw_show_menu_background();
	uint16_t cyan = draw_map_rgb(0, 255, 255), blue = draw_map_rgb(128, 128, 255);
	uint16_t white = draw_map_rgb(255, 255, 255);
	int y = 15;
	for (int row = 0; row < MENU_MAIN_ROWS; row++) {
		uint16_t colour = blue;
		// Tested first, so the selected row is cyan even where it has a colour of its own.
		if (row == menu_main_row)
			colour = cyan;
		else if (row == MENU_ROW_EXIT)
			colour = draw_map_rgb(255, 0, 0);
		else if (row == MENU_ROW_HELP)
			colour = draw_map_rgb(0, 255, 0);
		else if (row == MENU_ROW_ATARI_MENU)
			colour = white;
		const char *label = MAIN_ROWS[row].label;
		if (row == MENU_ROW_COMMENTS)
			label = fe_state.comment_exists ? "View comment" : "New comment";
		draw_text(50, y, label, colour);
		if (row == MENU_ROW_SCREENSHOT)
			draw_number(y, fe_state.screenshot_counter, colour);
		else if (row == MENU_ROW_VOLUME)
			draw_number(y, mixer_get_volume(), colour);
		// The gap after Volume, drawn at 25, puts Load Slot at 45, where the slot list below also
		// starts; a change to the rows above must move both.
		y += 10 + 10 * MAIN_ROWS[row].gap_after;
	}
	uint16_t pink = draw_map_rgb(255, 0, 128);
	for (int k = 0; k < FE_SLOT_COUNT; k++) {
		char text[40];
		snprintf(text, sizeof text, "%s", fe_state.slots[k].exists ? "- used" : "- empty");
		menu_pad_text(text, 32);
		draw_text(140, 45 + 10 * k, text, k == menu_slot ? pink : blue);
	}
	const FeSlot &slot = fe_state.slots[menu_slot];
	draw_blit_at(228, 125, slot.has_thumbnail ? slot.thumbnail : draw_thumb_image);
	char game[40];
	snprintf(game, sizeof game, "Game: %.29s", fe_state.game_name);
	// Right-aligned to end at x = 360, counting 6 pixels per character. The longest text, 6 + 29
	// characters, starts at 150.
	draw_text(360 - 6 * (int)strlen(game), 5, game, white);
}

// The shoulder buttons are shortcuts and come before the selected row. Y or SELECT closes the menu
// only when the same press does not move the selection.
int menu_main_buttons(uint32_t buttons)
{
	if (buttons & PAD_L) {
		menu_run_settings();
		return MENU_CLEAR_REPEAT;
	}
	if (buttons & PAD_R)
		return act_reset(0);
	if (menu_acts_on_row(buttons))
		return MAIN_ROWS[menu_main_row].act(menu_direction(buttons));
	if (!menu_move_row(&menu_main_row, MENU_MAIN_ROWS, buttons) && (buttons & (PAD_Y | PAD_SELECT)))
		return MENU_CLOSE;
	return 0;
}

int menu_run_main(void)
{
	fe_pause_sound_for_menu();
	// The buttons that opened the menu must be up before the loop reads presses; the second wait
	// keeps the closing press from reaching the emulation.
	keymap_wait_release();
	menu_loop(menu_draw_main, menu_main_buttons);
	keymap_wait_release();
	draw_clear_both_buffers();
	draw_clear_emulator_surface(0);
	fe_resume_sound_after_menu();
	return 1;
}

int menu_confirm_exit(void)
{
	menu_draw_main();
	draw_text(MESSAGE_X, MESSAGE_Y, "press B to confirm !", draw_map_rgb(255, 0, 0));
	draw_flip();
	// Without this wait, the B that chose the Exit row could also confirm it.
	keymap_wait_release();
	PadState pad;
	pad_wait_button(&pad);
	if (pad.buttons & PAD_B) {
		draw_clear_both_buffers();
		fe_quit(0);
	}
	// The button that declined must be released, or the menu would act on it next.
	keymap_wait_release();
	return 0;
}

int menu_load_file(int kind)
{
	return menu_request_file(kind, main_message);
}

void menu_edit_comment(void)
{
	char path[FE_PATH_SIZE];
	// a name too long for the folder has no comment file to open
	if (!fe_game_file_path(path, "txt", "txt")) {
		main_message("Can't load file !", 0);
		return;
	}
	editor_run(path);
}

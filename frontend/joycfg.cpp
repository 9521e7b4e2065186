/*
 * Keeps the joystick settings and runs the screen that edits them. The screen works on copies:
 * take_live fills them from fe_state, the rows change them, and apply writes them back whenever
 * the screen closes, except through Y. Files are written from and parsed into fe_state directly,
 * so saving applies the copies first and loading takes them afresh. The auto-fire mode is not
 * stored in the file.
 */
#include "frontend/joycfg.h"

#include <algorithm>
#include <cstdlib>
#include <strings.h>

#include "core/util.h"
#include "frontend/browser.h"
#include "frontend/draw.h"
#include "frontend/fe_game.h"
#include "frontend/keymap.h"
#include "frontend/menu.h"

int32_t joycfg_edit_reverse_analog;
int32_t joycfg_edit_autofire_enabled;
int32_t joycfg_edit_autofire_period;
int32_t joycfg_menu_row;

namespace {

const int MESSAGE_X = 220, MESSAGE_Y = 80;
// The order must match LABELS, and the rows up to ROW_MODE are the ones drawn with a value.
enum { ROW_SWAP, ROW_PERIOD, ROW_MODE, ROW_LOAD, ROW_SAVE, ROW_RESET, ROW_BACK };

const char *const LABELS[JOYCFG_MENU_ROWS] = {
	"Swap Analog/Cursor :", "Auto fire period   :", "Auto fire mode     :", "Load joystick",
	"Save joystick",        "Reset joystick",       "Back to Menu",
};

void take_live(void)
{
	joycfg_edit_reverse_analog = fe_state.reverse_analog;
	joycfg_edit_autofire_enabled = fe_state.autofire_enabled;
	joycfg_edit_autofire_period = fe_state.autofire_period;
}

void apply(void)
{
	fe_state.reverse_analog = joycfg_edit_reverse_analog;
	fe_state.autofire_period = joycfg_edit_autofire_period;
	// Called only on a change, because keymap_set_autofire can also let go of the fire button and
	// console keys.
	if (joycfg_edit_autofire_enabled != fe_state.autofire_enabled)
		keymap_set_autofire(joycfg_edit_autofire_enabled);
}

void message(const char *text, int success)
{
	joycfg_draw_menu();
	menu_message(MESSAGE_X, MESSAGE_Y, text, success);
}

int act_row(uint32_t buttons)
{
	switch (joycfg_menu_row) {
	case ROW_SWAP: joycfg_edit_reverse_analog = !joycfg_edit_reverse_analog; break;
	case ROW_PERIOD:
		// Right alone raises the period; any other mask that gets here lowers it. It stays within
		// 0 to 19.
		if (buttons == PAD_RIGHT)
			joycfg_edit_autofire_period = std::min(joycfg_edit_autofire_period + 1, JOYCFG_AUTOFIRE_PERIOD_MAX);
		else
			joycfg_edit_autofire_period = std::max(joycfg_edit_autofire_period - 1, 0);
		break;
	case ROW_MODE: joycfg_edit_autofire_enabled = !joycfg_edit_autofire_enabled; break;
	case ROW_LOAD:
		if (menu_request_file(BROWSER_KIND_JOYSTICK, message))
			take_live();
		return MENU_CLEAR_REPEAT;
	case ROW_SAVE:
		// The file is written from fe_state, so the copies go live first; leaving with Y
		// afterwards no longer undoes them.
		apply();
		menu_report_save(fe_write_joystick_file(), message);
		break;
	case ROW_RESET:
		message("Reset joystick !", 0);
		joycfg_reset();
		take_live();
		break;
	case ROW_BACK: apply(); return MENU_CLOSE;
	default: break;
	}
	return 0;
}

} // namespace

void joycfg_reset(void)
{
	fe_state.autofire_period = JOYCFG_DEFAULT_AUTOFIRE_PERIOD;
	fe_state.reverse_analog = 0;
	fe_state.autofire_enabled = 0;
	// The phase is the pressed state of the next auto-fire event, so 0 makes the first one a
	// release.
	fe_state.autofire_phase = 0;
}

int joycfg_write_file(const char *path)
{
	UtilOutputFile out(path);
	FILE *f = out.stream();
	if (f == nullptr)
		return 1;
	fprintf(f, "kvo_reverse_analog=%d\n", fe_state.reverse_analog);
	fprintf(f, "atari_auto_fire_period=%d\n", fe_state.autofire_period);
	return out.commit() == 0 ? 0 : 1;
}

int joycfg_read_file(const char *path)
{
	FILE *f = fopen(path, "r");
	if (f == nullptr)
		return 1;
	joycfg_parse(f);
	fclose(f);
	return 0;
}

void joycfg_parse(FILE *f)
{
	fe_read_setting_lines(f, [](const char *key, const char *value) {
		// Key names match in any case, a value that is not a number reads as 0, and a key absent
		// from the file leaves its setting alone.
		if (strcasecmp(key, "kvo_reverse_analog") == 0) {
			fe_state.reverse_analog = atoi(value);
		} else if (strcasecmp(key, "atari_auto_fire_period") == 0) {
			// taken as it stands; the auto-fire keeps it to the range it can use
			fe_state.autofire_period = atoi(value);
		}
	});
}

void joycfg_draw_menu(void)
{
	draw_show_help_background();
	uint16_t cyan = draw_map_rgb(0, 255, 255), blue = draw_map_rgb(128, 128, 255);
	for (int row = 0; row < JOYCFG_MENU_ROWS; row++) {
		// Rows after the auto-fire mode sit 10 pixels lower, leaving a gap: row 2 is at 35, row 3
		// at 55.
		int y = 15 + 10 * row + (row > ROW_MODE ? 10 : 0);
		uint16_t colour = row == joycfg_menu_row ? cyan : blue;
		draw_text(50, y, LABELS[row], colour);
		char value[16];
		if (row == ROW_SWAP || row == ROW_MODE) {
			snprintf(value, sizeof value, "%s",
			         (row == ROW_SWAP ? joycfg_edit_reverse_analog : joycfg_edit_autofire_enabled) ? "yes" : "no");
			menu_pad_text(value, 4);
		} else if (row == ROW_PERIOD) {
			// Shown one higher than stored, which is the divisor the auto-fire uses: the default
			// 10 shows as 11, a change every 1000000 / 11 = 90909 microseconds.
			snprintf(value, sizeof value, "%d", (int)joycfg_edit_autofire_period + 1);
			menu_pad_text(value, 7);
		} else {
			continue;
		}
		draw_text(180, y, value, colour);
	}
}

int joycfg_menu_buttons(uint32_t buttons)
{
	if (buttons & PAD_R) {
		menu_reset_settings();
		apply();
		return MENU_CLOSE;
	}
	if (menu_acts_on_row(buttons))
		return act_row(buttons);
	if (menu_move_row(&joycfg_menu_row, JOYCFG_MENU_ROWS, buttons))
		return 0;
	if (buttons & PAD_Y)
		return MENU_CLOSE;  // the copies are dropped
	else if (buttons & PAD_SELECT) {
		apply();
		return MENU_CLOSE;
	}
	return 0;
}

int joycfg_run_menu(void)
{
	// Waits until the buttons are let go, so the press that opened the screen does not also act on
	// a row.
	keymap_wait_release();
	take_live();
	menu_loop(joycfg_draw_menu, joycfg_menu_buttons);
	keymap_wait_release();
	draw_clear_both_buffers();
	return 1;
}

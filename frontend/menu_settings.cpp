// The settings menu: sound, frame rate, speed limit, frame skip, keyboard transparency,
// vsync and processor clock in a working copy, and the settings files.
#include "frontend/menu.h"

#include <cstdio>
#include <utility>

#include "frontend/browser.h"
#include "frontend/draw.h"
#include "frontend/fe_clock.h"
#include "frontend/fe_game.h"
#include "frontend/soc.h"

// Starts on row 8, Load settings. menu_run_settings does not reset it, so the menu reopens on the
// row where it was left.
int32_t menu_settings_row = 8;
MenuSettings menu_settings_copy = {0, 0, 0, 0, 0, 0, 60, SOC_DEFAULT_MHZ};

namespace {

const int MESSAGE_X = 210, MESSAGE_Y = 110;
const int CLOCK_MIN = 224, CLOCK_MAX = 432, CLOCK_STEP = 10;
const int SKIP_MAX = 25, SPEED_DEFAULT = 60;
// The order must match LABELS: menu_draw_settings takes the text by row index and act_row switches
// on the same number.
enum { ROW_SOUND, ROW_FPS, ROW_SPEED, ROW_SKIP, ROW_RENDER, ROW_KEYBOARD, ROW_VSYNC, ROW_CLOCK, ROW_LOAD, ROW_SAVE,
       ROW_RESET, ROW_BACK };

const char *const LABELS[MENU_SETTINGS_ROWS] = {
	"Sound enable       :", "Display fps        :", "Speed limiter      :", "Skip frame         :",
	"Render mode        :", "Virtual keyboard   :", "Vsync              :", "Clock frequency    :",
	"Load settings",        "Save settings",        "Reset settings",       "Back to Menu",
};

// the working copy's fields and the live ones they stand for
const std::pair<int32_t MenuSettings::*, int32_t FeState::*> FIELDS[] = {
	{&MenuSettings::snd_enable, &FeState::snd_enable},
	{&MenuSettings::view_fps, &FeState::view_fps},
	{&MenuSettings::kbd_transparency, &FeState::kbd_transparency},
	{&MenuSettings::vsync, &FeState::vsync},
	{&MenuSettings::render_mode, &FeState::render_mode},
	{&MenuSettings::skip_max_frame, &FeState::skip_max_frame},
	{&MenuSettings::speed_limiter, &FeState::speed_limiter},
	{&MenuSettings::cpu_clock, &FeState::cpu_clock},
};

// Refills the whole working copy from fe_state. FIELDS drives this and apply, so a setting missing
// from that table is neither picked up on entry nor stored on leaving.
void take_live(void)
{
	for (const auto &f : FIELDS)
		menu_settings_copy.*f.first = fe_state.*f.second;
}

void apply(void)
{
	for (const auto &f : FIELDS)
		fe_state.*f.second = menu_settings_copy.*f.first;
	// A frame skip count begun under the old settings must not run on under the new ones.
	fe_state.skip_countdown = 0;
	fe_apply_cpu_clock(menu_settings_copy.cpu_clock);
}

// Redraws the menu first so that the text lies over its current state. It is handed to the file
// and save helpers as their way to report.
void message(const char *text, int success)
{
	menu_draw_settings();
	menu_message(MESSAGE_X, MESSAGE_Y, text, success);
}

void toggle(int32_t &v)
{
	v = !v;
}

// up: RIGHT; down: LEFT, A and B
int act_row(bool up)
{
	// The changes below touch only the working copy until apply runs; the load and reset rows work
	// on the live settings instead.
	MenuSettings &c = menu_settings_copy;
	switch (menu_settings_row) {
	case ROW_SOUND: toggle(c.snd_enable); break;
	case ROW_FPS: toggle(c.view_fps); break;
	// The limit wraps within 0 to 60: up from 60 gives 0, shown as "no", and down from 0 gives 60.
	case ROW_SPEED:
		if (up)
			c.speed_limiter = c.speed_limiter >= SPEED_DEFAULT ? 0 : c.speed_limiter + 1;
		else
			c.speed_limiter = c.speed_limiter <= 0 ? SPEED_DEFAULT : c.speed_limiter - 1;
		break;
	// Unlike the speed, the skip count stops at its ends, 0 and 25.
	case ROW_SKIP:
		c.skip_max_frame = up ? (c.skip_max_frame < SKIP_MAX ? c.skip_max_frame + 1 : SKIP_MAX)
		                      : (c.skip_max_frame > 0 ? c.skip_max_frame - 1 : 0);
		break;
	// Either direction stores 0, the one mode the menu draws, as "normal".
	case ROW_RENDER: c.render_mode = 0; break;
	case ROW_KEYBOARD: toggle(c.kbd_transparency); break;
	case ROW_VSYNC: toggle(c.vsync); break;
	// The test is made on the stepped value, so the ends are reached although they are no multiple
	// of the step: 426 up would be 436 and becomes 432, and 226 down would be 216 and becomes 224.
	// From 432, down gives 422.
	case ROW_CLOCK:
		c.cpu_clock = up ? (c.cpu_clock + CLOCK_STEP > CLOCK_MAX ? CLOCK_MAX : c.cpu_clock + CLOCK_STEP)
		                 : (c.cpu_clock - CLOCK_STEP < CLOCK_MIN ? CLOCK_MIN : c.cpu_clock - CLOCK_STEP);
		break;
	// After a successful request the copy is taken again from fe_state; otherwise a later apply
	// would put the old values back over it. A failed request keeps the edits.
	case ROW_LOAD:
		if (menu_request_file(BROWSER_KIND_SETTINGS, message))
			take_live();
		return MENU_CLEAR_REPEAT;
	// The edits go live before the settings are written, so leaving with PAD_Y afterwards does not
	// undo them.
	case ROW_SAVE:
		apply();
		menu_report_save(fe_write_settings(), message);
		return MENU_CLEAR_REPEAT;
	case ROW_RESET: menu_reset_settings(); break;
	case ROW_BACK: apply(); return MENU_CLOSE;
	default: break;
	}
	return 0;
}

const char *yes_no(int32_t v)
{
	return v ? "yes" : "no";
}

} // namespace

void menu_draw_settings(void)
{
	draw_show_help_background();
	uint16_t cyan = draw_map_rgb(0, 255, 255), blue = draw_map_rgb(128, 128, 255);
	const MenuSettings &c = menu_settings_copy;
	int y = 15;
	for (int row = 0; row < MENU_SETTINGS_ROWS; row++) {
		uint16_t colour = row == menu_settings_row ? cyan : blue;
		draw_text(50, y, LABELS[row], colour);
		char value[32] = "";
		// The width the value is padded to; 0 marks the rows without a value.
		int width = 4;
		switch (row) {
		case ROW_SOUND: snprintf(value, sizeof value, "%s", yes_no(c.snd_enable)); break;
		case ROW_FPS: snprintf(value, sizeof value, "%s", yes_no(c.view_fps)); break;
		case ROW_VSYNC: snprintf(value, sizeof value, "%s", yes_no(c.vsync)); break;
		case ROW_SPEED:
			if (c.speed_limiter == 0)
				snprintf(value, sizeof value, "no");
			else
				snprintf(value, sizeof value, "%d fps", (int)c.speed_limiter);
			width = 10;
			break;
		case ROW_SKIP: snprintf(value, sizeof value, "%d", (int)c.skip_max_frame); break;
		case ROW_RENDER:
			snprintf(value, sizeof value, "normal");
			width = 13;
			break;
		case ROW_KEYBOARD:
			snprintf(value, sizeof value, "%s", c.kbd_transparency ? "transparent" : "opaque");
			width = 13;
			break;
		case ROW_CLOCK: snprintf(value, sizeof value, "%d", (int)c.cpu_clock); break;
		default: width = 0; break;
		}
		if (width > 0) {
			menu_pad_text(value, width);
			draw_text(180, y, value, colour);
		}
		// The larger steps set groups apart: the eight values stand at y 15 to 85, load, save and
		// reset at 105 to 125, and back at 145.
		y += row == ROW_CLOCK || row == ROW_RESET ? 20 : 10;
	}
}

int menu_settings_buttons(uint32_t buttons)
{
	// Tested first, so PAD_R wins over other buttons held with it. The apply is needed because
	// menu_reset_settings does not itself pass the clock to fe_apply_cpu_clock.
	if (buttons & PAD_R) {
		menu_reset_settings();
		apply();
		return MENU_CLOSE;
	}
	// Only the exact mask PAD_RIGHT steps up; every other mask accepted here steps down.
	if (menu_acts_on_row(buttons))
		return act_row(buttons == PAD_RIGHT);
	if (menu_move_row(&menu_settings_row, MENU_SETTINGS_ROWS, buttons))
		return 0;
	if (buttons & PAD_Y)
		return MENU_CLOSE;  // the working copy is dropped
	else if (buttons & PAD_SELECT) {
		apply();
		return MENU_CLOSE;
	}
	return 0;
}

int menu_run_settings(void)
{
	// Waiting for release on both sides keeps the press that opened the menu from acting in it,
	// and the press that closed it from acting in the caller.
	keymap_wait_release();
	take_live();
	menu_loop(menu_draw_settings, menu_settings_buttons);
	keymap_wait_release();
	draw_clear_both_buffers();
	return 1;
}

// The message is drawn over the old values, before the defaults are set, and the delay holds it in
// view. The live settings change here at once, so dropping the working copy later does not bring
// the old ones back.
void menu_reset_settings(void)
{
	menu_draw_settings();
	draw_text(MESSAGE_X, MESSAGE_Y, "Reset Settings !", draw_map_rgb(255, 0, 0));
	draw_flip();
	fe_default_settings();
	take_live();
	fe_clock_delay(1000);
}

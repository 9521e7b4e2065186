// The keyboard-mapping menu: the skin, the layer shown, each button's action in a
// working copy of the three layers, and the mapping files.
#include "frontend/menu.h"

#include <cstdio>
#include <cstring>

#include "frontend/browser.h"
#include "frontend/draw.h"
#include "frontend/fe_clock.h"
#include "frontend/fe_game.h"
#include "frontend/vkbd.h"

// Starts on the load row. Row and layer are not set when the menu opens, so it comes back where it
// was left.
int32_t menu_keyboard_row = 16;
// -1 standard, -2 left, -3 right; the index into the layer arrays is -layer - 1, so no other value
// may be stored.
int32_t menu_keyboard_layer = -1;
// Edits stay here until apply copies them to the live layers; leaving with Y skips that.
int32_t menu_keymap_copy[MENU_LAYER_COUNT][KEYMAP_BUTTON_COUNT];
int menu_keyboard_typing;

namespace {

const int MESSAGE_X = 220, MESSAGE_Y = 80;
// Rows 2 to 15 are the buttons, which is why the row names below jump from 1 to 16. SELECT and
// START have no row, as keymap_button_event handles them before it looks at a layer.
const int FIRST_BUTTON_ROW = 2, BUTTON_ROWS = 14;
enum { ROW_SKIN, ROW_MAPPING, ROW_LOAD = 16, ROW_SAVE, ROW_HOTKEYS, ROW_RESET, ROW_BACK };

const char *const LABELS[MENU_KEYBOARD_ROWS] = {
	"Skin     :", "Mapping  :", "Up       :", "Down     :", "Left     :", "Right    :", "B        :",
	"Y        :", "X        :", "A        :", "LTrigger :", "RTrigger :", "JoyUp    :", "JoyDown  :",
	"JoyLeft  :", "JoyRight :", "Load Keyboard", "Save Keyboard", "Set Hotkeys", "Reset Keyboard",
	"Back to Menu",
};
// the button each button row edits (its bit in the button mask)
const int ROW_BUTTONS[BUTTON_ROWS] = {0, 2, 3, 1, 6, 7, 4, 5, 10, 11, 12, 14, 15, 13};

int32_t *const LIVE_LAYERS[MENU_LAYER_COUNT] = {keymap_layer_base, keymap_layer_l, keymap_layer_r};

bool button_row(int row)
{
	return row >= FIRST_BUTTON_ROW && row < FIRST_BUTTON_ROW + BUTTON_ROWS;
}

int32_t *shown_layer(void)
{
	return menu_keymap_copy[-menu_keyboard_layer - 1];
}

void take_live(void)
{
	for (int l = 0; l < MENU_LAYER_COUNT; l++)
		memcpy(menu_keymap_copy[l], LIVE_LAYERS[l], sizeof menu_keymap_copy[l]);
}

void apply(void)
{
	for (int l = 0; l < MENU_LAYER_COUNT; l++)
		memcpy(LIVE_LAYERS[l], menu_keymap_copy[l], sizeof menu_keymap_copy[l]);
}

// A button that holds a layer in the standard one keeps that role in every layer.
void normalise(void)
{
	// Run after a layer change and before apply, so an edit to a hold button's left or right entry
	// is overwritten by its role. It works one way: a hold set only in the left or right layer is
	// not copied to the standard one.
	for (int n = 0; n < KEYMAP_BUTTON_COUNT; n++) {
		int32_t e = menu_keymap_copy[0][n];
		if (e == KEYMAP_HOLD_L || e == KEYMAP_HOLD_R)
			menu_keymap_copy[1][n] = menu_keymap_copy[2][n] = e;
	}
}

// standard (-1) -> left (-2) -> right (-3) -> standard, or the other way round
void step_layer(int direction)
{
	// Adding the layer count keeps the sum from going negative: from standard, -1 gives (0 - 1 +
	// 3) % 3 = 2, the right layer.
	int index = (-menu_keyboard_layer - 1 + direction + MENU_LAYER_COUNT) % MENU_LAYER_COUNT;
	menu_keyboard_layer = -index - 1;
}

void message(const char *text, int success)
{
	menu_draw_keyboard();
	menu_message(MESSAGE_X, MESSAGE_Y, text, success);
}

// A reset of the live layers, shown while it happens; the working copy follows them.
void reset_live(const char *text, void (*reset)(void))
{
	// The screen is flipped before the reset so that the text shows during the delay. take_live
	// then replaces all three layers of the copy, and edits not yet applied go with it.
	menu_draw_keyboard();
	draw_text(MESSAGE_X, MESSAGE_Y, text, draw_map_rgb(255, 0, 0));
	draw_flip();
	reset();
	fe_clock_delay(1000);
	take_live();
}

void action_name(int32_t action, char *out, size_t size)
{
	if (action >= 0 && action < KEYMAP_ACTION_COUNT)
		snprintf(out, size, "%s", keymap_actions[action].name);
	else if (action == KEYMAP_NONE)
		snprintf(out, size, "UNASSIGNED");
	else if (action == KEYMAP_HOLD_L)
		snprintf(out, size, "L MAPPING");
	else if (action == KEYMAP_HOLD_R)
		snprintf(out, size, "R MAPPING");
	else
		snprintf(out, size, "KEY %d", (int)action);
}

int act_row(int direction)
{
	int row = menu_keyboard_row;
	if (row == ROW_SKIN) {
		int n = (int)vkbd_skin_names.size();
		if (n == 0)
			return 0;
		// Adding n lets a step down from 0 wrap to the last skin: (0 - 1 + 4) % 4 = 3. A direction
		// of 0 counts as a step down.
		vkbd_skin_index = (vkbd_skin_index + (direction > 0 ? 1 : -1) + n) % n;
		vkbd_change_skin();
	} else if (row == ROW_MAPPING) {
		step_layer(direction > 0 ? 1 : -1);
		normalise();
	} else if (button_row(row)) {
		if (direction == 0)
			return 0;
		// A reference into the working copy, so the steps below change the shown layer in place.
		// Row 6, labelled B, is entry 4 of ROW_BUTTONS, which is button 6.
		int32_t &e = shown_layer()[ROW_BUTTONS[row - FIRST_BUTTON_ROW]];
		e += direction;
		// The values form a ring from -3 to 136, the hold roles and unassigned included: one below
		// -3 is 136, one above 136 is -3.
		if (e < KEYMAP_HOLD_R)
			e = KEYMAP_ACTION_COUNT - 1;
		else if (e >= KEYMAP_ACTION_COUNT)
			e = KEYMAP_HOLD_R;
	} else if (row == ROW_LOAD) {
		menu_request_file(BROWSER_KIND_KEYMAP, message);
		// Taken whatever the request returned, so edits not yet applied are dropped and the view
		// goes back to the standard layer.
		take_live();
		menu_keyboard_layer = -1;
		return MENU_CLEAR_REPEAT;
	} else if (row == ROW_SAVE) {
		// keymap_write_file writes the live layers, so the copy has to be applied before the save.
		normalise();
		apply();
		menu_report_save(fe_write_keymap_file(), message);
	} else if (row == ROW_HOTKEYS) {
		reset_live("Set Hotkeys !", keymap_set_hotkeys);
	} else if (row == ROW_RESET) {
		reset_live("Reset Keyboard !", keymap_reset_defaults);
	} else if (row == ROW_BACK) {
		normalise();
		apply();
		return MENU_CLOSE;
	}
	return 0;
}

// A reading while the virtual keyboard is shown: a character assigns its action.
int typing_buttons(uint32_t buttons)
{
	int c = vkbd_read_char(buttons);
	// 1 and 2 are the keyboard's SELECT and START, which close it. Codes from 3 up are characters,
	// KEYMAP_CHAR_UI among them, and one without an action changes nothing.
	if (c == 1 || c == 2) {
		keymap_wait_release();
		menu_keyboard_typing = 0;
		return MENU_CLEAR_REPEAT;
	}
	if (c >= 3) {
		int action = keymap_action_for_char(c);
		if (action != -1 && button_row(menu_keyboard_row))
			shown_layer()[ROW_BUTTONS[menu_keyboard_row - FIRST_BUTTON_ROW]] = action;
	}
	return 0;
}

} // namespace

void menu_draw_keyboard(void)
{
	draw_show_help_background();
	uint16_t cyan = draw_map_rgb(0, 255, 255), blue = draw_map_rgb(128, 128, 255);
	uint16_t green = draw_map_rgb(0, 255, 0);
	for (int row = 0; row < MENU_KEYBOARD_ROWS; row++) {
		// A gap sets the file and reset rows apart: row 15 is at 165, row 16 at 185.
		int y = 15 + 10 * row + (row > 15 ? 10 : 0);
		uint16_t colour = row == menu_keyboard_row ? cyan : row == ROW_MAPPING ? green : blue;
		draw_text(50, y, LABELS[row], colour);
		char value[40] = "";
		int width = 0;
		if (row == ROW_SKIN) {
			if (vkbd_skin_index >= 0 && vkbd_skin_index < (int)vkbd_skin_names.size())
				snprintf(value, sizeof value, "%.29s", vkbd_skin_names[(size_t)vkbd_skin_index].c_str());
			// Cuts the name at its first slash, leaving only the part before it.
			value[strcspn(value, "/")] = '\0';
		} else if (row == ROW_MAPPING) {
			static const char *const NAMES[MENU_LAYER_COUNT] = {"standard", "left", "right"};
			snprintf(value, sizeof value, "%s", NAMES[-menu_keyboard_layer - 1]);
			width = 20;
		} else if (button_row(row)) {
			action_name(shown_layer()[ROW_BUTTONS[row - FIRST_BUTTON_ROW]], value, sizeof value);
			width = 12;
		} else {
			continue;
		}
		if (width > 0)
			menu_pad_text(value, width);
		draw_text(120, y, value, colour);
	}
	// Drawn last so that the keyboard lies over the rows.
	if (menu_keyboard_typing) {
		vkbd_set_offset(-10, -50);
		vkbd_draw(fe_state.kbd_transparency);
	}
}

int menu_keyboard_buttons(uint32_t buttons)
{
	// While typing, the keyboard takes every reading, so the cursor stays on the row being
	// assigned.
	if (menu_keyboard_typing)
		return typing_buttons(buttons);
	if (buttons & PAD_L) {
		step_layer(-1);
		normalise();
		// Without the wait a held shoulder button could step through several layers.
		keymap_wait_release();
	} else if (buttons & PAD_R) {
		step_layer(1);
		normalise();
		keymap_wait_release();
	} else if (menu_acts_on_row(buttons)) {
		return act_row(menu_direction(buttons));
	} else if (menu_move_row(&menu_keyboard_row, MENU_KEYBOARD_ROWS, buttons)) {
		return 0;
	} else if (buttons & PAD_Y) {
		return MENU_CLOSE;  // the working copy is dropped
	} else if (buttons & PAD_SELECT) {
		normalise();
		apply();
		return MENU_CLOSE;
	} else if (buttons & PAD_START) {
		menu_keyboard_typing = 1;
		// the START that shows it is no key press on it
		vkbd_note_buttons(buttons);
		// A character needs a button to go to, so from any other row the cursor moves to the first
		// button row.
		if (!button_row(menu_keyboard_row))
			menu_keyboard_row = FIRST_BUTTON_ROW;
	}
	return 0;
}

void menu_run_keyboard(void)
{
	keymap_wait_release();
	take_live();
	menu_keyboard_typing = 0;
	MenuRepeat repeat = {};
	menu_draw_keyboard();
	for (;;) {
		draw_flip();
		// The new state is drawn after the buttons are handled and shown by the flip at the top of
		// the next pass; closing skips both.
		int r = menu_keyboard_buttons(menu_wait_change(&repeat).buttons);
		if (r & MENU_CLOSE)
			break;
		if (r & MENU_CLEAR_REPEAT)
			menu_repeat_clear(&repeat);
		menu_draw_keyboard();
	}
	keymap_wait_release();
}

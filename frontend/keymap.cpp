#include "frontend/keymap.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "core/machine.h"
#include "core/util.h"
#include "frontend/fe_clock.h"
#include "frontend/fe_game.h"
#include "frontend/fe_loader.h"
#include "frontend/joycfg.h"
#include "frontend/menu.h"
#include "frontend/vkbd.h"
#include "io/input.h"

int32_t keymap_layer_base[KEYMAP_BUTTON_COUNT];
int32_t keymap_layer_l[KEYMAP_BUTTON_COUNT];
int32_t keymap_layer_r[KEYMAP_BUTTON_COUNT];

// A press of one hold button clears the other's flag, so at most one layer is held at a time.
int keymap_hold_l;
int keymap_hold_r;
// The action each button last sent, so that its release undoes that one even if the layer has
// changed since.
int32_t keymap_button_action[KEYMAP_BUTTON_COUNT];
PadState keymap_prev_buttons;
int keymap_key_code = MACHINE_KEY_NONE;
int keymap_key_held;
int keymap_joy_state[6];
int keymap_ui_active;
int keymap_first_poll = 1;
int keymap_keyboard_visible;

namespace {

const int PAD_BUTTONS = 12;
// In microseconds. A sequence key stays down for 100 ms with a 100 ms gap after it; a virtual
// keyboard key stays for 300 ms with a 150 ms gap.
const uint32_t SEQUENCE_STEP_US = 100000;
const uint32_t KEYBOARD_STEP_US = 150000;
const uint32_t KEYBOARD_HOLD_US = 300000;
const uint32_t HOTKEY_LIMIT_US = 1000000;

bool press_pending[PAD_BUTTONS];
bool release_pending[PAD_BUTTONS];
bool any_release_pending;
bool button_down[KEYMAP_BUTTON_COUNT];  // pressed and not yet released, by layer index
// By button: its press reached the mapping, which owes it the release; or its press was
// kept from the mapping (the shown keyboard took it, or the map changed under it), and
// so is its release and every press until it is let go.
bool to_map[PAD_BUTTONS];
bool held_back[PAD_BUTTONS];
uint32_t reading;  // the buttons of this poll's reading
int32_t saved_base[KEYMAP_BUTTON_COUNT];

// a key typed by a sequence or the keyboard, pressed for a while on the step timer
struct TypedKey {
	bool down = false;
	int action = -1;
};

struct Sequence {
	std::string chars;
	size_t position = 0;
	bool active = false;
	TypedKey key;
} sequence;

TypedKey keyboard_key;

uint32_t step_timer;  // typed sequences and the virtual keyboard
uint32_t last_hotkey;
bool hotkey_seen;
uint32_t last_autofire;

// the pad's clock, read without taking an event
uint32_t now_us(void)
{
	// Ticks count as milliseconds here; the product may wrap, which passed allows for.
	return fe_clock_ticks() * 1000u;
}

// Modular, so it holds across the wrap of the 32-bit microsecond clock.
bool passed(uint32_t since, uint32_t now, uint32_t interval)
{
	// For example, from 0xFFFFFF00 to 0x00000100 gives 0x200, 512 microseconds.
	return (uint32_t)(now - since) > interval;
}

void press_typed(TypedKey &key, int action)
{
	keymap_apply_action(action, 1);
	key.down = true;
	key.action = action;
}

// Pressed again on every poll; let go once more than hold has passed since the press.
void keep_typed(TypedKey &key, uint32_t now, uint32_t hold)
{
	keymap_apply_action(key.action, 1);
	if (passed(step_timer, now, hold)) {
		// The timer starts again at the release, so the gap before the next key is measured from
		// here.
		step_timer = now;
		key.down = false;
		keymap_apply_action(key.action, 0);
	}
}

void start_sequence(int c)
{
	sequence.chars.assign(1, (char)c);
	sequence.position = 0;
	sequence.active = true;
	sequence.key.down = false;
}

void play_sequence(void)
{
	uint32_t now = now_us();
	if (sequence.key.down) {
		keep_typed(sequence.key, now, SEQUENCE_STEP_US);
		return;
	}
	if (!passed(step_timer, now, SEQUENCE_STEP_US))
		return;
	step_timer = now;
	// A character without an action still uses up one step. The sequence ends one step after its
	// last key, which leaves a gap before the pad is read again.
	if (sequence.position < sequence.chars.size()) {
		int action = keymap_action_for_char((unsigned char)sequence.chars[sequence.position++]);
		if (action >= 0)
			press_typed(sequence.key, action);
		return;
	}
	sequence.active = false;
	sequence.chars.clear();
	sequence.position = 0;
}

void hide_keyboard(void)
{
	keymap_keyboard_visible = 0;
	vkbd_note_buttons(reading);
}

// The fresh presses a shown keyboard keeps from the mapping: inside the built-in menus all
// of them, elsewhere its own START and SELECT (which would show it again or open the menu twice).
bool keyboard_takes(int button)
{
	return keymap_ui_active || button == KEYMAP_BUTTON_START || button == KEYMAP_BUTTON_SELECT;
}

// A new map starts from no button: what the old one pressed is let go under it (a layer
// hold too), and a button still down acts again only once it has been let go.
void let_go_of_buttons(void)
{
	for (int n = 0; n < PAD_BUTTONS; n++) {
		if (to_map[n])
			keymap_button_event(n, 0);
		to_map[n] = press_pending[n] = release_pending[n] = false;
		held_back[n] = (reading & (1u << n)) != 0;
	}
	any_release_pending = false;
	keymap_hold_l = keymap_hold_r = 0;
	vkbd_note_buttons(reading);
}

void copy_layers(const int32_t *base, const int32_t *l, const int32_t *r)
{
	memcpy(keymap_layer_base, base, sizeof keymap_layer_base);
	memcpy(keymap_layer_l, l, sizeof keymap_layer_l);
	memcpy(keymap_layer_r, r, sizeof keymap_layer_r);
}

} // namespace

void keymap_apply_action(int action, int pressed)
{
	// Console bits are low when pressed, so 7 means none is down. Each call starts from that, even
	// for an action out of range, so a console key stays down only as long as its press is sent
	// again.
	input_consol = 7;
	if (action < 0 || action >= KEYMAP_ACTION_COUNT)
		return;
	if (action < KEYMAP_FIRST_JOY) {
		// There is one key code for all keys, and releasing any key clears it. keymap_poll sends
		// releases before presses, so another key still held can set it again in the same poll.
		keymap_key_held = pressed;
		keymap_key_code = pressed ? keymap_actions[action].code : MACHINE_KEY_NONE;
	} else if (action < KEYMAP_FIRST_CONSOLE) {
		keymap_joy_state[action - KEYMAP_FIRST_JOY] = pressed;
	} else if (action < KEYMAP_FIRST_HOTKEY) {
		int code = keymap_actions[action].code;
		// With code 1 a press gives ~1 & 7 = 6, and a release gives 7.
		input_consol = pressed ? (~code & 7) : (code | 7);
	} else if (pressed) {
		uint32_t now = now_us();
		// A held button sends its press on every poll; the limit, shared by all hot keys, keeps
		// that from running one more than about once a second.
		if (!hotkey_seen || passed(last_hotkey, now, HOTKEY_LIMIT_US)) {
			hotkey_seen = true;
			last_hotkey = now;
			fe_run_hotkey(action);
		}
	}
}

void keymap_button_event(int button, int pressed)
{
	int n = button;
	// the built-in menus' map is fixed: the d-pad is their arrows whatever the swap
	if (fe_state.reverse_analog && !keymap_ui_active) {
		if (n < 4)
			n += 12;
		else if (n >= 12)
			n -= 12;
	}
	if (n == KEYMAP_BUTTON_START) {
		if (pressed)
			keymap_keyboard_step();
		return;
	}
	if (n == KEYMAP_BUTTON_SELECT) {
		if (pressed) {
			if (!keymap_ui_active)
				menu_run_main();
			keymap_hold_l = keymap_hold_r = 0;
		}
		return;
	}
	int e = keymap_layer_base[n];
	if (e == KEYMAP_HOLD_L) {
		keymap_hold_l = pressed;
		keymap_hold_r = 0;
		return;
	}
	if (e == KEYMAP_HOLD_R) {
		keymap_hold_r = pressed;
		keymap_hold_l = 0;
		return;
	}
	if (e < 0)
		return;
	if (!pressed) {
		button_down[n] = false;
		keymap_apply_action(keymap_button_action[n], 0);
		return;
	}
	int action = keymap_hold_l ? keymap_layer_l[n] : keymap_hold_r ? keymap_layer_r[n] : e;
	// a layer let go while the button stays down: the old action must not stay pressed
	if (button_down[n] && keymap_button_action[n] != action)
		keymap_apply_action(keymap_button_action[n], 0);
	button_down[n] = true;
	keymap_button_action[n] = action;
	keymap_apply_action(action, 1);
}

int keymap_poll(void)
{
	if (keymap_first_poll) {
		keymap_first_poll = 0;
		memset(press_pending, 0, sizeof press_pending);
		memset(release_pending, 0, sizeof release_pending);
		any_release_pending = false;
		pad_read(&keymap_prev_buttons);
		reading = keymap_prev_buttons.buttons;
		menu_run_main();
		keymap_hold_l = keymap_hold_r = 0;
		return keymap_key_code;
	}

	cheat_apply();
	if (sequence.active) {
		play_sequence();
		return keymap_key_code;
	}

	if (any_release_pending) {
		for (int n = 0; n < PAD_BUTTONS; n++)
			if (release_pending[n]) {
				press_pending[n] = release_pending[n] = false;
				to_map[n] = false;
				keymap_button_event(n, 0);
			}
		any_release_pending = false;
	}

	PadState pad;
	pad_read(&pad);
	reading = pad.buttons;

	// the shown keyboard sees every reading, and acts on the presses at its steps
	bool keyboard = keymap_keyboard_visible != 0;
	if (keyboard) {
		vkbd_watch_buttons(pad.buttons);
		// a step that hid the keyboard waited until every button was let go
		if (keymap_keyboard_step() != 0)
			pad.buttons = reading = 0;
	}
	bool typing = keyboard && keymap_ui_active;

	if (fe_state.autofire_enabled) {
		// a period from outside the joystick settings' range would divide by zero
		int period = std::clamp((int)fe_state.autofire_period, 0, JOYCFG_AUTOFIRE_PERIOD_MAX);
		if (passed(last_autofire, pad.time_us, 1000000u / (uint32_t)(period + 1))) {
			last_autofire = pad.time_us;
			keymap_apply_action(keymap_layer_base[KEYMAP_BUTTON_B], fe_state.autofire_phase);
			fe_state.autofire_phase = !fe_state.autofire_phase;
		}
	}

	for (int n = 0; n < PAD_BUTTONS; n++) {
		uint32_t bit = 1u << n;
		if (pad.buttons & bit) {
			bool fresh = !(keymap_prev_buttons.buttons & bit);
			if (fresh && keyboard && keyboard_takes(n))
				held_back[n] = true;
			if (!typing && !held_back[n])
				press_pending[n] = true;
		} else if (keymap_prev_buttons.buttons & bit) {
			if (to_map[n])
				release_pending[n] = true;
			press_pending[n] = held_back[n] = false;
		}
	}
	keymap_prev_buttons = pad;

	for (int n = 0; n < PAD_BUTTONS; n++)
		if (press_pending[n]) {
			press_pending[n] = false;
			to_map[n] = true;
			keymap_button_event(n, 1);
		}
	for (int n = 0; n < PAD_BUTTONS; n++)
		any_release_pending = any_release_pending || release_pending[n];
	return keymap_key_code;
}

int keymap_keyboard_step(void)
{
	if (!keymap_keyboard_visible) {
		keymap_hold_l = keymap_hold_r = 0;
		keymap_keyboard_visible = 1;
		// the press that opened the keyboard is not a key press on it
		vkbd_note_buttons(reading);
	}
	uint32_t now = now_us();
	if (keyboard_key.down) {
		keep_typed(keyboard_key, now, KEYBOARD_HOLD_US);
		return 0;
	}
	if (!passed(step_timer, now, KEYBOARD_STEP_US))
		return 0;
	step_timer = now;
	int c = vkbd_take_press(reading);
	switch (c) {
	case 0:
		return 0;
	case 1:
		hide_keyboard();
		if (!keymap_ui_active)
			menu_run_main();
		keymap_hold_l = keymap_hold_r = 0;
		keymap_wait_release();
		return 1;
	case 2:
		hide_keyboard();
		keymap_wait_release();
		return 2;
	case KEYMAP_CHAR_UI:
		hide_keyboard();
		start_sequence(KEYMAP_CHAR_UI);
		keymap_wait_release();
		return KEYMAP_CHAR_UI;
	default:
		break;
	}
	int action = keymap_action_for_char(c);
	if (action >= 0)
		press_typed(keyboard_key, action);
	return 0;
}

void keymap_reset_defaults(void)
{
	copy_layers(KEYMAP_DEFAULT_BASE, KEYMAP_DEFAULT_L, KEYMAP_DEFAULT_R);
}

void keymap_set_hotkeys(void)
{
	// Only places whose default is a hot key are written; the user's other assignments stay.
	const int32_t *defaults[3] = {KEYMAP_DEFAULT_BASE, KEYMAP_DEFAULT_L, KEYMAP_DEFAULT_R};
	int32_t *layers[3] = {keymap_layer_base, keymap_layer_l, keymap_layer_r};
	for (int l = 0; l < 3; l++)
		for (int n = 0; n < KEYMAP_BUTTON_COUNT; n++)
			if (defaults[l][n] >= KEYMAP_FIRST_HOTKEY && defaults[l][n] < KEYMAP_ACTION_COUNT)
				layers[l][n] = defaults[l][n];
}

void keymap_install_ui_map(void)
{
	if (keymap_ui_active)
		return;
	let_go_of_buttons();
	memcpy(saved_base, keymap_layer_base, sizeof saved_base);
	memcpy(keymap_layer_base, KEYMAP_UI_MAP, sizeof keymap_layer_base);
	keymap_ui_active = 1;
}

void keymap_restore_user_map(void)
{
	if (!keymap_ui_active)
		return;
	let_go_of_buttons();
	memcpy(keymap_layer_base, saved_base, sizeof keymap_layer_base);
	keymap_ui_active = 0;
}

int keymap_read_file(const char *path)
{
	int32_t values[KEYMAP_KEY_NAME_COUNT];
	// Starting from the defaults gives a name missing from the file its default. The live layers
	// change only after the whole file is read; if it does not open they stay, though the holds
	// are cleared.
	memcpy(values, KEYMAP_DEFAULT_BASE, sizeof KEYMAP_DEFAULT_BASE);
	memcpy(values + KEYMAP_BUTTON_COUNT, KEYMAP_DEFAULT_L, sizeof KEYMAP_DEFAULT_L);
	memcpy(values + 2 * KEYMAP_BUTTON_COUNT, KEYMAP_DEFAULT_R, sizeof KEYMAP_DEFAULT_R);
	FILE *f = fopen(path, "r");
	keymap_hold_l = keymap_hold_r = 0;
	if (f == nullptr)
		return 1;
	fe_read_setting_lines(f, [&values](const char *key, const char *value) {
		for (int k = 0; k < KEYMAP_KEY_NAME_COUNT; k++)
			if (strcasecmp(key, KEYMAP_KEY_NAMES[k]) == 0) {
				values[k] = atoi(value);
				break;
			}
	});
	fclose(f);
	copy_layers(values, values + KEYMAP_BUTTON_COUNT, values + 2 * KEYMAP_BUTTON_COUNT);
	return 0;
}

int keymap_write_file(const char *path)
{
	UtilOutputFile out(path);
	FILE *f = out.stream();
	if (f == nullptr)
		return 1;
	const int32_t *layers[3] = {keymap_layer_base, keymap_layer_l, keymap_layer_r};
	// The names run through base, L and R with 16 each: name 17 is button 1 of the L layer.
	for (int k = 0; k < KEYMAP_KEY_NAME_COUNT; k++)
		fprintf(f, "%s=%d\n", KEYMAP_KEY_NAMES[k], layers[k / KEYMAP_BUTTON_COUNT][k % KEYMAP_BUTTON_COUNT]);
	return out.commit() == 0 ? 0 : 1;
}

void keymap_queue_ui_key(void)
{
	start_sequence(KEYMAP_CHAR_UI);
}

int keymap_action_for_char(int c)
{
	for (int i = 0; i < KEYMAP_CHAR_ACTION_COUNT; i++)
		if (KEYMAP_CHAR_ACTIONS[i].character == c)
			return KEYMAP_CHAR_ACTIONS[i].action;
	return -1;
}

int keymap_keyboard_shown(void)
{
	return keymap_keyboard_visible;
}

void keymap_set_autofire(int on)
{
	fe_state.autofire_enabled = on;
	// Phase 0 follows a press sent by keymap_poll, so fire and the console keys are let go here;
	// otherwise the last step was already the release.
	if (fe_state.autofire_phase == 0) {
		input_consol = 7;
		keymap_joy_state[KEYMAP_ACTION_JOY_FIRE1 - KEYMAP_FIRST_JOY] = 0;
	}
}

void keymap_wait_release(void)
{
	PadState pad;
	while (pad_read(&pad)) {
	}
}

void keymap_reset_state(void)
{
	memset(press_pending, 0, sizeof press_pending);
	memset(release_pending, 0, sizeof release_pending);
	memset(button_down, 0, sizeof button_down);
	memset(keymap_button_action, 0, sizeof keymap_button_action);
	memset(keymap_joy_state, 0, sizeof keymap_joy_state);
	any_release_pending = false;
	keymap_hold_l = keymap_hold_r = 0;
	keymap_key_code = MACHINE_KEY_NONE;
	keymap_key_held = 0;
	keymap_ui_active = 0;
	keymap_first_poll = 1;
	keymap_keyboard_visible = 0;
	keymap_prev_buttons = {0, 0};
	memset(to_map, 0, sizeof to_map);
	memset(held_back, 0, sizeof held_back);
	reading = 0;
	vkbd_note_buttons(0);
	sequence = Sequence();
	keyboard_key = TypedKey();
	step_timer = last_hotkey = last_autofire = 0;
	hotkey_seen = false;
}

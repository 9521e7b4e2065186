// The front end's menus driven by scripted button presses and checked through what
// they call: the first poll's main menu with the sound paused, the main menu's rows
// (volume through the mixer, slots really saved, loaded and deleted on a running
// machine, the sub-screens, reset, the built-in menus' key), the keyboard-mapping menu's
// layers and working copy, the settings menu, and the joystick screen.
#include <gtest/gtest.h>

#include <SDL.h>
#include <string>
#include <sys/stat.h>

#include "core/machine.h"
#include "frontend/draw.h"
#include "frontend/fe_display.h"
#include "frontend/fe_game.h"
#include "frontend/help.h"
#include "frontend/joycfg.h"
#include "frontend/keymap.h"
#include "frontend/menu.h"
#include "frontend/mixer.h"
#include "frontend/platform/host/platform_host.h"
#include "frontend/soc.h"
#include "frontend/vkbd.h"
#include "tests/frontend/fe_fixture.h"
#include "tests/support/headless_machine.h"

namespace {

using fefix::press;
using fefix::repeat;
using fefix::rest;
using fefix::Step;

const uint32_t UP = PAD_UP, DOWN = PAD_DOWN, LEFT = PAD_LEFT, RIGHT = PAD_RIGHT;
const uint32_t A = PAD_A, B = PAD_B, X = PAD_X, Y = PAD_Y, L = PAD_L, R = PAD_R;
const int MAIN_ROW_Y[MENU_MAIN_ROWS] = {15, 25, 45, 55, 65, 85, 105, 115, 125, 145, 155, 165, 175, 185, 205, 215, 225};


bool row_lit(int y)
{
	return fefix::count_colour(50, y, 60, 10, draw_map_rgb(0, 255, 255)) > 0;
}

class Menus : public fefix::FrontEnd {
protected:
	void SetUp() override
	{
		FrontEnd::SetUp();
		snprintf(fe_state.base_dir, sizeof fe_state.base_dir, "%s", base_.path().c_str());
		for (const char *folder : {"save", "set", "kbd", "joy", "txt"})
			mkdir(base_.file(folder).c_str(), 0755);
		fe_set_current_game("game");
		keymap_reset_state();
		keymap_reset_defaults();
		joycfg_reset();
		fe_default_settings();
		menu_main_row = MENU_ROW_LOAD_ROM;
		menu_slot = 0;
		mixer_volume = 50;
		fe_screenshot_countdown = 0;
	}
	// runs the screen under the script; fails when it returns before the script's end
	template <class Fn> void run(const std::vector<Step> &steps, Fn screen)
	{
		fefix::Script script(steps);
		screen();
		EXPECT_EQ(script.left(), 0u) << "the screen was left before the script ended";
	}
	fixture::TempDir base_;
};

// The program's first poll opens the main menu, on "Load Rom 800", with the sound
// paused until it closes.
TEST_F(Menus, FirstPollShowsTheMainMenuWithTheSoundPaused)
{
	fe_state.snd_enable = 1;
	SDL_PauseAudio(0);
	bool checked = false;
	run({rest([&] {
		     checked = true;
		     for (int row = 0; row < MENU_MAIN_ROWS; row++)
			     EXPECT_EQ(row_lit(MAIN_ROW_Y[row]), row == MENU_ROW_LOAD_ROM) << row;
		     EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_PAUSED);
	     }),
	     press(Y)},
	    [] { EXPECT_EQ(keymap_poll(), MACHINE_KEY_NONE); });
	EXPECT_TRUE(checked);
	EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_PLAYING);
	EXPECT_EQ(keymap_first_poll, 0);
}

TEST_F(Menus, VolumeGoesToTheMixerAndRepeatsOnEveryPass)
{
	platform_host_mixer_writes.clear();
	std::vector<Step> steps = {rest()};
	repeat(steps, UP, 5);
	// a press of a millisecond is one pass of the menu
	steps.push_back({RIGHT, 1, [] { EXPECT_EQ(mixer_get_volume(), 52); }});
	steps.push_back(rest());
	steps.push_back({LEFT, 1, [] { EXPECT_EQ(mixer_get_volume(), 50); }});
	steps.push_back(rest());
	// held, it rises on every pass of the menu, without the repeat's pause
	steps.push_back({RIGHT, 12, [] { EXPECT_GE(mixer_get_volume(), 60); }});
	steps.push_back(rest());
	steps.push_back(press(Y));
	run(steps, [] { menu_run_main(); });
	ASSERT_FALSE(platform_host_mixer_writes.empty());
	int v = mixer_get_volume();
	EXPECT_EQ(platform_host_mixer_writes.back(), v | v << 8);
	EXPECT_EQ(platform_host_mixer_writes[0], 52 | 52 << 8);
}

// Slots on a running machine: an empty one says so, a saved one comes back (and the menu
// closes), a deleted one is gone with its picture; LEFT and RIGHT choose the slot.
TEST_F(Menus, SlotsSavedLoadedAndDeletedOnARunningMachine)
{
	fixture::HeadlessMachine m(fixture::xl_with_free_roms(true));
	ASSERT_TRUE(m.run_until([&] { return m.screen_contains("Ready"); }, 600)) << "BASIC did not start";
	m.poke(0x600, 0x42);
	std::string state = base_.file("save/sav_game_1.sta"), thumb = base_.file("save/sav_game_1.png");
	struct stat st;
	uint16_t yellow = draw_map_rgb(255, 255, 0);
	std::vector<Step> steps = {rest()};
	repeat(steps, UP, 4);  // "Load Slot"
	steps.push_back(press(A, [&] { EXPECT_GT(fefix::count_paused_colour(180, 100, 90, 10, yellow), 0) << "Slot is empty !"; }));
	steps.push_back(rest());
	steps.push_back(press(DOWN));  // "Save Slot"
	steps.push_back(rest());
	steps.push_back(press(LEFT, [] { EXPECT_EQ(menu_slot, 4); }));
	steps.push_back(rest());
	repeat(steps, RIGHT, 2);
	steps.push_back(press(A));
	steps.push_back(rest([&] {
		EXPECT_EQ(stat(state.c_str(), &st), 0);
		EXPECT_EQ(stat(thumb.c_str(), &st), 0);
		EXPECT_EQ(fe_state.slots[1].exists, 1);
		m.poke(0x600, 0);
	}));
	steps.push_back(press(UP));
	steps.push_back(rest());
	steps.push_back(press(B));  // loads and closes
	run(steps, [] { EXPECT_EQ(menu_run_main(), 1); });
	EXPECT_EQ(m.peek(0x600), 0x42);
	EXPECT_EQ(menu_main_row, MENU_ROW_LOAD_SLOT);

	steps = {rest(), press(DOWN), rest(), press(DOWN), rest(), press(A), rest([&] {
		         EXPECT_NE(stat(state.c_str(), &st), 0);
		         EXPECT_NE(stat(thumb.c_str(), &st), 0) << "slot 1 takes its picture with it";
		         EXPECT_EQ(fe_state.slots[1].exists, 0);
	         }),
	         press(A, [&] { EXPECT_GT(fefix::count_paused_colour(180, 100, 90, 10, yellow), 0) << "Slot is empty !"; }),
	         rest(), press(Y)};
	run(steps, [] { menu_run_main(); });
}

// The rows that close the menu, and those that open a screen and come back.
TEST_F(Menus, RowsThatCloseTheMenuAndRowsThatOpenScreens)
{
	fixture::HeadlessMachine m(fixture::xl_with_free_roms(true));
	ASSERT_TRUE(m.run_until([&] { return m.screen_contains("Ready"); }, 600)) << "BASIC did not start";
	struct Case {
		int row;
		uint32_t button;
		std::vector<Step> inside;  // what the row's screen takes before the menu is back
		bool closes;
	} cases[] = {
		{MENU_ROW_SCREENSHOT, A, {}, true},
		{MENU_ROW_HELP, LEFT, {rest([] { EXPECT_GT(help_line_count, 0); }), press(PAD_SELECT)}, false},
		{MENU_ROW_KEYBOARD, B, {rest(), press(Y)}, false},
		{MENU_ROW_JOYSTICK, A, {rest(), press(Y)}, false},
		{MENU_ROW_SETTINGS, A, {rest(), press(Y)}, false},
		{MENU_ROW_EXIT, A, {rest([] { EXPECT_GT(fefix::count_colour(180, 100, 120, 10, draw_map_rgb(255, 0, 0)), 0); }),
		                    press(A)}, false},  // any button but B stays in the program
		// Y cancels the browser without closing the menu as well
		{MENU_ROW_LOAD_ROM, A, {rest(), press(Y)}, false},
		{MENU_ROW_BACK, B, {}, true},
		{MENU_ROW_ATARI_MENU, A, {}, true},
	};
	for (const Case &c : cases) {
		menu_main_row = c.row;
		std::vector<Step> steps = {rest(), press(c.button)};
		steps.insert(steps.end(), c.inside.begin(), c.inside.end());
		steps.push_back(rest());
		if (!c.closes)
			steps.push_back(press(Y));
		run(steps, [] { menu_run_main(); });
		EXPECT_EQ(menu_main_row, c.row);
	}
	EXPECT_EQ(fe_screenshot_countdown, 10);
	// the built-in menus' key follows in the next polls
	keymap_first_poll = 0;
	bool typed = false;
	for (int i = 0; i < 20 && !typed; i++) {
		fefix::fake_ms += 50;
		typed = keymap_poll() == MACHINE_KEY_UI;
	}
	EXPECT_TRUE(typed);

	// R resets the machine: BASIC starts again on a cleared screen
	m.poke(0x600, 0x42);
	for (int i = 0; i < 40 * 24; i++)
		m.poke((uint16_t)(m.peek_word(0x58) + i), 0);
	run({rest(), press(R)}, [] { menu_run_main(); });
	EXPECT_TRUE(m.run_until([&] { return m.screen_contains("Ready"); }, 600)) << "no cold start";

	// L is the settings menu; UP with LEFT only moves up
	auto settings_shown = [] { return fefix::count_colour(50, 35, 60, 10, draw_map_rgb(128, 128, 255)) > 0; };
	run({rest([&] { EXPECT_FALSE(settings_shown()); }), press(L), rest([&] { EXPECT_TRUE(settings_shown()); }), press(Y),
	     rest(), press(Y)},
	    [] { menu_run_main(); });
	menu_main_row = MENU_ROW_HELP;
	EXPECT_EQ(menu_main_buttons(UP | LEFT), 0);
	EXPECT_EQ(menu_main_row, MENU_ROW_DELETE_SLOT);
}

// The keyboard menu edits a working copy: an action stepped to the left layer's hold
// spreads to the other layers, the virtual keyboard assigns a character's key, Y drops
// the changes and SELECT keeps them; reset and save act on the live layers.
TEST_F(Menus, KeyboardMenuEditsAWorkingCopyOfTheLayers)
{
	menu_keyboard_row = 16;
	menu_keyboard_layer = -1;
	std::vector<Step> steps = {rest()};
	repeat(steps, UP, 10);  // "B        :", JOY_FIRE1 (122) in the standard layer
	repeat(steps, RIGHT, 16);  // 123 ... 136, then -3, -2
	steps.push_back(press(L, [] {
		EXPECT_EQ(menu_keyboard_layer, -3);
		EXPECT_EQ(menu_keymap_copy[0][6], KEYMAP_HOLD_L);
		EXPECT_EQ(menu_keymap_copy[1][6], KEYMAP_HOLD_L);
		EXPECT_EQ(menu_keymap_copy[2][6], KEYMAP_HOLD_L);
		EXPECT_EQ(keymap_layer_base[6], KEYMAP_ACTION_JOY_FIRE1) << "nothing applied yet";
	}));
	steps.push_back(rest());
	steps.push_back(press(PAD_SELECT));
	run(steps, [] { menu_run_keyboard(); });
	EXPECT_EQ(keymap_layer_base[6], KEYMAP_HOLD_L);
	EXPECT_EQ(keymap_layer_l[6], KEYMAP_HOLD_L);
	EXPECT_EQ(keymap_layer_r[6], KEYMAP_HOLD_L);

	// in the right layer (still shown), the keyboard's 'a' goes on B; Y drops it
	steps = {rest(), press(PAD_START), rest(), press(UP | LEFT | Y), rest(),
	         press(PAD_SELECT, [] { EXPECT_EQ(menu_keymap_copy[2][6], keymap_action_for_char('a')); }), rest(),
	         press(Y)};
	run(steps, [] { menu_run_keyboard(); });
	EXPECT_EQ(keymap_layer_r[6], KEYMAP_HOLD_L);

	steps = {rest()};
	repeat(steps, DOWN, 13);  // "Reset Keyboard"
	steps.push_back(press(A, [] { EXPECT_EQ(keymap_layer_base[6], KEYMAP_ACTION_JOY_FIRE1); }));
	steps.push_back(rest());
	steps.push_back(press(UP));
	steps.push_back(rest());
	steps.push_back(press(UP));  // "Save Keyboard"
	steps.push_back(rest());
	steps.push_back(press(B));
	steps.push_back(rest());
	steps.push_back(press(Y));
	run(steps, [] { menu_run_keyboard(); });
	std::vector<unsigned char> kbd = fixture::read_file(base_.file("kbd/game.kbd"));
	std::string text(kbd.begin(), kbd.end());
	EXPECT_NE(text.find("B=122\n"), std::string::npos) << text;
	EXPECT_NE(text.find("R_B=133\n"), std::string::npos) << text;
}

// A comment whose path would not fit is not opened: the editor would save it elsewhere.
TEST_F(Menus, CommentOfANameTooLongIsRefused)
{
	std::string deep = base_.path() + "/" + std::string(200, 'd');
	snprintf(fe_state.base_dir, sizeof fe_state.base_dir, "%s", deep.c_str());
	fe_set_current_game(std::string(60, 'g').c_str());
	menu_main_row = MENU_ROW_COMMENTS;
	run({rest(), press(A, [] {
		     EXPECT_GT(fefix::count_paused_colour(180, 100, 100, 10, draw_map_rgb(255, 0, 0)), 0) << "Can't load file !";
	     }),
	     rest(), press(Y)},
	    [] { menu_run_main(); });
}

TEST_F(Menus, SettingsMenuRowsAndItsWaysOut)
{
	menu_settings_row = 8;
	std::vector<Step> steps = {rest()};
	repeat(steps, UP, 6);  // "Speed limiter      :"
	steps.push_back(press(RIGHT, [] { EXPECT_EQ(menu_settings_copy.speed_limiter, 0) << "60 goes round to off"; }));
	steps.push_back(rest());
	steps.push_back(press(LEFT, [] { EXPECT_EQ(menu_settings_copy.speed_limiter, 60); }));
	steps.push_back(rest());
	steps.push_back(press(DOWN));
	steps.push_back(rest());
	repeat(steps, RIGHT, 30);  // frame skip, at most 25
	steps.push_back(press(DOWN));
	steps.push_back(rest());
	steps.push_back(press(RIGHT, [] { EXPECT_EQ(menu_settings_copy.render_mode, 0); }));
	steps.push_back(rest());
	repeat(steps, DOWN, 3);  // "Clock frequency    :"
	repeat(steps, LEFT, 10);
	steps.push_back(press(LEFT, [] { EXPECT_EQ(menu_settings_copy.cpu_clock, 226); }));
	steps.push_back(rest());
	steps.push_back(press(A, [] {
		EXPECT_EQ(menu_settings_copy.cpu_clock, 224);
		EXPECT_EQ(menu_settings_copy.skip_max_frame, 25);
		EXPECT_EQ(fe_state.cpu_clock, SOC_DEFAULT_MHZ) << "nothing applied yet";
	}));
	steps.push_back(rest());
	steps.push_back(press(PAD_SELECT));
	run(steps, [] { menu_run_settings(); });
	EXPECT_EQ(fe_state.cpu_clock, 224);
	EXPECT_EQ(fe_state.clock_applied, 224);
	EXPECT_EQ(soc_cpu_mhz, 224);
	EXPECT_EQ(fe_state.skip_max_frame, 25);

	// saving applies and writes; Y leaves a change behind; R restores the defaults and leaves
	steps = {rest(), press(DOWN), rest(), press(DOWN), rest(), press(A), rest(),  // "Save settings"
	         press(UP), rest(), press(UP), rest(), press(RIGHT), rest(), press(Y)};
	run(steps, [] { menu_run_settings(); });
	std::vector<unsigned char> set = fixture::read_file(base_.file("set/game.set"));
	EXPECT_NE(std::string(set.begin(), set.end()).find("kvo_cpu_clock=224\n"), std::string::npos);
	EXPECT_EQ(fe_state.cpu_clock, 224) << "Y applies nothing";
	run({rest(), press(R)}, [] { menu_run_settings(); });
	EXPECT_EQ(fe_state.cpu_clock, SOC_DEFAULT_MHZ);
	EXPECT_EQ(fe_state.skip_max_frame, 0);
	EXPECT_EQ(soc_cpu_mhz, SOC_DEFAULT_MHZ);
}

TEST_F(Menus, JoystickScreenEditsCopiesAndSavesSwapAndPeriod)
{
	joycfg_menu_row = 0;
	fe_state.autofire_period = 18;
	std::vector<Step> steps = {rest(), press(A), rest(), press(DOWN), rest()};  // swap on, then the period
	repeat(steps, RIGHT, 3);
	steps.push_back(press(DOWN, [] { EXPECT_EQ(joycfg_edit_autofire_period, 19) << "at most 19"; }));
	steps.push_back(rest());
	steps.push_back(press(B, [] { EXPECT_EQ(joycfg_edit_autofire_enabled, 1); }));
	steps.push_back(rest());
	steps.push_back(press(Y));
	run(steps, [] { EXPECT_EQ(joycfg_run_menu(), 1); });
	EXPECT_EQ(fe_state.reverse_analog, 0) << "Y keeps the old settings";
	EXPECT_EQ(fe_state.autofire_enabled, 0);

	steps = {rest(), press(UP), rest(), press(A), rest(), press(UP), rest(), press(A), rest()};  // period 17, swap on
	repeat(steps, DOWN, 4);  // "Save joystick"
	steps.push_back(press(A));
	steps.push_back(rest());
	steps.push_back(press(PAD_SELECT));
	run(steps, [] { joycfg_run_menu(); });
	EXPECT_EQ(fe_state.reverse_analog, 1);
	EXPECT_EQ(fe_state.autofire_period, 17);
	std::vector<unsigned char> joy = fixture::read_file(base_.file("joy/game.joy"));
	EXPECT_EQ(std::string(joy.begin(), joy.end()), "kvo_reverse_analog=1\natari_auto_fire_period=17\n");

	// LEFT at 0 stays 0; R restores the front end's settings and leaves with the copies applied
	fe_state.autofire_period = 0;
	fe_state.speed_limiter = 5;
	joycfg_menu_row = 1;
	run({rest(), press(LEFT), rest(), press(R)}, [] { joycfg_run_menu(); });
	EXPECT_EQ(fe_state.autofire_period, 0);
	EXPECT_EQ(fe_state.speed_limiter, 60);
	EXPECT_EQ(fe_state.reverse_analog, 1) << "the joystick settings are not reset";
}

} // namespace

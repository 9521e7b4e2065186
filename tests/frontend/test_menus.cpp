// The front end's menus driven by scripted button presses and checked through what
// they call: the first poll's main menu with the sound paused, the main menu's rows
// (volume through the mixer, slots really saved, loaded and deleted on a running
// machine, the sub-screens, reset, the built-in menus' key), the keyboard-mapping menu's
// layers and working copy, the settings menu, and the joystick screen.
#include <gtest/gtest.h>

#include <SDL.h>
#include <functional>
#include <string>
#include <sys/stat.h>

#include "core/cart.h"
#include "core/machine.h"
#include "frontend/browser.h"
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

uint16_t cyan(void)
{
	return draw_map_rgb(0, 255, 255);
}

// The message the last second's pause showed at (x, y): yellow for a success, red else
bool paused_message(int x, int y, bool success)
{
	return fefix::count_paused_colour(x, y, 100, 10, success ? draw_map_rgb(255, 255, 0) : draw_map_rgb(255, 0, 0)) > 0;
}

// A file requester as the user works it: the folder's ".." and then its files in order;
// downs presses of DOWN and A take the file; before_choice runs just before A. The
// browser starts from the folders of the current directory.
void choose_in_browser(std::vector<Step> &steps, int downs, std::function<void()> before_choice = nullptr)
{
	browser_folders_ready = 0;
	browser_cursor = 0;
	steps.push_back(rest());
	repeat(steps, DOWN, downs);
	steps.back().then = std::move(before_choice);
	steps.push_back(press(A));
}

class Menus : public fefix::FrontEnd {
protected:
	void SetUp() override
	{
		FrontEnd::SetUp();
		// the pictures are read from the program's folder, before a test moves into its own
		draw_show_menu_background();
		draw_show_help_background();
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

// A press of any normal length steps the volume once; held, it steps at the menus'
// repeat of 150 ms, as every other row does.
TEST_F(Menus, VolumeStepsOncePerPressAndRepeatsWhileHeld)
{
	platform_host_mixer_writes.clear();
	mixer_volume = 0;
	struct Case {
		uint32_t button, ms;
		int volume;  // after the press
	} cases[] = {
		{RIGHT, 1, 2}, {RIGHT, 30, 4}, {RIGHT, 50, 6}, {RIGHT, 80, 8}, {RIGHT, 150, 10},
		{LEFT, 80, 8}, {LEFT, 30, 6},
		{RIGHT, 1000, 20},  // at 0, 151, 302, ... 906 ms
		{LEFT, 400, 14},    // at 0, 151, 302 ms
	};
	std::vector<Step> steps = {rest()};
	repeat(steps, UP, 5);
	for (const Case &c : cases) {
		steps.push_back({c.button, c.ms});
		steps.push_back(rest([c] { EXPECT_EQ(mixer_get_volume(), c.volume) << c.ms << " ms"; }));
	}
	steps.push_back(press(Y));
	run(steps, [] { menu_run_main(); });
	ASSERT_FALSE(platform_host_mixer_writes.empty());
	EXPECT_EQ(platform_host_mixer_writes[0], 2 | 2 << 8);
	EXPECT_EQ(platform_host_mixer_writes.back(), 14 | 14 << 8);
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

// "Load Cart 5200" with a 5200 cartridge chosen in the browser: the machine becomes a
// 5200 running it, the game is named after it and the menu closes.
TEST_F(Menus, LoadCart5200RunsTheChosenCartridge)
{
	fixture::HeadlessMachine m(fixture::xl_with_free_roms(false));
	// 16 KB: LDA #$42, STA $0600, then a loop; started through the vector at the end
	std::string image(16384, '\xEA');
	const char code[] = {'\xA9', '\x42', '\x8D', '\x00', '\x06', '\x4C', '\x05', '\x40'};
	image.replace(0, sizeof code, code, sizeof code);
	image[0x3FFE] = 0x00;
	image[0x3FFF] = 0x40;
	m.home().write("roms/a.txt", "not listed");
	m.home().write("roms/game.a52", image);
	menu_main_row = MENU_ROW_LOAD_CART;
	std::vector<Step> steps = {rest(), press(A)};
	choose_in_browser(steps, 1);
	run(steps, [] { EXPECT_EQ(menu_run_main(), 1); });
	EXPECT_TRUE(paused_message(180, 100, true)) << "File loaded !";
	EXPECT_EQ(machine_type, MACHINE_TYPE_5200);
	EXPECT_EQ(machine_ram_kb, 16);
	EXPECT_EQ(cart_type, 6);
	EXPECT_STREQ(fe_state.game_name, "game");
	EXPECT_TRUE(m.run_until([&] { return m.peek(0x600) == 0x42; }, 300)) << "the cartridge's program runs";
	browser_folders_ready = 0;
}

// The keyboard menu's layer rows: Mapping steps the shown layer one way with RIGHT and
// the other with LEFT, A or B; RTRIGGER and LTRIGGER step it from any row; a layer hold
// in the standard layer spreads to the others on every step.
TEST_F(Menus, KeyboardMenuLayerRowsTable)
{
	enum { SKIN, MAPPING, UP_ROW };
	struct Case {
		int row;
		uint32_t button;
		int before, after;
		const char *shown;
	} cases[] = {
		{MAPPING, RIGHT, -1, -2, "left    "},
		{MAPPING, RIGHT, -2, -3, "right   "},
		{MAPPING, RIGHT, -3, -1, "standard"},
		{MAPPING, LEFT, -1, -3, "right   "},
		{MAPPING, A, -3, -2, "left    "},
		{MAPPING, B, -2, -1, "standard"},
		{UP_ROW, R, -1, -2, "left    "},
		{UP_ROW, R, -2, -3, "right   "},
		{UP_ROW, R, -3, -1, "standard"},
		{SKIN, L, -1, -3, "right   "},
		{SKIN, L, -3, -2, "left    "},
	};
	for (const Case &c : cases) {
		keymap_reset_defaults();
		keymap_layer_base[4] = KEYMAP_HOLD_R;  // X holds the right layer
		menu_keyboard_row = c.row;
		menu_keyboard_layer = c.before;
		uint16_t colour = c.row == MAPPING ? cyan() : draw_map_rgb(0, 255, 0);
		run({rest(), press(c.button), rest([&] {
			     EXPECT_EQ(menu_keyboard_layer, c.after) << c.row << " " << c.button << " from " << c.before;
			     EXPECT_TRUE(fefix::shows_text(120, 25, c.shown, colour)) << c.shown;
			     EXPECT_EQ(menu_keymap_copy[1][4], KEYMAP_HOLD_R);
			     EXPECT_EQ(menu_keymap_copy[2][4], KEYMAP_HOLD_R);
		     }),
		     press(Y)},
		    [] { menu_run_keyboard(); });
		EXPECT_EQ(keymap_layer_l[4], 130) << "Y applies nothing: X keeps C_LOAD in the left layer";
	}
}

// The keyboard menu's other rows: the skin steps through the skins of ./graphics/ and
// loads the one chosen; "Set Hotkeys" puts back only the hot keys of the defaults;
// "Load Keyboard" reads a mapping chosen in the browser and shows its standard layer.
TEST_F(Menus, KeyboardMenuSkinHotkeysAndLoadRows)
{
	fixture::ChangeDir cd(base_.path());
	std::string program_dir = std::string(KORBELIN_PROGRAM).substr(0, std::string(KORBELIN_PROGRAM).rfind('/'));
	for (const char *skin : {"default", "plain"})
		fixture::run_command("mkdir -p graphics && cp -r " + program_dir + "/graphics/default graphics/" + skin);
	int saved_skin = vkbd_skin_index;
	vkbd_rescan = 1;
	vkbd_skin_index = -1;
	ASSERT_EQ(vkbd_load_skins(), 1);
	ASSERT_EQ(vkbd_skin_names, (std::vector<std::string>{"default/", "plain/"}));
	menu_keyboard_row = 0;
	struct Skin {
		uint32_t button;
		int index;
		const char *shown;
	} skins[] = {{RIGHT, 1, "plain  "}, {RIGHT, 0, "default"}, {LEFT, 1, "plain  "}, {A, 0, "default"}, {B, 1, "plain  "}};
	std::vector<Step> steps = {rest()};
	for (const Skin &k : skins) {
		steps.push_back(press(k.button));
		steps.push_back(rest([k] {
			EXPECT_EQ(vkbd_skin_index, k.index) << k.shown;
			EXPECT_TRUE(fefix::shows_text(120, 15, k.shown, cyan())) << k.shown;
		}));
	}
	SDL_Surface *before = vkbd_images[0];
	steps.push_back(press(Y));
	run(steps, [] { menu_run_keyboard(); });
	EXPECT_NE(vkbd_images[0], before) << "the chosen skin's pictures were loaded";
	vkbd_skin_index = 0;
	vkbd_change_skin();

	// hot keys back, other changes kept, in the live layers and the working copy
	keymap_layer_l[4] = KEYMAP_ACTION_SPACE;     // default C_LOAD
	keymap_layer_r[6] = KEYMAP_ACTION_SPACE;     // default C_AUTOFIRE
	keymap_layer_base[6] = KEYMAP_ACTION_SPACE;  // default JOY_FIRE1, no hot key
	menu_keyboard_row = 18;
	run({rest(), press(A), rest([] {
		     EXPECT_TRUE(paused_message(220, 80, false)) << "Set Hotkeys !";
		     EXPECT_EQ(menu_keymap_copy[1][4], 130);
		     EXPECT_EQ(menu_keymap_copy[0][6], KEYMAP_ACTION_SPACE);
	     }),
	     press(Y)},
	    [] { menu_run_keyboard(); });
	EXPECT_EQ(keymap_layer_l[4], 130);
	EXPECT_EQ(keymap_layer_r[6], 133);
	EXPECT_EQ(keymap_layer_base[6], KEYMAP_ACTION_SPACE);

	// a mapping chosen in the browser; one gone before it is chosen says so
	keymap_reset_defaults();
	base_.write("kbd/other.kbd", "B=84\nL_X=13\n");
	std::string gone = base_.write("kbd/zgone.kbd", "B=1\n");
	menu_keyboard_row = 16;
	menu_keyboard_layer = -2;
	steps = {rest(), press(A)};
	choose_in_browser(steps, 1);
	steps.push_back(rest([] {
		EXPECT_TRUE(paused_message(220, 80, true)) << "File loaded !";
		EXPECT_EQ(menu_keyboard_layer, -1);
		EXPECT_EQ(menu_keymap_copy[0][6], KEYMAP_ACTION_SPACE);
		EXPECT_EQ(menu_keymap_copy[1][4], KEYMAP_ACTION_DELETE);
		EXPECT_TRUE(fefix::shows_text(120, 75, "SPACE", draw_map_rgb(128, 128, 255))) << "B in the standard layer";
	}));
	steps.push_back(press(A));
	choose_in_browser(steps, 2, [&] { remove(gone.c_str()); });
	steps.push_back(rest([] { EXPECT_TRUE(paused_message(220, 80, false)) << "Can't load file !"; }));
	steps.push_back(press(Y));
	run(steps, [] { menu_run_keyboard(); });
	EXPECT_EQ(keymap_layer_base[6], KEYMAP_ACTION_SPACE);
	EXPECT_EQ(keymap_layer_l[4], KEYMAP_ACTION_DELETE);
	vkbd_skin_index = saved_skin;
	vkbd_rescan = 1;
	browser_folders_ready = 0;
}

// The settings that toggle, each way; Y leaves the live ones as they were.
TEST_F(Menus, SettingsTogglesTable)
{
	struct Case {
		int row;
		uint32_t button;
		int32_t MenuSettings::*field;
		int32_t after;
		const char *shown;
	} cases[] = {
		{0, RIGHT, &MenuSettings::snd_enable, 0, "no  "},
		{0, A, &MenuSettings::snd_enable, 0, "no  "},
		{1, LEFT, &MenuSettings::view_fps, 1, "yes "},
		{1, B, &MenuSettings::view_fps, 1, "yes "},
		{5, RIGHT, &MenuSettings::kbd_transparency, 0, "opaque       "},
		{5, A, &MenuSettings::kbd_transparency, 0, "opaque       "},
		{6, B, &MenuSettings::vsync, 1, "yes "},
		{6, RIGHT, &MenuSettings::vsync, 1, "yes "},
	};
	for (const Case &c : cases) {
		menu_settings_row = c.row;
		run({rest(), press(c.button), rest([&] {
			     EXPECT_EQ(menu_settings_copy.*c.field, c.after) << c.row << " " << c.button;
			     EXPECT_TRUE(fefix::shows_text(180, 15 + 10 * c.row, c.shown, cyan())) << c.shown;
		     }),
		     press(Y)},
		    [] { menu_run_settings(); });
		EXPECT_EQ(fe_state.snd_enable, 1);
		EXPECT_EQ(fe_state.view_fps, 0);
		EXPECT_EQ(fe_state.kbd_transparency, 1);
		EXPECT_EQ(fe_state.vsync, 0);
	}
}

// "Load settings" reads a file chosen in the browser into the live settings and the
// working copy; "Reset settings" puts the defaults into both, with 336 MHz at once.
TEST_F(Menus, SettingsLoadAndReset)
{
	fixture::ChangeDir cd(base_.path());
	base_.write("set/other.set", "atari_view_fps=1\nkvo_skip_max_frame=7\natari_snd_enable=0\n");
	std::string gone = base_.write("set/zgone.set", "atari_vsync=1\n");
	menu_settings_row = 8;
	std::vector<Step> steps = {rest(), press(A)};
	choose_in_browser(steps, 1);
	steps.push_back(rest([] {
		EXPECT_TRUE(paused_message(210, 110, true)) << "File loaded !";
		EXPECT_EQ(menu_settings_copy.view_fps, 1);
		EXPECT_EQ(menu_settings_copy.skip_max_frame, 7);
		EXPECT_EQ(menu_settings_copy.snd_enable, 0);
		EXPECT_TRUE(fefix::shows_text(180, 45, "7   ", draw_map_rgb(128, 128, 255)));
	}));
	steps.push_back(press(A));
	choose_in_browser(steps, 2, [&] { remove(gone.c_str()); });
	steps.push_back(rest([] {
		EXPECT_TRUE(paused_message(210, 110, false)) << "Can't load file !";
		EXPECT_EQ(menu_settings_copy.vsync, 0);
	}));
	steps.push_back(press(Y));
	run(steps, [] { menu_run_settings(); });
	EXPECT_EQ(fe_state.skip_max_frame, 7) << "the file's settings are live";
	EXPECT_EQ(fe_state.view_fps, 1);

	fe_state.speed_limiter = 5;
	fe_state.cpu_clock = 400;
	fe_apply_cpu_clock(400);
	ASSERT_EQ(soc_cpu_mhz, 400);
	menu_settings_row = 3;
	steps = {rest(), press(RIGHT, [] { EXPECT_EQ(menu_settings_copy.skip_max_frame, 8); }), rest()};
	repeat(steps, DOWN, 7);  // "Reset settings"
	steps.push_back(press(B));
	steps.push_back(rest([] {
		EXPECT_TRUE(paused_message(210, 110, false)) << "Reset Settings !";
		EXPECT_EQ(menu_settings_copy.skip_max_frame, 0);
		EXPECT_EQ(menu_settings_copy.speed_limiter, 60);
		EXPECT_EQ(menu_settings_copy.cpu_clock, SOC_DEFAULT_MHZ);
		EXPECT_EQ(menu_settings_copy.view_fps, 0);
		EXPECT_EQ(menu_settings_copy.snd_enable, 1);
	}));
	steps.push_back(press(Y));
	run(steps, [] { menu_run_settings(); });
	EXPECT_EQ(fe_state.speed_limiter, 60);
	EXPECT_EQ(fe_state.skip_max_frame, 0);
	EXPECT_EQ(fe_state.view_fps, 0);
	EXPECT_EQ(soc_cpu_mhz, SOC_DEFAULT_MHZ);
	browser_folders_ready = 0;
}

// "Load joystick" takes a file chosen in the browser, its period as it stands (25 is
// shown as 26); "Reset joystick" puts the defaults back; the copies follow both.
TEST_F(Menus, JoystickScreenLoadAndReset)
{
	fixture::ChangeDir cd(base_.path());
	base_.write("joy/other.joy", "kvo_reverse_analog=1\natari_auto_fire_period=25\n");
	joycfg_menu_row = 3;
	uint16_t blue = draw_map_rgb(128, 128, 255);
	std::vector<Step> steps = {rest(), press(A)};
	choose_in_browser(steps, 1);
	steps.push_back(rest([&] {
		EXPECT_TRUE(paused_message(220, 80, true)) << "File loaded !";
		EXPECT_EQ(joycfg_edit_reverse_analog, 1);
		EXPECT_EQ(joycfg_edit_autofire_period, 25);
		EXPECT_TRUE(fefix::shows_text(180, 15, "yes ", blue));
		EXPECT_TRUE(fefix::shows_text(180, 25, "26     ", blue));
	}));
	steps.push_back(press(Y));
	run(steps, [] { joycfg_run_menu(); });
	EXPECT_EQ(fe_state.reverse_analog, 1);
	EXPECT_EQ(fe_state.autofire_period, 25);

	fe_state.autofire_enabled = 1;
	joycfg_menu_row = 5;
	run({rest(), press(A), rest([&] {
		     EXPECT_TRUE(paused_message(220, 80, false)) << "Reset joystick !";
		     EXPECT_EQ(joycfg_edit_reverse_analog, 0);
		     EXPECT_EQ(joycfg_edit_autofire_period, JOYCFG_DEFAULT_AUTOFIRE_PERIOD);
		     EXPECT_EQ(joycfg_edit_autofire_enabled, 0);
		     EXPECT_TRUE(fefix::shows_text(180, 25, "11     ", blue));
	     }),
	     press(Y)},
	    [] { joycfg_run_menu(); });
	EXPECT_EQ(fe_state.reverse_analog, 0);
	EXPECT_EQ(fe_state.autofire_period, JOYCFG_DEFAULT_AUTOFIRE_PERIOD);
	EXPECT_EQ(fe_state.autofire_enabled, 0);
	browser_folders_ready = 0;
}

} // namespace

// The button mapping: scripted polls over button presses and a clock the test drives
// (layers, releases a poll later, hot-key limit, auto-fire periods across the 32-bit
// clock's wrap, the built-in menus' map, typed sequences), the action tables, and the
// ".kbd" and ".joy" files with malformed lines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/machine.h"
#include "frontend/fe_game.h"
#include "frontend/joycfg.h"
#include "frontend/keymap.h"
#include "frontend/vkbd.h"
#include "io/input.h"
#include "tests/frontend/fe_fixture.h"
#include "tests/support/machine_fixture.h"

namespace {

class Keymap : public fefix::FrontEnd {
protected:
	void SetUp() override
	{
		FrontEnd::SetUp();
		joycfg_reset();
		keymap_reset_state();
		keymap_reset_defaults();
		fe_state.view_fps = 0;
		input_consol = 7;
		keymap_first_poll = 0;  // the first poll would open the main menu
	}
	// hold these buttons, let ms pass, poll
	static int poll(uint32_t buttons, uint32_t ms = 20)
	{
		fefix::hold(buttons);
		fefix::fake_ms += ms;
		return keymap_poll();
	}
	static int fire1() { return keymap_joy_state[4]; }
};

const uint32_t B = PAD_B, X = PAD_X, Y = PAD_Y, A = PAD_A, L = PAD_L, R = PAD_R;

TEST_F(Keymap, LayersPressesAndReleasesTable)
{
	struct Step {
		uint32_t buttons;
		int key, fire1, consol, up;
		const char *what;
	} steps[] = {
		{0, -1, 0, 7, 0, "nothing held"},
		{B, -1, 1, 7, 0, "B: fire"},
		{B, -1, 1, 7, 0, "held: pressed again"},
		{0, -1, 1, 7, 0, "released: applied on the next poll"},
		{0, -1, 0, 7, 0, "released"},
		{R, -1, 0, 7, 0, "R holds its layer"},
		{R | X, 12, 0, 7, 0, "R+X: RETURN"},
		{X, 12, 0, 7, 0, "R let go: still its layer for this poll"},
		{X, -1, 0, 6, 0, "X's own action START; RETURN let go"},
		{0, -1, 0, 6, 0, ""},
		{0, -1, 0, 7, 0, "START released"},
		{PAD_UP, -1, 0, 7, 1, "d-pad: the joystick"},
		{0, -1, 0, 7, 1, ""},
		{0, -1, 0, 7, 0, ""},
	};
	for (const Step &s : steps) {
		int key = poll(s.buttons);
		EXPECT_EQ(key, s.key) << s.what;
		EXPECT_EQ(fire1(), s.fire1) << s.what;
		EXPECT_EQ(input_consol, s.consol) << s.what;
		EXPECT_EQ(keymap_joy_state[0], s.up) << s.what;
	}
	// swapped: the d-pad gives the cursor keys and never the joystick
	fe_state.reverse_analog = 1;
	EXPECT_EQ(poll(PAD_UP), 142);
	EXPECT_EQ(keymap_joy_state[0], 0);
	EXPECT_EQ(poll(PAD_LEFT), 134);
	poll(0);
	EXPECT_EQ(poll(0), -1);
}

TEST_F(Keymap, HotKeysRunAtMostOncePerSecond)
{
	int toggles = 0, last = fe_state.view_fps;
	for (int t = 0; t <= 2000; t += 100) {
		poll(L | Y, t == 0 ? 20 : 100);  // L layer Y: C_FPS
		toggles += fe_state.view_fps != last;
		last = fe_state.view_fps;
	}
	EXPECT_EQ(toggles, 2) << "at the start and after more than a second";
	// the last C_FPS ran at 1220 ms; a second hot key within a second of it is refused
	int swapped = fe_state.reverse_analog;
	poll(0);
	poll(0);
	poll(L);
	poll(L | A);  // 2100 ms: C_JOY
	EXPECT_EQ(fe_state.reverse_analog, swapped);
	poll(L | A, 200);
	EXPECT_NE(fe_state.reverse_analog, swapped);
}

TEST_F(Keymap, AutoFirePeriodsAcrossTheClockWrap)
{
	struct Case {
		int period;
		uint32_t start_ms, step_ms, interval_ms;
	} cases[] = {
		{0, 100000, 100, 1100},   // once a second: toggles at the first poll beyond it
		{9, 100000, 10, 110},
		{19, 100000, 10, 60},     // 50000 us
		{-1, 100000, 100, 1100},  // out of range: the nearest period
		{25, 100000, 10, 60},
		{0, 4294967u - 2500, 100, 1100},  // microseconds wrap at 4294967.296 ms
		{19, 4294967u - 300, 10, 60},
	};
	for (const Case &c : cases) {
		keymap_reset_state();
		keymap_first_poll = 0;
		fefix::fake_ms = c.start_ms;
		fe_state.autofire_period = c.period;
		fe_state.autofire_phase = 0;
		keymap_set_autofire(1);
		std::vector<uint32_t> changes;
		int state = fire1();
		for (int i = 0; i < 60; i++) {
			poll(0, c.step_ms);
			if (fire1() != state)
				changes.push_back(fefix::fake_ms);
			state = fire1();
		}
		ASSERT_GE(changes.size(), 3u) << c.period;
		for (size_t i = 1; i < changes.size(); i++)
			EXPECT_EQ(changes[i] - changes[i - 1], c.interval_ms) << "period " << c.period << " from " << c.start_ms;
		// off right after a press: the trigger is let go
		while (!fire1())
			poll(0, c.step_ms);
		keymap_set_autofire(0);
		EXPECT_EQ(fire1(), 0);
		poll(0, 2000);
		EXPECT_EQ(fire1(), 0);
	}
}

TEST_F(Keymap, BuiltInMenusMapAndTheUserMapComesBack)
{
	keymap_install_ui_map();
	struct Case {
		uint32_t button;
		int key, consol;
	} cases[] = {
		{B, 0x34, 7}, {Y, 0x2C, 7}, {X, 12, 7}, {A, 33, 7}, {L, 28, 7}, {R, -1, 6}, {PAD_UP, 142, 7}, {PAD_LEFT, 134, 7},
	};
	for (const Case &c : cases) {
		EXPECT_EQ(poll(c.button), c.key) << c.button;
		EXPECT_EQ(input_consol, c.consol) << c.button;
		poll(0);
		EXPECT_EQ(poll(0), -1);
	}
	EXPECT_EQ(keymap_layer_l[4], 130) << "the L layer keeps its hot keys";
	keymap_restore_user_map();
	poll(B);
	EXPECT_EQ(fire1(), 1);
	EXPECT_EQ(keymap_key_code, -1);
}

TEST_F(Keymap, TypedSequencePressesEachCharacterForATenthOfASecond)
{
	keymap_queue_ui_key();
	std::vector<int> keys;
	for (int i = 0; i < 8; i++)
		keys.push_back(poll(B, 60));  // the buttons wait while the sequence plays
	EXPECT_EQ(keys, (std::vector<int>{-7, -7, -1, -1, -1, -1, -1, -1}));
	EXPECT_EQ(fire1(), 1) << "after the sequence the buttons act again";
}

TEST(KeymapTables, ActionsAndCharacters)
{
	for (int i = 0; i < KEYMAP_ACTION_COUNT; i++)
		EXPECT_EQ(keymap_actions[i].index, i);
	EXPECT_STREQ(keymap_actions[0].name, "_");
	EXPECT_EQ(keymap_actions[0].code, 78);
	EXPECT_STREQ(keymap_actions[113].name, "5200_RESET");
	EXPECT_EQ(keymap_actions[KEYMAP_ACTION_DELETE].code, 0x34);
	EXPECT_EQ(keymap_actions[KEYMAP_ACTION_TAB].code, 0x2C);
	EXPECT_STREQ(keymap_actions[136].name, "C_SCREEN");
	// every character a key is named after types that key; the uppercase ones are shifted
	for (int c = 33; c < 127; c++) {
		int a = keymap_action_for_char(c);
		if (strchr("{}~`", c) != nullptr) {
			EXPECT_EQ(a, -1) << (char)c;
			continue;
		}
		ASSERT_GE(a, 0) << (char)c;
		EXPECT_EQ(keymap_actions[a].name, std::string(1, (char)c));
	}
	EXPECT_EQ(keymap_action_for_char(' '), KEYMAP_ACTION_SPACE);
	struct Control {
		int c;
		const char *name;
	} controls[] = {{9, "DELETE"}, {13, "F1"}, {16, "F4"}, {22, "SHIFT"}, {23, "RETURN"}, {24, "TAB  "},
	                {26, "CAPSLOCK"}, {3, "CTRL_L"}, {11, "ESC"}, {12, "UI"}, {28, "COPTION"}, {29, "CSELECT"},
	                {30, "CSTART"}, {4, "CLEAR"}, {17, "SUPPR"}};
	for (const Control &c : controls)
		EXPECT_STREQ(keymap_actions[keymap_action_for_char(c.c)].name, c.name) << c.c;
	// every place of the keyboard types something, but the codes kept free
	for (int l = 0; l < 4; l++)
		for (int r = 0; r < 3; r++)
			for (int col = 0; col < 3; col++)
				for (int p = 0; p < 4; p++) {
					int c = vkbd_layouts[l][r][col][p];
					bool free_code = c == 0 || (c >= 18 && c <= 21) || strchr("{}~`", c) != nullptr;
					EXPECT_EQ(keymap_action_for_char(c) >= 0, !free_code) << l << r << col << p;
				}
}

TEST_F(Keymap, MappingFilesWithMalformedLines)
{
	fixture::TempDir dir;
	struct Case {
		std::string text;
		std::vector<std::pair<int, int>> changed;  // key index (of the 48) and value; all others default
	} cases[] = {
		{"B=84\n", {{6, 84}}},
		{"# B=1\nnonsense\nA\n=5\nl_x=100\r\nR_Y=abc\nUP=999\nX = 3\n", {{20, 100}, {39, 0}, {0, 999}}},
		{"Y=84\r\nSELECT=5\nr_rtrigger=-1", {{7, 84}, {8, 5}, {43, -1}}},
		{"", {}},
	};
	for (const Case &c : cases) {
		std::string path = dir.write("game.kbd", c.text);
		keymap_layer_base[6] = 55;  // read starts from the defaults, not the current layers
		keymap_hold_l = 1;
		ASSERT_EQ(keymap_read_file(path.c_str()), 0);
		EXPECT_EQ(keymap_hold_l, 0);
		for (int k = 0; k < KEYMAP_KEY_NAME_COUNT; k++) {
			const int32_t *defaults[3] = {KEYMAP_DEFAULT_BASE, KEYMAP_DEFAULT_L, KEYMAP_DEFAULT_R};
			const int32_t *layers[3] = {keymap_layer_base, keymap_layer_l, keymap_layer_r};
			int want = defaults[k / 16][k % 16];
			for (auto &ch : c.changed)
				if (ch.first == k)
					want = ch.second;
			EXPECT_EQ(layers[k / 16][k % 16], want) << c.text << " key " << KEYMAP_KEY_NAMES[k];
		}
	}
	// an action outside the table does nothing when pressed
	keymap_layer_base[0] = 999;
	EXPECT_EQ(poll(PAD_UP), -1);
	EXPECT_EQ(keymap_joy_state[0], 0);
	// written and read back; a file that does not open changes nothing
	keymap_layer_r[5] = 127;
	std::string out = dir.file("out.kbd");
	ASSERT_EQ(keymap_write_file(out.c_str()), 0);
	EXPECT_EQ(fixture::run_command("wc -l < " + out), "48\n");
	keymap_reset_defaults();
	ASSERT_EQ(keymap_read_file(out.c_str()), 0);
	EXPECT_EQ(keymap_layer_r[5], 127);
	EXPECT_EQ(keymap_layer_base[0], 999);
	EXPECT_EQ(keymap_read_file(dir.file("missing.kbd").c_str()), 1);
	EXPECT_EQ(keymap_layer_r[5], 127);
	EXPECT_EQ(keymap_write_file(dir.file("no/such.kbd").c_str()), 1);
}

TEST(JoystickFile, LinesWithMalformedValues)
{
	fixture::TempDir dir;
	struct Case {
		std::string text;
		int reverse, period;
	} cases[] = {
		{"KVO_REVERSE_ANALOG=1\n", 1, 10},
		{"atari_auto_fire_period=25\n", 0, 25},  // as it stands: auto-fire keeps to its range
		{"atari_auto_fire_period=-4\nkvo_reverse_analog=x\n", 0, -4},
		{"# kvo_reverse_analog=1\nkvo_reverse_analog\natari_auto_fire_period=7\r\n", 0, 7},
	};
	for (const Case &c : cases) {
		joycfg_reset();
		ASSERT_EQ(joycfg_read_file(dir.write("g.joy", c.text).c_str()), 0);
		EXPECT_EQ(fe_state.reverse_analog, c.reverse) << c.text;
		EXPECT_EQ(fe_state.autofire_period, c.period) << c.text;
	}
	fe_state.reverse_analog = 1;
	fe_state.autofire_period = 3;
	fe_state.autofire_enabled = 1;
	std::string out = dir.file("out.joy");
	ASSERT_EQ(joycfg_write_file(out.c_str()), 0);
	std::vector<unsigned char> written = fixture::read_file(out);
	EXPECT_EQ(std::string(written.begin(), written.end()), "kvo_reverse_analog=1\natari_auto_fire_period=3\n");
	EXPECT_EQ(joycfg_read_file(dir.file("none.joy").c_str()), 1);
}

} // namespace

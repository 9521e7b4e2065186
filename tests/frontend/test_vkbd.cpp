// The virtual keyboard: reading characters from button presses, its steps inside the
// button poll, skins (missing, broken, the default found without regard to case), its
// drawing, and a line typed into the free BASIC through button presses alone.
#include <gtest/gtest.h>

#include <SDL.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <unistd.h>

#include "core/machine.h"
#include "frontend/fe_game.h"
#include "frontend/joycfg.h"
#include "frontend/keymap.h"
#include "frontend/vkbd.h"
#include "io/input.h"
#include "tests/frontend/fe_fixture.h"
#include "tests/support/headless_machine.h"

namespace {

const uint32_t X = PAD_X, Y = PAD_Y, B = PAD_B, A = PAD_A, L = PAD_L, R = PAD_R;
const uint32_t UP = PAD_UP, DOWN = PAD_DOWN, LEFT = PAD_LEFT, RIGHT = PAD_RIGHT;

void reset_keyboard(void)
{
	vkbd_shift = vkbd_numbers = 0;
	vkbd_column = vkbd_row = 1;
	vkbd_prev_buttons = 0;
}

TEST(VirtualKeyboard, CharactersFromPressesTable)
{
	reset_keyboard();
	struct Step {
		uint32_t buttons;
		int result, column, row;
	} steps[] = {
		{X, 9, 1, 1},                   // the centre cell's X: DELETE
		{X, 0, 1, 1},                   // held: no second character
		{0, 0, 1, 1},
		{UP | LEFT, 0, 0, 0},           // the selection follows the d-pad at once
		{UP | LEFT | Y, 'a', 0, 0},
		{UP | LEFT | Y, 0, 0, 0},
		{UP, 0, 1, 0},                  // Y let go: the next face button is a press
		{UP | B, 'e', 1, 0},
		{0, 0, 1, 1},
		{R, 0, 1, 1},                   // shift
		{0, 0, 1, 1},
		{RIGHT | DOWN | A, 'Z', 2, 2},
		{0, 0, 1, 1},
		{L, 0, 1, 1},                   // numbers: the punctuation layout with shift
		{0, 0, 1, 1},
		{A, 0, 1, 1},                   // an empty place
		{0, 0, 1, 1},
		{RIGHT | LEFT | X, 9, 1, 1},    // both directions: the centre
		{0, 0, 1, 1},
		{PAD_SELECT, 1, 1, 1},
		{0, 0, 1, 1},
		{PAD_START, 2, 1, 1},
		{0, 0, 1, 1},
		{L | R, 0, 1, 1},               // L first: numbers only, back to the capitals
		{0, 0, 1, 1},
		{UP | RIGHT | B, 'H', 2, 0},
	};
	for (size_t i = 0; i < sizeof steps / sizeof steps[0]; i++) {
		const Step &s = steps[i];
		vkbd_redraw = 0;
		int before = vkbd_column + 3 * vkbd_row;
		EXPECT_EQ(vkbd_read_char(s.buttons), s.result) << "step " << i;
		EXPECT_EQ(vkbd_column, s.column) << "step " << i;
		EXPECT_EQ(vkbd_row, s.row) << "step " << i;
		if (vkbd_column + 3 * vkbd_row != before) {
			EXPECT_EQ(vkbd_redraw, 1) << "step " << i;
		}
	}
	EXPECT_EQ(vkbd_shift, 1);
	EXPECT_EQ(vkbd_numbers, 0);
	reset_keyboard();
}

class KeyboardPoll : public fefix::FrontEnd {
protected:
	void SetUp() override
	{
		FrontEnd::SetUp();
		reset_keyboard();
		joycfg_reset();
		memset(fe_state.cheats, 0, sizeof fe_state.cheats);
		keymap_reset_state();
		keymap_reset_defaults();
		keymap_first_poll = 0;  // the first poll would open the main menu
	}
	void TearDown() override
	{
		// a keyboard left shown would be drawn over the next test's pictures
		keymap_reset_state();
		reset_keyboard();
		FrontEnd::TearDown();
	}
	static int poll(uint32_t buttons, uint32_t ms = 50)
	{
		fefix::hold(buttons);
		fefix::fake_ms += ms;
		return keymap_poll();
	}
};

TEST_F(KeyboardPoll, StartShowsItAndKeysAreHeldThenLetGo)
{
	poll(PAD_START);
	EXPECT_EQ(keymap_keyboard_shown(), 1) << "the press that opens it does not close it";
	poll(PAD_START);
	for (int i = 0; i < 3; i++)
		poll(0);
	EXPECT_EQ(keymap_keyboard_shown(), 1);
	// the keyboard reads the buttons 150 ms apart: DOWN+A, the lower middle cell's A, 'w'
	std::vector<int> keys;
	for (int i = 0; i < 20; i++)
		keys.push_back(poll(i < 4 ? DOWN | A : 0));
	int down_from = -1, down_to = -1;
	for (int i = 0; i < 20; i++)
		if (keys[i] == keymap_actions[keymap_action_for_char('w')].code) {
			if (down_from < 0)
				down_from = i;
			down_to = i;
		}
	ASSERT_GE(down_from, 0) << "never typed";
	EXPECT_EQ((down_to - down_from + 1) * 50, 350) << "held for more than 300 ms";
	EXPECT_EQ(keys[down_to + 1], -1);
	// START again closes it, with the button let go first
	fefix::queue_buttons(PAD_START);
	fefix::fake_ms += 200;
	fefix::push_key(9, false);
	keymap_poll();
	EXPECT_EQ(keymap_keyboard_shown(), 0);
	poll(0);
	poll(PAD_START);
	EXPECT_EQ(keymap_keyboard_shown(), 1);
}

// Inside the built-in menus START shows the keyboard too, and while it is shown the
// buttons type on it only: B gives the centre's space, not the menus' Backspace; SELECT
// hides it without opening the front end's menu.
TEST_F(KeyboardPoll, InsideTheBuiltInMenusTheKeyboardTakesTheButtons)
{
	keymap_install_ui_map();
	poll(PAD_START);
	ASSERT_EQ(keymap_keyboard_shown(), 1);
	for (int i = 0; i < 4; i++)
		poll(0);
	std::vector<int> keys;
	for (int i = 0; i < 10; i++)
		keys.push_back(poll(i < 4 ? B : 0));
	EXPECT_NE(std::find(keys.begin(), keys.end(), 33), keys.end()) << "the space was typed";
	EXPECT_EQ(std::find(keys.begin(), keys.end(), 0x34), keys.end()) << "no Backspace from the map";
	for (int i = 0; i < 8; i++)  // until the keyboard has seen B let go
		poll(0);
	fefix::queue_buttons(PAD_SELECT);
	fefix::fake_ms += 200;
	fefix::push_key(8, false);
	keymap_poll();
	EXPECT_EQ(keymap_keyboard_shown(), 0);
	EXPECT_EQ(poll(B), 0x34) << "hidden: the menus' map again";
	keymap_restore_user_map();
}

// Taps on the shown keyboard as a hand makes them, through the pad's events and the
// button poll every 16 ms of the fake clock, in the emulation and in the built-in menus
// (where the keyboard takes every button): each tap types one character, at the
// keyboard's own pace (a typed key takes about 450 ms, so quicker taps wait their turn,
// a screen line of them too), and each shoulder tap switches the layout once. Taps
// beyond what the keyboard keeps are dropped whole: the first ones are all typed, and
// every character typed is one that was tapped, in the order tapped.
TEST_F(KeyboardPoll, EveryTapTypesOneCharacter)
{
	struct Tap {
		uint32_t buttons, ms;
	};
	auto taps = [](int n, Tap t) { return std::vector<Tap>((size_t)n, t); };
	// f and l by turns: the directions of one given to the other would make a c
	std::vector<Tap> by_turns;
	for (int i = 0; i < 150; i++)
		by_turns.push_back({(i % 2 ? LEFT : UP) | A, 30});
	struct Case {
		const char *what;
		std::vector<Tap> taps;
		uint32_t apart_ms;  // from the start of one tap to the next
		std::string typed;  // empty: more taps than are kept, each typed as tapped
	} cases[] = {
		{"ten taps of 80 ms", taps(10, {A, 80}), 440, "nnnnnnnnnn"},
		{"ten quicker taps of 60 ms, typed in turn", taps(10, {A, 60}), 300, "nnnnnnnnnn"},
		{"24 taps 240 ms apart", taps(24, {A, 80}), 240, std::string(24, 'n')},
		{"a screen line of 40 taps 120 ms apart", taps(40, {A, 60}), 120, std::string(40, 'n')},
		{"150 taps 60 ms apart, two cells by turns", by_turns, 60, ""},
		{"a held press", taps(2, {A, 400}), 900, "nn"},
		{"a cell picked with the d-pad", taps(3, {DOWN | RIGHT | Y, 80}), 440, "xxx"},
		// e, then the numbers' CAPSLOCK, then both layers' apostrophe, shift alone, none
		{"the shoulder buttons, one layout each",
		 {{UP | B, 80}, {L, 80}, {UP | B, 80}, {R, 80}, {UP | B, 80}, {L, 80}, {UP | B, 80}, {R, 80}, {UP | B, 80}},
		 440, "e\x1a'Ee"},
	};
	auto code_of = [](char ch) { return keymap_actions[keymap_action_for_char((unsigned char)ch)].code; };
	for (bool menus : {false, true})
		for (const Case &c : cases) {
			std::string what = std::string(c.what) + (menus ? " in the built-in menus" : "");
			keymap_reset_state();
			keymap_first_poll = 0;
			reset_keyboard();
			if (menus)
				keymap_install_ui_map();
			poll(PAD_START);
			poll(0);
			poll(0, 200);
			ASSERT_EQ(keymap_keyboard_shown(), 1) << what;
			std::vector<int> want;
			for (char ch : c.typed)
				want.push_back(code_of(ch));
			std::vector<int> typed;
			int last = -1;
			// until a second after the keyboard has typed its last waiting tap
			uint32_t start = fefix::fake_ms, tapped = start + c.apart_ms * (uint32_t)c.taps.size();
			uint32_t deadline = tapped + 500 * (uint32_t)c.taps.size() + 3000, quiet_since = start;
			for (uint32_t now = start; now < deadline; now += 16) {
				size_t i = (now - start) / c.apart_ms;
				bool down = i < c.taps.size() && (now - start) % c.apart_ms < c.taps[i].ms;
				fefix::hold(down ? c.taps[i].buttons : 0);
				fefix::fake_ms = now;
				int code = keymap_poll();
				if (code >= 0 && code != last)
					typed.push_back(code);
				if (code >= 0 || vkbd_press_count > 0)
					quiet_since = now;
				last = code;
				if (now > tapped && now - quiet_since > 1000)
					break;
			}
			if (!c.typed.empty()) {
				EXPECT_EQ(typed, want) << what;
			} else {
				std::vector<int> tapped_codes;
				for (const Tap &t : c.taps)
					tapped_codes.push_back(code_of(t.buttons & UP ? 'f' : 'l'));
				const size_t line = 40;  // taps a keyboard keeps at least
				ASSERT_GE(typed.size(), line) << what << ": the first taps are all kept";
				EXPECT_TRUE(std::equal(typed.begin(), typed.begin() + line, tapped_codes.begin()))
					<< what << ": the first taps typed as tapped";
				size_t at = 0;
				for (int code : typed) {
					while (at < tapped_codes.size() && tapped_codes[at] != code)
						at++;
					at++;
				}
				EXPECT_LE(at, tapped_codes.size()) << what << ": a character typed that was not tapped there";
				EXPECT_LT(typed.size(), c.taps.size()) << what << ": not all kept, so some dropped";
			}
			EXPECT_EQ(keymap_keyboard_shown(), 1) << what;
			if (menus)
				keymap_restore_user_map();
		}
	reset_keyboard();
}

class Skins : public fefix::FrontEnd {
protected:
	void TearDown() override
	{
		vkbd_rescan = 1;
		FrontEnd::TearDown();
	}
	// a folder of skins beside a copy of the program's default one
	static void make_skins(const fixture::TempDir &dir, const std::vector<std::string> &good,
	                       const std::vector<std::string> &broken)
	{
		std::string src = std::string(KORBELIN_PROGRAM).substr(0, std::string(KORBELIN_PROGRAM).rfind('/')) +
		                  "/graphics/default";
		fixture::run_command("mkdir -p " + dir.file("graphics"));
		for (const std::string &g : good)
			fixture::run_command("cp -r " + src + " " + dir.file("graphics/" + g));
		for (const std::string &b : broken) {
			fixture::run_command("cp -r " + src + " " + dir.file("graphics/" + b));
			dir.write("graphics/" + b + "/nums_s.png", "broken");
		}
	}
};

TEST_F(Skins, WithoutSkinsTheProgramEnds)
{
	fixture::TempDir dir;
	fixture::ChangeDir cd(dir.path());
	vkbd_rescan = 1;
	EXPECT_EXIT(
		{
			dup2(2, 1);
			vkbd_load_skins();
		},
		::testing::ExitedWithCode(1), "no keyboard skin in ./graphics/ directory !");
	make_skins(dir, {}, {"default"});
	vkbd_loaded = 0;
	EXPECT_EXIT(vkbd_load_skins(), ::testing::ExitedWithCode(1), "keys|nums");
}

TEST_F(Skins, DefaultIsFoundWithoutRegardToCaseAndABrokenOneIsNotTaken)
{
	fixture::TempDir dir;
	make_skins(dir, {"aaa", "DeFault", "zzz"}, {"broken"});
	fixture::ChangeDir cd(dir.path());
	vkbd_rescan = 1;
	vkbd_skin_index = -1;
	vkbd_loaded = 0;
	ASSERT_EQ(vkbd_load_skins(), 1);
	ASSERT_EQ(vkbd_skin_names.size(), 4u);
	EXPECT_EQ(vkbd_skin_names[vkbd_skin_index], "DeFault/");
	SDL_Surface *shown = vkbd_images[0];
	vkbd_skin_index = 1;  // sorted without regard to case: aaa, broken, DeFault, zzz
	ASSERT_EQ(vkbd_skin_names[1], "broken/");
	EXPECT_EQ(vkbd_change_skin(), 0);
	EXPECT_EQ(vkbd_images[0], shown) << "the skin shown stays";
	EXPECT_EQ(vkbd_skin_names[vkbd_skin_index], "DeFault/");
	vkbd_skin_index = 3;
	EXPECT_EQ(vkbd_change_skin(), 1);
	EXPECT_NE(vkbd_images[0], nullptr);
}

TEST_F(Skins, DrawingPicksTheImagesBySelectionAndTransparency)
{
	auto screen = [] {
		const uint16_t *p = static_cast<const uint16_t *>(fe_screen->pixels);
		return std::vector<uint16_t>(p, p + 400 * 240);
	};
	auto only = [&](SDL_Surface *image, bool tile) {
		SDL_FillRect(fe_screen, nullptr, 0x1234);
		vkbd_blit(image);
		if (tile) {
			SDL_Rect src = {64 * 2, 0, 64, 64};
			SDL_Rect dst = {(Sint16)(vkbd_origin_x + 86), (Sint16)vkbd_origin_y, 0, 0};
			SDL_BlitSurface(vkbd_images[2], &src, fe_screen, &dst);
		}
		return screen();
	};
	vkbd_attach(fe_screen);
	vkbd_set_offset(-10, -65);
	EXPECT_EQ(vkbd_origin_x, 240);
	EXPECT_EQ(vkbd_origin_y, 25);
	reset_keyboard();
	std::vector<uint16_t> transparent = only(vkbd_images[1], false);
	SDL_FillRect(fe_screen, nullptr, 0x1234);
	vkbd_draw(1);
	EXPECT_TRUE(screen() == transparent) << "centred and see-through: the see-through keyboard alone";
	std::vector<uint16_t> opaque = only(vkbd_images[0], false);
	EXPECT_FALSE(opaque == transparent);
	vkbd_column = 2;
	vkbd_row = 0;
	std::vector<uint16_t> selected = only(vkbd_images[1], true);
	SDL_FillRect(fe_screen, nullptr, 0x1234);
	vkbd_draw(0);
	EXPECT_TRUE(screen() == selected) << "a cell selected: the see-through keyboard and the cell's tile";
	reset_keyboard();
}

// Where a character is on the keyboard: the current layout first.
struct Place {
	int layout, row, column, place;
};
Place find_key(int c)
{
	int current = vkbd_shift + 2 * vkbd_numbers;
	for (int n = 0; n < 4; n++) {
		int l = (current + n) % 4;
		for (int r = 0; r < 3; r++)
			for (int col = 0; col < 3; col++)
				for (int p = 0; p < 4; p++)
					if (vkbd_layouts[l][r][col][p] == c)
						return {l, r, col, p};
	}
	ADD_FAILURE() << "no key for " << c;
	return {0, 1, 1, 0};
}

TEST_F(KeyboardPoll, TypesALineIntoBasic)
{
	fixture::HeadlessMachine m(fixture::xl_with_free_roms(true));
	ASSERT_TRUE(m.run_until([&] { return m.screen_contains("Ready"); }, 600)) << "BASIC did not start";
	// a frame of the program: the poll, then the emulated frame, 40 ms apart
	auto frame = [](uint32_t buttons) {
		fefix::hold(buttons);
		fefix::fake_ms += 40;
		input_key_code = keymap_poll();
		machine_run_frame();
	};
	auto frames_until = [&](uint32_t buttons, auto done) {
		for (int i = 0; i < 40 && !done(); i++)
			frame(buttons);
		return done();
	};
	// a press counts once the keyboard has seen no button since the last one
	auto press_until = [&](uint32_t buttons, auto done) {
		return frames_until(0, [] { return vkbd_prev_buttons == 0; }) && frames_until(buttons, done);
	};
	frame(PAD_START);
	frame(0);
	ASSERT_EQ(keymap_keyboard_shown(), 1);
	const uint32_t FACE[4] = {X, Y, B, A};
	for (int c : std::string("PRINT 2+2") + "\x17") {  // 23: RETURN
		Place k = find_key(c);
		int numbers = k.layout >> 1, shift = k.layout & 1;
		// L switches the numbers, R the shift
		ASSERT_TRUE(vkbd_numbers == numbers || press_until(L, [&] { return vkbd_numbers == numbers; }));
		ASSERT_TRUE(vkbd_shift == shift || press_until(R, [&] { return vkbd_shift == shift; }));
		uint32_t dir = (k.column == 0 ? LEFT : k.column == 2 ? RIGHT : 0) | (k.row == 0 ? UP : k.row == 2 ? DOWN : 0);
		int code = keymap_actions[keymap_action_for_char(c)].code;
		ASSERT_TRUE(press_until(dir | FACE[k.place], [&] { return keymap_key_code == code; })) << (char)c;
		ASSERT_TRUE(frames_until(0, [] { return keymap_key_code == -1; })) << (char)c;
	}
	m.run_frames(10);
	std::optional<std::string> answer = m.row_below("PRINT 2+2");
	ASSERT_TRUE(answer) << "the typed line is not on the screen";
	EXPECT_EQ(answer->substr(0, 3), "  4");
}

} // namespace

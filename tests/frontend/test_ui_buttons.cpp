// The built-in menus used with the device's buttons alone, as the program runs them: pad
// events on the fake clock, the button poll, the menus' own key reader and the display
// hooks of the front end. The virtual keyboard is drawn while a menu waits and one tap on
// it types one character; L leaves every menu, prompt and file selector, however the
// menus were entered.
#include <gtest/gtest.h>

#include <SDL.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "core/config.h"
#include "core/cpu.h"
#include "core/machine.h"
#include "display/screen.h"
#include "frontend/fe_blit.h"
#include "frontend/fe_display.h"
#include "frontend/fe_game.h"
#include "frontend/fe_main.h"
#include "frontend/joycfg.h"
#include "frontend/keymap.h"
#include "frontend/vkbd.h"
#include "io/input.h"
#include "textui/ui.h"
#include "tests/frontend/fe_fixture.h"
#include "tests/support/disk_images.h"
#include "tests/support/headless_machine.h"
#include "tests/support/ui_screen.h"

namespace {

using fefix::press;
using fefix::rest;
using fefix::Step;

const uint32_t X = PAD_X, Y = PAD_Y, A = PAD_A, B = PAD_B, L = PAD_L, START = PAD_START;
const uint32_t DOWN = PAD_DOWN;
const int ACTION_UI = 114;

// Where the display puts the keyboard, and a pixel of its frame
const int KBD_X = 240, KBD_Y = 25;
const int FRAME_X = 242, FRAME_Y = 100;

class UiButtons : public fefix::FrontEnd {
protected:
	void SetUp() override
	{
		FrontEnd::SetUp();
		machine_ = std::make_unique<fixture::HeadlessMachine>(fixture::xl_with_free_roms(false));
		saved_frontend_ = machine_frontend;
		fe_install_frontend();
		machine_frontend.start = saved_frontend_.start;  // the headless machine is up
		fe_init_display(nullptr, nullptr);
		saved_state_ = fe_state;
		saved_ui_tick_ = fe_ui_next_tick;
		saved_repeat_ = ui_key_repeat;
		fe_ui_next_tick = fefix::fake_ms;  // the menus' pace follows the fake clock from now
		fe_state.speed_limiter = 0;
		fe_state.skip_max_frame = fe_state.skip_countdown = 0;
		fe_state.kbd_transparency = 1;
		memcpy(saved_paths_[0], ui_program_path, UI_PATH_SIZE);
		memcpy(saved_paths_[1], ui_state_path, UI_PATH_SIZE);
		ui_program_path[0] = ui_state_path[0] = '\0';
		fresh_buttons();
	}
	void TearDown() override
	{
		memcpy(ui_program_path, saved_paths_[0], UI_PATH_SIZE);
		memcpy(ui_state_path, saved_paths_[1], UI_PATH_SIZE);
		fe_state = saved_state_;
		fe_ui_next_tick = saved_ui_tick_;
		ui_key_repeat = saved_repeat_;
		input_key_code = MACHINE_KEY_NONE;
		fresh_buttons();
		machine_frontend = saved_frontend_;
		machine_.reset();
		FrontEnd::TearDown();
	}
	static void fresh_buttons()
	{
		keymap_reset_state();
		keymap_reset_defaults();
		joycfg_reset();
		keymap_first_poll = 0;  // the first poll would open the front end's menu
		vkbd_shift = vkbd_numbers = 0;
		vkbd_column = vkbd_row = 1;
		vkbd_note_buttons(0);
		ui_pending_action = -1;
	}
	// The program's loop (poll, frame, display) under the script, until a while after its
	// last step; a menu still waiting for buttons then fails the test.
	static void run(const std::vector<Step> &steps)
	{
		fefix::Script script(steps);
		try {
			for (int after = 0; after < 10;) {
				input_key_code = keymap_poll();
				machine_run_frame();
				if (machine_frame_drawn)
					fe_display_frame();
				if (script.left() == 0 && fefix::script_then == nullptr)
					after++;
			}
		} catch (const std::exception &e) {
			ADD_FAILURE() << e.what() << "\n" << fixture::decode_ui_screen().dump();
		}
	}
	std::unique_ptr<fixture::HeadlessMachine> machine_;
	MachineFrontend saved_frontend_;
	FeState saved_state_;
	uint32_t saved_ui_tick_ = 0;
	int saved_repeat_ = 0;
	char saved_paths_[2][UI_PATH_SIZE];
};

// The window's colour at (x, y)
void rgb_at(int x, int y, int *r, int *g, int *b)
{
	Uint8 cr, cg, cb;
	SDL_GetRGB(fefix::screen_pixel(x, y), fe_screen->format, &cr, &cg, &cb);
	*r = cr, *g = cg, *b = cb;
}

bool frame_pixel_shown()
{
	int r, g, b;
	rgb_at(FRAME_X, FRAME_Y, &r, &g, &b);
	return std::abs(r - 255) <= 12 && std::abs(g - 162) <= 12 && b <= 12;
}

// The keyboard's square of the window
std::vector<uint16_t> keyboard_square()
{
	std::vector<uint16_t> v;
	for (int y = KBD_Y; y < KBD_Y + VKBD_SIZE; y++)
		for (int x = KBD_X; x < KBD_X + VKBD_SIZE; x++)
			v.push_back(fefix::screen_pixel(x, y));
	return v;
}

// The same square as the menus' screen alone shows it
std::vector<uint16_t> menu_square()
{
	std::vector<uint16_t> v;
	for (int y = KBD_Y; y < KBD_Y + VKBD_SIZE; y++)
		for (int x = KBD_X; x < KBD_X + VKBD_SIZE; x++)
			v.push_back(fe_colour16[screen_buffer[y * SCREEN_WIDTH + x - 8]]);
	return v;
}

void expect_keyboard(bool shown, const std::string &when)
{
	bool drawn = frame_pixel_shown();
	bool bare = keyboard_square() == menu_square();
	if (drawn != shown || bare == shown)
		ADD_FAILURE() << "the keyboard is " << (drawn ? "drawn" : "not drawn") << " " << when
		              << "; the window: " << fefix::keep_screen("UiButtons-keyboard");
}

const char *const SAVE_AS = "Save as ([Tab] = directory locator)";

// The row of the file-name prompt's text: the one under its title; -1 when not shown
int prompt_row()
{
	int title = fixture::decode_ui_screen().find_row(SAVE_AS);
	return title < 0 ? -1 : title + 1;
}

// The text in the file-name prompt's line
std::string prompt_text()
{
	int row = prompt_row();
	if (row < 0)
		return "(no prompt)";
	std::string line = fixture::decode_ui_screen().rows[(size_t)row].substr(2, 36);
	return line.substr(0, line.find_last_not_of(' ') + 1);
}

// The colours of count text rows from row, cells first to last - 1, pixel(x, y) giving
// the one at screen_buffer's x, y
template <typename Pixel>
std::vector<uint16_t> cells(Pixel pixel, int row, int count, int first, int last)
{
	std::vector<uint16_t> v;
	for (int y = UI_SCREEN_TOP + 8 * row; y < UI_SCREEN_TOP + 8 * (row + count); y++)
		for (int x = UI_SCREEN_LEFT + 8 * first; x < UI_SCREEN_LEFT + 8 * last; x++)
			v.push_back(pixel(x, y));
	return v;
}

// The cells as the window shows them
std::vector<uint16_t> window_cells(int row, int count, int first = 0, int last = UI_COLUMNS)
{
	return cells([](int x, int y) { return fefix::screen_pixel(x + FE_SCREEN_SHIFT, y); }, row, count, first, last);
}

// The same cells as the menus' screen alone shows them
std::vector<uint16_t> buffer_cells(int row, int count)
{
	return cells([](int x, int y) { return fe_colour16[screen_buffer[y * SCREEN_WIDTH + x]]; }, row, count, 0,
	             UI_COLUMNS);
}

// The prompt's 36 cells of text, the cursor's among them
std::vector<uint16_t> prompt_cells()
{
	int row = prompt_row();
	return row < 0 ? std::vector<uint16_t>() : window_cells(row, 1, 2, 38);
}

// A copy of the window, to show beside it when a comparison fails
using Picture = std::unique_ptr<SDL_Surface, void (*)(SDL_Surface *)>;
Picture window_copy()
{
	return Picture(SDL_ConvertSurface(fe_screen, fe_screen->format, SDL_SWSURFACE), SDL_FreeSurface);
}

void expect_same_cells(const std::vector<uint16_t> &got, const std::vector<uint16_t> &want, const Picture &reference,
                       const std::string &name, const std::string &what)
{
	if (got == want)
		return;
	ADD_FAILURE() << what << "; the window: " << fefix::keep_screen(name)
	              << ", drawn without the keyboard: " << fefix::keep_screen(name + "-reference", reference.get());
}

// X opens the menus (the mapping puts the menus' key on it), ten times down to "Save
// State", X again: its prompt, with a name that reaches under the keyboard's place. START
// shows the keyboard, which the window shows at once, opaque and see-through alike; the
// prompt moves below it, where its name and cursor are drawn as without the keyboard;
// taps of 60 to 300 ms on its middle cell's A each type one "n" there; L switches its
// layout and the window follows; START hides it, and the prompt goes back to its place
// over the menu as it was; L leaves the prompt and then the menus.
TEST_F(UiButtons, TheKeyboardIsDrawnWhileAMenuWaitsAndATapTypesOnce)
{
	fixture::TempDir dir;
	std::string name = dir.path() + "/";
	name += std::string(name.size() < 28 ? 28 - name.size() : 0, 'g');
	const int cursor_col = 2 + (int)std::min<size_t>(name.size(), 35);
	for (int transparent : {1, 0}) {
		std::string what = transparent ? "see-through keyboard" : "opaque keyboard";
		std::string png = std::string("UiButtons-prompt-") + (transparent ? "see-through" : "opaque");
		fresh_buttons();
		keymap_layer_base[4] = ACTION_UI;
		fe_state.kbd_transparency = transparent;
		snprintf(ui_state_path, UI_PATH_SIZE, "%s", name.c_str());
		std::string before;
		int home = -1;
		std::vector<uint16_t> letters, typed_line, line_alone, below_alone;
		Picture alone(nullptr, SDL_FreeSurface), typed(nullptr, SDL_FreeSurface);
		std::vector<Step> steps = {press(X), rest()};
		for (int i = 0; i < 10; i++) {
			steps.push_back(press(DOWN));
			steps.push_back(rest());
		}
		steps.push_back(press(X));
		steps.push_back(rest([&] {
			ASSERT_TRUE(fixture::decode_ui_screen().contains(SAVE_AS)) << fixture::decode_ui_screen().dump();
			before = prompt_text();
			home = prompt_row();
			EXPECT_GE(UI_SCREEN_LEFT + 8 + 8 * cursor_col, KBD_X) << "the cursor stands where the keyboard goes";
			expect_keyboard(false, "before START");
			line_alone = prompt_cells();
			below_alone = window_cells(home + 1, UI_ROWS - 1 - home);
			alone = window_copy();
		}));
		steps.push_back(press(START));
		steps.push_back(rest([&] {
			expect_keyboard(true, "once START showed it, while the prompt waits, " + what);
			expect_same_cells(prompt_cells(), line_alone, alone, png,
			                  what + ": the name and its cursor are not drawn as without the keyboard");
			int row = prompt_row();
			ASSERT_GE(row, 0);
			EXPECT_EQ(fixture::decode_ui_screen().inverse[(size_t)row][(size_t)cursor_col], '#') << "the cursor";
		}));
		for (uint32_t ms : {60, 100, 150, 200, 250, 300}) {
			steps.push_back({A, ms});
			steps.push_back({0, 400});
		}
		steps.back().then = [&] {
			EXPECT_EQ(prompt_text(), before + "nnnnnn") << what << ": six taps";
			int row = prompt_row();
			ASSERT_GE(row, 0);
			EXPECT_TRUE(window_cells(row - 1, 3) == buffer_cells(row - 1, 3))
				<< what << ": the keyboard covers the prompt typed on; " << fefix::keep_screen(png);
			letters = keyboard_square();
			typed_line = prompt_cells();
			typed = window_copy();
		};
		steps.push_back(press(L));
		steps.push_back(rest([&] {
			expect_keyboard(true, "after L");
			EXPECT_FALSE(keyboard_square() == letters) << "L shows the numbers";
		}));
		steps.push_back(press(L));
		steps.push_back(rest([&] { EXPECT_TRUE(keyboard_square() == letters) << "L again: the letters"; }));
		steps.push_back(press(START));
		steps.push_back(rest([&] {
			expect_keyboard(false, "once START hid it");
			EXPECT_EQ(prompt_text(), before + "nnnnnn") << "the shoulder and START taps typed nothing";
			EXPECT_EQ(prompt_row(), home) << "the prompt is back in its place";
			// what was typed under the keyboard reads as it does without it
			expect_same_cells(typed_line, prompt_cells(), typed, png + "-typed",
			                  what + ": the typed name was not drawn as without the keyboard");
			expect_same_cells(window_cells(home + 1, UI_ROWS - 1 - home), below_alone, alone, png + "-below",
			                  what + ": the menu below the prompt is not as it was");
		}));
		steps.push_back(press(L));
		steps.push_back(rest([] {
			EXPECT_EQ(fixture::decode_ui_screen().selected(), fixture::ui_row("Save State", "Alt+S"));
		}));
		steps.push_back(press(L));
		steps.push_back(rest([] { EXPECT_EQ(keymap_ui_active, 0) << "L left the menus"; }));
		run(steps);
		EXPECT_EQ(keymap_ui_active, 0);
	}
}

// Every kind of screen of the menus, reached with the buttons, and left with L: one tap per
// screen deep, however the menus were entered (the menus' key on X; on L+X, with L still
// held when they open; with the joystick swap on, which must leave the menus' arrows alone).
TEST_F(UiButtons, LLeavesEveryMenuPromptAndFileSelector)
{
	auto downs = [](int n, std::vector<uint32_t> then) {
		std::vector<uint32_t> v((size_t)n, DOWN);
		v.insert(v.end(), then.begin(), then.end());
		return v;
	};
	struct Screen {
		const char *what;
		std::vector<uint32_t> presses;  // from the main menu
		const char *shows;              // a text on the screen reached
		int depth;                      // L taps to leave the menus from there
		const char *state_path;         // the save prompt's remembered path
	} screens[] = {
		{"the main menu", {}, "Run Atari Program", 1, ""},
		{"a submenu", downs(7, {X}), "Artifacting mode:", 2, ""},
		{"a choice over a submenu", downs(7, {X, X}), "blue/brown 2", 3, ""},
		{"the number chooser", downs(7, {X, DOWN, X}), "99", 3, ""},
		{"the file selector", {X}, "[..]", 2, ""},
		{"the file name prompt", downs(10, {X}), "Save as ([Tab] = directory locator)", 2, ""},
		{"the directory locator over the prompt", downs(10, {X, Y}), "Space: select current directory", 3, ""},
		{"the locator refusing to climb above /", downs(10, {X, Y, B}), "Cannot enter parent directory", 4, "/"},
		{"the information screen", downs(18, {X}), "Press any key to continue", 2, ""},
	};
	struct Entry {
		const char *how;
		uint32_t buttons;
		int32_t *layer;
		bool swapped;
	} entries[] = {
		{"X opens the menus", X, keymap_layer_base, false},
		{"L+X opens the menus", L | X, keymap_layer_l, false},
		{"X opens the menus with the joystick swapped", X, keymap_layer_base, true},
	};
	for (const Entry &e : entries)
		for (const Screen &s : screens) {
			std::string what = std::string(s.what) + ", " + e.how;
			fresh_buttons();
			e.layer[4] = ACTION_UI;
			fe_state.reverse_analog = e.swapped;
			snprintf(ui_state_path, UI_PATH_SIZE, "%s", s.state_path);
			std::vector<Step> steps = {press(e.buttons), rest([&] {
				                           EXPECT_EQ(keymap_ui_active, 1) << what << ": the menus did not open";
			                           })};
			for (uint32_t p : s.presses) {
				steps.push_back(press(p));
				steps.push_back(rest());
			}
			steps.back().then = [&] {
				EXPECT_TRUE(fixture::decode_ui_screen().contains(s.shows))
					<< what << ": not reached\n" << fixture::decode_ui_screen().dump();
			};
			for (int k = 1; k <= s.depth; k++) {
				steps.push_back(press(L));
				steps.push_back(rest([&, k] {
					EXPECT_EQ(keymap_ui_active, k < s.depth ? 1 : 0)
						<< what << ": after " << k << " L\n" << fixture::decode_ui_screen().dump();
				}));
			}
			run(steps);
			if (keymap_ui_active) {
				ADD_FAILURE() << what << ": still in the menus";
				return;  // the menus' frames are still on the stack
			}
		}
	fe_state.reverse_analog = 0;
}

// "Run Atari Program" with the buttons: the counting program (tests/asm/xex_counter) picked
// in the menus' file selector runs and is the game from then on, with its settings, and a
// slot saved then is its own. A file refused there keeps the game in play and its files.
TEST_F(UiButtons, AProgramRunFromTheMenusNamesTheGame)
{
	const fixture::TempDir &home = machine_->home();
	snprintf(fe_state.base_dir, sizeof fe_state.base_dir, "%s", home.path().c_str());
	for (const char *folder : {"save", "set", "soft"})
		mkdir(home.file(folder).c_str(), 0755);
	home.write("set/counter.set", "atari_view_fps=1\n");
	home.write("set/notes.set", "atari_view_fps=0\n");
	fixture::write_bytes(home.file("soft/counter.bin"), fixture::read_file(fixture::asm_path("xex_counter")));
	home.write("soft/notes.txt", "not a program");
	snprintf(config_atari_files_dirs[0], CONFIG_PATH_SIZE, "%s", home.file("soft").c_str());
	config_atari_files_dir_count = 1;
	keymap_layer_base[4] = ACTION_UI;
	fe_set_current_game("before");
	fe_state.view_fps = 0;
	// X opens the menus and Run Atari Program; downs to the file, X runs it
	auto run_file = [](int downs, std::vector<Step> after) {
		std::vector<Step> steps = {press(X), rest(), press(X), rest()};
		for (int i = 0; i < downs; i++) {
			steps.push_back(press(DOWN));
			steps.push_back(rest());
		}
		steps.push_back(press(X));
		steps.insert(steps.end(), after.begin(), after.end());
		return steps;
	};
	machine_->poke(0x601, 0);
	run(run_file(1, {rest([] { EXPECT_EQ(keymap_ui_active, 0) << "the menus left with the program"; })}));
	EXPECT_TRUE(machine_->run_until([&] { return machine_->peek(0x601) == 0xC3; }, 600)) << "the program runs";
	EXPECT_STREQ(fe_state.game_name, "counter");
	EXPECT_EQ(fe_state.view_fps, 1) << "its settings";
	ASSERT_EQ(fe_save_slot(1), 0);
	struct stat st;
	EXPECT_EQ(stat(home.file("save/sav_counter_1.sta").c_str(), &st), 0) << "its slot";
	EXPECT_NE(stat(home.file("save/sav_before_1.sta").c_str(), &st), 0);

	// notes.txt: the message, a press, L leaves
	ui_program_path[0] = '\0';
	run(run_file(2, {rest([] {
		                 EXPECT_TRUE(fixture::decode_ui_screen().contains("Can't load"))
			                 << fixture::decode_ui_screen().dump();
	                 }),
	                 press(X), rest(), press(L),
	                 rest([] { EXPECT_EQ(keymap_ui_active, 0); })}));
	EXPECT_STREQ(fe_state.game_name, "counter");
	EXPECT_EQ(fe_state.view_fps, 1);
	EXPECT_EQ(fe_state.slots[1].exists, 1);
	EXPECT_EQ(machine_->peek(0x601), 0xC3);
}

// A program crashes (a jam opcode) while the fire button is held: the dialog waits for a
// fresh press, so holding B on does not choose its first row; L continues after the CIM.
TEST_F(UiButtons, ACrashWhileFireIsHeldWaitsForAPress)
{
	machine_->run_frames(30);
	machine_->load(0x2000, {0x02, 0x4C, 0x01, 0x20});  // CIM, then JMP to itself
	cpu_reg_pc = 0x2000;
	const std::string title = "!!! The Atari computer has crashed !!!";
	auto dialog_shown = [&](const char *when) {
		return [&, when] {
			EXPECT_EQ(keymap_ui_active, 1) << when;
			EXPECT_EQ(fixture::decode_ui_screen().line(0), title) << when << "\n"
			                                                       << fixture::decode_ui_screen().dump();
		};
	};
	run({{B, 800, dialog_shown("with fire held")},
	     rest(dialog_shown("after fire was let go")),
	     press(L),
	     rest([] { EXPECT_EQ(keymap_ui_active, 0) << "L continues the program"; })});
	EXPECT_EQ(cpu_crash_code, -1);
}

} // namespace

// The built-in menus on a running machine: the main menu from the menu key, the crash
// dialog from real 6502 programs that jam or run a stray escape, each submenu's effect
// on the machine, and the file actions of the main and cartridge menus.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/cart.h"
#include "core/config.h"
#include "core/cpu.h"
#include "core/machine.h"
#include "core/memory.h"
#include "display/antic.h"
#include "display/palette.h"
#include "display/screen.h"
#include "io/cassette.h"
#include "io/input.h"
#include "io/pokey.h"
#include "io/sio.h"
#include "io/sound.h"
#include "textui/ui.h"
#include "tests/support/cart_images.h"
#include "tests/support/disk_images.h"
#include "tests/support/headless_machine.h"
#include "tests/support/ui_screen.h"

namespace {

namespace key = fixture::ui_key;
using fixture::UiScript;

// Shown in the top line of the crash dialog; tests compare with it to tell the dialog from the
// menus opened out of it.
const char CRASH_TITLE[] = "!!! The Atari computer has crashed !!!";

using fixture::operator+;
using fixture::ui_downs;
using fixture::ui_typed;
using fixture::ui_row;
using fixture::ui_shortened;

// The settings the menus change that a test's machine does not set again.
struct Settings {
	// The initializers copy the globals when the fixture is built and the destructor puts them
	// back, which also happens when an ASSERT ends the test early. A test that changes a setting
	// not listed here has to restore it itself.
	int artif = antic_artif_mode, accurate = machine_accurate_skipped, speed = screen_show_speed,
	    led = screen_show_disk_led, sector = screen_show_sector, multijoy = input_multijoy,
	    mouse = input_mouse_mode, port = input_mouse_port, mouse_speed = input_mouse_speed;
	int autofire[4] = {input_joy_autofire[0], input_joy_autofire[1], input_joy_autofire[2], input_joy_autofire[3]};
	~Settings()
	{
		antic_artif_mode = artif;
		machine_accurate_skipped = accurate;
		screen_show_speed = speed;
		screen_show_disk_led = led;
		screen_show_sector = sector;
		input_multijoy = multijoy;
		input_mouse_mode = mouse;
		input_mouse_port = port;
		input_mouse_speed = mouse_speed;
		memcpy(input_joy_autofire, autofire, sizeof autofire);
	}
};

class UiMenus : public ::testing::Test {
protected:
	void SetUp() override
	{
		// A remembered path would decide where a selector opens or what a name field proposes, and
		// with that which keys a script needs.
		for (char *p : {ui_program_path, ui_cart_path, ui_tape_path, ui_state_path, ui_screenshot_path})
			p[0] = '\0';
		snprintf(config_atari_files_dirs[0], CONFIG_PATH_SIZE, "%s", software.path().c_str());
		snprintf(config_saved_files_dirs[0], CONFIG_PATH_SIZE, "%s", saved.path().c_str());
		config_atari_files_dir_count = config_saved_files_dir_count = 1;
	}
	// One visit of the menus from the menu key, as the frame starts it.
	void visit() { machine.frame_with_key(MACHINE_KEY_UI); }

	// Declared before the machine so that it is built first and destroyed last: the values are
	// read before the machine is set up and written back after it is gone.
	Settings settings;
	fixture::HeadlessMachine machine{fixture::xl_with_free_roms(false)};
	fixture::TempDir software, saved;
};

TEST_F(UiMenus, MainMenuFromTheMenuKey)
{
	UiScript script({key::ESCAPE});
	// Stands for the front end's own frame skip. The menus may change it while they are open but
	// have to put this value back.
	script.frame_skip = 3;
	visit();
	ASSERT_TRUE(script.exact());
	const fixture::UiScreen &s = script.screens()[0];
	EXPECT_EQ(s.line(0), "Korbelin Emulator, Version 2.0.2");
	// The index of an entry is also the count the other tests give to ui_downs: 2 is the cartridge
	// menu, 7 the display settings, 12 the screenshot, 19 the exit. An entry added or moved here
	// shifts those counts, and the screen numbers that follow from them.
	const std::vector<std::string> rows = {
		"Run Atari Program                Alt+R", "Disk Management                  Alt+D",
		"Cartridge Management             Alt+C", "Select Tape Image",
		"Select System                    Alt+Y", "Sound Settings                   Alt+O",
		"Sound Recording Start/Stop       Alt+W", "Display Settings",
		"Controller Configuration",               "Emulator Configuration",
		"Save State                       Alt+S", "Load State                       Alt+L",
		"Save Screenshot                    F10", "Save Interlaced Screenshot   Shift+F10",
		"Back to Emulated Atari             Esc", "Reset (Warm Start)                  F5",
		"Reboot (Cold Start)           Shift+F5", "Enter Monitor                       F8",
		"About the Emulator               Alt+A", "Exit Emulator                       F9"};
	for (size_t i = 0; i < rows.size(); i++)
		EXPECT_EQ(s.line(2 + (int)i), rows[i]);
	EXPECT_EQ(s.selected(), rows[0]);
	EXPECT_EQ(script.ui_map_installs, 1);
	EXPECT_EQ(script.ui_map_restores, 1);
	EXPECT_EQ(script.frame_skip, 3) << "the frame skip is back";
	EXPECT_EQ(ui_pending_action, -1);
}

// Leaving waits for the key that closed the menus to be let go.
TEST_F(UiMenus, LeavingWaitsForTheKeyToBeReleased)
{
	// The hooks are plain function pointers, so the lambdas cannot capture and have to count in
	// statics. These outlive a run of the test and are therefore zeroed by hand.
	static int polls, limits;
	polls = limits = 0;
	MachineFrontend saved_hooks = machine_frontend;
	machine_frontend.display_frame = [] {};
	machine_frontend.pace_ui = [] {};
	machine_frontend.limit_speed = [] { limits++; };
	// nothing, then Escape held for four polls
	machine_frontend.poll_keycode = [] {
		polls++;
		// Polls 1 and 2 give no key, 3 to 6 give Escape and 7 none again.
		return polls >= 3 && polls <= 6 ? fixture::ui_key::ESCAPE : MACHINE_KEY_NONE;
	};
	ui_run();
	machine_frontend = saved_hooks;
	// Poll 3 closes the menu, polls 4 to 6 still find the key down and poll 7 finds it released.
	// The speed limiter runs once for each of the three polls spent waiting, so that the wait does
	// not spin.
	EXPECT_EQ(polls, 7);
	EXPECT_EQ(limits, 3);
}

// Adds running a program until its crash has been dealt with. A test points script at its own
// UiScript before run_program, and sets it back to null before that object dies.
class UiCrash : public UiMenus {
protected:
	// Start one of the two programs of ui_crash and run frames until it stops.
	void run_program(uint16_t start)
	{
		fixture::load_program("ui_crash", 0x0000, start);
		// The limit of 30 frames ends the loop if the program does not crash or the script does
		// not finish; the checks of the test then fail instead of the run hanging.
		for (int f = 0; f < 30 && !script_done(); f++)
			machine.run_frames(1);
	}
	// The last key can leave an action such as a reset pending, so an empty script is not enough:
	// frames go on until the action has been taken. Without a script this stays false and
	// run_program uses all its frames.
	bool script_done() const { return script != nullptr && script->finished() && ui_pending_action < 0; }
	const UiScript *script = nullptr;
};

TEST_F(UiCrash, JamOpcodeOpensTheDialogAndEachChoiceActs)
{
	struct Case {
		const char *what;
		std::vector<int> keys;
		int dialogs;     // crash dialogs shown
		bool continued;  // the program went on past the jam
		int coldst;      // COLDST after 60 more frames: the free OS leaves 0 after a warm start
		std::vector<int> exits;
	};
	// ui_downs without a key list ends in Return, so this is four DOWNs from Reset to Continue
	// After CIM, and Return. The dialog's entries are Reset 0, Reboot 1, Menu 2, Monitor 3,
	// Continue 4 and Exit 5.
	const std::vector<int> go_on = ui_downs(4);
	const Case cases[] = {
		{"Continue After CIM", go_on, 1, true, -1, {}},
		{"Escape", {key::ESCAPE}, 1, true, -1, {}},
		{"Tab", {key::TAB}, 1, true, -1, {}},
		{"Return on the label row", {key::LEFT, key::RETURN}, 1, true, -1, {}},
		{"Reset (Warm Start)", {key::RETURN}, 1, false, 0x00, {}},
		{"Reboot (Cold Start)", ui_downs(1), 1, false, 0xFF, {}},
		// the main menu, and back to the jam, which crashes again
		{"Menu", ui_downs(2) + std::vector<int>{key::ESCAPE} + go_on, 2, true, -1, {}},
		{"Enter Monitor", ui_downs(3) + go_on, 2, true, -1, {1}},
	};
	// A reset in one case would change the start of the next, so each gets its own machine.
	// run_program steps it through the fixture's object and m reads the memory; both work on the
	// same global machine.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		fixture::HeadlessMachine m(fixture::xl_with_free_roms(false));
		// A warm start leaves COLDST at 0 once the cold start before it has finished. Without
		// these frames the two reset cases could not be told apart.
		m.run_frames(100);  // the OS's cold start is over
		UiScript s(c.keys);
		script = &s;
		run_program(0x2000);
		script = nullptr;
		EXPECT_TRUE(s.exact());
		ASSERT_FALSE(s.screens().empty());
		const fixture::UiScreen &dialog = s.screens()[0];
		EXPECT_EQ(dialog.line(0), CRASH_TITLE);
		EXPECT_EQ(dialog.line(2), "Code $02 (CIM) at address $2005");
		EXPECT_EQ(dialog.line(3), "Reset (Warm Start)                  F5");
		EXPECT_EQ(dialog.line(7), "Continue After CIM                 Esc");
		EXPECT_EQ(dialog.line(8), "Exit Emulator                       F9");
		EXPECT_EQ(dialog.selected(), "Reset (Warm Start)                  F5");
		int dialogs = 0;
		// Each key gives a screen, so one dialog appears several times while the cursor moves:
		// four DOWNs and Return give five screens. Counting just those with Reset selected, where
		// the cursor starts, counts each dialog once.
		for (const fixture::UiScreen &screen : s.screens())
			dialogs += screen.line(0) == CRASH_TITLE && screen.selected().rfind("Reset", 0) == 0;
		EXPECT_EQ(dialogs, c.dialogs);
		// The program writes 0x0600 before the jam and 0x0601 after it, so the second byte tells
		// whether it went on past the jam.
		EXPECT_EQ(m.peek(0x0600), 0x11);
		EXPECT_EQ(m.peek(0x0601), c.continued ? 0x22 : 0x00);
		EXPECT_EQ(cpu_crash_code, -1) << "the crash is cleared";
		EXPECT_EQ(s.exit_calls, c.exits);
		// A value of -1 means the program went on without a reset, and COLDST is not looked at.
		if (c.coldst >= 0) {
			m.run_frames(60);
			EXPECT_EQ(m.peek(0x0244), c.coldst);
		}
	}
}

TEST_F(UiCrash, ExitEndsTheProgram)
{
	// EXPECT_EXIT runs the block in a child process, so the emulator's exit ends the child and not
	// the test program. Five DOWNs reach the exit entry of the crash dialog, 19 that of the main
	// menu. The empty pattern accepts whatever is written to the error output.
	EXPECT_EXIT(
		{
			UiScript s(ui_downs(5));
			run_program(0x2000);
		},
		::testing::ExitedWithCode(0), "");
	EXPECT_EXIT(
		{
			UiScript s(ui_downs(19));
			visit();
		},
		::testing::ExitedWithCode(0), "");
}

// The second program in ui_crash starts at 0x2010 and meets an escape opcode, 0xF2, that nobody
// has registered. The dialog shows it like a jam. 0x0602 is written before it and 0x0603 after it.
TEST_F(UiCrash, EscapeWithoutAHandler)
{
	UiScript s(ui_downs(4));
	script = &s;
	run_program(0x2010);
	script = nullptr;
	EXPECT_TRUE(s.exact());
	EXPECT_EQ(s.screens()[0].line(2), "Code $F2 (CIM) at address $2015");
	EXPECT_EQ(machine.peek(0x0602), 0x33);
	EXPECT_EQ(machine.peek(0x0603), 0x44) << "the program goes on after the escape's code byte";
}

// No emulated frame inside a crash: a screenshot from the crash's menus saves the picture
// the crash interrupted instead of running the jammed program again.
TEST_F(UiCrash, ScreenshotInsideACrashRunsNoFrame)
{
	// Menu in the dialog, Save Screenshot in the main menu, the name, then Escape back to the
	// emulation. The program still stands on the jam and crashes again, which is why a second
	// Continue follows.
	UiScript s(ui_downs(2) + ui_downs(12) + ui_typed("/shot.png") + std::vector<int>{key::RETURN, key::ESCAPE} +
	           ui_downs(4));
	script = &s;
	run_program(0x2000);
	script = nullptr;
	EXPECT_TRUE(s.exact());
	int dialogs = 0;
	for (const fixture::UiScreen &screen : s.screens())
		dialogs += screen.line(0) == CRASH_TITLE && screen.selected().rfind("Reset", 0) == 0;
	EXPECT_EQ(dialogs, 2) << "the first crash and the one after leaving, none inside";
	// A size above 100 bytes shows that a picture was written and not just an empty file created.
	EXPECT_GT(fixture::read_file(saved.file("shot.png")).size(), 100u);
	EXPECT_EQ(machine.peek(0x0601), 0x22);
}

// A frame the menus run (for a screenshot) can crash: the dialog opens inside the visit,
// and only the outer visit swaps the button mapping and the frame skip.
TEST_F(UiCrash, CrashInsideAFrameTheMenusRun)
{
	// The program is loaded but no frame is run, so the jam is not reached until the screenshot
	// runs one from inside the menus.
	fixture::load_program("ui_crash", 0x0000, 0x2000);
	UiScript s(ui_downs(12) + ui_typed("/a.png") + fixture::UiKeys{key::RETURN} + ui_downs(4) +
	           fixture::UiKeys{key::ESCAPE});
	s.frame_skip = 2;
	visit();
	EXPECT_TRUE(s.exact());
	// Twelve DOWNs and Return are 13 keys, /a.png adds 6 and its Return 1, so screen 20 is the
	// first after the screenshot frame. The dialog takes five keys, 20 to 24, and screen 25 is the
	// main menu again.
	EXPECT_EQ(s.screens()[20].line(0), CRASH_TITLE);
	EXPECT_EQ(s.screens()[25].line(0), "Korbelin Emulator, Version 2.0.2") << "back in the outer visit";
	// The crash dialog opened within the visit. A second install would save the menus' own button
	// mapping as the one to restore, so the swap has to happen once for both.
	EXPECT_EQ(s.ui_map_installs, 1);
	EXPECT_EQ(s.ui_map_restores, 1);
	EXPECT_EQ(s.frame_skip, 2);
	EXPECT_EQ(machine.peek(0x0601), 0x22);
	EXPECT_GT(fixture::read_file(saved.file("a.png")).size(), 100u);
}

TEST_F(UiMenus, SpecialKeyInsideASubmenuActsAndLeaves)
{
	machine.run_frames(100);
	// 0xFF is what the cold start leaves, so the 0x00 at the end can be put down to the warm
	// start.
	ASSERT_EQ(machine.peek(0x0244), 0xFF);
	// The warm start key is pressed in the disk menu. There is no Escape after it: the key has to
	// close the submenu and the main menu by itself, and its action must not stay pending.
	UiScript script({key::DOWN, key::RETURN, MACHINE_KEY_WARMSTART});
	visit();
	EXPECT_TRUE(script.exact());
	EXPECT_EQ(script.screens()[2].line(0), "Disk Management");
	EXPECT_EQ(ui_pending_action, -1);
	machine.run_frames(60);
	EXPECT_EQ(machine.peek(0x0244), 0x00) << "warm-started";
}

TEST_F(UiMenus, SoundRecordingChangesNothing)
{
	UiScript script(ui_downs(6) + std::vector<int>{key::ESCAPE});
	visit();
	EXPECT_TRUE(script.exact());
	// Keys 0 to 6 are six DOWNs and Return, so screen 7 is the first after the choice: still the
	// main menu, with the cursor on the same entry.
	EXPECT_EQ(script.screens()[7].line(0), "Korbelin Emulator, Version 2.0.2");
	EXPECT_EQ(script.screens()[7].selected(), "Sound Recording Start/Stop       Alt+W");
}

TEST_F(UiMenus, SystemMenuAndTheVideoSystem)
{
	// Counts calls from a hook that cannot capture, hence static. It is set to 0 for each case.
	static int palette_changes;
	const int v = fixture::key_for_char('V');
	struct Case {
		const char *what;
		std::vector<int> keys;  // inside the system menu, from 800XL
		int type, ram_kb, tv;
		bool palette;
	};
	// The cursor starts on the 800XL, so 130XE is one DOWN away and the 48 KB machine three UPs. V
	// jumps to the video system, where Return switches between NTSC and PAL. Switching twice ends
	// where it began and must not report a palette change: what counts is the mode on leaving, not
	// each Return.
	const Case cases[] = {
		{"130XE", {key::DOWN, key::RETURN}, MACHINE_TYPE_XLXE, 128, TV_MODE_NTSC, false},
		{"5200", ui_downs(7), MACHINE_TYPE_5200, 16, TV_MODE_NTSC, false},
		{"400/800 48 KB", {key::UP, key::UP, key::UP, key::RETURN}, MACHINE_TYPE_OSB, 48, TV_MODE_NTSC, false},
		{"PAL, Escape", {v, key::RETURN, key::ESCAPE}, MACHINE_TYPE_XLXE, 64, TV_MODE_PAL, true},
		{"PAL twice, Escape", {v, key::RETURN, key::RETURN, key::ESCAPE}, MACHINE_TYPE_XLXE, 64, TV_MODE_NTSC,
		 false},
		{"PAL, then a machine", {v, key::RETURN, key::UP, key::UP, key::RETURN}, MACHINE_TYPE_XLXE, 1088, TV_MODE_PAL, true},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		fixture::HeadlessMachine m(fixture::xl_with_free_roms(false));
		// A case that ended in PAL would otherwise leave its palette to the next one, whose
		// expectations start from NTSC.
		palette_set_tv_mode(TV_MODE_NTSC);
		// The Escape at the end leaves the main menu, to which the system menu returns both after
		// a machine is chosen and after its own Escape.
		UiScript script(ui_downs(4) + c.keys + std::vector<int>{key::ESCAPE});
		palette_changes = 0;
		machine_frontend.palette_changed = [] { palette_changes++; };
		m.frame_with_key(MACHINE_KEY_UI);
		EXPECT_TRUE(script.exact());
		EXPECT_EQ(script.screens()[5].selected(), "Atari 800XL (64 KB)") << "the current machine";
		EXPECT_EQ(script.screens()[5].line(17), ui_row("Video system:", "NTSC"));
		EXPECT_EQ(machine_type, c.type);
		EXPECT_EQ(machine_ram_kb, c.ram_kb);
		EXPECT_EQ(machine_tv_mode, c.tv);
		EXPECT_EQ(palette_changes, c.palette ? 1 : 0);
		EXPECT_EQ(palette_current, c.tv == TV_MODE_PAL ? palette_pal : palette_ntsc);
		if (c.ram_kb == 128) {
			EXPECT_EQ(mem_ext_ram_size, 5 * MEM_BANK_SIZE) << "the machine was rebuilt";
		}
	}
	// The last case ends in PAL, and the palette is a global that later tests would inherit.
	palette_set_tv_mode(TV_MODE_NTSC);
}

TEST_F(UiMenus, SoundMenu)
{
	{
		// The cursor stays on the entry just used, so the second ui_downs(1) counts from the
		// stereo row and reaches the speaker. The sound menu opens on screen 6, the stereo change
		// shows on screen 8 and the speaker change on screen 10. One Escape leaves each menu.
		UiScript script(ui_downs(5) + ui_downs(1) + ui_downs(1) + std::vector<int>{key::ESCAPE, key::ESCAPE});
		visit();
		EXPECT_TRUE(script.exact());
		EXPECT_EQ(pokey_stereo, 1);
		EXPECT_EQ(sound_speaker_enabled, 0);
		EXPECT_EQ(script.screens()[8].line(3), ui_row("Dual POKEY (Stereo):", "Yes"));
		// Compares the whole row with its borders, because the value is padded: "No " is as wide
		// as "Yes" and must wipe out its last letter.
		EXPECT_EQ(script.screens()[10].rows[4], "|" + ui_row("Speaker (Key Click):", "No ") + "|");
	}
	// high fidelity: a message, a cold start, and straight back to the emulation (the free
	// OS leaves COLDST 0 after a warm start that follows a finished cold start)
	machine.run_frames(100);
	machine_warm_start();
	machine.run_frames(60);
	// COLDST has to be 0 here. After the machine's first cold start it would be 0xFF already, and
	// the check at the end would pass without a reboot.
	ASSERT_EQ(machine.peek(0x0244), 0x00);
	// No Escape follows the Space: once the message is dismissed the menus close by themselves,
	// since the machine has to start again.
	UiScript script(ui_downs(5) + std::vector<int>{key::RETURN, key::SPACE});
	visit();
	EXPECT_TRUE(script.exact());
	EXPECT_EQ(pokey_new_enabled, 1);
	EXPECT_EQ(script.screens()[7].hint(), "Will reboot to apply the change");
	machine.run_frames(60);
	EXPECT_EQ(machine.peek(0x0244), 0xFF) << "cold-started";
	// These settings are not kept by Settings, so they are put back here; sound_reinit comes last
	// so that it works with the restored values.
	pokey_new_enabled = 0;
	pokey_stereo = 0;
	sound_speaker_enabled = 1;
	sound_reinit();
}

TEST_F(UiMenus, DisplayMenu)
{
	// artifacting from the popup; the refresh rate to 11 and back to 1 with the number
	// chooser; a check box with its warning at the rate 1; another check box
	UiScript script(ui_downs(7) + std::vector<int>{key::RETURN, key::DOWN, key::DOWN, key::RETURN,
	                                            key::DOWN, key::RETURN, key::RIGHT, key::RETURN,
	                                            key::RETURN, key::LEFT, key::RETURN,
	                                            key::DOWN, key::RETURN, key::SPACE,
	                                            key::DOWN, key::RETURN, key::ESCAPE, key::ESCAPE});
	// The keys count from these values: two DOWNs in the popup reach artifacting mode 2 from 0,
	// and RIGHT takes the refresh rate from 1 to 11.
	machine_refresh_ratio = 1;
	antic_artif_mode = 0;
	machine_accurate_skipped = 0;
	screen_show_speed = 0;
	visit();
	EXPECT_TRUE(script.exact());
	EXPECT_EQ(antic_artif_mode, 2);
	EXPECT_EQ(machine_refresh_ratio, 1);
	EXPECT_EQ(machine_accurate_skipped, 1);
	EXPECT_EQ(screen_show_speed, 1);
	// The menu opens on screen 8 and the popup on 9. Its choice shows on 12, the rate of 11 on 16.
	// LEFT then takes the ten off again, and this has to come before the check box: the message on
	// screen 21 belongs to a rate of 1.
	const std::vector<fixture::UiScreen> &s = script.screens();
	EXPECT_EQ(s[8].line(2), ui_row("Artifacting mode:", "none"));
	EXPECT_NE(s[9].find_row("blue/brown 1"), -1) << "the popup";
	EXPECT_EQ(s[12].line(2), ui_row("Artifacting mode:", "blue/brown 2"));
	EXPECT_EQ(s[16].line(3), ui_row("Current refresh rate:", "1:11"));
	EXPECT_EQ(s[21].hint(), "No effect with refresh rate 1");
}

TEST_F(UiMenus, ControllerMenu)
{
	static char shown_keys[40];
	// Gives each keyboard joystick a different letter for left, so the screen proves which stick
	// number the menu passed. The text starts with a blank, which the rows compared below do not
	// show.
	machine_frontend.describe_key_joystick = [](int stick, char *out, int size) {
		snprintf(out, (size_t)size, " (L=%c R=r U=u D=d B=b)", stick == 0 ? 'a' : 'z');
		snprintf(shown_keys, sizeof shown_keys, "%s", out);
		return out;
	};
	int joystick[2] = {1, 0};
	// The menu switches the keyboard joysticks through these pointers. Starting from 1 and 0,
	// switching both has to end at 0 and 1; a menu that merely set or cleared them would fail on
	// one of the two.
	machine_frontend.key_joystick_enabled[0] = &joystick[0];
	machine_frontend.key_joystick_enabled[1] = &joystick[1];
	memset(input_joy_autofire, 0, sizeof input_joy_autofire);
	input_mouse_mode = 0;
	input_mouse_port = 0;
	input_mouse_speed = 3;
	// autofire three times round, the mouse from its popup, port and speed from numbers,
	// both keyboard joysticks switched
	UiScript script(ui_downs(8) + std::vector<int>{key::RETURN, key::RETURN, key::RETURN, key::DOWN, key::DOWN,
	                                            key::RETURN} +
	                ui_downs(7) + std::vector<int>{key::DOWN, key::RETURN, key::DOWN, key::RETURN,
	                                            key::DOWN, key::RETURN, key::DOWN, key::RETURN,
	                                            key::DOWN, key::RETURN, key::DOWN, key::RETURN,
	                                            key::ESCAPE, key::ESCAPE});
	visit();
	EXPECT_TRUE(script.exact());
	// The menu opens on screen 9 and the three Returns on autofire show on 10, 11 and 12. The
	// mouse popup, both number choosers and both joystick switches use keys 12 to 34, so screen 35
	// has all results.
	const std::vector<fixture::UiScreen> &s = script.screens();
	EXPECT_EQ(s[9].rows[2], "|" + ui_row("Joystick autofire:", "No ") + "|");
	EXPECT_EQ(s[10].line(2), ui_row("Joystick autofire:", "Fire"));
	EXPECT_EQ(s[11].line(2), ui_row("Joystick autofire:", "Always"));
	EXPECT_EQ(s[12].rows[2], "|" + ui_row("Joystick autofire:", "No ") + "|");
	EXPECT_EQ(s[12].line(8), "(L=a R=r U=u D=d B=b)") << "the keys of keyboard joystick 1";
	EXPECT_EQ(s[12].line(10), "(L=z R=r U=u D=d B=b)");
	EXPECT_EQ(input_mouse_mode, 7);
	EXPECT_EQ(input_mouse_port, 1);
	EXPECT_EQ(input_mouse_speed, 4);
	EXPECT_EQ(joystick[0], 0);
	EXPECT_EQ(joystick[1], 1);
	// The menu has one autofire entry for all four sticks, and three Returns take it round to the
	// start. The loop makes sure that no stick is left behind.
	for (int stick : input_joy_autofire)
		EXPECT_EQ(stick, 0);
	EXPECT_EQ(s[35].line(4), ui_row("Mouse device: ", "ST mouse"));
	// The port is stored from 0 and shown from 1, so a stored 1 reads "2".
	EXPECT_EQ(s[35].line(5), ui_row("Mouse port:", "2"));
	EXPECT_EQ(s[35].line(6), ui_row("Mouse speed:", "4"));
}

TEST_F(UiMenus, StateFilesAndScreenshots)
{
	machine.run_frames(5);
	// A mark in RAM that the saved state has to carry. It is cleared after saving, so finding it
	// again proves that loading brought it back.
	mem_ram[0x0600] = 0xA5;
	std::vector<int> save = ui_downs(10) + ui_typed("/state.a8s") + std::vector<int>{key::RETURN};
	// Two DOWNs, not twelve: after saving, the cursor is still on Save State, entry 10, and Save
	// Screenshot is entry 12.
	std::vector<int> shot = ui_downs(2) + ui_typed("/shot.pcx") + std::vector<int>{key::RETURN};
	{
		UiScript script(save + shot + std::vector<int>{key::ESCAPE});
		visit();
		EXPECT_TRUE(script.exact());
	}
	std::vector<unsigned char> pcx = fixture::read_file(saved.file("shot.pcx"));
	// A PCX header has 128 bytes, so a longer file also holds picture data.
	ASSERT_GT(pcx.size(), 128u);
	EXPECT_EQ(pcx[0], 0x0A) << "a PCX file";
	mem_ram[0x0600] = 0x00;
	// the remembered path: the selector opens on the state file
	UiScript script(ui_downs(11, {key::RETURN, key::RETURN, key::ESCAPE}));
	visit();
	EXPECT_TRUE(script.exact());
	EXPECT_EQ(mem_ram[0x0600], 0xA5) << "the state was loaded";
	// Eleven DOWNs and Return are 12 keys, so the selector is on screen 12. It opens on the file
	// saved before, and the next Return can take it without a search.
	EXPECT_EQ(script.screens()[12].selected(), "state.a8s");
}

TEST_F(UiMenus, FileActionsThatFail)
{
	std::string gone = software.write("gone.cas", "a tape");
	std::string broken = software.write("broken.a8s", "not a state file");
	// The broken state file is in the software folder. As the second folder for saved files it can
	// be reached with TAB in the selector.
	snprintf(config_saved_files_dirs[1], CONFIG_PATH_SIZE, "%s", software.path().c_str());
	config_saved_files_dir_count = 2;
	struct Case {
		const char *what;
		std::vector<int> keys;  // up to the file's name, then Return and the message's key
		std::string message;
	};
	const Case cases[] = {
		{"a tape that went away", ui_downs(3) + std::vector<int>{fixture::key_for_char('g')},
		 "Can't load \"" + gone + "\""},
		{"a state that is none", ui_downs(11) + std::vector<int>{key::TAB, fixture::key_for_char('b')},
		 "Can't load \"" + broken + "\""},
		{"a state file that cannot be written", ui_downs(10) + ui_typed("/no/such/dir/x.a8s"),
		 "Can't save \"" + saved.path() + "/no/such/dir/x.a8s\""},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		ui_state_path[0] = ui_tape_path[0] = '\0';
		UiScript script(c.keys);
		// Runs between the keys: the selector has listed and highlighted the tape by now, and the
		// Return that follows finds it gone. In the later cases there is nothing left to remove,
		// and remove just returns an error.
		script.then([&] { remove(gone.c_str()); });
		script.press(key::RETURN).press(key::SPACE).press(key::ESCAPE);
		visit();
		EXPECT_TRUE(script.exact());
		// The Return after the case's keys has the number keys.size(), so the message is on the
		// screen after that one.
		EXPECT_EQ(script.screens()[c.keys.size() + 1].hint(), ui_shortened(c.message));
	}
}

TEST_F(UiMenus, AboutAndMonitor)
{
	// About is entry 18. Space closes it with the cursor still there, and one UP reaches the
	// monitor, entry 17.
	UiScript script(ui_downs(18) + std::vector<int>{key::SPACE, key::UP, key::RETURN});
	visit();
	EXPECT_TRUE(script.exact());
	const fixture::UiScreen &about = script.screens()[19];
	EXPECT_EQ(about.line(0), "About the Emulator");
	EXPECT_EQ(about.line(2), "Korbelin Emulator, Version 2.0.2");
	int empty = 0, text = 0;
	for (int r = 3; r < 22; r++)
		(about.line(r).empty() ? empty : text)++;
	EXPECT_EQ(text, 12);
	EXPECT_EQ(about.rows[22].substr(7, 25), "Press any key to continue");
	EXPECT_EQ(script.exit_calls, std::vector<int>{1}) << "the monitor through the front end's exit";
}

// The cartridge menu's own file work, which needs no cartridge type.
TEST_F(UiMenus, CartridgeImagesRefused)
{
	std::string rom(8192, '\0');
	for (size_t i = 0; i < rom.size(); i++)
		rom[i] = (char)(i * 7);
	// A CART file has a 16-byte header: the signature, the type with its high byte first, here 1,
	// then the checksum and four unused bytes. The checksum is left at zero, and the extract case
	// still has to succeed.
	std::string cart = std::string("CART") + std::string("\0\0\0\x01", 4) + std::string("\0\0\0\0\0\0\0\0", 8) + rom;
	software.write("odd.rom", std::string(8193, 'x'));
	software.write("game.car", cart);
	software.write("short.car", "CART");
	software.write("plain.bin", std::string(64, 'p'));
	// over 1 MB: refused before anything is read (the files are sparse)
	std::filesystem::resize_file(software.write("huge.car", cart), 2 * 1024 * 1024);
	std::filesystem::resize_file(software.write("vast.rom", ""), 2 * 1024 * 1024);
	const int c = fixture::key_for_char('C'), e = fixture::key_for_char('E');
	struct Case {
		const char *what;
		std::vector<int> keys;  // in the cartridge menu, on "Insert Cartridge"
		std::string message;
	};
	// The name field for extracting starts with the path of the image. Adding /x/y.rom therefore
	// asks for a file below game.car, which is no directory. In the last case three Backspaces
	// remove "car" and "rom" is typed. That case has to stay last, because it creates a second
	// file starting with g.
	const Case cases[] = {
		{"8193 bytes", {c, key::RETURN, fixture::key_for_char('o'), key::RETURN, key::SPACE},
		 "ROM image must be full kilobytes long"},
		{"extract a header only", {e, key::RETURN, fixture::key_for_char('s'), key::RETURN, key::SPACE},
		 "Not a CART file"},
		{"extract no CART", {e, key::RETURN, fixture::key_for_char('p'), key::RETURN, key::SPACE}, "Not a CART file"},
		{"extract over 1 MB", {e, key::RETURN, fixture::key_for_char('h'), key::RETURN, key::SPACE}, "Not a CART file"},
		{"extract into a directory that is not there",
		 fixture::UiKeys{e, key::RETURN, fixture::key_for_char('g'), key::RETURN} + ui_typed("/x/y.rom") +
		     fixture::UiKeys{key::RETURN, key::SPACE},
		 "Can't save \"" + software.file("game.car/x/y.rom") + "\""},
		{"extract", {e, key::RETURN, fixture::key_for_char('g'), key::RETURN, key::BACKSPACE, key::BACKSPACE,
		             key::BACKSPACE, fixture::key_for_char('r'), fixture::key_for_char('o'), fixture::key_for_char('m'),
		             key::RETURN, key::SPACE},
		 "Created \"" + software.file("game.rom") + "\""},
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.what);
		ui_cart_path[0] = '\0';
		UiScript script(ui_downs(2) + k.keys + std::vector<int>{key::ESCAPE, key::ESCAPE});
		visit();
		EXPECT_TRUE(script.exact());
		// Two DOWNs and Return use keys 0 to 2, so the case's keys start at 3. The last of them is
		// the Space that dismisses the message, and the screen with its number shows it.
		EXPECT_EQ(script.screens()[3 + k.keys.size() - 1].hint(), ui_shortened(k.message));
	}
	std::vector<unsigned char> back = fixture::read_file(software.file("game.rom"));
	EXPECT_EQ(std::string(back.begin(), back.end()), rom) << "the data behind the header";

	// a ROM image larger than any cartridge: no type to choose, nothing read
	fixture::LogCapture log;
	ui_cart_path[0] = '\0';
	UiScript script(ui_downs(2) + fixture::UiKeys{c, key::RETURN, fixture::key_for_char('v'), key::RETURN,
	                                              key::ESCAPE, key::ESCAPE});
	visit();
	EXPECT_TRUE(script.exact());
	// 2 * 1024 * 1024 bytes are 2048 KB. The refusal is found in the log, while on the screen the
	// cartridge menu simply returns: keys 0 to 6 lead to the image and screen 7 is the menu.
	EXPECT_TRUE(log.contains("No cartridge type has images of 2048 KB"));
	EXPECT_EQ(script.screens()[7].line(0), "Cartridge Management") << "no message";
}

// Create a CART image from a raw ROM, insert it, take it out again.
TEST_F(UiMenus, CartridgeRoundTrip)
{
	// The exclusive or with the page number makes the 256-byte pages differ from each other, so a
	// page that is swapped or repeated in the file shows up. A plain count would look the same in
	// each page.
	std::string rom(16384, '\0');
	for (size_t i = 0; i < rom.size(); i++)
		rom[i] = (char)(i ^ (i >> 8));
	software.write("game.rom", rom);
	const int c = fixture::key_for_char('C'), e = fixture::key_for_char('E');
	// create: the type chooser offers the 16 KB types; the name field starts with the ROM's path
	std::vector<int> create = {c, key::RETURN, fixture::key_for_char('g'), key::RETURN, key::RETURN,
	                           key::BACKSPACE, key::BACKSPACE, key::BACKSPACE, fixture::key_for_char('c'),
	                           fixture::key_for_char('a'), fixture::key_for_char('r'), key::RETURN, key::SPACE};
	{
		UiScript script(ui_downs(2) + create + std::vector<int>{key::ESCAPE, key::ESCAPE});
		visit();
		EXPECT_TRUE(script.exact());
		// Three keys lead to the cartridge menu and four more choose the ROM, so the type chooser
		// is on screen 7. Its Return takes the first type offered.
		const fixture::UiScreen &chooser = script.screens()[7];
		EXPECT_EQ(chooser.line(0), "Select Cartridge Type");
		EXPECT_EQ(chooser.selected(), "Standard 16 KB cartridge");
		for (int r = 2; r < 22; r++)
			if (!chooser.line(r).empty()) {
				EXPECT_NE(chooser.line(r).find("16 KB"), std::string::npos) << chooser.line(r);
			}
	}
	std::vector<unsigned char> car = fixture::read_file(software.file("game.car"));
	ASSERT_EQ(car.size(), 16 + rom.size());
	// Type 2, high byte first, is the standard 16 KB cartridge chosen above. The checksum follows
	// at bytes 8 to 11 in the same order, and the ROM starts at byte 16.
	EXPECT_EQ(std::string(car.begin(), car.begin() + 8), std::string("CART\0\0\0\x02", 8));
	uint32_t sum = cart_checksum(reinterpret_cast<const uint8_t *>(rom.data()), (int)rom.size());
	EXPECT_EQ((uint32_t)(car[8] << 24 | car[9] << 16 | car[10] << 8 | car[11]), sum);
	EXPECT_EQ(std::string(car.begin() + 16, car.end()), rom);

	// extract gives the ROM back; insert puts the type in and asks for the game's files
	ui_cart_path[0] = '\0';
	std::vector<int> extract = {e, key::RETURN, fixture::key_for_char('g'), key::RETURN};
	extract = extract + std::vector<int>{key::BACKSPACE, key::BACKSPACE, key::BACKSPACE} + ui_typed("bin") +
	          std::vector<int>{key::RETURN, key::SPACE};
	// The cursor is on the extract entry after the step before, and Insert Cartridge is the next
	// one down. The DOWN in the selector leads to game.car. One Escape is enough afterwards, since
	// inserting goes back to the main menu.
	std::vector<int> insert = {key::DOWN, key::RETURN, key::DOWN, key::RETURN};
	UiScript script(ui_downs(2) + extract + insert + std::vector<int>{key::ESCAPE});
	visit();
	EXPECT_TRUE(script.exact());
	std::vector<unsigned char> bin = fixture::read_file(software.file("game.bin"));
	EXPECT_EQ(std::string(bin.begin(), bin.end()), rom);
	EXPECT_EQ(cart_type, 2);
	EXPECT_EQ(script.game_files, std::vector<std::string>{software.file("game.car")});
	// The cartridge is global and would still be plugged in for the next test.
	cart_remove();
}

// What Insert Cartridge says about an image it cannot take, or takes with a warning, while
// a counting program runs (tests/asm/xex_counter). A refused image leaves the machine as it
// was: the program counts on from where it stood and no game's files are asked for. One
// that goes in cold-starts the machine and names its game.
TEST_F(UiMenus, InsertCartridgeMessages)
{
	const std::string rom(8192, '\x21');
	// The fill bytes tell the images apart: 0x42 in the cartridge that is running, 0x21 in those
	// offered to it. The first byte of cart_image then shows which one is in.
	std::string running = software.write("running.car", fixture::cart_file(1, std::string(8192, '\x42')));
	std::string unknown = software.write("unknown.car", fixture::cart_file(99, rom));
	std::string raw = software.write("raw3.rom", std::string(3072, '\x21'));
	std::string bad_sum = software.write("badsum.car", fixture::cart_file(1, rom, 12345));
	std::string gone = software.write("gone.car", fixture::cart_file(1, rom));
	const std::string counter = fixture::asm_path("xex_counter");
	struct Case {
		const char *what;
		std::string path;
		std::string message;
		bool inserted;  // else the running cartridge, program and game stay
	};
	const Case cases[] = {
		{"a CART type that does not exist", unknown, "Unknown cartridge format", false},
		{"a raw size no type has", raw, "Unknown cartridge format", false},
		{"a wrong checksum", bad_sum, "Warning: bad CART checksum", true},
		{"a file that went away", gone, "Can't load \"" + gone + "\"", false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// Done anew for each case, because the one with the wrong checksum does replace the
		// running cartridge.
		ASSERT_EQ(cart_insert(running.c_str()), 0);
		machine.poke(0x601, 0);
		ASSERT_NE(machine_open_file(counter.c_str(), 1, 1, 0), FILE_TYPE_UNKNOWN);
		// Waits for the mark 0xC3 and for a count of at least 3, so the program is known to be
		// past its start. The mark was cleared above and cannot be left over from the case before.
		ASSERT_TRUE(machine.run_until([&] { return machine.peek(0x601) == 0xC3 && machine.peek(0x600) >= 3; }, 600))
			<< "the program counts";
		ui_cart_path[0] = '\0';
		// A value that neither a cold start nor the OS writes here in these tests, so it survives
		// just when there was no reset.
		mem_ram[0x244] = 0x55;
		const char name = std::filesystem::path(c.path).filename().string()[0];
		fixture::MachineSnapshot before, after;
		UiScript script;
		// Both snapshots are taken inside the menus, one before the first key and one after the
		// message is dismissed. No emulated frame lies between them, so a difference can come from
		// the refused insert alone.
		script.then([&] { before = fixture::snapshot(); });
		script.press(ui_downs(2) + fixture::UiKeys{key::RETURN, fixture::key_for_char(name)});
		script.then([&] {
			if (c.path == gone)
				std::filesystem::remove(gone);
		});
		script.press(key::RETURN).press(key::SPACE);
		script.then([&] { after = fixture::snapshot(); });
		script.press(key::ESCAPE);
		visit();
		EXPECT_TRUE(script.exact());
		// Two DOWNs and Return, then Return, the letter and Return are keys 0 to 5, so the message
		// is on screen 6. Space leads straight to the main menu on screen 7, whether the cartridge
		// went in or not.
		EXPECT_EQ(script.screens()[6].hint(), ui_shortened(c.message));
		EXPECT_EQ(script.screens()[7].line(0), "Korbelin Emulator, Version 2.0.2") << "back in the main menu";
		EXPECT_EQ(cart_type, 1);
		EXPECT_EQ(cart_image[0], c.inserted ? 0x21 : 0x42);
		EXPECT_EQ(std::string(cart_file_name), c.inserted ? c.path : running);
		if (c.inserted) {
			// The cold start itself writes 1. The 0xFF seen in other tests comes later, from the
			// OS.
			EXPECT_EQ(mem_ram[0x244], 1) << "cold-started";
		} else {
			EXPECT_EQ(fixture::compare(before, after), "") << "the machine as it was";
			const uint8_t count = machine.peek(0x600);
			machine.run_frames(5);
			// The counter has one byte and may wrap, so the difference is cut back to a byte: from
			// 253 to 2 gives 5. Asking for 4 in five frames leaves room for one count that falls
			// just outside.
			EXPECT_GE((uint8_t)(machine.peek(0x600) - count), 4) << "the program counts on";
			EXPECT_EQ(machine.peek(0x601), 0xC3);
			EXPECT_EQ(mem_ram[0x244], 0x55) << "no cold start";
		}
		// a refused file is no game: slots and settings stay with the one running
		EXPECT_EQ(script.game_files, c.inserted ? std::vector<std::string>{c.path} : std::vector<std::string>{});
	}
	cart_remove();
}

// A 5200 cartridge switches a computer to the 5200 and back; a raw image whose size fits
// several types asks for one, and Escape there leaves none.
TEST_F(UiMenus, CartridgesSwitchTheMachine)
{
	std::string data(32768, '\x5A');
	uint32_t sum = cart_checksum(reinterpret_cast<const uint8_t *>(data.data()), (int)data.size());
	std::string header = "CART";
	// Writes the type, the checksum and an unused zero as four bytes each, high byte first: type 4
	// becomes 00 00 00 04. With the signature this makes the 16-byte header.
	for (uint32_t v : {4u, sum, 0u})
		for (int shift = 24; shift >= 0; shift -= 8)
			header.push_back((char)(v >> shift));
	software.write("a5200.car", header + data);
	software.write("raw16.rom", std::string(16384, '\x33'));
	struct Case {
		const char *what;
		char name;
		std::vector<int> chooser;
		int type, machine, ram_kb;
	};
	// The cases build on each other: the first leaves a 5200, which the second needs in order to
	// show the switch back to the XL. They share the fixture's machine for that reason and cannot
	// be reordered.
	const Case cases[] = {
		{"a 5200 cartridge on the XL", 'a', {}, 4, MACHINE_TYPE_5200, 16},
		{"a computer cartridge on the 5200", 'r', {key::RETURN}, 2, MACHINE_TYPE_XLXE, 64},
		{"Escape in the type chooser", 'r', {key::ESCAPE}, 0, MACHINE_TYPE_XLXE, 64},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		ui_cart_path[0] = '\0';
		UiScript script(ui_downs(2) + std::vector<int>{key::RETURN, fixture::key_for_char(c.name), key::RETURN} +
		                c.chooser + std::vector<int>{key::ESCAPE});
		visit();
		EXPECT_TRUE(script.exact());
		EXPECT_EQ(cart_type, c.type);
		EXPECT_EQ(machine_type, c.machine);
		EXPECT_EQ(machine_ram_kb, c.ram_kb);
		if (c.machine == MACHINE_TYPE_XLXE) {
			EXPECT_EQ(mem_ram[0x244], 1) << "cold-started, also without a type";
		}
		if (!c.chooser.empty()) {
			// Two DOWNs and Return, then Return, the letter and Return are six keys, so the
			// chooser is on screen 6. The 5200 image names its type in the header and gets no
			// chooser.
			const fixture::UiScreen &chooser = script.screens()[6];
			EXPECT_EQ(chooser.line(0), "Select Cartridge Type");
			for (int r = 2; r < 22; r++)
				if (!chooser.line(r).empty()) {
					EXPECT_NE(chooser.line(r).find(" 16 KB "), std::string::npos) << chooser.line(r);
				}
		}
	}
	cart_remove();
}

// A program run from the main menu is the game from then on: its files are asked for when
// the menus close. A file refused there (no type, or a disk whose header is none) names no
// game and leaves the disk in drive 1 as it was.
TEST_F(UiMenus, RunAtariProgram)
{
	fixture::Bytes atr = fixture::make_disk({true, 128, 720, 0, false});
	std::string path = fixture::write_bytes(software.file("game.atr"), atr);
	std::string notes = software.write("notes.txt", "not a program");
	fixture::Bytes header = fixture::make_disk({true, 128, 720, 0, false});
	// The ATR header keeps the sector size at bytes 4 and 5, low byte first: 0 + 2 * 256 is 512.
	header[4] = 0, header[5] = 2;  // 512-byte sectors
	std::string big = fixture::write_bytes(software.file("big.atr"), header);
	for (const std::string &refused : {notes, big}) {
		SCOPED_TRACE(refused);
		const char name = std::filesystem::path(refused).filename().string()[0];
		UiScript script({key::RETURN, fixture::key_for_char(name), key::RETURN, key::SPACE, key::ESCAPE});
		visit();
		EXPECT_TRUE(script.exact());
		// Return on the first entry, the letter and Return are keys 0 to 2, so the message is on
		// screen 3. The menus stay open after it, and the script needs an Escape to leave.
		EXPECT_EQ(script.screens()[3].hint(), ui_shortened("Can't load \"" + refused + "\""));
		EXPECT_EQ(script.game_files, std::vector<std::string>{});
	}
	UiScript script({key::RETURN, fixture::key_for_char('g'), key::RETURN});
	visit();
	EXPECT_TRUE(script.exact()) << "the menus leave once the program is open";
	EXPECT_STREQ(sio_drive_names[0], path.c_str());
	EXPECT_EQ(script.game_files, std::vector<std::string>{path});
	// a refused disk leaves the one in drive 1
	UiScript again({key::RETURN, fixture::key_for_char('b'), key::RETURN, key::SPACE, key::ESCAPE});
	visit();
	EXPECT_TRUE(again.exact());
	EXPECT_STREQ(sio_drive_names[0], path.c_str());
	EXPECT_EQ(again.game_files, std::vector<std::string>{});
	// The drives are global, and the image in drive 1 is in a folder that goes away with the
	// fixture.
	sio_dismount(1);
}

} // namespace

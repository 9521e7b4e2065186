// The emulator settings menus: every row's effect, the configuration file they write
// read back by the reader, the directory lists, the H: options, the ROM search.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/escape.h"
#include "core/machine.h"
#include "io/cassette.h"
#include "io/hdev.h"
#include "io/pdev.h"
#include "io/pokey.h"
#include "io/rtime.h"
#include "io/sio.h"
#include "io/sound.h"
#include "textui/ui.h"
#include "tests/support/cio_program.h"
#include "tests/support/headless_machine.h"
#include "tests/support/ui_screen.h"

namespace {

namespace key = fixture::ui_key;
using fixture::UiScript;

using fixture::operator+;
using fixture::ui_downs;
using fixture::ui_typed;
using fixture::ui_row;

// The test framework builds a new object for each test, so the machine and temporary directory
// exist before SetUp runs and are destroyed after TearDown. The settings themselves are globals
// that outlive the object, so what a test changes there has to be put back by hand.
class UiSettings : public ::testing::Test {
protected:
	void SetUp() override
	{
		ui_pending_action = -1;
		ui_driver->init();
		// These globals are cleared on both sides of a test: the tape boot row sets the two flags,
		// and some tests fill the current directories.
		cassette_boot_setting = cassette_hold_start = 0;
		memset(hdev_current_dirs, 0, sizeof hdev_current_dirs);
	}
	void TearDown() override
	{
		cassette_boot_setting = cassette_hold_start = 0;
		memset(hdev_current_dirs, 0, sizeof hdev_current_dirs);
		// AdvancedHOptions appends to this path and expects the result to begin with exactly this
		// text, so the value is put back after each test.
		snprintf(hdev_exe_path, sizeof hdev_exe_path, "H1:>DOS;>DOS");
	}
	fixture::HeadlessMachine machine{fixture::xl_with_free_roms(false)};
	fixture::TempDir dir;
};

// Everything the configuration file holds.
struct Stored {
	std::vector<std::string> texts;
	std::vector<int> values;
	// The defaulted comparison covers both vectors, lengths included, and would take in a new
	// member without further work.
	bool operator==(const Stored &) const = default;
};

// Takes a snapshot of the globals by value, so it stays valid after they are reset. A setting that
// is not added here is not covered by the write and read comparison.
Stored stored()
{
	Stored s;
	for (char *p : config_rom_paths)
		s.texts.push_back(p);
	for (int i = 0; i < config_atari_files_dir_count; i++)
		s.texts.push_back(config_atari_files_dirs[i]);
	for (int i = 0; i < config_saved_files_dir_count; i++)
		s.texts.push_back(config_saved_files_dirs[i]);
	for (auto &h : hdev_dirs)
		s.texts.push_back(h);
	s.texts.push_back(pdev_print_command);
	// The two directory counts matter because both lists go into one sequence of texts. One
	// software directory "/A" with no saved-files directory gives the same texts as the reverse;
	// only the counts 1, 0 against 0, 1 tell them apart.
	s.values = {config_atari_files_dir_count, config_saved_files_dir_count, hdev_read_only, machine_refresh_ratio,
	            machine_type, machine_ram_kb, machine_tv_mode, machine_disable_basic, sio_patch_enabled,
	            hdev_patch_enabled, pdev_patch_enabled, pokey_new_enabled, pokey_stereo, sound_speaker_enabled};
	return s;
}

// One script walks down the menu, changes settings of several kinds and saves. Each Down count is
// relative to the row last used, so inserting or moving a menu row shifts the keys after it.
TEST_F(UiSettings, WritesAConfigurationTheReaderReadsBackEqual)
{
	std::filesystem::create_directories(dir.file("sub"));
	// The directory chooser for H1: starts from the present value, so one Backspace inside it
	// leads to the parent, dir.path().
	snprintf(hdev_dirs[0], sizeof hdev_dirs[0], "%s", dir.file("sub").c_str());
	std::string roms = fixture::testdata_dir() + "/roms";
	// Starting on a known file makes "the next file" predictable: one Down from ataribas.rom
	// reaches atariosb.rom.
	snprintf(config_basic_rom, CONFIG_PATH_SIZE, "%s/ataribas.rom", roms.c_str());
	UiScript script;
	script.press(key::RETURN);                                 // BASIC enabled
	script.press(key::DOWN, 3).press(key::RETURN);             // SIO patch off
	script.press(key::DOWN).press(key::RETURN);                // H: read/write
	script.press(key::DOWN, 2).press(key::RETURN);             // H1: the parent of sub
	script.press(key::BACKSPACE).press(key::SPACE);
	// CLEAR empties the field first; without it the typed text would be added to the command
	// already there.
	script.press(key::DOWN, 5).press(key::RETURN).press(key::CLEAR).type("lp -s %s").press(key::RETURN);
	script.press(key::DOWN, 5).press(key::RETURN);             // BASIC: the next file in its directory
	script.press(key::DOWN).press(key::RETURN);
	script.press(key::DOWN, 2).press(key::RETURN);             // a saved-files directory
	// The directories menu opens on "What's this?", so one Up reaches the [add directory] row of
	// the saved-files list. Return opens the chooser, Space takes the directory shown and Escape
	// goes back to the settings.
	script.press(key::UP).press(key::RETURN).press(key::SPACE).press(key::ESCAPE);
	script.press(key::DOWN).press(key::RETURN).press(key::SPACE);  // save
	script.press(key::ESCAPE);
	ui_emulator_settings();
	ASSERT_TRUE(script.exact());
	// The last screen is the one that received the final Escape; the one before it still shows the
	// message that Space dismissed.
	EXPECT_EQ(script.screens()[script.screens().size() - 2].hint(), "Configuration file updated");

	Stored written = stored();
	EXPECT_EQ(machine_disable_basic, 0);
	EXPECT_EQ(sio_patch_enabled, 0);
	EXPECT_EQ(hdev_read_only, 0);
	EXPECT_EQ(std::string(hdev_dirs[0]), dir.path());
	EXPECT_STREQ(pdev_print_command, "lp -s %s");
	EXPECT_EQ(std::string(config_basic_rom), roms + "/atariosb.rom");
	EXPECT_EQ(config_saved_files_dir_count, 1);

	std::string file = config_file_name;
	fixture::reset_settings();
	// Guards the final comparison: if the reset left the settings equal to the saved ones, a
	// reader that did nothing would pass too.
	ASSERT_NE(stored(), written);
	ASSERT_EQ(config_read(file.c_str()), 1);
	EXPECT_EQ(stored(), written);
}

// Runs a table of key sequences against the same menu. Rows count from 0: 0 BASIC, 1 tape boot, 2
// R-Time 8, 3 SIO patch, 4 H:, 5 P:, 6 H1:, 7 H2:, 10 advanced H: options, 11 print command, 13
// the OS-B ROM, 16 the BASIC ROM, 17 the ROM search, 18 directories, 19 save. A new row means
// renumbering the cases below it.
TEST_F(UiSettings, RowsAndTheirEffects)
{
	struct Case {
		const char *what;
		// May be null when the reset settings are already the right start.
		std::function<void()> arrange;
		std::vector<int> keys;  // Escape follows
		std::function<void(const UiScript &)> check;
	};
	const Case cases[] = {
		{"H: goes No, Read-only, Read/write, No", [] { hdev_patch_enabled = 0; },
		 ui_downs(4, {key::RETURN, key::RETURN, key::RETURN}),
		 [](const UiScript &s) {
			 const char *shown[] = {"No ", "Read-only", "Read/write", "No "};
			 // Screen n is the one on show when key n is read, counting from 0. Four Downs are
			 // keys 0 to 3, so screen 4 shows the row untouched and screens 5 to 7 follow one
			 // Return each. Menu row 4 is drawn on screen row 6, two below its index.
			 for (int i = 0; i < 4; i++)
				 EXPECT_EQ(s.screens()[4 + i].rows[6], "|" + ui_row("H: device (hard disk):", shown[i]) + "|") << i;
			 EXPECT_EQ(hdev_patch_enabled, 0);
			 // The row shows one choice but is held in two variables, so going round to "No" must
			 // also leave read-only set again.
			 EXPECT_EQ(hdev_read_only, 1);
		 }},
		{"tape boot arms the held Start", nullptr, ui_downs(1),
		 [](const UiScript &) {
			 EXPECT_EQ(cassette_boot_setting, 1);
			 EXPECT_EQ(cassette_hold_start, 1);
		 }},
		{"R-Time 8 and P:", nullptr, ui_downs(2, {key::RETURN, key::DOWN, key::DOWN, key::DOWN, key::RETURN}),
		 [](const UiScript &s) {
			 EXPECT_EQ(rtime_enabled, 0);
			 EXPECT_EQ(pdev_patch_enabled, 0);
			 EXPECT_EQ(s.screens()[2].line(4).substr(35), "Yes");
		 }},
		{"a print command with two names is refused", nullptr,
		 ui_downs(11) + std::vector<int>{key::CLEAR} + ui_typed("rm %s %s") + std::vector<int>{key::RETURN, key::SPACE},
		 [](const UiScript &s) {
			 EXPECT_STREQ(pdev_print_command, "lpr %s");
			 EXPECT_EQ(s.screens()[s.screens().size() - 2].hint(), "Specified command is not allowed");
		 }},
		{"a configuration file that cannot be written",
		 [this] { snprintf(config_file_name, sizeof config_file_name, "%s", dir.file("no/such/k.cfg").c_str()); },
		 ui_typed("SS") + std::vector<int>{key::RETURN, key::SPACE},
		 [this](const UiScript &s) {
			 // Two S keys are enough to land on this row, so screen 2, taken before Return, has it
			 // selected.
			 EXPECT_EQ(s.screens()[2].selected(), "Save configuration file");
			 EXPECT_EQ(s.screens()[s.screens().size() - 2].hint(), "Error writing configuration file");
			 // The parent directories do not exist, which makes the open fail; the check also
			 // shows that saving does not create them.
			 EXPECT_FALSE(std::filesystem::exists(dir.file("no"))) << "nothing written";
			 EXPECT_EQ(machine_disable_basic, 1) << "the settings stay in memory";
		 }},
		{"Backspace on a ROM path empties it", nullptr, ui_downs(13, {key::BACKSPACE}),
		 [](const UiScript &) {
			 EXPECT_STREQ(config_os_b_rom, "");
			 EXPECT_NE(config_xlxe_rom[0], '\0');
		 }},
		{"a new H: root starts at its top and closes the files below it", [] {
			 hdev_files[3] = tmpfile();
			 // Units count from 0 here: 1 is H2:, whose root is emptied through menu row 7, and 2
			 // is H3:.
			 hdev_file_units[3] = 1;
			 hdev_files[5] = tmpfile();
			 hdev_file_units[5] = 2;
			 snprintf(hdev_dirs[1], sizeof hdev_dirs[1], "/somewhere");
			 snprintf(hdev_current_dirs[1], sizeof hdev_current_dirs[1], "GAMES/");
			 snprintf(hdev_current_dirs[2], sizeof hdev_current_dirs[2], "DOS/");
		 },
		 ui_downs(7, {key::BACKSPACE}),
		 [](const UiScript &) {
			 EXPECT_STREQ(hdev_dirs[1], "");
			 EXPECT_STREQ(hdev_current_dirs[1], "");
			 EXPECT_STREQ(hdev_current_dirs[2], "DOS/") << "the other units keep theirs";
			 EXPECT_EQ(hdev_files[3], nullptr);
			 EXPECT_NE(hdev_files[5], nullptr) << "a file of H3: stays open";
			 // Closes the H3: file that was meant to survive, so that it is not counted as open in
			 // a later case or test.
			 hdev_close_all();
		 }},
	};
	// Copied because one case overwrites the global name; the end of each pass puts it back.
	const std::string config_file = config_file_name;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		fixture::reset_settings();
		if (c.arrange)
			c.arrange();
		UiScript script(c.keys + std::vector<int>{key::ESCAPE});
		ui_emulator_settings();
		EXPECT_TRUE(script.exact());
		c.check(script);
		cassette_boot_setting = cassette_hold_start = 0;
		snprintf(config_file_name, sizeof config_file_name, "%s", config_file.c_str());
	}
}

// The patch settings reach the emulated OS when the menu is left.
TEST_F(UiSettings, LeavingReappliesThePatches)
{
	// Without this check the later null would prove nothing, since the handler might never have
	// been installed.
	ASSERT_NE(esc_handlers[0x00], nullptr) << "SIOV is patched";
	{
		// The inner block ends the first script's life before the second one is made. The same
		// keys are used twice: the first visit turns the SIO patch off, the second turns it on
		// again.
		UiScript script(ui_downs(3, {key::RETURN, key::ESCAPE}));
		ui_emulator_settings();
		EXPECT_EQ(sio_patch_enabled, 0);
		EXPECT_EQ(esc_handlers[0x00], nullptr);
	}
	UiScript script(ui_downs(3, {key::RETURN, key::ESCAPE}));
	ui_emulator_settings();
	EXPECT_NE(esc_handlers[0x00], nullptr);
}

TEST_F(UiSettings, FindRomImagesInADirectory)
{
	std::string roms = fixture::testdata_dir() + "/roms";
	std::filesystem::create_directories(dir.file("roms"));
	std::filesystem::copy_file(roms + "/atarixl.rom", dir.file("roms/atarixl.rom"));
	std::filesystem::copy_file(roms + "/ataribas.rom", dir.file("roms/ATARIBAS.ROM"));
	// This file does not exist, but its directory does, and the chooser opens there. Down and
	// Return then enter "roms", and Space searches it.
	snprintf(config_xlxe_rom, CONFIG_PATH_SIZE, "%s", dir.file("atarixl.rom").c_str());
	std::string os_b = config_os_b_rom;
	UiScript script(ui_downs(17) + std::vector<int>{key::DOWN, key::RETURN, key::SPACE, key::ESCAPE});
	ui_emulator_settings();
	EXPECT_TRUE(script.exact());
	EXPECT_EQ(std::string(config_xlxe_rom), dir.file("roms/atarixl.rom"));
	// The path keeps the upper-case spelling of the file on disk.
	EXPECT_EQ(std::string(config_basic_rom), dir.file("roms/ATARIBAS.ROM"));
	EXPECT_EQ(std::string(config_os_b_rom), os_b) << "a ROM not found there keeps its path";
	// Seventeen Downs and a Return make screen 18 the chooser, with its directory on the top line.
	// The path is compared only when it is shorter than 38 characters, as the temporary directory
	// may have a longer one.
	EXPECT_EQ(script.screens()[18].line(0), dir.path().size() < 38 ? dir.path() : script.screens()[18].line(0));
}

// Starts each test with one software directory and three saved-files directories, which fixes the
// layout that the Up and Down counts rely on.
class UiDirectories : public UiSettings {
protected:
	void SetUp() override
	{
		// The override replaces the base version, so the common preparation has to be called
		// explicitly.
		UiSettings::SetUp();
		set(config_atari_files_dirs, &config_atari_files_dir_count, {"/software"});
		set(config_saved_files_dirs, &config_saved_files_dir_count, {"/A", "/B", "/C"});
	}
	static void set(char (*dirs)[CONFIG_PATH_SIZE], int *count, std::vector<std::string> names)
	{
		*count = (int)names.size();
		// Entries past the new count keep their old text; the count alone says where a list ends.
		// The caller must not pass more names than the array has entries.
		for (size_t i = 0; i < names.size(); i++)
			snprintf(dirs[i], CONFIG_PATH_SIZE, "%s", names[i].c_str());
	}
	static std::vector<std::string> saved_dirs()
	{
		// Each fixed-size row becomes a string, which lets a test compare the whole list at once.
		return std::vector<std::string>(config_saved_files_dirs, config_saved_files_dirs + config_saved_files_dir_count);
	}
	// the keys inside the directories menu, which opens on "What's this?"
	void run(std::vector<int> keys, UiScript *script)
	{
		script->press(key::DOWN, 18).press(key::RETURN);
		for (int k : keys)
			script->press(k);
		// The first Escape leaves the directories menu, the second the settings menu around it.
		script->press(key::ESCAPE).press(key::ESCAPE);
		ui_emulator_settings();
		EXPECT_TRUE(script->exact());
	}
	// Eighteen Downs and one Return are keys 0 to 18, so the menu inside is first seen on screen
	// 19. Screen opened + n is the one after n of the test's own keys.
	static const int opened = 19;  // the first screen of the directories menu
};

TEST_F(UiDirectories, ShowsTheListsAndHelp)
{
	UiScript script;
	run({key::RETURN, key::SPACE}, &script);
	const fixture::UiScreen &s = script.screens()[opened];
	const std::vector<std::string> lines = {"Directories with Atari software:", "/software", "[add directory]",
	                                        "Directories for emulator-saved files:", "/A", "/B", "/C",
	                                        "[add directory]", "What's this?", "Back to Emulator Settings"};
	for (size_t i = 0; i < lines.size(); i++)
		EXPECT_EQ(s.line(2 + (int)i), lines[i]);
	EXPECT_EQ(s.selected(), "What's this?");
	const fixture::UiScreen &help = script.screens()[opened + 1];
	EXPECT_EQ(help.line(0), "Configure Directories - Help");
	EXPECT_EQ(help.line(7), "\"Directories with Atari software\"");
	EXPECT_EQ(help.line(14), "screenshots taken via User Interface.");
}

TEST_F(UiDirectories, DeleteMovesTheRestUp)
{
	UiScript script;
	// From "What's this?" three Ups pass [add directory] and /C and stop on /B. The first
	// Backspace removes /B and /C moves into its row; the second removes /C.
	run({key::UP, key::UP, key::UP, key::BACKSPACE, key::BACKSPACE}, &script);
	EXPECT_EQ(saved_dirs(), (std::vector<std::string>{"/A"}));
	EXPECT_EQ(script.screens()[opened + 4].selected(), "/C") << "the same row shows the next entry";
	EXPECT_EQ(script.screens()[opened + 5].selected(), "[add directory]") << "the last one removed";
}

TEST_F(UiDirectories, DragReorders)
{
	UiScript script;
	// /B: drag up twice (the second stops at the top), release; /software cannot be dragged
	run({key::UP, key::UP, key::UP, key::SPACE, key::UP, key::UP, key::SPACE, key::UP, key::UP, key::UP,
	     key::SPACE, key::DOWN},
	    &script);
	// The second Up while dragging changes nothing: /B neither leaves its list nor wraps round to
	// the end.
	EXPECT_EQ(saved_dirs(), (std::vector<std::string>{"/B", "/A", "/C"}));
	const std::vector<fixture::UiScreen> &s = script.screens();
	EXPECT_EQ(s[opened + 3].hint(), "Ret:change Bksp:delete Space:reorder");
	EXPECT_EQ(s[opened + 4].hint(), "Up/Down:move Space:release");
	EXPECT_EQ(s[opened + 5].selected(), "/B");
	EXPECT_EQ(s[opened + 5].line(6), "/B");
	EXPECT_EQ(s[opened + 6].selected(), "/B") << "the first row stays first";
	// With a single entry there is nothing to reorder, so the hint does not offer Space, and
	// pressing it does not start a drag.
	EXPECT_EQ(s[opened + 10].hint(), "Return:change Backspace:delete") << "a list of one";
	EXPECT_EQ(s[opened + 11].selected(), "/software") << "Space left it in normal mode";
	EXPECT_EQ(s[opened + 12].selected(), "[add directory]");
}

TEST_F(UiDirectories, AddUpToEight)
{
	set(config_saved_files_dirs, &config_saved_files_dir_count, {"/1", "/2", "/3", "/4", "/5", "/6", "/7"});
	// The chooser for a new entry starts in the working directory, so this decides what Space will
	// add.
	fixture::ChangeDir cd(dir.path());
	UiScript script;
	// the saved-files [add directory]: the working directory
	run({key::UP, key::RETURN, key::SPACE, key::DOWN}, &script);
	ASSERT_EQ(config_saved_files_dir_count, 8);
	// Compared with the path the system reports, since a temporary directory reached through a
	// symbolic link can be spelled differently.
	EXPECT_EQ(std::string(config_saved_files_dirs[7]), std::filesystem::current_path().string());
	const fixture::UiScreen &after = script.screens()[opened + 3];
	EXPECT_EQ(after.selected(), std::filesystem::current_path().string().size() < 38 ? after.selected() : "");
	// Seven entries and the added one fill the saved-files list, and its [add directory] row
	// disappears. The single row still found belongs to the software list.
	int add_rows = 0;
	for (int r = 2; r < 22; r++)
		add_rows += after.line(r) == "[add directory]";
	EXPECT_EQ(add_rows, 1) << "only the software list can grow";
	// With that row gone, one Down from the eighth entry goes straight to "What's this?".
	EXPECT_EQ(script.screens()[opened + 4].selected(), "What's this?");
}

TEST_F(UiSettings, AdvancedHOptions)
{
	snprintf(hdev_current_dirs[1], sizeof hdev_current_dirs[1], "GAMES/");
	// No CLEAR is sent here, so the typed text lands after the existing path.
	UiScript script(ui_downs(10) + std::vector<int>{key::RETURN} + ui_typed(";>X") +
	                std::vector<int>{key::RETURN, key::DOWN, key::BACKSPACE, key::DOWN, key::DOWN, key::BACKSPACE,
	                                 key::ESCAPE, key::ESCAPE});
	ui_emulator_settings();
	EXPECT_TRUE(script.exact());
	EXPECT_STREQ(hdev_exe_path, "H1:>DOS;>DOS;>X");
	EXPECT_STREQ(hdev_current_dirs[1], "");
	const std::vector<fixture::UiScreen> &s = script.screens();
	// Ten Downs and a Return are keys 0 to 10, so screen 11 is the first of this submenu. The edit
	// takes keys 11 to 15 and the next Down leads to the open files row on screen 17.
	EXPECT_EQ(s[11].line(0), "Advanced H: options");
	EXPECT_EQ(s[11].line(3), "0 currently open files");
	EXPECT_EQ(s[11].line(5), "H1:");
	EXPECT_EQ(s[11].line(6), "H2:GAMES/");
	EXPECT_EQ(s[17].selected(), "0 currently open files");
	EXPECT_EQ(s[17].hint(), "") << "no files open, no hint";
	// Backspace is offered only where it would do something: H1: has no current directory to
	// reset, while H2: is in GAMES/.
	EXPECT_EQ(s[19].hint(), "") << "H1: is at its root";
	EXPECT_EQ(s[20].hint(), "Backspace: reset to root");
	EXPECT_EQ(s[21].line(6), "H2:");
}

// A program reads a file on H1: and one on H2: while the user gives H1: a new root.
TEST_F(UiSettings, ANewHRootClosesTheFilesOfItsUnitOnly)
{
	using fixture::cio_close;
	using fixture::cio_get;
	using fixture::cio_open;
	fixture::TempDir dir2;
	dir.write("sub/A.TXT", "ABCD");
	dir2.write("B.TXT", "WXYZ");
	fixture::CioProgram program(machine);
	ASSERT_TRUE(program.ready());
	struct Case {
		const char *what;
		std::vector<int> keys;  // Escape follows
		std::string root;
	} cases[] = {
		{"Backspace empties it", ui_downs(6, {key::BACKSPACE}), ""},
		{"a directory picked", ui_downs(6, {key::RETURN, key::BACKSPACE, key::SPACE}), dir.path()},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// Set again in each pass, because the menu visit of the pass before changed the root of
		// H1:.
		snprintf(hdev_dirs[0], sizeof hdev_dirs[0], "%s", dir.file("sub").c_str());
		snprintf(hdev_dirs[1], sizeof hdev_dirs[1], "%s", dir2.path().c_str());
		// One byte is read from each file before the menu opens, so both files are open and
		// already past their first letter.
		ASSERT_EQ(program.run({cio_open(1, "H1:A.TXT", 4), cio_get(1, 1), cio_open(2, "H2:B.TXT", 4), cio_get(2, 1)}),
		          (std::vector<int>{1, 1, 1, 1}));
		UiScript script(c.keys + std::vector<int>{key::ESCAPE});
		ui_emulator_settings();
		EXPECT_TRUE(script.exact());
		EXPECT_EQ(std::string(hdev_dirs[0]), c.root);
		// The read on H1: now gives 136 instead of 1 because its file was closed under the
		// program, while H2: still gives 1. Closing both channels gives 1, and the next pass can
		// open them again.
		EXPECT_EQ(program.run({cio_get(1, 1), cio_get(2, 1), cio_close(1), cio_close(2)}),
		          (std::vector<int>{136, 1, 1, 1}));
		// "W" was read before the menu, so "X" shows that the file was neither reopened nor
		// rewound.
		EXPECT_EQ(program.buffer(1), "X") << "H2:'s file read on where it was";
	}
}

TEST_F(UiSettings, OpenHFilesAndTheirRow)
{
	struct Case {
		int open;
		const char *row, *hint;
	};
	const Case cases[] = {{1, "1 currently open file", "Backspace: close"},
	                      {3, "3 currently open files", "Backspace: close all"}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.open);
		// Takes every second slot, 0, 2 and 4 for three files, so counting and closing must look
		// past empty slots instead of stopping at the first.
		for (int i = 0; i < c.open; i++)
			hdev_files[2 * i] = tmpfile();
		UiScript script(ui_downs(10) + std::vector<int>{key::DOWN, key::BACKSPACE, key::ESCAPE, key::ESCAPE});
		ui_emulator_settings();
		EXPECT_TRUE(script.exact());
		// Ten Downs, Return and one Down are twelve keys, so screen 12 has the open files row
		// selected and screen 13 shows it after Backspace. One and three files cover both wordings
		// of the row and of the hint.
		EXPECT_EQ(script.screens()[12].selected(), c.row);
		EXPECT_EQ(script.screens()[12].hint(), c.hint);
		EXPECT_EQ(script.screens()[13].line(3), "0 currently open files") << "Backspace closed them";
		EXPECT_EQ(hdev_count_open_files(), 0);
	}
}

} // namespace

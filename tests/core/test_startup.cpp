#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include <sys/stat.h>

#include "core/config.h"
#include "core/machine.h"
#include "core/memory.h"
#include "core/util.h"
#include "io/input.h"
#include "textui/ui.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/ui_screen.h"

// The out-of-memory path needs malloc to fail rather than the sanitizer to stop the program.
extern "C" const char *__asan_default_options()
{
	// With this option an oversized request comes back as null, so the util_malloc case in the
	// last test can reach its own exit with status 1.
	return "allocator_may_return_null=1";
}

namespace {

using fixture::TempDir;

// Runs the whole start-up in a fresh tree: cwd = tree/cwd, HOME = tree/home,
// the shared ROM folder = tree/share, the program in tree/prog.
struct StartupTree {
	// Must stay the first member: the four strings below are initialised from tree.path(), and
	// members are initialised in order of declaration.
	TempDir tree;
	std::string cwd = tree.path() + "/cwd";
	std::string home = tree.path() + "/home";
	std::string share = tree.path() + "/share";
	std::string prog_dir = tree.path() + "/prog";

	StartupTree()
	{
		for (const std::string &d : {cwd, home, share, prog_dir})
			std::filesystem::create_directories(d);
	}

	void start(bool with_argv0 = true) { start_in(cwd, with_argv0); }
	void start_in(const std::string &dir, bool with_argv0 = true)
	{
		// Clears what an earlier start left in the global settings, so a second start in the same
		// tree has to get its paths from the configuration file or a new search.
		fixture::reset_settings();
		fixture::ChangeDir in(dir);
		fixture::SetEnv h("HOME", home.c_str());
		// The global is put back after the start because share.c_str() belongs to this object and
		// would dangle once the tree is destroyed.
		const char *old_share = machine_rom_share_dir;
		machine_rom_share_dir = share.c_str();
		std::string program = prog_dir + "/korbelin";
		char *argv[] = {program.data(), nullptr};
		// argv[0] stays filled in either way; with a count of 0 start-up must go by argc and not
		// look at it.
		int argc = with_argv0 ? 1 : 0;
		fixture::LogCapture log;
		machine_initialise(&argc, argv);
		machine_rom_share_dir = old_share;
	}
};

TEST(Startup, RomSearchTable)
{
	struct Case {
		const char *name;
		std::vector<std::string> files;  // relative to the tree
		int path;                        // 0 OS/A .. 4 BASIC
		std::string expect;              // with <cwd>, <share>, <prog> for the folders
		bool with_argv0 = true;
	};
	// In the rows with two files only the search order can decide: ATARIXL.ROM and atari_xlxe.rom
	// both exist, and the second must win. A ROM in the current directory is expected as a bare
	// name, one in the shared or program folders with its full path.
	const Case cases[] = {
		{"current directory before the shared folder", {"cwd/atari_osb.rom", "share/atariosb.rom"}, 1,
		 "atari_osb.rom"},
		{"first name of the list wins in a directory", {"cwd/ATARIXL.ROM", "cwd/atari_xlxe.rom"}, 2,
		 "atari_xlxe.rom"},
		{"atarixlxe before atarixl", {"cwd/atarixl.rom", "cwd/atarixlxe.rom"}, 2, "atarixlxe.rom"},
		{"shared folder", {"share/5200.bin"}, 3, "<share>/5200.bin"},
		{"program folder before its rom folder", {"prog/rom/basic.rom", "prog/BASIC.ROM"}, 4,
		 "<prog>/BASIC.ROM"},
		{"program rom folder before ROM", {"prog/ROM/atariosa.rom", "prog/rom/ATARI_OS_A.ROM"}, 0,
		 "<prog>/rom/ATARI_OS_A.ROM"},
		{"no argv[0]: the program folder is not searched", {"prog/atarixl.rom"}, 2, "atarixl.rom", false},
		{"nothing found: the default name", {}, 0, "atariosa.rom"},
		{"nothing found: the default BASIC name", {}, 4, "ataribas.rom"},
	};
	for (const Case &c : cases) {
		// A fresh tree for each row, so the ROMs of one row cannot be found by the next.
		StartupTree t;
		for (const std::string &f : c.files)
			t.tree.write(f, "rom");
		t.start(c.with_argv0);
		std::string expect = c.expect;
		// rfind with position 0 can only match at the start, so this is a prefix test:
		// "<prog>/BASIC.ROM" loses its 6-character tag and becomes prog_dir + "/BASIC.ROM".
		// Expectations without a tag stay as they are.
		for (auto [tag, dir] : {std::pair<std::string, std::string>{"<share>", t.share}, {"<prog>", t.prog_dir}})
			if (expect.rfind(tag, 0) == 0)
				expect = dir + expect.substr(tag.size());
		EXPECT_EQ(std::string(config_rom_paths[c.path]), expect) << c.name;
	}
}

std::string text_of(const std::string &path)
{
	std::vector<unsigned char> bytes = fixture::read_file(path);
	return std::string(bytes.begin(), bytes.end());
}

// The settings menu's "Save configuration file", in the directory the program runs in.
void save_from_the_settings_menu(const std::string &cwd)
{
	fixture::ChangeDir in(cwd);
	ui_driver->init();
	using fixture::operator+;
	namespace key = fixture::ui_key;
	fixture::UiScript script(fixture::ui_typed("SS") + fixture::UiKeys{key::RETURN, key::SPACE, key::ESCAPE});
	ui_emulator_settings();
	EXPECT_TRUE(script.exact());
	EXPECT_EQ(script.screens()[3].hint(), "Configuration file updated");
}

// The first start writes a configuration file that later starts, from anywhere, can use:
// found ROMs with their full paths, ROMs not found as empty paths that are searched again.
// The settings menu writes the same file from the same settings.
TEST(Startup, FirstStartConfigFindsTheRomsAgain)
{
	struct Case {
		const char *name;
		std::vector<std::string> first, later;  // ROM files before the first and the second start
		std::string xl_line, basic_line;        // in the fresh file, <cwd> for the folder
		std::string xl_after;                   // the XL/XE path at the second start, from other/
	} cases[] = {
		{"ROMs in the current directory", {"cwd/atarixl.rom", "cwd/ataribas.rom"}, {},
		 "XL/XE_ROM=<cwd>/atarixl.rom", "BASIC_ROM=<cwd>/ataribas.rom", "<cwd>/atarixl.rom"},
		{"no ROMs, then ROMs in the program's rom folder", {}, {"prog/rom/atarixl.rom"}, "XL/XE_ROM=",
		 "BASIC_ROM=", "<prog>/rom/atarixl.rom"},
	};
	for (const Case &c : cases)
	for (bool menu_save : {false, true}) {
		SCOPED_TRACE(std::string(c.name) + (menu_save ? ", saved again from the menu" : ""));
		StartupTree t;
		auto expand = [&](std::string v) {
			for (auto [tag, dir] : {std::pair<std::string, std::string>{"<cwd>", t.cwd}, {"<prog>", t.prog_dir}})
				if (v.find(tag) != std::string::npos)
					v.replace(v.find(tag), tag.size(), dir);
			return v;
		};
		for (const std::string &f : c.first)
			t.tree.write(f, "rom");
		t.start();
		std::string text = text_of(t.home + "/.korbelin.cfg");
		if (menu_save) {
			save_from_the_settings_menu(t.cwd);
			EXPECT_EQ(text_of(t.home + "/.korbelin.cfg"), text);
			text = text_of(t.home + "/.korbelin.cfg");
		}
		EXPECT_EQ(text.rfind(CONFIG_BANNER "\n", 0), 0u);
		EXPECT_NE(text.find("\n" + expand(c.xl_line) + "\n"), std::string::npos) << text;
		EXPECT_NE(text.find("\n" + expand(c.basic_line) + "\n"), std::string::npos) << text;
		EXPECT_NE(text.find("\nOS/A_ROM=\n"), std::string::npos) << "never found: stored empty";
		if (c.first.empty()) {
			EXPECT_STREQ(config_xlxe_rom, "atarixl.rom") << "this run still uses the default name";
		}

		for (const std::string &f : c.later)
			t.tree.write(f, "rom");
		std::string other = t.tree.path() + "/other";
		std::filesystem::create_directories(other);
		t.start_in(other);
		EXPECT_EQ(std::string(config_xlxe_rom), expand(c.xl_after));
		EXPECT_EQ(text_of(t.home + "/.korbelin.cfg"), text) << "a file that was read is not rewritten";
	}
}

// Rewriting the user's file (as the menus do after start-up): a link keeps linking and its
// target gets the settings, a file that may not be written or read keeps its own.
TEST(Startup, ConfigRewriteTable)
{
	const std::string old_text = CONFIG_BANNER "\nSCREEN_REFRESH_RATIO=2\n";
	struct Case {
		const char *name;
		bool link;   // home/.korbelin.cfg links to ../real/korbelin.cfg
		int mode;    // of the file holding the settings
		int written; // config_write's result
	} cases[] = {
		{"symlink", true, 0644, 1},
		{"read-only file", false, 0444, 0},
		{"unreadable file", false, 0000, 0},
	};
	for (const Case &c : cases)
	for (bool menu_save : {false, true}) {
		SCOPED_TRACE(std::string(c.name) + (menu_save ? ", saved again from the menu" : ""));
		StartupTree t;
		std::string file = c.link ? t.tree.write("real/korbelin.cfg", old_text) : t.tree.write("home/.korbelin.cfg", old_text);
		std::string cfg = t.home + "/.korbelin.cfg";
		if (c.link)
			std::filesystem::create_symlink("../real/korbelin.cfg", cfg);
		chmod(file.c_str(), (mode_t)c.mode);
		int written;
		{
			fixture::AsOrdinaryUser user(t.tree.path());
			t.start();  // an unreadable file is not taken for a missing one
			EXPECT_EQ(text_of(file), c.mode & 0400 ? old_text : "");
			machine_refresh_ratio = 3;
			fixture::LogCapture log;
			written = config_write();
			EXPECT_EQ(log.contains("Cannot write to config file: " + cfg), written == 0);
		}
		EXPECT_EQ(written, c.written);
		chmod(file.c_str(), 0644);
		std::string text = text_of(file);
		if (written) {
			EXPECT_TRUE(std::filesystem::is_symlink(cfg)) << "the link stays";
			EXPECT_NE(text.find("\nSCREEN_REFRESH_RATIO=3\n"), std::string::npos) << text;
		} else {
			EXPECT_EQ(text, old_text);
		}
		int entries = 0;
		for (const auto &e : std::filesystem::recursive_directory_iterator(t.tree.path()))
			entries += e.is_regular_file() || e.is_symlink();
		EXPECT_EQ(entries, c.link ? 2 : 1) << "no temporary or fresh file is left";
	}
	fixture::reset_settings();
}

TEST(Startup, ConfiguredPathIsNeverSearched)
{
	StartupTree t;
	// a configured path that does not exist stays as it is
	t.tree.write("home/.korbelin.cfg", CONFIG_BANNER "\nXL/XE_ROM=/nowhere/xl.rom\n");
	t.start();
	EXPECT_STREQ(config_xlxe_rom, "/nowhere/xl.rom");
}

TEST(Startup, FindRomsReplacesOnlyWhenACandidateExists)
{
	TempDir dir;
	fixture::reset_settings();
	strcpy(config_os_b_rom, "/old/b.rom");
	strcpy(config_basic_rom, "/old/basic.rom");
	dir.write("atariosb.rom", "x");
	machine_find_roms(dir.path().c_str(), 0);
	EXPECT_EQ(std::string(config_os_b_rom), dir.path() + "/atariosb.rom");
	EXPECT_STREQ(config_basic_rom, "/old/basic.rom");
	strcpy(config_os_b_rom, "/old/b.rom");
	// Same folder and candidate as before, but with 1 as second argument a path already set is
	// kept, where 0 replaced it.
	machine_find_roms(dir.path().c_str(), 1);
	EXPECT_STREQ(config_os_b_rom, "/old/b.rom");
	fixture::reset_settings();
}

TEST(Roms, LoadingByMachineTypeFileStateAndBasic)
{
	enum FileState { MISSING, SHORT, EXACT, LONGER };
	struct Case {
		int type;
		FileState os;
		bool basic;
		int result;
		bool builtin;    // the replacement OS stands in
		int have_basic;  // -1: unchanged
		const char *logged;
	};
	// For OSB and XL/XE a missing or short OS image is no failure, as the replacement OS stands
	// in. The 5200 rows have no replacement and return 0, and so does an XL/XE with a good OS
	// image but no BASIC.
	const Case cases[] = {
		{MACHINE_TYPE_OSB, MISSING, true, 1, true, 0, "Error loading ROM image:"},
		{MACHINE_TYPE_OSB, SHORT, true, 1, true, 0, "Error reading"},
		{MACHINE_TYPE_OSB, EXACT, true, 1, false, 1, nullptr},
		{MACHINE_TYPE_OSA, LONGER, false, 1, false, 0, nullptr},
		{MACHINE_TYPE_XLXE, MISSING, false, 1, true, -1, nullptr},
		{MACHINE_TYPE_XLXE, SHORT, true, 1, true, -1, "Error reading"},
		{MACHINE_TYPE_XLXE, EXACT, false, 0, false, -1, nullptr},
		{MACHINE_TYPE_XLXE, EXACT, true, 1, false, -1, nullptr},
		{MACHINE_TYPE_XLXE, LONGER, true, 1, false, -1, nullptr},
		{MACHINE_TYPE_5200, MISSING, false, 0, false, -1, "Error loading ROM image:"},
		{MACHINE_TYPE_5200, SHORT, false, 0, false, -1, nullptr},
		{MACHINE_TYPE_5200, EXACT, false, 1, false, -1, nullptr},
	};
	for (const Case &c : cases) {
		TempDir dir;
		fixture::reset_settings();
		int size = c.type == MACHINE_TYPE_XLXE ? 16384 : c.type == MACHINE_TYPE_5200 ? 2048 : 10240;
		int file_size = c.os == SHORT ? size - 240 : c.os == LONGER ? size + 100 : size;
		std::string os = c.os == MISSING ? dir.file("none.rom") : dir.write("os.rom", (size_t)file_size, 0x5A);
		// The loop puts the OS image's path in every slot, so the BASIC path has to be copied
		// after it.
		for (char *p : config_rom_paths)
			strcpy(p, os.c_str());
		strcpy(config_basic_rom, c.basic ? dir.write("basic.rom", 8192, 0xBA).c_str() : dir.file("nb.rom").c_str());
		machine_type = c.type;
		// Neither 0 nor 1, so finding one of those afterwards proves that the load stored it.
		machine_have_basic = 7;
		memset(mem_os_rom, 0x11, sizeof mem_os_rom);
		fixture::LogCapture log;
		SCOPED_TRACE(testing::Message() << "type " << c.type << " os " << c.os << " basic " << c.basic);
		EXPECT_EQ(machine_load_roms(), c.result);
		if (c.builtin) {
			// The 8192-byte replacement fills the top of the image area and zeros lie below it:
			// 2048 + 8192 = 10240 for OSB, 8192 + 8192 = 16384 for XL/XE.
			int at = c.type == MACHINE_TYPE_XLXE ? 8192 : 2048;
			EXPECT_EQ(mem_os_rom[0], 0);
			EXPECT_EQ(mem_os_rom[at - 1], 0);
			EXPECT_EQ(memcmp(mem_os_rom + at, machine_builtin_os, 8192), 0);
		} else if (c.result == 1) {
			EXPECT_EQ(mem_os_rom[0], 0x5A);
			EXPECT_EQ(mem_os_rom[size - 1], 0x5A);
			// The OSA file is 10340 bytes long, yet byte 10240 must still hold the 0x11 fill.
			if (size < 16384) {
				EXPECT_EQ(mem_os_rom[size], 0x11) << "only the image's own size is read";
			}
		}
		if (c.have_basic >= 0) {
			EXPECT_EQ(machine_have_basic, c.have_basic);
		}
		if (c.logged != nullptr) {
			EXPECT_TRUE(log.contains(c.logged));
		}
	}
	fixture::reset_settings();
}

// Every way out of the core ends the process with its status.
TEST(ExitDeathTest, WaysOut)
{
	// The statement runs in a child process, so the key code set there does not reach later tests.
	EXPECT_EXIT(
		{
			input_key_code = MACHINE_KEY_EXIT;
			machine_run_frame();
		},
		::testing::ExitedWithCode(0), "");
	EXPECT_EXIT(util_malloc((size_t)-1 / 2), ::testing::ExitedWithCode(1), "");
}

} // namespace

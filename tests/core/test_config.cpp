/*
 * Drives the settings reader and writer through real files in a temporary directory and checks the
 * global variables they fill. Most tests build a text, pass it to config_read and compare globals
 * or captured log lines; others set globals, call config_write and inspect the file. The settings
 * are process-wide, so they are reset around each test and often again inside a loop before the
 * next case. config_write takes its target from config_file_name, which must therefore be set by
 * the test or by an earlier config_read(nullptr).
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>

#include "core/config.h"
#include "core/machine.h"
#include "io/devices.h"
#include "io/hdev.h"
#include "io/pdev.h"
#include "io/pokey.h"
#include "io/sio.h"
#include "io/sound.h"
#include "tests/support/machine_fixture.h"

namespace {

using fixture::LogCapture;
using fixture::TempDir;

class Config : public ::testing::Test {
protected:
	void SetUp() override { fixture::reset_settings(); }
	void TearDown() override { fixture::reset_settings(); }

	// Puts the banner on top because the reader skips the first line, so without it the first
	// setting in body would be lost. Settings are not reset here: a second call in the same test
	// works on what the first one left.
	int read_text(const std::string &body)
	{
		std::string path = dir.write(".korbelin.cfg", std::string(CONFIG_BANNER) + "\n" + body);
		return config_read(path.c_str());
	}

	TempDir dir;
};

TEST_F(Config, RoundTripWithEverySettingChanged)
{
	// The path is 4001 characters long, so neither the writer nor the reader may cut a line at a
	// small buffer.
	std::string long_path = "/" + std::string(4000, 'p');
	strcpy(config_os_a_rom, long_path.c_str());
	strcpy(config_os_b_rom, "/roms/b.rom");
	strcpy(config_xlxe_rom, "/roms/xl.rom");
	strcpy(config_5200_rom, "/roms/5200.rom");
	strcpy(config_basic_rom, "/roms/basic.rom");
	for (int i = 0; i < CONFIG_MAX_DIRS; i++) {
		snprintf(config_atari_files_dirs[i], CONFIG_PATH_SIZE, "/atari/%d", i);
		snprintf(config_saved_files_dirs[i], CONFIG_PATH_SIZE, "/saved/%d", i);
	}
	config_atari_files_dir_count = config_saved_files_dir_count = CONFIG_MAX_DIRS;
	for (int i = 0; i < 4; i++)
		snprintf(hdev_dirs[i], HDEV_PATH_SIZE, "/h%d", i + 1);
	hdev_read_only = 0;
	ASSERT_TRUE(pdev_set_print_command("lp -d office %s"));
	machine_refresh_ratio = 3;
	machine_type = MACHINE_TYPE_XLXE;
	machine_tv_mode = TV_MODE_PAL;
	machine_disable_basic = 0;
	sio_patch_enabled = 0;
	hdev_patch_enabled = 0;
	pdev_patch_enabled = 0;
	pokey_new_enabled = 1;
	pokey_stereo = 1;
	sound_speaker_enabled = 0;

	// Both sizes are written as 320 and differ in the suffix alone, which must bring back 320 for
	// RAMBO and 321 for COMPY SHOP. The second pass writes what the first pass read, so the other
	// settings survive two round trips.
	for (int ram : {320, 321}) {
		machine_ram_kb = ram;
		std::string path = dir.file("written.cfg");
		strcpy(config_file_name, path.c_str());
		ASSERT_EQ(config_write(), 1);

		std::ifstream in(path);
		std::string first;
		std::getline(in, first);
		EXPECT_EQ(first, CONFIG_BANNER);
		std::stringstream body;
		body << in.rdbuf();
		EXPECT_NE(body.str().find(ram == 320 ? "RAM_SIZE=320 (RAMBO)\n" : "RAM_SIZE=320 (COMPY SHOP)\n"),
		          std::string::npos);
		// ParseTable shows that the reader accepts this key, but the writer leaves it out here.
		EXPECT_EQ(body.str().find("ENABLE_R_PATCH"), std::string::npos);

		// Without this reset the checks below would pass on values still in memory, even if
		// config_read did nothing.
		fixture::reset_settings();
		ASSERT_EQ(config_read(path.c_str()), 1);
		EXPECT_EQ(std::string(config_os_a_rom), long_path);
		EXPECT_STREQ(config_os_b_rom, "/roms/b.rom");
		EXPECT_STREQ(config_xlxe_rom, "/roms/xl.rom");
		EXPECT_STREQ(config_5200_rom, "/roms/5200.rom");
		EXPECT_STREQ(config_basic_rom, "/roms/basic.rom");
		ASSERT_EQ(config_atari_files_dir_count, CONFIG_MAX_DIRS);
		ASSERT_EQ(config_saved_files_dir_count, CONFIG_MAX_DIRS);
		EXPECT_STREQ(config_atari_files_dirs[7], "/atari/7");
		EXPECT_STREQ(config_saved_files_dirs[0], "/saved/0");
		EXPECT_STREQ(hdev_dirs[3], "/h4");
		EXPECT_EQ(hdev_read_only, 0);
		EXPECT_STREQ(pdev_print_command, "lp -d office %s");
		EXPECT_EQ(machine_refresh_ratio, 3);
		EXPECT_EQ(machine_type, MACHINE_TYPE_XLXE);
		EXPECT_EQ(machine_ram_kb, ram);
		EXPECT_EQ(machine_tv_mode, TV_MODE_PAL);
		EXPECT_EQ(machine_disable_basic, 0);
		EXPECT_EQ(sio_patch_enabled, 0);
		EXPECT_EQ(hdev_patch_enabled, 0);
		EXPECT_EQ(pdev_patch_enabled, 0);
		EXPECT_EQ(pokey_new_enabled, 1);
		EXPECT_EQ(pokey_stereo, 1);
		EXPECT_EQ(sound_speaker_enabled, 0);
	}
}

// A written file serves starts from any directory: a ROM that is there is written with its
// absolute path, a default name that names no file empty (searched for again), and any
// other path as it stands. The paths in use do not change.
TEST_F(Config, RomPathsAsWritten)
{
	dir.write("atarixl.rom", "rom");
	dir.write("sub/my.rom", "rom");
	// A default name counts as one for its own slot: atariosa.rom names no file and is written
	// empty for slot 0, but kept as it stands for slot 1. An existing file gets its absolute path
	// in whichever slot it is held, as atarixl.rom does in slot 0.
	struct Case {
		int rom;  // in config_rom_paths
		const char *held;
		std::string written;
	} cases[] = {
		{2, "atarixl.rom", dir.file("atarixl.rom")},
		{2, "sub/my.rom", dir.file("sub/my.rom")},
		{0, "atariosa.rom", ""},
		{4, "ataribas.rom", ""},
		{0, "atarixl.rom", dir.file("atarixl.rom")},
		{1, "atariosa.rom", "atariosa.rom"},
		{3, "/nowhere/5200.rom", "/nowhere/5200.rom"},
		{3, "\n", ""},
		{1, "", ""},
	};
	// Indexed by Case::rom, so the order must match that of config_rom_paths.
	const char *keys[5] = {"OS/A_ROM=", "OS/B_ROM=", "XL/XE_ROM=", "5200_ROM=", "BASIC_ROM="};
	// The relative names in the table are looked up from the current directory, so it has to be
	// the one holding the two ROM files.
	fixture::ChangeDir in(dir.path());
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(keys[c.rom]) + c.held);
		fixture::reset_settings();
		strcpy(config_rom_paths[c.rom], c.held);
		std::string path = dir.file("written.cfg");
		strcpy(config_file_name, path.c_str());
		ASSERT_EQ(config_write(), 1);
		std::ifstream in(path);
		std::stringstream text;
		text << in.rdbuf();
		// The newlines at both ends make this match a whole line; with an empty expected path,
		// nothing may follow the equals sign.
		EXPECT_NE(text.str().find("\n" + std::string(keys[c.rom]) + c.written + "\n"), std::string::npos) << text.str();
		EXPECT_STREQ(config_rom_paths[c.rom], c.held) << "the path in use stays";
	}
}

TEST_F(Config, ParseTable)
{
	// Each row watches one global after a reset. A value that is not a clean number, such as yes
	// or 2x, stores -1, while an unknown name, RAM size or TV mode leaves the default. Keys are
	// case-sensitive, so machine_type is unrecognized. A null logged means the log is not checked.
	struct Case {
		const char *line;
		int *global;
		int expect;
		const char *logged;
	} cases[] = {
		{"DISABLE_BASIC=yes", &machine_disable_basic, -1, nullptr},
		{"SCREEN_REFRESH_RATIO=2x", &machine_refresh_ratio, -1, nullptr},
		{"SCREEN_REFRESH_RATIO = 4 ", &machine_refresh_ratio, 4, nullptr},
		{"machine_type=Atari OS/A", &machine_type, MACHINE_TYPE_XLXE, "Unrecognized variable: machine_type"},
		{"MACHINE_TYPE=Atari 5200", &machine_type, MACHINE_TYPE_5200, nullptr},
		{"MACHINE_TYPE=Atari 7800", &machine_type, MACHINE_TYPE_XLXE, "Invalid machine type: Atari 7800"},
		{"RAM_SIZE=100", &machine_ram_kb, 64, "Invalid RAM size: 100"},
		{"RAM_SIZE=320 (RAMBO)", &machine_ram_kb, 320, nullptr},
		{"RAM_SIZE=1088", &machine_ram_kb, 1088, nullptr},
		{"DEFAULT_TV_MODE=SECAM", &machine_tv_mode, TV_MODE_NTSC, "Invalid TV Mode: SECAM"},
		{"DEFAULT_TV_MODE=PAL", &machine_tv_mode, TV_MODE_PAL, nullptr},
		{"HD_READ_ONLY=0", &hdev_read_only, 0, nullptr},
		{"ENABLE_R_PATCH=1", &devices_r_patch_enabled, 1, nullptr},
		{"no equals sign here", &machine_refresh_ratio, 1, "Ignored config line: no equals sign here"},
		{"SERIO_SOUND=1", &machine_refresh_ratio, 1, nullptr},
	};
	for (const Case &c : cases) {
		fixture::reset_settings();
		LogCapture log;
		// A rejected line does not fail the read: the result is 1 for the bad rows too.
		ASSERT_EQ(read_text(std::string(c.line) + "\n"), 1);
		EXPECT_EQ(*c.global, c.expect) << c.line;
		if (c.logged != nullptr) {
			EXPECT_TRUE(log.contains(c.logged)) << c.line;
		}
	}
}

TEST_F(Config, DirectorySlotsAndObsoleteKeys)
{
	std::string body;
	// Nine directories for eight slots: /d0 to /d7 are kept and /d8 is dropped with a message.
	for (int i = 0; i < 9; i++)
		body += "ATARI_FILES_DIR=/d" + std::to_string(i) + "\n";
	// Obsolete keys holding a dot or nothing pass without a report.
	body += "ROM_DIR=.\nDISK_DIR=\n";
	LogCapture log;
	read_text(body);
	EXPECT_EQ(config_atari_files_dir_count, 8);
	EXPECT_STREQ(config_atari_files_dirs[7], "/d7");
	EXPECT_TRUE(log.contains("All ATARI_FILES_DIR slots used!"));
	EXPECT_FALSE(log.contains("no longer supported"));

	log.clear();
	// Two obsolete keys with real paths give one message between them.
	read_text("ROM_DIR=/roms\nEXE_DIR=/exe\n");
	int reports = 0;
	for (const std::string &line : log.lines())
		reports += line.find("no longer supported") != std::string::npos;
	EXPECT_EQ(reports, 1);
}

TEST_F(Config, BannerLineIsAlwaysSkippedAndCrLfLinesRead)
{
	// Written directly because read_text would add a banner. The values must be read without the
	// carriage return that ends each line.
	std::string path = dir.write("c.cfg", "SCREEN_REFRESH_RATIO=5\r\nSCREEN_REFRESH_RATIO=2\r\nSTEREO_POKEY=1\r\n");
	ASSERT_EQ(config_read(path.c_str()), 1);
	EXPECT_EQ(machine_refresh_ratio, 2);
	EXPECT_EQ(pokey_stereo, 1);
}

TEST_F(Config, UnsafePrintCommandKeepsTheOldOne)
{
	LogCapture log;
	// A second %s makes the command unacceptable, so the value from the reset stays. In the next
	// command %% is no second placeholder, and it is stored still doubled.
	read_text("PRINT_COMMAND=lpr %s; rm %s\n");
	EXPECT_STREQ(pdev_print_command, "lpr %s");
	EXPECT_TRUE(log.contains("Unsafe PRINT_COMMAND ignored"));
	read_text("PRINT_COMMAND=cat %% %s\n");
	EXPECT_STREQ(pdev_print_command, "cat %% %s");
}

TEST_F(Config, RamSizeIsCoercedToTheMachineType)
{
	// Sizes are fitted to the machine: 64 becomes 48 on OS/B, 48 becomes 64 on XL/XE, and the 5200
	// gets 16. A size that suits the machine, such as 16 on XL/XE, is kept.
	struct Case {
		const char *type, *ram;
		int expect;
	} cases[] = {
		{"Atari OS/B", "64", 48}, {"Atari OS/A", "52", 52}, {"Atari OS/B", "16", 16},
		{"Atari 5200", "64", 16}, {"Atari XL/XE", "48", 64}, {"Atari XL/XE", "16", 16},
		{"Atari XL/XE", "576", 576},
	};
	for (const Case &c : cases) {
		fixture::reset_settings();
		LogCapture log;
		read_text(std::string("MACHINE_TYPE=") + c.type + "\nRAM_SIZE=" + c.ram + "\n");
		EXPECT_EQ(machine_ram_kb, c.expect) << c.type << " " << c.ram;
	}
}

TEST_F(Config, MissingFilesAndHome)
{
	LogCapture log;
	{
		fixture::SetEnv home("HOME", dir.path().c_str());
		EXPECT_EQ(config_read(nullptr), 0);  // assumes no /etc/korbelin.cfg on the test machine
		// Even when nothing is found, the name is left set, so a later config_write knows where to
		// create the file.
		EXPECT_EQ(std::string(config_file_name), dir.file(".korbelin.cfg"));
		EXPECT_TRUE(log.contains("User config file '" + dir.file(".korbelin.cfg") + "' not found."));
		EXPECT_TRUE(log.contains("No configuration file found, will create fresh one from scratch:"));
	}
	{
		// With no HOME the name falls back to the current directory. The first read sets
		// config_file_name, the write creates that file and the second read finds it, so the order
		// matters.
		fixture::SetEnv home("HOME", nullptr);
		fixture::ChangeDir cd(dir.path());
		config_read(nullptr);
		EXPECT_STREQ(config_file_name, ".korbelin.cfg");
		EXPECT_EQ(config_write(), 1);
		EXPECT_EQ(config_read(nullptr), 1);
	}
}

TEST_F(Config, GarbageFileIsReadWithoutHarm)
{
	std::string garbage;
	// 7919 is odd, so each run of 256 steps yields every byte value once, including zero bytes,
	// newlines and equals signs.
	for (int i = 0; i < 20000; i++)
		garbage += (char)((i * 7919) & 0xFF);
	std::string path = dir.write("g.cfg", garbage);
	LogCapture log;
	EXPECT_EQ(config_read(path.c_str()), 1);
}

// Exits with 0 if config_write reported failure and the old file still has its 13 bytes. The limit
// must be smaller than a complete settings file, or the write would succeed.
[[noreturn]] void write_with_file_size_limit(rlim_t bytes, const std::string &old_path)
{
	// By default, exceeding the limit kills the process with this signal; ignored, it turns into a
	// write error that config_write can report.
	signal(SIGXFSZ, SIG_IGN);
	struct rlimit limit;
	limit.rlim_cur = limit.rlim_max = bytes;
	setrlimit(RLIMIT_FSIZE, &limit);
	int result = config_write();
	std::_Exit(result == 0 && fixture::read_file(old_path).size() == 13 ? 0 : 1);
}

TEST_F(Config, FailedWriteKeepsTheOldFile)
{
	// A file-size limit makes the disk look full, even to root; done in a child process.
	std::string path = dir.write("k.cfg", "old contents\n");
	strcpy(config_file_name, path.c_str());
	EXPECT_EXIT(write_with_file_size_limit(200, path), ::testing::ExitedWithCode(0), "");
	EXPECT_EQ(fixture::read_file(path).size(), 13u);
	// and no temporary file is left behind
	int entries = 0;
	// Leaves .korbelin.cfg out of the count, so k.cfg must be the one entry remaining.
	for (auto &e : std::filesystem::directory_iterator(dir.path()))
		entries += e.path().filename() != ".korbelin.cfg";
	EXPECT_EQ(entries, 1);
}

} // namespace

// Game loading over real files: a boot disk, an executable, a 5200 cartridge and a
// state, each plain and inside a zip, end on the right machine with the game's own
// mapping, joystick, cheat and settings files loaded. Also zip members that fit nothing
// or climb out of the extraction folder, the 5200 type of an ambiguous raw image, and
// the hot keys.
#include <gtest/gtest.h>

#include <SDL.h>
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>

#include "core/cart.h"
#include "core/machine.h"
#include "core/memory.h"
#include "core/state.h"
#include "frontend/browser.h"
#include "frontend/fe_display.h"
#include "frontend/fe_game.h"
#include "frontend/fe_loader.h"
#include "frontend/joycfg.h"
#include "frontend/keymap.h"
#include "frontend/zip.h"
#include "io/sio.h"
#include "tests/frontend/fe_fixture.h"
#include "tests/support/cart_images.h"
#include "tests/support/disk_images.h"
#include "tests/support/headless_machine.h"

namespace {

using fixture::Bytes;

// The per-game folders in the machine's directory, and the files of the game "game".
void make_game_folders(const fixture::HeadlessMachine &m)
{
	// Every per-game file is looked up under base_dir, so pointing it at this machine's own folder
	// keeps each test's files apart. It must be set before a game is loaded.
	const fixture::TempDir &home = m.home();
	snprintf(fe_state.base_dir, sizeof fe_state.base_dir, "%s", home.path().c_str());
	for (const char *folder : {"roms", "save", "set", "cht", "kbd", "joy", "txt"})
		mkdir(home.file(folder).c_str(), 0755);
	// Each of these four files sets one value that differs from what forget_game_files() leaves,
	// so game_files_problem() can tell which were read. Here B is key 6 of the base layer and 84
	// is the code of KEYMAP_ACTION_SPACE.
	home.write("kbd/game.kbd", "B=84\n");
	home.write("joy/game.joy", "kvo_reverse_analog=1\n");
	// The address field is hexadecimal: 680 comes back as 0x680 in cheats[0].addr.
	home.write("cht/game.cht", "1,680,5c,marker\n");
	home.write("set/game.set", "atari_view_fps=1\n");
}

// Puts back in memory every value that game_files_problem() looks at, so that a value left by the
// previous load cannot pass for a new one. The files on disk stay. The game becomes "other", so
// the load has to change the name too.
void forget_game_files(void)
{
	keymap_reset_defaults();
	joycfg_reset();
	memset(fe_state.cheats, 0, sizeof fe_state.cheats);
	fe_state.view_fps = 0;
	fe_set_current_game("other");
}

// What loading the game's files leaves, "" when all of it is there.
std::string game_files_problem(void)
{
	// Gathers all the misses rather than stopping at the first: with only the cheats and settings
	// missing it returns " cheats settings", which the failed EXPECT_EQ then prints.
	std::string p;
	if (strcmp(fe_state.game_name, "game") != 0)
		p += std::string(" game ") + fe_state.game_name;
	if (keymap_layer_base[6] != KEYMAP_ACTION_SPACE)
		p += " mapping";
	if (fe_state.reverse_analog != 1)
		p += " joystick";
	if (fe_state.cheats[0].addr != 0x680)
		p += " cheats";
	if (fe_state.view_fps != 1)
		p += " settings";
	return p;
}

std::string zip_of(const fixture::TempDir &home, const std::string &member, const Bytes &content,
                   const std::string &path_in_home = "game.zip", const char *level = "-9")
{
	std::string dir = home.file("zipsrc");
	std::string file = dir + "/" + member;
	fixture::run_command("rm -rf " + dir + " && mkdir -p $(dirname " + file + ")");
	fixture::write_bytes(file, content);
	std::string path = home.file(path_in_home);
	remove(path.c_str());
	fixture::run_command("cd " + dir + " && zip -q " + level + " " + path + " " + member);
	return path;
}

// A zip that lists its member, whose stored bytes no longer match the member's CRC.
std::string damaged_zip_of(const fixture::TempDir &home, const std::string &member, const std::string &path_in_home)
{
	Bytes content(3000);
	for (size_t i = 0; i < content.size(); i++)
		content[i] = (uint8_t)(i * 13 + 7);
	std::string path = zip_of(home, member, content, path_in_home, "-0");
	Bytes bytes = fixture::read_file(path);
	auto at = std::search(bytes.begin(), bytes.end(), content.begin(), content.end());
	EXPECT_NE(at, bytes.end()) << "the member is stored";
	at[100] ^= 0xFF;
	return fixture::write_bytes(path, bytes);
}

Bytes boot_disk(void)
{
	Bytes boot = fixture::read_file(fixture::asm_path("boot_sd"));
	std::map<int, Bytes> sectors;
	// Sectors count from 1 while the bytes count from 0: sector 2 takes bytes 128 to 255. The boot
	// file must hold at least 384 bytes.
	for (int s = 1; s <= 3; s++)
		sectors[s] = Bytes(boot.begin() + (s - 1) * 128, boot.begin() + s * 128);
	return fixture::make_disk({true, 128, 720, SIO_BOOT_LAYOUT_PACKED, false}, sectors);
}

// A 16 KB raw 5200 image (a size that fits several types).
Bytes cartridge_5200(void)
{
	// 0xEA is the 6502's NOP. The last two of the 0x4000 bytes hold the start address, low byte
	// first.
	Bytes image(16384, 0xEA);
	image[0x3FFE] = 0x00;
	image[0x3FFF] = 0x40;  // start at $4000
	return image;
}

// The 32 KB 5200 cartridge of tests/asm: it stores 0x53 at 0x3F00 once the console's
// title has been shown.
Bytes cartridge_5200_32k(void)
{
	return fixture::read_file(fixture::asm_path("cart_5200_32k"));
}

std::string as_text(const Bytes &bytes)
{
	return std::string(bytes.begin(), bytes.end());
}

Bytes as_bytes(const std::string &text)
{
	return Bytes(text.begin(), text.end());
}

// The file browser of "Load Rom 800" (kind 1), "Load Cart 5200" (kind 2) or a state (3),
// opened on roms/ holding only this file, which A chooses.
int choose_in_browser(const fixture::TempDir &home, int kind, const std::string &name, const Bytes &content)
{
	fixture::run_command("find " + home.file("roms") + " -mindepth 1 -delete");
	fixture::write_bytes(home.file("roms/" + name), content);
	browser_folders_ready = 0;
	browser_cursor = 1;  // below ".."
	fefix::Script script({fefix::rest(), fefix::press(PAD_A)});
	return browser_request_file(kind);
}

// A state of a 48 KB 400/800 with a marker in memory.
Bytes state_of_an_800(void)
{
	// Runs a machine of its own, which ends on return. The machine's state is global
	// (machine_type, for one), so callers take these bytes before they build the machine under
	// test.
	fixture::MachineSetup setup = fixture::xl_with_free_roms(false);
	setup.type = MACHINE_TYPE_OSB;
	setup.ram_kb = 48;
	fixture::HeadlessMachine m(setup);
	m.run_frames(3);
	m.poke(0x600, 0x77);
	std::string path = m.home().file("s.sta");
	// EXPECT and not ASSERT: gtest's ASSERT macros return without a value, which a function
	// returning Bytes cannot do.
	EXPECT_EQ(state_save_file(path.c_str(), "wb", 1), 1);
	return fixture::read_file(path);
}

class Loader : public fefix::FrontEnd {
protected:
	void SetUp() override
	{
		FrontEnd::SetUp();
		// fe_state is global and outlives a test, so cheats read by an earlier one are cleared
		// here.
		memset(fe_state.cheats, 0, sizeof fe_state.cheats);
	}
};

TEST_F(Loader, FilesAndZipsEndOnTheRightMachineWithTheGamesFiles)
{
	Bytes state = state_of_an_800();
	fixture::HeadlessMachine m(fixture::xl_with_free_roms(true));
	make_game_folders(m);
	struct Case {
		const char *name;
		Bytes content;
		const char *member;  // inside game.zip, or null for the plain file
		// Polled while the machine runs, since a disk or program needs emulated time before its
		// marker reaches $0600.
		std::function<bool()> arrived;
	} cases[] = {
		{"game.atr", boot_disk(), nullptr, [&] { return machine_type == MACHINE_TYPE_XLXE && m.peek(0x600) == 0xA5; }},
		{"game.atr", boot_disk(), "GAME.ATR", [&] { return machine_type == MACHINE_TYPE_XLXE && m.peek(0x600) == 0xA5; }},
		{"game.xex", fixture::read_file(fixture::asm_path("xex_marker")), nullptr,
		 [&] { return machine_type == MACHINE_TYPE_XLXE && m.peek(0x600) == 0x5A; }},
		{"game.xex", fixture::read_file(fixture::asm_path("xex_marker")), "PROG.BIN",
		 [&] { return machine_type == MACHINE_TYPE_XLXE && m.peek(0x600) == 0x5A; }},
		{"game.a52", cartridge_5200(), nullptr, [&] { return machine_type == MACHINE_TYPE_5200 && cart_type == 6; }},
		{"game.a52", cartridge_5200(), "GAME.A52", [&] { return machine_type == MACHINE_TYPE_5200 && cart_type == 6; }},
		{"game.sta", state, "state.rom", [&] { return machine_type == MACHINE_TYPE_OSB && m.peek(0x600) == 0x77; }},
	};
	for (const Case &c : cases) {
		forget_game_files();
		// Each case starts as a 400/800 with $0600 cleared. Neighbouring cases share a marker
		// (0xA5 twice, then 0x5A twice), so an uncleared byte would let the second pass without
		// loading. The state case also ends on MACHINE_TYPE_OSB, so there only the 0x77 proves the
		// load.
		machine_type = MACHINE_TYPE_OSB;
		machine_setup();
		m.poke(0x600, 0);
		bool cartridge = strstr(c.name, ".a52") != nullptr;
		std::string path = c.member ? zip_of(m.home(), c.member, c.content) : fixture::write_bytes(m.home().file(c.name), c.content);
		int r = cartridge ? fe_load_cartridge_5200(path.c_str(), c.member != nullptr)
		                  : fe_load_program(path.c_str(), c.member != nullptr);
		std::string what = std::string(c.name) + (c.member ? std::string(" in a zip as ") + c.member : "");
		ASSERT_EQ(r, 0) << what;
		EXPECT_EQ(game_files_problem(), "") << what;
		EXPECT_TRUE(m.run_until(c.arrived, 600)) << what << ": machine " << machine_type;
		if (c.member) {
			struct stat st;
			EXPECT_EQ(stat(m.home().file(std::string("roms/") + c.member).c_str(), &st), 0) << "extracted copy stays";
		}
	}
}

TEST_F(Loader, SlotStateChosenInTheBrowserNamesItsGame)
{
	Bytes state = state_of_an_800();
	fixture::HeadlessMachine m(fixture::xl_with_free_roms(true));
	make_game_folders(m);
	forget_game_files();
	std::string path = fixture::write_bytes(m.home().file("save/sav_game_2.sta"), state);
	ASSERT_EQ(fe_load_state_and_game_files(path.c_str()), 0);
	EXPECT_EQ(game_files_problem(), "");
	EXPECT_EQ(machine_type, MACHINE_TYPE_OSB);
	EXPECT_EQ(m.peek(0x600), 0x77);
	EXPECT_EQ(fe_state.slots[2].exists, 1);
	// a state that does not load: neither the game nor the machine changes
	std::string bad = m.home().write("save/sav_bad_1.sta", "not a state");
	EXPECT_EQ(fe_load_state_and_game_files(bad.c_str()), 1);
	EXPECT_STREQ(fe_state.game_name, "game");
	EXPECT_EQ(fe_state.slots[2].exists, 1);
	EXPECT_EQ(machine_type, MACHINE_TYPE_OSB);
	// the built-in menus' reload after a cartridge change reads the files the same way
	forget_game_files();
	EXPECT_EQ(fe_load_game_files("/somewhere/game.car"), 0);
	EXPECT_EQ(game_files_problem(), "");
}

TEST_F(Loader, ZipMembersThatFitNothingOrClimbOutOfTheirFolder)
{
	fixture::HeadlessMachine m(fixture::xl_with_free_roms(false));
	make_game_folders(m);
	fe_set_current_game("before");
	std::string none = zip_of(m.home(), "readme.txt", {'h', 'i'});
	EXPECT_EQ(fe_load_program(none.c_str(), 1), 1);
	EXPECT_EQ(fe_load_cartridge_5200(none.c_str(), 1), 1);
	EXPECT_STREQ(fe_state.game_name, "before") << "nothing changes, the game name included";
	EXPECT_EQ(fixture::run_command("ls -A " + m.home().file("roms")), "");
	// a member named "aa/evil.atr", renamed inside the archive to "../evil.atr"
	auto hostile_zip = [&](const Bytes &content) {
		Bytes bytes = fixture::read_file(zip_of(m.home(), "aa/evil.atr", content));
		std::string text(bytes.begin(), bytes.end());
		for (size_t at = text.find("aa/evil"); at != std::string::npos; at = text.find("aa/evil", at))
			text.replace(at, 2, "..");
		return m.home().write("hostile.zip", text);
	};
	std::string hostile = hostile_zip(boot_disk());
	ASSERT_STREQ(zip_find_entry(hostile.c_str(), FE_PROGRAM_WORDS), "../evil.atr");
	EXPECT_EQ(fe_load_program(hostile.c_str(), 1), 0);
	struct stat st;
	EXPECT_EQ(stat(m.home().file("roms/evil.atr").c_str(), &st), 0) << "taken out under its own name";
	EXPECT_NE(stat(m.home().file("evil.atr").c_str(), &st), 0) << "nothing outside the folder";
	EXPECT_STREQ(fe_state.game_name, "hostile");
	// a member that is no game is refused before it is written under any name
	fe_set_current_game("before");
	remove(m.home().file("roms/evil.atr").c_str());
	hostile = hostile_zip(Bytes(200, 0x11));
	EXPECT_EQ(fe_load_program(hostile.c_str(), 1), 1);
	EXPECT_EQ(fixture::run_command("ls -A " + m.home().file("roms")), "") << "200 bytes of 0x11 are no game";
	EXPECT_STREQ(fe_state.game_name, "before");
	// a write-protected file of the member's name is not replaced
	hostile = hostile_zip(boot_disk());
	std::string taken = m.home().write("roms/evil.atr", "old");
	chmod(taken.c_str(), 0444);
	EXPECT_EQ(fe_load_program(hostile.c_str(), 1), 1);
	EXPECT_EQ(fixture::read_file(taken), (Bytes{'o', 'l', 'd'}));
	EXPECT_STREQ(fe_state.game_name, "before");
	EXPECT_EQ(fixture::run_command("ls -A " + m.home().file("roms")), "evil.atr\n");
}

// A load that fails keeps the game in play: its name, slots, mapping, joystick, cheats and
// settings, whatever files the failed file's own game has. The 5200 refusals and the zips
// that give no member also leave the running machine and its cartridge as they were.
TEST_F(Loader, AFailedLoadKeepsTheGameInPlay)
{
	fixture::HeadlessMachine m(fixture::xl_with_free_roms(false));
	make_game_folders(m);
	m.home().write("save/sav_game_0.sta", "a slot of the game");
	m.home().write("game.a52", fixture::cart_file(4, as_text(cartridge_5200_32k())));
	// what the failed files' games would bring
	for (const char *game : {"empty", "broken", "bad"}) {
		std::string g = game;
		m.home().write("kbd/" + g + ".kbd", "B=1\n");
		m.home().write("joy/" + g + ".joy", "kvo_reverse_analog=0\n");
		m.home().write("cht/" + g + ".cht", "1,690,1,other\n");
		m.home().write("set/" + g + ".set", "atari_view_fps=0\n");
		m.home().write("save/sav_" + g + "_1.sta", "a slot of another game");
	}
	const struct Case {
		const char *what;
		int kind;
		const char *name;  // in roms/
		std::function<Bytes()> content;
		bool machine_kept;
	} cases[] = {
		{"an empty .atr", 1, "empty.atr", [] { return Bytes(); }, true},
		{"a zip whose disk cannot be read", 1, "broken.zip",
		 [&] { return fixture::read_file(damaged_zip_of(m.home(), "BROKEN.ATR", "src.zip")); }, true},
		{"a zip whose cartridge cannot be read", 2, "broken.zip",
		 [&] { return fixture::read_file(damaged_zip_of(m.home(), "BROKEN.A52", "src.zip")); }, true},
		{"a .a52 that is no cartridge", 2, "bad.a52", [] { return Bytes(8193, 'x'); }, true},
		{"a CART file of an unknown type", 2, "bad.a52", [] { return as_bytes(fixture::cart_file(43, std::string(8192, 'x'))); },
		 true},
		{"a state that does not load", 3, "sav_bad_1.sta", [] { return as_bytes("not a state"); }, true},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		forget_game_files();
		ASSERT_EQ(fe_load_cartridge_5200(m.home().file("game.a52").c_str(), 0), 0);
		ASSERT_EQ(game_files_problem(), "");
		ASSERT_TRUE(m.run_until([&] { return m.peek(0x3F00) == 0x53; }, 600)) << "the game runs";
		ASSERT_EQ(fe_state.slots[0].exists, 1);
		fixture::MachineSnapshot before = fixture::snapshot();
		const uint8_t *image = cart_image;
		Bytes content = c.content();
		EXPECT_EQ(choose_in_browser(m.home(), c.kind, c.name, content), -1) << "Can't load file !";
		EXPECT_EQ(game_files_problem(), "");
		EXPECT_EQ(fe_state.slots[0].exists, 1) << "the game's slots";
		EXPECT_EQ(fe_state.slots[1].exists, 0);
		if (c.machine_kept) {
			EXPECT_EQ(fixture::compare(before, fixture::snapshot()), "");
			EXPECT_EQ(cart_type, 4);
			EXPECT_EQ(cart_image, image);
			EXPECT_EQ(std::string(cart_file_name), m.home().file("game.a52"));
		}
	}
	// a cartridge that cannot be opened at all
	EXPECT_EQ(fe_load_cartridge_5200(m.home().file("roms/gone.a52").c_str(), 0), 1);
	EXPECT_STREQ(fe_state.game_name, "game");
	browser_folders_ready = 0;
	browser_cursor = 0;
}

// Every file below the game folders with its bytes, to tell that none changed.
std::map<std::string, Bytes> game_folder_files(const fixture::TempDir &home)
{
	std::map<std::string, Bytes> files;
	std::string list = fixture::run_command("cd " + home.path() + " && find save set cht kbd joy txt -type f | sort");
	for (size_t at = 0, end; (end = list.find('\n', at)) != std::string::npos; at = end + 1) {
		std::string name = list.substr(at, end - at);
		files[name] = fixture::read_file(home.file(name));
	}
	return files;
}

// The counting program (tests/asm/xex_counter) chosen in the browser as "counter.bin",
// running and counting as the game "counter".
void start_the_counter(fixture::HeadlessMachine &m)
{
	m.poke(0x601, 0);
	ASSERT_EQ(choose_in_browser(m.home(), 1, "counter.bin", fixture::read_file(fixture::asm_path("xex_counter"))), 1);
	ASSERT_TRUE(m.run_until([&] { return m.peek(0x601) == 0xC3 && m.peek(0x600) >= 3; }, 600)) << "it counts";
	ASSERT_STREQ(fe_state.game_name, "counter");
}

// The counting program runs, chosen in the browser, with its own files; then each file
// the program loader refuses is chosen in the browser too. The machine is not touched:
// the program goes on counting, its name, slots and files stay, nothing is left in the
// extraction folder, and a slot saved then brings the counting program back.
TEST_F(Loader, RefusedProgramsLeaveTheCountingGameInPlay)
{
	fixture::HeadlessMachine m(fixture::xl_with_free_roms(false));
	make_game_folders(m);
	const fixture::TempDir &home = m.home();
	home.write("set/counter.set", "atari_view_fps=1\n");
	home.write("cht/counter.cht", "1,6f0,7,kept\n");
	home.write("save/sav_counter_0.sta", "the counter's first slot");
	home.write("txt/counter.txt", "a comment\n");
	// what the refused files' games would bring
	home.write("set/empty.set", "atari_view_fps=0\n");
	home.write("save/sav_empty_1.sta", "another game's slot");
	auto zipped = [&](const std::string &member, const Bytes &content) {
		return fixture::read_file(zip_of(home, member, content, "made.zip"));
	};
	Bytes big_atr = fixture::atr_header(512, 720 * 4 * 8);
	big_atr.resize(16 + 720 * 512, 0);
	Bytes short_256 = fixture::atr_header(256, 720 * 2 * 8);
	short_256.resize(300, 0x11);  // its boot sectors' probe at 400 cannot be read
	Bytes junk_dcm = {0xFA, 0x02};  // a later pass first
	junk_dcm.resize(64, 0);
	const struct Case {
		const char *what;
		const char *name;  // in roms/
		Bytes content;
	} cases[] = {
		{"an empty .atr", "empty.atr", Bytes()},
		{"an ATR of 512-byte sectors", "big.atr", big_atr},
		{"an ATR of 256-byte sectors cut short", "short.atr", short_256},
		{"a gzip whose disk is shorter than a header", "tiny.atr", fixture::gzip_bytes({1, 2, 3, 4, 5})},
		{"a DCM that does not unpack", "junk.atr", junk_dcm},
		{"a CART file of an unknown type", "bad.rom", as_bytes(fixture::cart_file(43, std::string(8192, 'x')))},
		{"a raw ROM whose size fits several types", "raw16.rom", Bytes(16384, 0xEA)},
		{"a file of no type", "notes.bin", as_bytes("not a program")},
		{"a zip whose member is not a program", "notes.zip", zipped("readme.bin", as_bytes("just text\n"))},
		{"a zip whose disk has 512-byte sectors", "big.zip", zipped("BIG.ATR", big_atr)},
		{"a zip whose disk cannot be read", "broken.zip", fixture::read_file(damaged_zip_of(home, "BROKEN.ATR", "src.zip"))},
		{"a zip with no program in it", "text.zip", zipped("readme.txt", as_bytes("hi"))},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		forget_game_files();
		ASSERT_NO_FATAL_FAILURE(start_the_counter(m));
		ASSERT_EQ(fe_state.view_fps, 1);
		const std::map<std::string, Bytes> files = game_folder_files(home);
		const fixture::MachineSnapshot before = fixture::snapshot();
		const uint8_t count = m.peek(0x600);

		EXPECT_EQ(choose_in_browser(home, 1, c.name, c.content), -1) << "Can't load file !";
		EXPECT_EQ(fixture::compare(before, fixture::snapshot()), "") << "the machine as it was";
		EXPECT_STREQ(fe_state.game_name, "counter");
		EXPECT_EQ(fe_state.slots[0].exists, 1);
		EXPECT_EQ(fe_state.slots[1].exists, 0);
		EXPECT_EQ(fe_state.comment_exists, 1);
		EXPECT_EQ(fe_state.view_fps, 1);
		EXPECT_EQ(fe_state.cheats[0].addr, 0x6F0);
		EXPECT_EQ(fixture::run_command("ls -A " + home.file("roms")), std::string(c.name) + "\n") << "nothing extracted";
		m.run_frames(5);
		EXPECT_GE((uint8_t)(m.peek(0x600) - count), 4) << "still counting";
		EXPECT_TRUE(game_folder_files(home) == files) << "the game folders are as they were";

		// the counter's slot takes the counter
		ASSERT_EQ(fe_save_slot(1), 0);
		EXPECT_EQ(fe_state.slots[1].exists, 1);
		struct stat st;
		EXPECT_EQ(stat(home.file("save/sav_counter_1.sta").c_str(), &st), 0);
		m.poke(0x601, 0);
		ASSERT_EQ(fe_load_slot(1), 0);
		EXPECT_EQ(m.peek(0x601), 0xC3);
		const uint8_t loaded = m.peek(0x600);
		m.run_frames(5);
		EXPECT_GE((uint8_t)(m.peek(0x600) - loaded), 4) << "the slot's program counts";
		ASSERT_EQ(fe_delete_slot(1), 0);
	}
	browser_folders_ready = 0;
	browser_cursor = 0;
}

// A zip's state file whose content fails only once it is read has met the rebuilt
// machine: the counting game is gone, so the game is the default one, as at start, with
// its files, and a slot saved then is the default game's, never the counter's.
TEST_F(Loader, AProgramFailingAfterTheRebuildLeavesTheDefaultGame)
{
	fixture::HeadlessMachine m(fixture::xl_with_free_roms(false));
	make_game_folders(m);
	const fixture::TempDir &home = m.home();
	home.write("set/counter.set", "atari_view_fps=1\n");
	home.write("save/sav_counter_1.sta", "the counter's slot");
	home.write("set/default.set", "atari_view_fps=0\n");
	forget_game_files();
	ASSERT_NO_FATAL_FAILURE(start_the_counter(m));
	ASSERT_EQ(fe_state.view_fps, 1);
	const std::map<std::string, Bytes> files = game_folder_files(home);

	Bytes cut = fixture::read_file(zip_of(home, "cut.rom", as_bytes("KORBELIN\x09 a later version"), "made.zip"));
	EXPECT_EQ(choose_in_browser(home, 1, "cut.zip", cut), -1);
	EXPECT_STREQ(fe_state.game_name, "default");
	EXPECT_EQ(fe_state.view_fps, 0) << "the default game's settings";
	EXPECT_EQ(fe_state.slots[1].exists, 0);
	EXPECT_TRUE(game_folder_files(home) == files) << "the counter's files and slots as they were";
	ASSERT_EQ(fe_save_slot(1), 0);
	struct stat st;
	EXPECT_EQ(stat(home.file("save/sav_default_1.sta").c_str(), &st), 0);
	EXPECT_EQ(fixture::read_file(home.file("save/sav_counter_1.sta")), as_bytes("the counter's slot"));
	browser_folders_ready = 0;
	browser_cursor = 0;
}

// 5200 cartridges that once failed: a CART file with a bad checksum is warned about and
// runs; a raw image larger than its type runs from its first 32 KB. Both come back from
// a save slot.
TEST_F(Loader, Cartridges5200WithABadChecksumOrALargerImageRun)
{
	Bytes program = cartridge_5200_32k();
	ASSERT_EQ(program.size(), 32768u);
	auto raw = [&](int kb) {
		Bytes image = program;
		image.resize((size_t)kb * 1024, 0xA5);
		return image;
	};
	const struct Case {
		const char *what;
		Bytes content;
		bool warned;
	} cases[] = {
		{"CART with a bad checksum",
		 as_bytes(fixture::cart_file(4, as_text(program), cart_checksum(program.data(), (int)program.size()) ^ 1)), true},
		{"raw 64 KB", raw(64), false},
		{"raw 1 MB", raw(1024), false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		fixture::HeadlessMachine m(fixture::xl_with_free_roms(false));
		make_game_folders(m);
		forget_game_files();
		fixture::LogCapture log;
		EXPECT_EQ(choose_in_browser(m.home(), 2, "game.a52", c.content), 1);
		EXPECT_EQ(log.contains("Warning: bad CART checksum"), c.warned);
		EXPECT_EQ(machine_type, MACHINE_TYPE_5200);
		EXPECT_EQ(cart_type, 4);
		EXPECT_EQ(game_files_problem(), "");
		EXPECT_TRUE(m.run_until([&] { return m.peek(0x3F00) == 0x53; }, 600)) << "the cartridge did not run";
		EXPECT_EQ(m.peek(0x3F01), 0x40) << "its first byte at $4000";
		ASSERT_EQ(fe_save_slot(0), 0);
		m.poke(0x3F00, 0);
		ASSERT_EQ(fe_load_slot(0), 0);
		EXPECT_EQ(cart_type, 4);
		EXPECT_EQ(m.peek(0x3F00), 0x53);
		browser_folders_ready = 0;
		browser_cursor = 0;
	}
}

TEST(Loader5200, AmbiguousRawImageGetsTheTypeOfItsSize)
{
	struct Case {
		int kb, type;
	} cases[] = {{4, 20}, {8, 19}, {16, 6}, {32, 4}, {40, 7}, {64, 4}, {128, 4}, {1024, 4}};
	for (const Case &c : cases) {
		int type = fe_5200_type_for_size(c.kb);
		EXPECT_EQ(type, c.type) << c.kb;
		EXPECT_TRUE(cart_is_5200_type(type));
		// A larger type would reach past the end of the image. Sizes with no type of their own
		// fall back to a smaller one: 1024 KB gets type 4, the same as 32 KB.
		EXPECT_LE(cart_type_kb[type], c.kb) << "never larger than the image";
	}
}

TEST_F(Loader, HotKeysTable)
{
	fixture::HeadlessMachine m(fixture::xl_with_free_roms(false));
	make_game_folders(m);
	fe_set_current_game("game");
	// The order of the rows matters: 130 first meets an empty slot 0, 131 then saves to it, and
	// the second 130 loads that save. The auto-fire rows check both ends of the range, where 19
	// and 0 stay put, and one step each way from 3.
	struct Case {
		int action;
		std::function<void()> before;
		std::function<bool()> after;
	} cases[] = {
		{127, [] { fe_state.view_fps = 0; }, [] { return fe_state.view_fps == 1; }},
		{128, [] { fe_state.reverse_analog = 1; }, [] { return fe_state.reverse_analog == 0; }},
		{129, [] { fe_state.render_mode = 0; }, [] { return fe_state.render_mode == 0; }},
		{130, [] { fe_state.slots[0].exists = 0; }, [] { return fe_state.slots[0].exists == 0; }},  // empty slot
		{131, [] {}, [&] { return fe_state.slots[0].exists == 1; }},
		{130, [&] { m.poke(0x600, 9); }, [&] { return m.peek(0x600) == 0; }},  // back to the saved slot
		{132, [&] { m.poke(0x244, 0); }, [&] { return m.peek(0x244) == 1; }},  // COLDST of a cold start
		{133, [] { fe_state.autofire_enabled = 0; }, [] { return fe_state.autofire_enabled == 1; }},
		{134, [] { fe_state.autofire_period = 19; }, [] { return fe_state.autofire_period == 19; }},
		{134, [] { fe_state.autofire_period = 3; }, [] { return fe_state.autofire_period == 4; }},
		{135, [] { fe_state.autofire_period = 0; }, [] { return fe_state.autofire_period == 0; }},
		{135, [] { fe_state.autofire_period = 3; }, [] { return fe_state.autofire_period == 2; }},
		{136, [] { fe_screenshot_countdown = 0; }, [] { return fe_screenshot_countdown == 10; }},
		{126, [] { fe_state.view_fps = 0; }, [] { return fe_state.view_fps == 0; }},  // not a hot key
	};
	// This zero is what action 131 saves. The later row pokes 9 and expects the load to bring the
	// 0 back.
	m.poke(0x600, 0);
	for (const Case &c : cases) {
		c.before();
		// Called directly, so the rows can follow one another without moving the clock; through
		// keymap_poll() a second hot key within a second is refused.
		fe_run_hotkey(c.action);
		EXPECT_TRUE(c.after()) << c.action;
	}
}

} // namespace

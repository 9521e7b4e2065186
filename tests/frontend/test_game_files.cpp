// Per-game files: the game-name rule, save slots round-tripped on a running machine
// (state file and thumbnail), slot names too long for their buffer, the ".set" and
// ".cht" files with malformed lines, cheats written into memory, and the browser's
// comment and thumbnail indexes.
#include <gtest/gtest.h>

#include <SDL.h>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "core/memory.h"
#include "frontend/draw.h"
#include "frontend/fe_game.h"
#include "frontend/menu.h"
#include "frontend/soc.h"
#include "tests/frontend/fe_fixture.h"
#include "tests/support/headless_machine.h"

namespace {

using GameFiles = fefix::FrontEnd;

// Makes a temporary folder the base of the per-game paths. The kbd and joy folders are not created
// here; the test that writes to them makes its own.
void use_base(const fixture::TempDir &dir)
{
	snprintf(fe_state.base_dir, sizeof fe_state.base_dir, "%s", dir.path().c_str());
	for (const char *folder : {"save", "set", "cht", "txt"})
		mkdir(dir.file(folder).c_str(), 0755);
}

// The folder part is dropped first, then a "sav_" prefix in either case and the slot suffix. The
// suffix starts at the last underscore, so "sav_a_b_5" gives "a_b" and a game name may hold
// underscores. An empty result becomes "default", and 300 characters are cut to 255.
TEST(GameName, FromFileNames)
{
	struct Case {
		std::string name, game;
	} cases[] = {
		{"demo", "demo"},
		{"dir/sub/sav_demo_3", "demo"},  // a slot's own state file names its game
		{"SAV_Game_0", "Game"},
		{"sav_a_b_5", "a_b"},
		{"sav_x", "sav_x"},              // no second underscore
		{"sav_a_b_9", "sav_a_b_9"},      // 9 is no slot
		{"sav__1", "default"},
		{"", "default"},
		{"roms/", "default"},
		{std::string(300, 'g'), std::string(255, 'g')},
	};
	for (const Case &c : cases) {
		fe_set_current_game(c.name.c_str());
		EXPECT_EQ(std::string(fe_state.game_name), c.game) << c.name;
	}
}

TEST_F(GameFiles, SlotsRoundTripOnARunningMachine)
{
	fixture::HeadlessMachine m(fixture::xl_with_free_roms(true));
	ASSERT_TRUE(m.run_until([&] { return m.screen_contains("Ready"); }, 600)) << "BASIC did not start";
	fixture::TempDir base;
	use_base(base);
	fe_set_current_game("roms/demo");
	// A marker byte in memory: it is saved as 0x42, overwritten with 0 later, and must read 0x42
	// again after the load.
	m.poke(0x600, 0x42);
	ASSERT_EQ(fe_save_slot(2), 0);
	ASSERT_EQ(fe_save_slot(0), 0);
	// This reference stays valid when the game is set again below, because the slots live inside
	// the global state and are refilled in place.
	FeSlot &slot = fe_state.slots[2];
	EXPECT_EQ(slot.exists, 1);
	EXPECT_EQ(slot.has_thumbnail, 1);
	EXPECT_GT(slot.mtime, 0);

	std::string state = base.file("save/sav_demo_2.sta"), thumb = base.file("save/sav_demo_2.png");
	// The state file is gzip-compressed, so its signature can be compared only after unpacking.
	EXPECT_EQ(fixture::gunzip(state).substr(0, 8), "KORBELIN");
	EXPECT_NE(fixture::run_command("pngcheck " + thumb).find("128x80"), std::string::npos);
	DrawPicture picture;
	ASSERT_EQ(draw_read_png_rgb(thumb.c_str(), 128, 80, &picture), 1);
	EXPECT_EQ(picture.width, 128);
	EXPECT_EQ(picture.height, 80);
	EXPECT_EQ(fixture::run_command("ls " + base.file("save")), "sav_demo_0.png\nsav_demo_0.sta\nsav_demo_2.png\nsav_demo_2.sta\n");

	// the machine goes on; loading the slot brings the saved memory back
	m.poke(0x600, 0);
	m.run_frames(5);
	ASSERT_EQ(fe_load_slot(2), 0);
	EXPECT_EQ(m.peek(0x600), 0x42);

	// choosing the slot's file finds the game and its slots again, pictures included
	SDL_FillRect(slot.thumbnail, nullptr, 0);
	// The thumbnail was just painted black, so the pixel compared below can match a picture that
	// is not black only if this call read the PNG again.
	fe_set_current_game((base.path() + "/save/sav_demo_2").c_str());
	EXPECT_STREQ(fe_state.game_name, "demo");
	EXPECT_EQ(slot.has_thumbnail, 1);
	const uint16_t *px = static_cast<const uint16_t *>(slot.thumbnail->pixels);
	// Compares the red of the centre pixel, x 64 and y 40, at index 40 * 128 + 64 = 5184. The
	// surface keeps red in the top 5 of 16 bits, while the PNG has 8 bits per colour, so the low 3
	// are shifted away.
	EXPECT_EQ(px[40 * 128 + 64] >> 11, picture.rgb[(40 * 128 + 64) * 3] >> 3);
	EXPECT_EQ(fe_state.slots[1].exists, 0);
	menu_slot = 1;
	EXPECT_EQ(fe_load_current_slot(), -1) << "an empty slot";
	menu_slot = 0;

	// deleting slot 0 keeps its picture for the browser; slot 2 goes whole
	EXPECT_EQ(fe_delete_slot(0), 0);
	EXPECT_EQ(fe_delete_slot(2), 0);
	// A second delete finds no state file and must report failure, not success.
	EXPECT_NE(fe_delete_slot(2), 0);
	EXPECT_EQ(slot.exists, 0);
	EXPECT_EQ(fixture::run_command("ls " + base.file("save")), "sav_demo_0.png\n");
	EXPECT_EQ(fe_save_slot(5), 1);
	EXPECT_EQ(fe_load_slot(5), 1);
}

// Tests both sides of the length limit. The fixed part of the path is 16 characters, so a base of
// 20 leaves 219 for the game name: 20 + 16 + 219 = 255 is saved, and one more letter makes the
// save return 1.
TEST_F(GameFiles, SlotWhoseNameWouldBeCutIsNotWritten)
{
	fixture::HeadlessMachine m(fixture::xl_with_free_roms(false));
	fixture::TempDir base;
	use_base(base);
	// "<base>/save/sav_<game>_0.sta" one character beyond the 255 that fit
	size_t room = 255 - (base.path().size() + strlen("/save/sav__0.sta"));
	for (size_t extra : {0, 1}) {
		fe_set_current_game(std::string(room + extra, 'n').c_str());
		EXPECT_EQ(fe_save_slot(0), extra ? 1 : 0) << room + extra;
	}
	// The two files are the state and the thumbnail of the shorter name; a picture written for the
	// refused slot would raise the count.
	EXPECT_EQ(fixture::run_command("ls " + base.file("save") + " | wc -l"), "2\n") << "only the one that fitted";
	EXPECT_EQ(fe_state.slots[0].exists, 0);
}

// Each case names the field it checks through a member pointer. Keys match in either case, "abc"
// reads as 0, and comments, lines without "=" and unknown keys are skipped. The clock case must
// stay last, since the checks after the loop expect its 300 to be still applied.
TEST(SettingsFile, LinesWithMalformedValues)
{
	fixture::TempDir dir;
	use_base(dir);
	fe_set_current_game("game");
	struct Case {
		std::string text;
		int32_t FeState::*field;
		int value;
	} cases[] = {
		{"ATARI_SND_ENABLE=0\n", &FeState::snd_enable, 0},
		{"atari_speed_limiter=abc\n", &FeState::speed_limiter, 0},
		{"# atari_view_fps=2\natari_view_fps\nunknown=5\natari_view_fps=1\r\n", &FeState::view_fps, 1},
		{"trelkin_trans=0\n", &FeState::kbd_transparency, 0},
		{"kvo_skip_max_frame=3\n", &FeState::skip_max_frame, 3},
		{"kvo_cpu_clock=300\n", &FeState::cpu_clock, 300},
	};
	for (const Case &c : cases) {
		fe_default_settings();
		// A countdown other than 0, so that the skip_max_frame case can show that reading the
		// setting clears it.
		fe_state.skip_countdown = 5;
		ASSERT_EQ(fe_read_settings(dir.write("game.set", c.text).c_str()), 0);
		EXPECT_EQ(fe_state.*c.field, c.value) << c.text;
		if (c.field == &FeState::skip_max_frame) {
			EXPECT_EQ(fe_state.skip_countdown, 0) << "the frame skip was set: the next frame is shown";
		}
	}
	EXPECT_EQ(fe_state.clock_applied, 300);
	EXPECT_EQ(soc_cpu_mhz, 300);
	// a file that does not open changes nothing
	fe_state.speed_limiter = 42;
	EXPECT_EQ(fe_read_settings(dir.file("none.set").c_str()), 1);
	EXPECT_EQ(fe_state.speed_limiter, 42);
	EXPECT_EQ(fe_state.clock_applied, 300);
	ASSERT_EQ(fe_write_settings(), 0);
	std::vector<unsigned char> text = fixture::read_file(dir.file("set/game.set"));
	EXPECT_EQ(std::string(text.begin(), text.end()),
	          "kvo_cpu_clock=300\nkvo_skip_max_frame=0\natari_snd_enable=1\natari_render_mode=0\natari_vsync=0\n"
	          "trelkin_trans=1\natari_speed_limiter=42\natari_view_fps=0\n");
	fe_default_settings();
}

// The table holds ten cheats. Four of the first eight lines are accepted, so only six of the ten
// fillers fit and 906 to 909 are dropped. Numbers are hexadecimal and keep their low bits: address
// 12345 becomes 0x2345 and value 123 becomes 0x23. A comment is cut to 24 characters but may
// contain commas.
TEST(CheatFile, LinesWithMalformedFieldsAndMemory)
{
	fixture::TempDir dir;
	use_base(dir);
	fe_set_current_game("game");
	std::string text = "1,600,ff,infinite lives\n"
	                   "1,601,ff\n"             // no third comma
	                   "0,602,1,empty\n"        // type 0
	                   "x,603,1,bad type\n"
	                   "# 1,604,1,comment\n"
	                   "1,12345,7,big address\r\n"
	                   "2,800,9,kept but off\n"
	                   "1,801,123,a comment,with,commas and far more than twenty-four\n";
	for (int i = 0; i < 10; i++)
		text += "1,90" + std::to_string(i) + ",1,filler\n";
	ASSERT_EQ(cheat_read_file(dir.write("game.cht", text).c_str()), 0);
	struct Want {
		int type, addr, value;
		const char *comment;
	} want[10] = {
		{1, 0x600, 0xFF, "infinite lives"}, {1, 0x2345, 7, "big address"}, {2, 0x800, 9, "kept but off"},
		{1, 0x801, 0x23, "a comment,with,commas an"}, {1, 0x900, 1, "filler"}, {1, 0x901, 1, "filler"},
		{1, 0x902, 1, "filler"}, {1, 0x903, 1, "filler"}, {1, 0x904, 1, "filler"}, {1, 0x905, 1, "filler"},
	};
	for (int i = 0; i < 10; i++) {
		const FeCheat &c = fe_state.cheats[i];
		EXPECT_EQ(c.type, want[i].type) << i;
		EXPECT_EQ(c.addr, want[i].addr) << i;
		EXPECT_EQ(c.value, want[i].value) << i;
		EXPECT_STREQ(c.comment, want[i].comment) << i;
	}
	// Both bytes are cleared first, so the 0xFF at 0x600 can come only from cheat_apply, and the 0
	// at 0x800 shows that type 2 wrote nothing.
	uint8_t *ram = mem_get_base();
	ram[0x600] = 0;
	ram[0x800] = 0;
	cheat_apply();
	EXPECT_EQ(ram[0x600], 0xFF);
	EXPECT_EQ(ram[0x2345], 7);
	EXPECT_EQ(ram[0x800], 0) << "type 2 is kept but inactive";
	ASSERT_EQ(cheat_write_file(), 0);
	std::vector<unsigned char> out = fixture::read_file(dir.file("cht/game.cht"));
	std::string written(out.begin(), out.end());
	// The first two lines take 24 and 21 characters, and "2,800" makes 50. The big address is
	// written back in its shortened form, and the rejected lines are gone.
	EXPECT_EQ(written.substr(0, 50), "1,600,ff,infinite lives\n1,2345,7,big address\n2,800");
	// a missing file leaves no cheats
	EXPECT_EQ(cheat_read_file(dir.file("none.cht").c_str()), 1);
	EXPECT_EQ(fe_state.cheats[0].type, 0);
}

// Each per-game file is replaced whole or not at all: a write-protected one stays as it
// was, and a written one leaves nothing else in its folder.
TEST_F(GameFiles, PerGameFilesAreReplacedWholeOrKept)
{
	fixture::TempDir dir;
	use_base(dir);
	fe_set_current_game("game");
	struct Case {
		const char *file;
		int (*write)(void);
	} cases[] = {
		{"set/game.set", fe_write_settings},
		{"cht/game.cht", cheat_write_file},
		{"kbd/game.kbd", fe_write_keymap_file},
		{"joy/game.joy", fe_write_joystick_file},
	};
	for (const Case &c : cases) {
		std::string folder = dir.file(std::string(c.file).substr(0, 3));
		// Creates kbd and joy; for set and cht the call fails harmlessly, because use_base has
		// already made them.
		mkdir(folder.c_str(), 0755);
		std::string path = dir.write(c.file, "old");
		chmod(path.c_str(), 0444);
		EXPECT_EQ(c.write(), 1) << c.file;
		std::vector<unsigned char> kept = fixture::read_file(path);
		EXPECT_EQ(std::string(kept.begin(), kept.end()), "old") << c.file;
		chmod(path.c_str(), 0644);
		EXPECT_EQ(c.write(), 0) << c.file;
		// "old" is 3 bytes long, so any other size shows that the content was replaced.
		EXPECT_NE(fixture::read_file(path).size(), 3u) << c.file;
		// The -A option lists hidden names too, so a temporary copy left under a dotted name would
		// also fail this check.
		EXPECT_EQ(fixture::run_command("ls -A " + folder), std::string(c.file).substr(4) + "\n") << c.file;
	}
}

TEST_F(GameFiles, BrowserFindsCommentsAndThumbnailsByGame)
{
	fixture::TempDir dir;
	use_base(dir);
	dir.write("txt/Game.TXT", "A fine game\r\nsecond line\n");
	dir.write("txt/long.txt", std::string(100, 'x') + "\n");
	dir.write("txt/.hidden.txt", "hidden\n");
	dir.write("txt/notes.doc", "not a comment\n");
	mkdir(dir.file("txt/dir.txt").c_str(), 0755);
	fixture::run_command("convert -size 128x80 xc:'rgb(255,255,255)' PNG24:" + dir.file("save/sav_Game_3.png"));
	dir.write("save/sav_y.png", "no slot number");
	dir.write("save/SAV_other_1.PNG", "not a picture");
	// The two scans build the indexes that the lookups below use, so the files have to exist
	// before them.
	fe_scan_comments();
	fe_scan_thumbnails();
	const char *c = fe_find_comment("roms/game.atr");
	ASSERT_NE(c, nullptr);
	EXPECT_STREQ(c, "A fine game");
	c = fe_find_comment("long.zip");
	ASSERT_NE(c, nullptr);
	// The comment line of 100 characters is cut to 59.
	EXPECT_EQ(strlen(c), 59u);
	for (const char *none : {"roms/notes.atr", "hidden.atr", "dir.atr", "", "roms/.atr"})
		EXPECT_EQ(fe_find_comment(none), nullptr) << none;
	// Cleared to black so that the white pixel checked below must come from the loaded thumbnail.
	SDL_FillRect(fe_preview_surface, nullptr, 0);
	EXPECT_EQ(fe_find_thumbnail("roms/GAME.zip"), 1);
	EXPECT_EQ(static_cast<const uint16_t *>(fe_preview_surface->pixels)[0], 0xFFFF);
	EXPECT_EQ(fe_find_thumbnail("roms/other.atr"), 0) << "listed, but it does not load";
	EXPECT_EQ(fe_find_thumbnail("roms/y.atr"), 0);
}

} // namespace

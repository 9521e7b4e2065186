// The file browser over real temporary trees: the order of its listing, kinds and
// hidden names, and scripted button input for moving about, type-ahead, deleting with
// confirmation, the key repeat on the fake clock, the preview from a real slot
// thumbnail, the loaders of the chosen file, and paths that would not fit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "frontend/browser.h"
#include "frontend/fe_game.h"
#include "frontend/vkbd.h"
#include "tests/frontend/fe_fixture.h"
#include "tests/support/machine_fixture.h"

namespace {

using fefix::press;
using fefix::repeat;
using fefix::rest;
using fefix::Step;

const uint32_t UP = PAD_UP, DOWN = PAD_DOWN, LEFT = PAD_LEFT, RIGHT = PAD_RIGHT;
const uint32_t A = PAD_A, B = PAD_B, X = PAD_X, Y = PAD_Y, R = PAD_R;

std::vector<std::string> listing()
{
	std::vector<std::string> names;
	for (int i = 0; i < browser_count; i++)
		names.push_back(browser_entry_ptrs[i]->name);
	return names;
}

std::string cursor_name()
{
	return browser_cursor < browser_count ? browser_entry_ptrs[browser_cursor]->name : "";
}

// A tree of games with the per-game folders, worked in for the scope.
class Browser : public fefix::FrontEnd {
protected:
	void SetUp() override
	{
		FrontEnd::SetUp();
		for (const char *name : {"roms/a1.atr", "roms/A2.rom", "roms/b.bin", "roms/c.A52", "roms/d.zip", "roms/e.sta",
		                         "roms/f.txt", "roms/.hidden.atr", "roms/noext", "roms/zoo/x.atr", "roms/Games/g.atr"})
			dir_.write(name, "data");
		cd_ = std::make_unique<fixture::ChangeDir>(dir_.path());
		snprintf(fe_state.base_dir, sizeof fe_state.base_dir, "%s", dir_.path().c_str());
		browser_cursor = 0;
		browser_kind = BROWSER_KIND_PROGRAM;
		vkbd_shift = vkbd_numbers = 0;
		vkbd_note_buttons(0);
	}
	void TearDown() override
	{
		cd_.reset();
		FrontEnd::TearDown();
	}
	// browser_run on the folder with the script; its result
	int run(const char *folder, const std::vector<Step> &steps)
	{
		fefix::Script script(steps);
		snprintf(folder_, sizeof folder_, "%s", folder);
		path_[0] = '\0';
		int r = browser_run(path_, folder_);
		EXPECT_EQ(script.left(), 0u) << "the browser returned before the script ended";
		return r;
	}
	fixture::TempDir dir_;
	std::unique_ptr<fixture::ChangeDir> cd_;
	char path_[BROWSER_PATH_SIZE];
	char folder_[BROWSER_PATH_SIZE];
};

// A press, and what must hold once it was handled.

TEST_F(Browser, ListingByKindDirectoriesFirstHiddenNamesLeftOut)
{
	struct Case {
		int kind;
		std::vector<std::string> names;
	} cases[] = {
		{BROWSER_KIND_PROGRAM, {"..", "Games/", "linked/", "zoo/", "a1.atr", "A2.rom", "b.bin", "d.zip"}},
		{BROWSER_KIND_5200, {"..", "Games/", "linked/", "zoo/", "c.A52", "d.zip"}},
		// nothing can be loaded from a zip here, so none is offered
		{BROWSER_KIND_STATE, {"..", "Games/", "linked/", "zoo/", "e.sta"}},
		{BROWSER_KIND_CHEATS, {"..", "Games/", "linked/", "zoo/"}},
	};
	// a link's entry has no type of its own: what it leads to decides
	ASSERT_EQ(symlink("zoo", dir_.file("roms/linked").c_str()), 0);
	for (const Case &c : cases) {
		browser_kind = c.kind;
		browser_read_directory("./roms/");
		EXPECT_EQ(listing(), c.names) << c.kind;
	}
	browser_read_directory("./");
	EXPECT_EQ(listing(), std::vector<std::string>{"roms/"}) << "no \"..\" above the current directory";
	browser_read_directory("./missing/");
	EXPECT_EQ(listing(), std::vector<std::string>{".."}) << "an unreadable directory";

	for (int i = 0; i < 3000; i++)
		dir_.write("many/f" + std::to_string(i) + ".atr", "");
	browser_kind = BROWSER_KIND_PROGRAM;
	browser_read_directory("./many/");
	EXPECT_EQ(browser_count, BROWSER_MAX_ENTRIES) << "the \"..\" entry counted";
	EXPECT_EQ(listing()[0], "..");
	for (int i = 2; i < browser_count; i++)
		EXPECT_LT(browser_compare_entries(browser_entry_ptrs[i - 1], browser_entry_ptrs[i]), 0) << i;
}

TEST(BrowserNames, KindsAndOrder)
{
	struct Kind {
		const char *name;
		int kind;
	} kinds[] = {{"x.atr", 1}, {"X.ROM", 1}, {"x.bin", 1}, {"x.a52", 2}, {"x.A52", 2}, {"x.sta", 3}, {"x.kbd", 4},
	             {"x.joy", 5}, {"x.cht", 6}, {"x.zip", 7}, {"x.set", 8}, {"x.atr.zip", 7}, {"x.zip.atr", 1},
	             {"atr", 0},   {"x.", 0},    {"x.txt", 0}};
	for (const Kind &k : kinds)
		EXPECT_EQ(browser_file_kind(k.name), k.kind) << k.name;

	struct Order {
		const char *a;
		bool a_dir;
		const char *b;
		bool b_dir;
		int sign;
	} orders[] = {
		{"zz/", true, "a", false, -1},   // directories first
		{"abc", false, "ABD", false, -1},
		{"a", false, "A", false, 0},
		{"_x", false, "ax", false, 1},   // letters compare as capitals
		{"\xE9x", false, "ex", false, -1},  // bytes compare signed
		{"\x81" "a", false, "\x81" "A", false, 1},  // a double-byte character's second byte is kept
		{"a\x81", false, "a\x81", false, 0},  // a lead byte just before the end stops there
	};
	for (const Order &o : orders) {
		BrowserEntry a, b;
		memset(a.name, 'x', sizeof a.name);
		memset(b.name, 'y', sizeof b.name);
		a.is_dir = o.a_dir;
		b.is_dir = o.b_dir;
		strcpy(a.name, o.a);
		strcpy(b.name, o.b);
		int r = browser_compare_entries(&a, &b);
		EXPECT_EQ((r > 0) - (r < 0), o.sign) << o.a << " / " << o.b;
	}
}

TEST_F(Browser, MovingInAndOutOfFolders)
{
	browser_cursor = 1;
	std::vector<Step> steps = {
		rest(),
		press(DOWN, [] { EXPECT_EQ(cursor_name(), "zoo/"); }),
		rest(),
		press(A, [] { EXPECT_EQ(listing(), (std::vector<std::string>{"..", "x.atr"})); }),
		rest(),
		press(X, [] {
			EXPECT_EQ(cursor_name(), "zoo/") << "back on the folder it came from";
			EXPECT_EQ(browser_count, 7);
		}),
		rest(),
		press(B),  // into zoo again
		rest(),
		press(A, [] { EXPECT_EQ(cursor_name(), "zoo/") << "\"..\" goes up as X does"; }),
		rest(),
		press(UP, [] { EXPECT_EQ(cursor_name(), "Games/"); }),
		rest(),
		press(RIGHT, [] { EXPECT_EQ(cursor_name(), "d.zip") << "ten down, held at the end"; }),
		rest(),
		press(LEFT, [] { EXPECT_EQ(cursor_name(), ".."); }),
		rest(),
		press(A),  // up to ./
		rest([] { EXPECT_EQ(listing(), std::vector<std::string>{"roms/"}); }),
		press(X, [] { EXPECT_EQ(listing(), std::vector<std::string>{"roms/"}) << "no parent above ./"; }),
		rest(),
		press(A),
		rest(),
		press(DOWN),
		rest(),
		press(DOWN),
		rest(),
		press(DOWN),
		rest(),
		press(A, [] { EXPECT_EQ(browser_cursor, 3); }),
	};
	ASSERT_EQ(run("./roms/", steps), 1);
	EXPECT_STREQ(path_, "./roms/a1.atr");
	EXPECT_STREQ(folder_, "./roms/");

	// the cursor stays where it was while the listing is long enough for it
	EXPECT_EQ(run("./roms/", {rest(), press(Y)}), 0);
	EXPECT_EQ(browser_cursor, 3);
	EXPECT_EQ(run("./roms/zoo/", {rest(), press(PAD_SELECT)}), 0);
	EXPECT_EQ(browser_cursor, 0);
}

// Type-ahead through the virtual keyboard: 'a' twice goes to the second entry beginning
// with it, a third time back to the first; a letter without match keeps the cursor; the
// keyboard's blank acts as B; START hides the keyboard again.
TEST_F(Browser, TypeAheadThroughTheKeyboard)
{
	const uint32_t KEY_A = UP | LEFT | Y, KEY_Z = DOWN | RIGHT | A, KEY_Q = RIGHT | A, SPACE = B;
	std::vector<Step> steps = {
		rest(),
		press(PAD_START),
		rest(),
		press(KEY_A, [] { EXPECT_EQ(cursor_name(), "a1.atr"); }),
		rest(),
		press(KEY_A, [] { EXPECT_EQ(cursor_name(), "A2.rom") << "the next one with the same letter"; }),
		rest(),
		press(KEY_A, [] { EXPECT_EQ(cursor_name(), "a1.atr") << "no third one: the first again"; }),
		rest(),
		press(KEY_Z, [] { EXPECT_EQ(cursor_name(), "zoo/"); }),
		rest(),
		press(KEY_Q, [] { EXPECT_EQ(cursor_name(), "zoo/") << "no match: the cursor stays"; }),
		rest(),
		press(SPACE, [] { EXPECT_EQ(listing(), (std::vector<std::string>{"..", "x.atr"})) << "the blank acts as B"; }),
		rest(),
		press(PAD_START),  // hides the keyboard
		rest(),
		press(DOWN),
		rest(),
		press(A),
	};
	ASSERT_EQ(run("./roms/", steps), 1);
	EXPECT_STREQ(path_, "./roms/zoo/x.atr");
	EXPECT_STREQ(folder_, "./roms/zoo/");
}

TEST_F(Browser, DeletingAsksForB)
{
	browser_cursor = 5;  // b.bin
	std::string b = dir_.file("roms/b.bin"), d = dir_.file("roms/d.zip");
	struct stat st;
	std::vector<Step> steps = {
		rest(),
		press(R, [] { EXPECT_GT(fefix::count_colour(170, 80, 120, 10, draw_map_rgb(255, 0, 0)), 0) << "the question"; }),
		rest(),
		press(A, [&] { EXPECT_EQ(stat(b.c_str(), &st), 0) << "any other button keeps the file"; }),
		rest(),
		press(R),
		rest(),
		press(B),
		rest([&] {
			EXPECT_NE(stat(b.c_str(), &st), 0);
			EXPECT_EQ(listing(), (std::vector<std::string>{"..", "Games/", "zoo/", "a1.atr", "A2.rom", "d.zip"}));
			EXPECT_EQ(cursor_name(), "d.zip");
		}),
		press(R),
		rest(),
		press(B),
		rest([&] {
			EXPECT_NE(stat(d.c_str(), &st), 0);
			EXPECT_EQ(cursor_name(), "A2.rom") << "the cursor stays on the list's last entry";
		}),
		press(UP),
		rest(),
		press(UP, [] { EXPECT_EQ(cursor_name(), "zoo/"); }),
		rest(),
		press(R, [] { EXPECT_EQ(fefix::count_colour(170, 80, 120, 10, draw_map_rgb(255, 0, 0)), 0) << "not for a folder"; }),
		rest(),
		press(Y),
	};
	EXPECT_EQ(run("./roms/", steps), 0);
}

// A held button repeats every 150 ms: held for a second from the top, DOWN moves seven
// entries (at once, then six times 151 ms later each); the first row shown follows.
TEST_F(Browser, HeldButtonRepeatsEvery150Milliseconds)
{
	for (int i = 0; i < 40; i++)
		dir_.write("many/f" + std::to_string(100 + i) + ".atr", "");
	std::vector<Step> steps = {
		rest(),
		{DOWN, 1000, [] { EXPECT_EQ(browser_cursor, 7); }},
		rest(),
		{DOWN, 2900, [] { EXPECT_EQ(browser_cursor, 27); }},
		rest(),
		press(A),
	};
	ASSERT_EQ(run("./many/", steps), 1);
	EXPECT_STREQ(path_, "./many/f126.atr");
	// opened again, the kept cursor is on one of the rows shown
	auto cursor_shown = [] { EXPECT_GT(fefix::count_colour(0, 15, 312, 200, draw_map_rgb(0, 255, 255)), 0); };
	EXPECT_EQ(run("./many/", {rest(cursor_shown), press(Y)}), 0);
	EXPECT_EQ(cursor_name(), "f126.atr");
}

// The entry under the cursor shows the thumbnail of its game's first slot picture and
// the first line of its comment.
TEST_F(Browser, PreviewOfASlotThumbnailAndComment)
{
	std::vector<uint8_t> rgb(128 * 80 * 3);
	for (int y = 0; y < 80; y++)
		for (int x = 0; x < 128; x++) {
			uint8_t *p = &rgb[(size_t)(y * 128 + x) * 3];
			p[0] = (uint8_t)(2 * x);
			p[1] = (uint8_t)(3 * y);
			p[2] = (uint8_t)((x ^ y) * 8);
		}
	std::string thumb = dir_.file("save/sav_A2_3.png");
	dir_.write("save/keep", "");
	ASSERT_EQ(draw_write_png_rgb(thumb.c_str(), 128, 80, rgb.data()), 1);
	dir_.write("txt/a2.TXT", "Two players, five levels\r\nmore\r\n");
	SDL_Surface *expected = SDL_CreateRGBSurface(0, 128, 80, 16, fe_screen->format->Rmask, fe_screen->format->Gmask,
	                                             fe_screen->format->Bmask, 0);
	ASSERT_EQ(draw_load_png(expected, thumb.c_str()), 1);
	auto shows_thumbnail = [&] {
		int wrong = 0;
		for (int y = 0; y < 80; y++)
			for (int x = 0; x < 128; x++)
				wrong += fefix::screen_pixel(168 + x, 125 + y) !=
				         reinterpret_cast<const uint16_t *>(static_cast<const uint8_t *>(expected->pixels) + y * expected->pitch)[x];
		return wrong == 0;
	};
	uint16_t yellow = draw_map_rgb(255, 255, 0);
	browser_cursor = 3;
	std::vector<Step> steps = {
		rest([&] {
			EXPECT_FALSE(shows_thumbnail()) << "a1 has no picture";
			EXPECT_EQ(fefix::count_colour(0, 230, 400, 10, yellow), 0);
		}),
		press(DOWN, [&] {
			EXPECT_TRUE(shows_thumbnail());
			EXPECT_GT(fefix::count_colour(10, 230, 6 * 26, 10, yellow), 0) << "the comment line";
			EXPECT_EQ(fefix::count_colour(10 + 6 * 27, 230, 60, 10, yellow), 0) << "its first line only";
		}),
		rest(),
		press(Y),
	};
	EXPECT_EQ(run("./roms/", steps), 0);
	SDL_FreeSurface(expected);
}

// The requester loads the chosen file with the loader of its kind and remembers the
// folder per kind; a file gone before it is chosen is a failure.
TEST_F(Browser, RequesterLoadsTheChosenFileAndRemembersTheFolder)
{
	browser_folders_ready = 0;
	dir_.write("cht/old/game.cht", "1,600,ff,Lives\n");
	dir_.write("cht/old/gone.cht", "1,601,1,x\n");
	dir_.write("cht/other.zip", "");
	memset(fe_state.cheats, 0, sizeof fe_state.cheats);
	browser_cursor = 1;
	{
		fefix::Script script({rest([] { EXPECT_EQ(listing(), (std::vector<std::string>{"..", "old/"})); }), press(A),
		                      rest(), press(DOWN), rest(), press(A)});
		EXPECT_EQ(browser_request_file(BROWSER_KIND_CHEATS), 1);
	}
	EXPECT_EQ(fe_state.cheats[0].type, 1);
	EXPECT_EQ(fe_state.cheats[0].addr, 0x600);
	EXPECT_STREQ(fe_state.cheats[0].comment, "Lives");
	EXPECT_STREQ(browser_folders[3], "./cht/old/");
	EXPECT_STREQ(browser_folders[4], "./roms/");
	{
		std::string gone = dir_.file("cht/old/gone.cht");
		fefix::Script script({rest([] { EXPECT_EQ(cursor_name(), "game.cht"); }), press(DOWN),
		                      rest([&] { remove(gone.c_str()); }), press(A)});
		EXPECT_EQ(browser_request_file(BROWSER_KIND_CHEATS), -1);
	}
	{
		fefix::Script script({rest(), press(Y)});
		EXPECT_EQ(browser_request_file(BROWSER_KIND_CHEATS), 0);
	}
}

// Names that would make a path longer than its buffer are neither entered nor chosen;
// an empty listing takes no A, B or R.
TEST_F(Browser, PathsThatWouldNotFitAndAnEmptyListing)
{
	std::string deep = "roms/" + std::string(120, 'd') + "/" + std::string(110, 'e');
	dir_.write(deep + "/" + std::string(40, 'f') + ".atr", "");
	dir_.write(deep + "/" + std::string(100, 'g') + "/h.atr", "");
	std::string folder = "./" + deep + "/";
	std::vector<Step> steps = {
		rest(), press(DOWN), rest(), press(A, [] { EXPECT_EQ(browser_count, 3) << "the folder is not entered"; }),
		rest(), press(DOWN), rest(), press(A),  // the file is not chosen
		rest(), press(Y),
	};
	EXPECT_EQ(run(folder.c_str(), steps), 0);
	EXPECT_STREQ(path_, "");

	fixture::TempDir empty;
	fixture::ChangeDir cd(empty.path());
	EXPECT_EQ(run("./", {rest(), press(A), rest(), press(B), rest(), press(R), rest(), press(X), rest(), press(Y)}), 0);
	EXPECT_EQ(browser_count, 0);
}

} // namespace

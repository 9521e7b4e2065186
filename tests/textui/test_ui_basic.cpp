// The text UI driver through its nine slots, with scripted keys and the screen decoded
// from screen_buffer: menus, popups, numbers, the file selector on real directories, the
// line editor, messages, key repeat and the font.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/machine.h"
#include "core/memory.h"
#include "display/screen.h"
#include "textui/ui.h"
#include "tests/support/headless_machine.h"
#include "tests/support/ui_screen.h"

namespace {

namespace key = fixture::ui_key;
using fixture::UiScript;

// Gives each test its own machine and temporary directory. Google Test builds a fresh object per
// test and calls SetUp only after the members are constructed, so the machine already exists when
// the driver is initialised.
class UiDriverTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		// These two globals outlive a test. A pending action left over from an earlier test would
		// make every key read return Escape, so it is cleared before anything is drawn.
		ui_pending_action = -1;
		ui_key_repeat = 20;
		// Has to follow the machine's creation, because init fills ui_font from the machine that
		// is current at that moment.
		ui_driver->init();
	}
	fixture::HeadlessMachine machine{fixture::xl_with_free_roms(false)};
	fixture::TempDir dir;
};

// Builds the text of one full row: left part, blanks, right part. The default of 38 is the 40
// screen columns less the two box edges. The subtraction is unsigned, so left and right together
// must not exceed width; a longer pair would ask for an enormous string and throw.
std::string padded(const std::string &left, const std::string &right, size_t width = 38)
{
	return left + std::string(width - left.size() - right.size(), ' ') + right;
}

TEST_F(UiDriverTest, MenuRowsShowCheckBoxesSuffixesHintsAndTitles)
{
	// 63 characters here and 51 in the title below, both over the 38 that fit, so each has to be
	// shortened in the middle.
	const std::string long_item = "A very long entry " + std::string(30, 'x') + " that ends here";
	const std::string long_title = "A title of well over thirty-eight characters in all";
	std::vector<UiMenuItem> items = {
		{UI_ITEM_ACTION, 1, nullptr, "Plain action", "F5"},
		{UI_ITEM_CHECKBOX | UI_ITEM_CHECKED, 2, nullptr, "Checked box:", nullptr},
		{UI_ITEM_CHECKBOX, 3, nullptr, "Clear box:", "not shown"},
		{UI_ITEM_HIDDEN, 4, nullptr, "Hidden entry", nullptr},
		{UI_ITEM_ACTION | UI_ITEM_TIP, 5, " P:", "With a hint", "The hint of this entry"},
		{UI_ITEM_ACTION, -1, nullptr, "A label row", nullptr},
		{UI_ITEM_FILESEL, 6, nullptr, long_item.c_str(), nullptr},
		{0, 0, nullptr, nullptr, nullptr},
	};
	// The cursor starts on value 2. Down goes to 3, Down skips the hidden entry to 5, Down skips
	// the label row to 6, Up skips it again back to 5, and Return takes 5. screens()[0] is the
	// menu before the first key, and screens()[n] is what stands after n keys.
	UiScript script({key::DOWN, key::DOWN, key::DOWN, key::UP, key::RETURN});
	int kind = 0;
	EXPECT_EQ(ui_driver->select(long_title.c_str(), 0, 2, items.data(), &kind), 5);
	EXPECT_EQ(kind, UI_USER_SELECT);
	ASSERT_TRUE(script.exact());

	const fixture::UiScreen &first = script.screens()[0];
	// 17 characters, three dots and the last 18 make 38; with a blank at each end the title fills
	// the 40 columns.
	EXPECT_EQ(first.rows[0], " " + long_title.substr(0, 17) + "..." + long_title.substr(long_title.size() - 18) + " ");
	EXPECT_EQ(first.line(2), padded("Plain action", "F5"));
	EXPECT_EQ(first.line(3), padded("Checked box:", "Yes"));
	EXPECT_EQ(first.rows[4], "|" + padded("Clear box:", "No ") + "|") << "a check box shows no suffix of its own";
	EXPECT_EQ(first.rows[5], "| P:With a hint" + std::string(24, ' ') + "|")
		<< "the hidden entry takes no row, the hint is no column";
	EXPECT_EQ(first.line(6), "A label row");
	std::string shortened = long_item.substr(0, 17) + "..." + long_item.substr(long_item.size() - 18);
	EXPECT_EQ(first.line(7), shortened);
	EXPECT_EQ(first.selected(), padded("Checked box:", "Yes")) << "the default value is the current entry";
	EXPECT_EQ(first.hint(), "");

	// The entries under the cursor after each of the four moves. Comparing only a prefix leaves
	// out the suffixes and padding to the right of the names.
	const std::vector<std::string> selected = {"Clear box:", "P:With a hint", shortened, "P:With a hint"};
	for (size_t i = 0; i < selected.size(); i++)
		EXPECT_EQ(script.screens()[i + 1].selected().substr(0, selected[i].size()), selected[i]) << i;
	EXPECT_EQ(script.screens()[2].hint(), "The hint of this entry");
	// The hint has 22 characters, and (40 - 22) / 2 = 9 is its first column.
	EXPECT_EQ(script.screens()[2].rows[22].find("The hint"), 9u) << "centred";
	EXPECT_EQ(script.screens()[2].inverse[22].substr(9, 22), std::string(22, '#'));
	EXPECT_EQ(script.screens()[3].hint(), "") << "the hint goes with its entry; the label row was skipped";
}

TEST_F(UiDriverTest, SelectionKeys)
{
	std::vector<std::string> names;
	// Index 0 is a label row with the value -1, indexes 1 to 4 hold the values 10 to 13, and the
	// two loops below add 20 to 39 at indexes 5 to 24.
	std::vector<UiMenuItem> items = {{UI_ITEM_ACTION, -1, nullptr, "Section", nullptr},
	                                 {UI_ITEM_ACTION, 10, nullptr, "apple", nullptr},
	                                 {UI_ITEM_ACTION, 11, nullptr, "Banana", nullptr},
	                                 {UI_ITEM_ACTION, 12, nullptr, "cherry", nullptr},
	                                 {UI_ITEM_ACTION, 13, nullptr, "avocado", nullptr}};
	for (int v = 20; v < 40; v++)
		names.push_back("item " + std::to_string(v));
	// A second loop, because the items keep c_str() pointers into names. Taking them while names
	// still grows would leave pointers to strings that a reallocation has moved.
	for (int v = 20; v < 40; v++)
		items.push_back({UI_ITEM_ACTION, (int16_t)v, nullptr, names[(size_t)(v - 20)].c_str(), nullptr});
	items.push_back({0, 0, nullptr, nullptr, nullptr});

	struct Case {
		const char *what;
		std::vector<int> keys;
		int result, kind;
	};
	const int a = fixture::key_for_char('a'), A = fixture::key_for_char('A');
	// Each case starts on value 10 at index 1. A page is 20 rows, so Right lands on index 21,
	// which holds the value 36, and Left is stopped at index 0, the label row. There Return gives
	// -1, the same result as Escape, and only kind tells the two apart. Typing "a" twice goes to
	// avocado and then wraps to apple.
	const Case cases[] = {
		{"Up below a label row stays", {key::UP, key::RETURN}, 10, UI_USER_SELECT},
		{"a letter jumps to the next entry with it", {a, key::RETURN}, 13, UI_USER_SELECT},
		{"the search wraps and ignores case", {A, A, key::RETURN}, 10, UI_USER_SELECT},
		{"Space", {fixture::key_for_char('b'), key::SPACE}, 11, UI_USER_TOGGLE},
		{"no entry with the letter", {fixture::key_for_char('z'), key::BACKSPACE}, 10, UI_USER_DELETE},
		{"Left reaches the label row", {key::LEFT, key::RETURN}, -1, UI_USER_SELECT},
		{"Right moves a page", {key::RIGHT, key::RETURN}, 36, UI_USER_SELECT},
		{"Down stops at the end", std::vector<int>(30, key::DOWN), 39, UI_USER_SELECT},
		{"Escape", {key::ESCAPE}, -1, 0},
		{"Tab", {key::TAB}, -2, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		std::vector<int> keys = c.keys;
		// This case's keys are built as thirty equal ones, so the closing Return is added here.
		// The case is recognised by its text, which must stay the same in both places.
		if (std::string(c.what) == "Down stops at the end")
			keys.push_back(key::RETURN);
		UiScript script(keys);
		int kind = 0;
		EXPECT_EQ(ui_driver->select("Keys", 0, 10, items.data(), &kind), c.result);
		EXPECT_EQ(kind, c.kind);
		EXPECT_TRUE(script.exact());
	}

	// 25 entries on 20 rows: the list scrolls by a page
	UiScript script({key::RIGHT, key::ESCAPE});
	ui_driver->select("Keys", 0, 10, items.data(), nullptr);
	EXPECT_EQ(script.screens()[0].line(2), "Section");
	// The second page starts at index 20, which is item 35, and is not pulled back to fill the
	// box: the five remaining entries take rows 2 to 6 and row 7 is empty.
	EXPECT_EQ(script.screens()[1].line(2), "item 35");
	EXPECT_EQ(script.screens()[1].selected(), "item 36");
	EXPECT_EQ(script.screens()[1].line(6), "item 39");
	EXPECT_EQ(script.screens()[1].line(7), "");
}

TEST_F(UiDriverTest, PopupsSitOverTheScreenAndStayInside)
{
	std::vector<UiMenuItem> small = {{UI_ITEM_ACTION, 0, nullptr, "one", nullptr},
	                                 {UI_ITEM_ACTION, 1, nullptr, "three", nullptr},
	                                 {UI_ITEM_ACTION, 2, nullptr, "eleven", nullptr},
	                                 {0, 0, nullptr, nullptr, nullptr}};
	std::vector<std::string> names;
	// The complete list of names comes first again, since the items point into it. Entry 7 is 47
	// characters long, wider than the 38 columns inside a full-width box.
	for (int i = 0; i < 30; i++)
		names.push_back("entry " + std::to_string(i) + (i == 7 ? std::string(40, '=') : ""));
	std::vector<UiMenuItem> big;
	for (int i = 0; i < 30; i++)
		big.push_back({UI_ITEM_ACTION, (int16_t)i, nullptr, names[(size_t)i].c_str(), nullptr});
	big.push_back({0, 0, nullptr, nullptr, nullptr});

	// The first Return closes the information screen, Down and Return pick 1 in the small popup,
	// and Up and Return pick 0 in the big one, where Up has nowhere to go. That makes screens()[1]
	// the first view of the small popup and screens()[3] the first view of the big one.
	UiScript script({key::RETURN, key::DOWN, key::RETURN, key::UP, key::RETURN});
	// The text is a run of rows, each ended by a zero byte, and a newline where the next row would
	// start ends the list.
	ui_driver->info_screen("Behind", "Row two\0\n");
	EXPECT_EQ(ui_driver->select("", UI_SELECT_POPUP, 0, small.data(), nullptr), 1);
	EXPECT_EQ(ui_driver->select("", UI_SELECT_POPUP, 0, big.data(), nullptr), 0);
	ASSERT_TRUE(script.exact());

	// six columns wide from column 17, three rows from row 10, the box around them
	const fixture::UiScreen &popup = script.screens()[1];
	// The place agrees with centring on 40 by 24: (40 - 6) / 2 = 17 and (24 - 3) / 2 = 10 rounded
	// down, with the box edges one cell further out.
	EXPECT_EQ(popup.rows[9].substr(16, 8), "+------+");
	EXPECT_EQ(popup.rows[10].substr(16, 8), "|one   |");
	EXPECT_EQ(popup.rows[11].substr(16, 8), "|three |");
	EXPECT_EQ(popup.rows[12].substr(16, 8), "|eleven|");
	EXPECT_EQ(popup.rows[13].substr(16, 8), "+------+");
	EXPECT_EQ(popup.line(0), "Behind") << "the rest of the screen stays";
	EXPECT_EQ(popup.line(2), "Row two");
	// The cells left of the popup are compared with the information screen drawn before it, so a
	// popup that cleared its whole rows would fail here.
	EXPECT_EQ(popup.rows[10].substr(0, 16), script.screens()[0].rows[10].substr(0, 16));

	// thirty entries, one wider than the screen: the box fills the grid, the list scrolls
	const fixture::UiScreen &full = script.screens()[3];
	EXPECT_EQ(full.rows[0], "+" + std::string(38, '-') + "+");
	EXPECT_EQ(full.rows[23], "+" + std::string(38, '-') + "+");
	// Without a title the entries start right under the top edge, so rows 1 to 22 show 22 of the
	// 30 entries.
	EXPECT_EQ(full.line(1), "entry 0");
	EXPECT_EQ(full.line(22), "entry 21");
	EXPECT_EQ(full.line(8), "entry 7" + std::string(10, '=') + "..." + std::string(18, '='));
}

TEST_F(UiDriverTest, NumberChooser)
{
	struct Case {
		int current, lowest, highest;
		std::vector<int> keys;
		int result;
		int row;  // a row of the first screen and its text
		std::string text;
	};
	// Numbers run down columns of ten. In 1..99 the first row reads 1, 11, 21 and so on, and Right
	// from 5 gives 15. A current value outside the range, such as 50 in 0..10, starts the cursor
	// on the lowest number, where Up stays. A highest value of 100, an empty range and a negative
	// lowest value each give the current value back without opening a box.
	const Case cases[] = {
		{3, 1, 4, {key::DOWN, key::RETURN}, 4, 12, "| 3|"},
		{2, 1, 4, {key::ESCAPE}, 2, 9, "+--+"},
		{5, 1, 99, {key::RIGHT, key::RETURN}, 15, 7, "| 1 11 21 31 41 51 61 71 81 91|"},
		{50, 0, 10, {key::UP, key::RETURN}, 0, 7, "| 0 10|"},
		{7, 0, 100, {}, 7, -1, ""},
		{7, 5, 4, {}, 7, -1, ""},
		{7, -1, 5, {}, 7, -1, ""},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.lowest) + ".." + std::to_string(c.highest));
		UiScript script(c.keys);
		EXPECT_EQ(ui_driver->select_int(c.current, c.lowest, c.highest), c.result);
		EXPECT_TRUE(script.exact());
		if (c.row < 0) {
			EXPECT_EQ(script.shows, 0) << "nothing drawn, no key read";
			continue;
		}
		// An assertion that leaves the test, because the next line reads the first screen and
		// would index an empty vector if nothing had been drawn.
		ASSERT_FALSE(script.screens().empty());
		EXPECT_NE(script.screens()[0].rows[(size_t)c.row].find(c.text), std::string::npos)
			<< script.screens()[0].dump();
	}
}

// Adds a directory tree with mixed case, a hidden directory and a name too long for its column.
// The tests count cursor moves by its sorted order: [..], [.hidden], [apps], [Games], [other],
// then the files. A new entry here shifts those counts.
class UiFileSelector : public UiDriverTest {
protected:
	void SetUp() override
	{
		UiDriverTest::SetUp();
		root = dir.path();
		for (const char *f : {"zeta.atr", "Alpha.xex", "beta.ATR", "Games/inside.atr", "apps/tool.com",
		                      ".hidden/x", "other/one.atr"})
			dir.write(f, "x");
		// 59 characters, too long both for the 18-character column and for the 38 characters of
		// the hint line, so each place shortens it in its own way.
		long_name = "a_file_name_longer_than_the_column_" + std::string(20, 'q') + ".atr";
		dir.write(long_name, "x");
	}
	std::string root, long_name;
};

TEST_F(UiFileSelector, SortsShortensAndPicksAFile)
{
	// '-' and '#' have lower codes than '.', so a plain sort by name would put these directories
	// ahead of "..".
	for (const char *hidden : {"-old/x", ".-x/x", ".#old/x"})
		dir.write(hidden, "x");
	char path[UI_PATH_SIZE];
	snprintf(path, sizeof path, "%s/beta.ATR", root.c_str());
	// From beta.ATR, two Ups pass Alpha.xex and reach the long name, which is therefore the
	// current entry in screens()[2]. The letter then jumps to zeta.atr.
	UiScript script({key::UP, key::UP, fixture::key_for_char('z'), key::RETURN});
	ASSERT_EQ(ui_driver->get_load_filename(path, nullptr, 0), 1);
	EXPECT_EQ(std::string(path), root + "/zeta.atr");
	ASSERT_TRUE(script.exact());

	const fixture::UiScreen &s = script.screens()[0];
	EXPECT_EQ(s.line(0), root.size() < 38 ? root : root.substr(0, 17) + "..." + root.substr(root.size() - 18));
	// the parent entry alone first, all other directories next (hidden ones among them,
	// also those whose names order before ".."), files last, each without regard to case
	const std::vector<std::string> order = {"[..]", "[-old]", "[.#old]", "[.-x]", "[.hidden]", "[apps]",
	                                        "[Games]", "[other]",
	                                        long_name.substr(0, 7) + "..." + long_name.substr(long_name.size() - 8),
	                                        "Alpha.xex", "beta.ATR", "zeta.atr"};
	// The list starts in row 2 and its first column is 18 characters wide. The long name stands
	// before Alpha.xex because '_' sorts before a lower-case 'l'; folding to upper case would swap
	// the two.
	for (size_t i = 0; i < order.size(); i++)
		EXPECT_EQ(s.rows[2 + i].substr(1, 18), order[i] + std::string(18 - order[i].size(), ' ')) << i;
	EXPECT_EQ(s.selected(), "beta.ATR") << "the cursor starts on the file of the path";
	EXPECT_EQ(s.hint(), "");
	EXPECT_EQ(script.screens()[2].hint(), long_name.substr(0, 17) + "..." + long_name.substr(long_name.size() - 18))
		<< "a name shortened in its column shows whole in the hint line";
}

TEST_F(UiFileSelector, EntersAndLeavesDirectories)
{
	char path[UI_PATH_SIZE];
	snprintf(path, sizeof path, "%s/not-here", root.c_str());
	// into [Games] and back with Backspace; into [other] and back through [..]; into [Games]
	UiScript script({key::DOWN, key::DOWN, key::DOWN, key::RETURN, key::BACKSPACE, key::DOWN, key::RETURN,
	                 key::RETURN, key::UP, key::RETURN, key::DOWN, key::RETURN});
	ASSERT_EQ(ui_driver->get_load_filename(path, nullptr, 0), 1);
	ASSERT_TRUE(script.exact());
	EXPECT_EQ(std::string(path), root + "/Games/inside.atr");
	// s[4] is the inside of [Games] after the first Return, s[5] the parent after Backspace, s[7]
	// the inside of [other] and s[8] the parent again after Return on [..]. The last three moves
	// go up to [Games], into it and down to its file.
	const std::vector<fixture::UiScreen> &s = script.screens();
	EXPECT_EQ(s[0].selected(), "[..]") << "a file that is not there puts the cursor first";
	// The title is checked only if it fits, since the length of the temporary directory's path
	// depends on the system and a long one is shortened.
	if ((root + "/Games").size() < 38) {
		EXPECT_EQ(s[4].line(0), root + "/Games");
	}
	EXPECT_EQ(s[4].selected(), "[..]");
	EXPECT_EQ(s[5].selected(), "[Games]") << "back in the parent on the directory just left";
	EXPECT_EQ(s[8].selected(), "[other]") << "[..] also comes back to the directory left";
}

TEST_F(UiFileSelector, DirectoryModeTabAndRefusals)
{
	const std::string a = root + "/apps", b = root + "/other", missing = root + "/missing";
	// The missing directory stands between the two real ones, so that Tab has to step over it in
	// the list.
	char dirs[3][UI_PATH_SIZE];
	snprintf(dirs[0], UI_PATH_SIZE, "%s", a.c_str());
	snprintf(dirs[1], UI_PATH_SIZE, "%s", missing.c_str());
	snprintf(dirs[2], UI_PATH_SIZE, "%s", b.c_str());

	// Tab goes through the list, past a directory that does not exist, and wraps; entries
	// written with separators at the end (as a hand-edited file may hold) are the same
	// directories, in the file selector and in the name field's directory locator
	char path[UI_PATH_SIZE] = "";
	for (const char *end : {"", "/", "//"}) {
		SCOPED_TRACE(std::string("entries ending in \"") + end + "\"");
		char listed[3][UI_PATH_SIZE];
		for (int i = 0; i < 3; i++)
			ASSERT_LT(snprintf(listed[i], UI_PATH_SIZE, "%s%s", dirs[i], end), UI_PATH_SIZE);
		// The save test at the end of the loop body leaves a name in path. Cleared, the next round
		// opens in the first listed directory again.
		path[0] = '\0';
		UiScript script({key::TAB, key::TAB, key::TAB, key::DOWN, key::RETURN});
		ASSERT_EQ(ui_driver->get_load_filename(path, listed, 3), 1);
		EXPECT_TRUE(script.exact());
		EXPECT_EQ(std::string(path), b + "/one.atr");
		// The start and three Tabs: apps, then other with the missing entry passed over, then the
		// wrap to apps, then other again, where Down moves from [..] to one.atr.
		const std::vector<std::string> titles = {a, b, a, b};
		for (size_t i = 0; i < titles.size(); i++)
			EXPECT_EQ(script.screens()[i].line(0), titles[i].size() < 38 ? titles[i] : script.screens()[i].line(0));

		// The first Tab opens the locator in the directory of the name, the second moves it to the
		// next listed directory that exists. Space takes that directory and Return accepts the
		// whole name.
		snprintf(path, sizeof path, "%s/name.atr", a.c_str());
		UiScript name({key::TAB, key::TAB, key::SPACE, key::RETURN});
		ASSERT_EQ(ui_driver->get_save_filename(path, listed, 3), 1);
		EXPECT_TRUE(name.exact());
		EXPECT_EQ(std::string(path), b + "/name.atr") << "Tab in the locator goes on to the next entry";
	}
	// directory mode: the default hint, Space takes the directory shown
	{
		// Two Downs from [..] pass [.hidden] and reach [apps]. Return enters it, and Space chooses
		// the directory being shown, not the entry under the cursor.
		snprintf(path, sizeof path, "%s", root.c_str());
		UiScript script({key::DOWN, key::DOWN, key::RETURN, key::SPACE});
		ASSERT_EQ(ui_driver->get_directory_path(path), 1);
		EXPECT_EQ(std::string(path), a);
		EXPECT_EQ(script.screens()[0].hint(), "Space: select current directory");
	}
	// a directory that went away, the root's parent
	{
		snprintf(path, sizeof path, "%s", root.c_str());
		UiScript script;
		// The directory is deleted while the list on the screen still names it and the cursor is
		// on it, so Return meets a directory that is gone. The blocks that enter apps have to come
		// before this one.
		script.press(key::DOWN, 2).then([&] { std::filesystem::remove_all(a); });
		script.press(key::RETURN).press(key::SPACE).press(key::ESCAPE);
		EXPECT_EQ(ui_driver->get_directory_path(path), 0);
		EXPECT_TRUE(script.exact());
		// 31 characters from column 4. Space only dismisses the message, and Escape then leaves
		// the selector with 0.
		EXPECT_EQ(script.screens()[3].rows[22], "|   Cannot enter selected directory    |");
		EXPECT_EQ(script.screens()[3].inverse[22].substr(4, 31), std::string(31, '#'));
		EXPECT_EQ(script.screens()[4].selected(), "[apps]") << "the same list again";
	}
	{
		snprintf(path, sizeof path, "/");
		UiScript script({key::BACKSPACE, key::SPACE, key::ESCAPE});
		EXPECT_EQ(ui_driver->get_directory_path(path), 0);
		// over the wider hint "Space: select current directory": none of it is left around
		EXPECT_EQ(script.screens()[1].rows[22], "|    Cannot enter parent directory     |");
		// The hint has 31 characters from column 4 and the message 29 from column 5, so a message
		// drawn without clearing the row would leave inverse cells at columns 4 and 34.
		EXPECT_EQ(script.screens()[1].inverse[22], std::string(5, ' ') + std::string(29, '#') + std::string(6, ' '));
	}
	// unreadable: a directory below a plain file, and one that does not exist
	for (std::string bad : {root + "/zeta.atr/sub/x.atr", missing + "/x.atr"}) {
		SCOPED_TRACE(bad);
		snprintf(path, sizeof path, "%s", bad.c_str());
		fixture::LogCapture log;
		UiScript script({key::SPACE});
		EXPECT_EQ(ui_driver->get_load_filename(path, nullptr, 0), 0);
		EXPECT_TRUE(script.exact());
		EXPECT_EQ(script.last_screen().hint(), "No files inside directory");
		EXPECT_TRUE(log.contains("Error opening"));
		EXPECT_EQ(std::string(path), bad) << "the path stays";
	}
}

// Checks the text and result of whole editing sessions first, then how the box, cursor and
// scrolling are drawn.
TEST_F(UiDriverTest, LineEditor)
{
	struct Case {
		const char *what;
		const char *start;
		// The size told to the editor, which may be smaller than the real 64-byte buffer. It
		// counts the ending zero byte: with 4, "abc" is already full and a further "d" is refused.
		int size;
		std::vector<int> keys;
		int result;
		const char *text;
	};
	const int x = fixture::key_for_char('X');
	// In the first case two Lefts put the cursor between the two l's. X goes in and Backspace
	// takes it out, Delete removes the second l and leaves "helo", and of the three Rights only
	// one can move. The "!" therefore lands at the end.
	const Case cases[] = {
		{"insert, delete, cursor", "hello", 32,
		 {key::LEFT, key::LEFT, x, key::BACKSPACE, key::DELETE, key::RIGHT, key::RIGHT, key::RIGHT,
		  fixture::key_for_char('!'), key::RETURN},
		 1, "helo!"},
		{"Backspace at the start, Delete at the end", "ab", 32,
		 {key::LEFT, key::LEFT, key::BACKSPACE, key::RIGHT, key::RIGHT, key::DELETE, key::RETURN}, 1, "ab"},
		{"Clear", "hello", 32, {key::CLEAR, fixture::key_for_char('q'), key::RETURN}, 1, "q"},
		{"the buffer's size", "abc", 4, {fixture::key_for_char('d'), key::RETURN}, 1, "abc"},
		{"Escape leaves the buffer", "hello", 32, {x, key::ESCAPE}, 0, "hello"},
		{"Tab does nothing here", "hello", 32, {key::TAB, key::RETURN}, 1, "hello"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		char buffer[64];
		snprintf(buffer, sizeof buffer, "%s", c.start);
		UiScript script(c.keys);
		EXPECT_EQ(ui_driver->edit_string("Name", buffer, c.size), c.result);
		EXPECT_STREQ(buffer, c.text);
		EXPECT_TRUE(script.exact());
	}

	// the box at (3, 11), the title on its top edge, the cursor cell in inverse video
	char buffer[64] = "hello";
	UiScript script({key::LEFT, key::ESCAPE});
	ui_driver->edit_string("Name", buffer, sizeof buffer);
	const fixture::UiScreen &s = script.screens()[1];
	EXPECT_EQ(s.rows[11].substr(3, 34), "+Name" + std::string(28, '-') + "+");
	EXPECT_EQ(s.inverse[11].substr(4, 4), "####");
	EXPECT_EQ(s.rows[12].substr(3, 34), "|hello" + std::string(27, ' ') + "|");
	// After one Left the cursor stands on the "o", the fifth cell. Before it, in screens()[0], it
	// stood on the blank after the text.
	EXPECT_EQ(s.inverse[12].substr(4, 6), "    # ");
	EXPECT_EQ(script.screens()[0].inverse[12].substr(4, 6), "     #") << "the cursor starts at the end";

	// a text longer than the box scrolls to keep the cursor in view
	std::string long_text(60, 'a');
	// 63 characters, the most that the 64-byte buffer can hold beside its zero byte.
	long_text += "XYZ";
	snprintf(buffer, sizeof buffer, "%s", long_text.c_str());
	UiScript scroll({key::ESCAPE});
	ui_driver->edit_string("Name", buffer, sizeof buffer);
	// The box shows 32 cells and the cursor after the last character needs one, which leaves the
	// last 31 characters: 28 a's and XYZ.
	EXPECT_EQ(scroll.screens()[0].rows[12].substr(4, 32), std::string(28, 'a') + "XYZ ");
}

// What the front end draws over the screen (its keyboard) never hides the box being typed
// in: the box moves, whole, to the nearest rows in view (below first), and back once its
// own rows are free again; the rows it leaves show what was there.
TEST_F(UiDriverTest, LineEditorStaysInViewOfWhatCoversTheScreen)
{
	struct Area {
		int x, y, width, height;
	};
	// Static because the hook below is a lambda without captures, which can reach a static local
	// but not an ordinary one.
	static const Area *area;
	struct Case {
		const char *what;
		Area covered;
		int top;  // the box's first row
	} cases[] = {
		{"the keyboard's place on the device", {232, 25, 150, 150}, 19},
		{"the lower half", {0, 120, 400, 120}, 9},
		{"beside the box", {328, 0, 72, 240}, 11},
		{"nothing", {0, 0, 0, 0}, 11},
		{"everything: the box stays", {0, 0, 400, 240}, 11},
	};
	// Rows 2 to 21 each carry their own number, so a row that is restored wrongly or from another
	// place can be told apart.
	std::string lines;
	for (int i = 0; i < 20; i++)
		lines += "behind " + std::to_string(i + 2) + '\0';
	lines += "\n";
	const int a = fixture::key_for_char('a'), b = fixture::key_for_char('b'), c_key = fixture::key_for_char('c');
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		area = nullptr;
		UiScript script;
		machine_frontend.covered_area = [](int *x, int *y, int *w, int *h) {
			if (area == nullptr)
				return 0;
			*x = area->x, *y = area->y, *w = area->width, *h = area->height;
			return 1;
		};
		// Space closes the information screen and each letter gives a new editor view. The area
		// changes between keys, so s[2] shows "a" uncovered, s[3] shows "ab" with the area set,
		// and the last screen shows "abc" with it gone.
		script.press(key::SPACE).press(a).then([&] { area = &c.covered; });
		script.press(b).then([&] { area = nullptr; });
		script.press(c_key).press(key::RETURN);
		ui_driver->info_screen("Behind", lines.c_str());
		char buffer[16] = "";
		EXPECT_EQ(ui_driver->edit_string("Name", buffer, sizeof buffer), 1);
		EXPECT_STREQ(buffer, "abc");
		ASSERT_TRUE(script.exact());
		const std::vector<fixture::UiScreen> &s = script.screens();
		const fixture::UiScreen &behind = s[0], &alone = s[2], &covered = s[3];
		EXPECT_EQ(alone.rows[12].substr(3, 34), "|a" + std::string(31, ' ') + "|");
		EXPECT_EQ(covered.rows[(size_t)c.top].substr(3, 34), "+Name" + std::string(28, '-') + "+") << covered.dump();
		EXPECT_EQ(covered.rows[(size_t)c.top + 1].substr(3, 34), "|ab" + std::string(30, ' ') + "|");
		EXPECT_EQ(covered.inverse[(size_t)c.top + 1].substr(6, 1), "#") << "the cursor";
		// Of the box's usual rows 11 to 13, those outside its new place must match the screen
		// behind. With the box at 9, row 11 still belongs to it and only 12 and 13 are compared.
		for (int r = 11; r < 14; r++)
			if (r < c.top || r > c.top + 2) {
				EXPECT_EQ(covered.rows[(size_t)r], behind.rows[(size_t)r]) << "the box left row " << r;
			}
		// back in its place: the rows it stood on while covered are as before
		const fixture::UiScreen &back = script.last_screen();
		EXPECT_EQ(back.rows[12].substr(3, 34), "|abc" + std::string(29, ' ') + "|");
		// The reverse check: rows used only while the box was moved must show the background
		// again, for example 9 and 10 after the box stood at 9.
		for (int r = c.top; r < c.top + 3; r++)
			if (r < 11 || r > 13) {
				EXPECT_EQ(back.rows[(size_t)r], behind.rows[(size_t)r]) << "the box left row " << r;
			}
	}
}

TEST_F(UiFileSelector, SaveNameEntry)
{
	char dirs[1][UI_PATH_SIZE];
	snprintf(dirs[0], UI_PATH_SIZE, "%s", root.c_str());
	struct Case {
		const char *what;
		std::string start;
		std::vector<int> keys;
		int result;
		std::string path;
	};
	// Starts with the separator because the field is prefilled with the directory exactly as
	// listed, without one at its end.
	std::vector<int> typed;
	for (char c : std::string("/new.atr"))
		typed.push_back(fixture::key_for_char(c));
	typed.push_back(key::RETURN);
	// A refused name, whether empty or ending in a separator, returns 0 and leaves path as it was
	// given. In the Tab case three Downs reach [Games], Return enters it, Space takes it, and the
	// last Return accepts the name kept from before.
	const Case cases[] = {
		{"starts with the first directory as it stands", "", typed, 1, root + "/new.atr"},
		{"Return on a directory name", "", {fixture::key_for_char('/'), key::RETURN}, 0, ""},
		{"Return on nothing", "x", {key::BACKSPACE, key::RETURN}, 0, "x"},
		{"Tab picks the directory, the name stays", root + "/name.atr",
		 {key::TAB, key::DOWN, key::DOWN, key::DOWN, key::RETURN, key::SPACE, key::RETURN}, 1,
		 root + "/Games/name.atr"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		char path[UI_PATH_SIZE];
		snprintf(path, sizeof path, "%s", c.start.c_str());
		UiScript script(c.keys);
		EXPECT_EQ(ui_driver->get_save_filename(path, dirs, 1), c.result);
		EXPECT_EQ(std::string(path), c.path);
		EXPECT_TRUE(script.exact());
		EXPECT_EQ(script.screens()[0].rows[11].substr(1, 38),
		          "+Save as ([Tab] = directory locator)-+");
	}
	// no directory list: the working directory with a "/"
	fixture::ChangeDir cd(root);
	char path[UI_PATH_SIZE] = "";
	UiScript script({key::ESCAPE});
	EXPECT_EQ(ui_driver->get_save_filename(path, nullptr, 0), 0);
	// Asked from the system and not taken from root, because the working directory may be reported
	// under another name when the temporary path goes through a symbolic link.
	std::string shown = std::filesystem::current_path().string() + "/";
	// This box has 36 cells inside and the cursor needs one after the text, so only a shorter path
	// is shown whole.
	if (shown.size() < 36) {
		EXPECT_EQ(script.screens()[0].rows[12].substr(2, shown.size()), shown);
	}
}

TEST_F(UiDriverTest, MessagesAndInformationScreens)
{
	std::string lines = "First line";
	// Added as a character of its own: a zero byte inside a literal appended as a C string would
	// end it there.
	lines += '\0';
	lines += '\0';  // an empty row
	lines += std::string(50, 'w') + "!";
	lines += '\0';
	for (int i = 0; i < 25; i++) {
		lines += "more " + std::to_string(i);
		lines += '\0';
	}
	lines += "\n";
	UiScript script({key::SPACE, key::RETURN});
	// The return value is the key that closed the screen.
	EXPECT_EQ(ui_driver->info_screen("Info", lines.c_str()), ' ');
	EXPECT_EQ(ui_driver->message("Something happened"), UI_KEY_RETURN);
	ASSERT_TRUE(script.exact());
	const fixture::UiScreen &info = script.screens()[0];
	EXPECT_EQ(info.line(0), "Info");
	EXPECT_EQ(info.line(2), "First line");
	EXPECT_EQ(info.line(3), "");
	// 51 characters are cut to the first 17 and the last 18, the latter being 17 w's and the "!".
	EXPECT_EQ(info.line(4), std::string(17, 'w') + "..." + std::string(17, 'w') + "!");
	// The first three rows take 2 to 4, so "more 0" is in row 5 and "more 16" in row 21. The
	// remaining eight are dropped, as row 22 belongs to the prompt.
	EXPECT_EQ(info.line(21), "more 16") << "rows past the box are not drawn";
	EXPECT_EQ(info.rows[22].substr(7, 25), "Press any key to continue");
	EXPECT_EQ(info.inverse[22].substr(7, 25), std::string(25, '#'));
	EXPECT_EQ(info.rows[23], "+" + std::string(38, '-') + "+");
	const fixture::UiScreen &message = script.screens()[1];
	EXPECT_EQ(message.rows[22].substr(11, 18), "Something happened");
	EXPECT_EQ(message.inverse[22].substr(11, 18), std::string(18, '#'));
	EXPECT_EQ(message.line(2), "First line") << "a message draws over the screen it was given";
}

// A held key: taken at once, again 21 ticks later, then every 4; a release restores the
// long delay, also one that comes while the reader waits for the next key.
TEST_F(UiDriverTest, HeldKeysRepeat)
{
	std::vector<std::string> names(40, "entry");
	std::vector<UiMenuItem> items;
	for (int i = 0; i < 40; i++)
		items.push_back({UI_ITEM_ACTION, (int16_t)i, nullptr, names[(size_t)i].c_str(), nullptr});
	items.push_back({0, 0, nullptr, nullptr, nullptr});
	// The key is down from the tick from up to, but not including, the tick to.
	struct Held {
		int from, to;  // ticks
	};
	struct Case {
		const char *what;
		std::vector<Held> down;
		std::vector<int> shown;  // the ticks at which a key was taken, after the first screen at 0
	} cases[] = {
		{"held twice", {{5, 40}, {50, 75}}, {0, 5, 26, 30, 34, 38, 50, 71}},
		// let go just after a repeat was due, then a short press: taken once
		{"let go while the reader waits", {{5, 38}, {45, 55}}, {0, 5, 26, 30, 34, 45}},
	};
	// The hooks below are lambdas without captures, so the clock, the record and the key plan they
	// share have to be static.
	static int ticks;
	static std::vector<int> shown;
	static const std::vector<Held> *down;
	// The whole set of hooks is put back at the end, because down points into the local cases and
	// must not be read after this test.
	MachineFrontend saved = machine_frontend;
	// Time moves only when the UI paces itself, so the ticks do not depend on the speed of the
	// computer. Every displayed frame records the tick it came at, and Escape at tick 80 ends the
	// menu.
	machine_frontend.pace_ui = [] { ticks++; };
	machine_frontend.display_frame = [] { shown.push_back(ticks); };
	machine_frontend.poll_keycode = [] {
		for (const Held &h : *down)
			if (ticks >= h.from && ticks < h.to)
				return fixture::ui_key::DOWN;
		return ticks == 80 ? fixture::ui_key::ESCAPE : MACHINE_KEY_NONE;
	};
	for (const Case &c : cases) {
		ticks = 0;
		shown.clear();
		down = &c.down;
		// Each case has to begin with the long delay, whatever the previous select left in this
		// global.
		ui_key_repeat = 20;
		EXPECT_EQ(ui_driver->select("Hold", 0, 0, items.data(), nullptr), -1) << c.what;
		EXPECT_EQ(shown, c.shown) << c.what;
	}
	machine_frontend = saved;
}

TEST_F(UiDriverTest, SpecialKeysCloseEveryScreen)
{
	std::vector<UiMenuItem> items = {{UI_ITEM_ACTION, 0, nullptr, "zero", nullptr},
	                                 {UI_ITEM_ACTION, 1, nullptr, "one", nullptr},
	                                 {0, 0, nullptr, nullptr, nullptr}};
	struct Case {
		int code, action;
	};
	const Case cases[] = {{MACHINE_KEY_SCREENSHOT_INTERLACED, UI_MENU_SAVE_SCREENSHOT_INTERLACED},
	                      {MACHINE_KEY_SCREENSHOT, UI_MENU_SAVE_SCREENSHOT},
	                      {MACHINE_KEY_EXIT, UI_MENU_EXIT},
	                      {MACHINE_KEY_COLDSTART, UI_MENU_COLD_START},
	                      {MACHINE_KEY_WARMSTART, UI_MENU_WARM_START}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.code);
		// The script holds one key for three calls. The first call uses it, returns -1 as for
		// Escape and records the action; the editor and the number chooser then give up without
		// showing a screen or needing a key.
		UiScript script({c.code});
		EXPECT_EQ(ui_driver->select("Menu", 0, 1, items.data(), nullptr), -1);
		EXPECT_EQ(ui_pending_action, c.action);
		char text[16] = "kept";
		EXPECT_EQ(ui_driver->edit_string("Edit", text, sizeof text), 0) << "every later read is Escape";
		EXPECT_EQ(ui_driver->select_int(3, 1, 5), 3);
		EXPECT_EQ(script.shows, 1) << "nothing more is shown";
		EXPECT_TRUE(script.exact());
		// Left set, the action would close the next case's menu before its own key was read.
		ui_pending_action = -1;
	}
	// the menu key itself and BREAK do nothing inside the menus
	UiScript script({MACHINE_KEY_UI, MACHINE_KEY_BREAK, key::UP, key::RETURN});
	// The first two keys leave the cursor on "one". Up then moves it to "zero", and Return gives
	// 0.
	EXPECT_EQ(ui_driver->select("Menu", 0, 1, items.data(), nullptr), 0);
	EXPECT_EQ(ui_pending_action, -1);
	EXPECT_TRUE(script.exact());
}

// The menus use the current machine's character set, and the built-in OS's when the
// machine has none, so they are never blank.
TEST(UiFont, FollowsTheMachineAndFallsBack)
{
	uint8_t builtin[1024];
	mem_charset_to_atascii(machine_builtin_os, builtin);
	std::vector<unsigned char> xl = fixture::read_file(fixture::testdata_path("roms/atarixl.rom"));
	uint8_t rom[1024];
	mem_charset_to_atascii(xl.data() + 0x2000, rom);
	// The two sets must differ, or the comparisons below could not tell which one was loaded.
	ASSERT_NE(memcmp(builtin, rom, 1024), 0);

	{
		fixture::HeadlessMachine m(fixture::xl_with_free_roms(false));
		ui_driver->init();
		EXPECT_EQ(memcmp(ui_font, rom, 1024), 0);
	}
	{
		fixture::HeadlessMachine m(fixture::xl_without_roms());
		ui_driver->init();
		EXPECT_EQ(memcmp(ui_font, builtin, 1024), 0) << "the same machine type with the replacement OS";
		// Changing the type takes effect in two steps: machine_setup applies it, and init then
		// reads the character set of the result.
		machine_type = MACHINE_TYPE_OSB;
		machine_setup();
		ui_driver->init();
		EXPECT_EQ(memcmp(ui_font, builtin, 1024), 0) << "the replacement OS's own set";
		// a 5200 whose ROM did not load: nothing at F800
		machine_type = MACHINE_TYPE_5200;
		EXPECT_EQ(machine_setup(), 0);
		// Clears the 1024 bytes at F800 so that nothing left in memory there can be taken for a
		// character set, which forces the fallback to the built-in one.
		memset(&mem_ram[0xF800], 0, 0x400);
		ui_driver->init();
		EXPECT_EQ(memcmp(ui_font, builtin, 1024), 0);
	}
	// Comes after a fallback on purpose: ui_font still holds the built-in set, and init has to
	// replace it with the new machine's.
	fixture::HeadlessMachine m(fixture::xl_with_free_roms(false));
	ui_driver->init();
	EXPECT_EQ(memcmp(ui_font, rom, 1024), 0) << "reloaded for the new machine";
}

} // namespace

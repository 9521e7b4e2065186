// The text editor: files loaded, edited and saved as byte tables (LF and CRLF, long
// lines, long words, blanks at the wrap, control characters, the limits), a lossless
// round trip of every kind of line, the editing operations and the clipboard on the
// buffer, and the editor itself driven by scripted buttons.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "frontend/editor.h"
#include "frontend/fe_game.h"
#include "frontend/vkbd.h"
#include "tests/frontend/fe_fixture.h"
#include "tests/support/machine_fixture.h"

namespace {

using fefix::press;
using fefix::repeat;
using fefix::rest;
using fefix::Step;

std::string bytes_of(const std::string &path)
{
	std::vector<unsigned char> b = fixture::read_file(path);
	return std::string(b.begin(), b.end());
}

// the rows as text, a soft row marked with its separator in brackets after it
std::vector<std::string> rows()
{
	std::vector<std::string> out;
	for (const EditorLine &l : editor_state.lines)
		out.push_back(l.text + ((l.flags & EDITOR_SOFT) ? "[" + l.sep + "]" : ""));
	return out;
}

std::string letters(size_t n, char first = 'a')
{
	std::string s;
	for (size_t i = 0; i < n; i++)
		s += (char)(first + i % 26);
	return s;
}

// words of five letters and a blank, n characters in all
std::string words(size_t n)
{
	std::string s;
	for (size_t i = 0; i < n; i++)
		s += i % 6 == 5 ? ' ' : (char)('a' + i % 7);
	return s;
}

class EditorBuffer : public fefix::FrontEnd {
protected:
	void SetUp() override
	{
		FrontEnd::SetUp();
		editor_create_state();
		snprintf(fe_state.base_dir, sizeof fe_state.base_dir, "%s", dir_.path().c_str());
		snprintf(fe_state.game_name, sizeof fe_state.game_name, "game");
	}
	// load bytes from a file, save them back; the rows in between
	std::string round_trip(const std::string &bytes, std::vector<std::string> *loaded = nullptr)
	{
		std::string path = dir_.write("in.txt", bytes);
		EXPECT_EQ(editor_load_file(path.c_str()), 0);
		if (loaded != nullptr)
			*loaded = rows();
		std::string out = dir_.file("out.txt");
		EXPECT_EQ(editor_save_file(out.c_str()), 0);
		struct stat st;
		return stat(out.c_str(), &st) == 0 ? bytes_of(out) : "<removed>";
	}
	fixture::TempDir dir_;
};

TEST_F(EditorBuffer, LoadAndSaveByteTable)
{
	const std::string a66 = letters(66), a150 = letters(150);
	struct Case {
		const char *what;
		std::string in;
		std::vector<std::string> rows;
		std::string out;
	} cases[] = {
		{"a line end gives no extra row", "abc\r\n", {"abc"}, "abc\r\n"},
		{"LF lines, written with CR LF", "abc\n\n", {"abc", ""}, "abc\r\n\r\n"},
		{"no line end at the end", "abc", {"abc"}, "abc\r\n"},
		{"a lone CR ends a line too", "one\rtwo\r\n", {"one", "two"}, "one\r\ntwo\r\n"},
		{"a word longer than a row is cut, and joined back",
		 a150 + "\r\n", {a150.substr(0, 66) + "[]", a150.substr(66, 66) + "[]", a150.substr(132)}, a150 + "\r\n"},
		{"wrapped at the blank that lets the row fit", letters(60) + " " + letters(9, 'n') + "\r\n",
		 {letters(60) + "[ ]", letters(9, 'n')}, letters(60) + " " + letters(9, 'n') + "\r\n"},
		{"the blanks at a break are kept", a66 + "   xyz\r\n", {a66 + "[   ]", "xyz"}, a66 + "   xyz\r\n"},
		{"blanks after a full row: an empty row for the cursor", a66 + "  \r\n", {a66 + "[  ]", ""}, a66 + "  \r\n"},
		{"control characters become blanks, tabs stay", "bel\atab\there\r\n", {"bel tab\there"}, "bel tab\there\r\n"},
		{"a tab is a blank the wrap breaks at", letters(64) + "\t" + "xyz\r\n", {letters(64) + "[\t]", "xyz"},
		 letters(64) + "\txyz\r\n"},
		{"an empty text removes its file", "", {""}, "<removed>"},
		{"only an empty line removes it too", "\r\n", {""}, "<removed>"},
	};
	for (const Case &c : cases) {
		std::vector<std::string> loaded;
		EXPECT_EQ(round_trip(c.in, &loaded), c.out) << c.what;
		EXPECT_EQ(loaded, c.rows) << c.what;
	}
}

// A file of every kind of line comes back byte for byte.
TEST_F(EditorBuffer, LosslessRoundTrip)
{
	std::string text;
	for (const std::string &line :
	     {std::string(""), std::string("short"), letters(66), letters(67), letters(150), words(200), letters(60) + "    " + letters(20),
	      std::string("tab\tin\tit"), std::string("   leading blanks"), std::string("trailing blanks   "), letters(66) + "   ",
	      std::string(70, ' '), words(2047), letters(2047), words(5000), letters(3000), std::string(""),
	      std::string("\xC3\xA9t\xC3\xA9 8-bit bytes \xE9\xFF")})
		text += line + "\r\n";
	std::vector<std::string> loaded;
	EXPECT_EQ(round_trip(text, &loaded), text);
	for (const std::string &row : loaded)
		EXPECT_LE(row.find('[') == std::string::npos ? row.size() : row.find('['), (size_t)EDITOR_WRAP_WIDTH);
	// saved and read again, the same rows
	std::vector<std::string> again;
	round_trip(text, &again);
	EXPECT_EQ(again, loaded);
}

TEST_F(EditorBuffer, LimitsHoldInEveryOperation)
{
	// a row takes no character past its limit
	ASSERT_NE(editor_set_line_text(0, std::string(EDITOR_MAX_LINE + 10, 'x').c_str()), nullptr);
	EXPECT_EQ(editor_state.lines[0].text.size(), (size_t)EDITOR_MAX_LINE);
	EXPECT_EQ(editor_insert_char_in_line(0, 5, 'y'), 0);
	EXPECT_EQ(editor_insert_char_in_line(1, EDITOR_MAX_COLUMN + 1, 'y'), 0);
	EXPECT_EQ(editor_insert_char_in_line(1, EDITOR_MAX_COLUMN, 'y'), 1) << "the last column fills the gap";
	EXPECT_EQ(editor_state.lines[1].text.size(), (size_t)EDITOR_MAX_LINE);
	// two rows that would not fit in one stay apart
	EXPECT_EQ(editor_join_lines(1), 0);
	EXPECT_EQ(editor_state.lines.size(), 2u);

	// the buffer takes no row past its limit
	EXPECT_EQ(editor_set_line_text(EDITOR_MAX_LINES, "x"), nullptr);
	ASSERT_NE(editor_set_line_text(EDITOR_MAX_LINES - 1, "last"), nullptr);
	EXPECT_EQ(editor_split_line(EDITOR_MAX_LINES - 1, 2), 0);
	editor_state.work = words(300);
	EXPECT_EQ(editor_wrap_from_line(10, -1), 10) << "no room: nothing is inserted";
	EXPECT_EQ(editor_state.lines.size(), (size_t)EDITOR_MAX_LINES);
	EXPECT_EQ(editor_state.lines.back().text, "last");
	editor_state.lines.resize(EDITOR_MAX_LINES - 2);
	EXPECT_EQ(editor_wrap_from_line(10, -1), 10) << "room for two of five rows: none is inserted";
	EXPECT_EQ(editor_state.lines.size(), (size_t)EDITOR_MAX_LINES - 2);

	// a file longer than the buffer fills it and stops
	std::string text;
	for (int i = 0; i < EDITOR_MAX_LINES + 100; i++)
		text += "l\n";
	std::string path = dir_.write("long.txt", text);
	EXPECT_EQ(editor_load_file(path.c_str()), 0);
	EXPECT_EQ(editor_state.lines.size(), (size_t)EDITOR_MAX_LINES);
	// and is never written over with what the buffer holds of it
	EXPECT_EQ(editor_options.truncated, 1);
	editor_insert_char('x');
	EXPECT_EQ(editor_save_file(path.c_str()), 1);
	EXPECT_EQ(bytes_of(path), text);
	// a file that just fits is whole
	text.resize((size_t)EDITOR_MAX_LINES * 2);
	dir_.write("long.txt", text);
	EXPECT_EQ(editor_load_file(path.c_str()), 0);
	EXPECT_EQ(editor_options.truncated, 0);
	EXPECT_EQ(editor_save_file(path.c_str()), 0);
}

// The operations as the buttons call them, on a buffer of four short lines and a
// wrapped paragraph.
TEST_F(EditorBuffer, EditingOperations)
{
	std::string path = dir_.write("t.txt", "a\r\nb\r\nc\r\nd\r\n" + words(100) + "\r\n");
	ASSERT_EQ(editor_load_file(path.c_str()), 0);
	EditorState &st = editor_state;
	auto at = [&](int row, int column) {
		st.row = row;
		st.column = column;
	};
	at(3, 0);
	editor_backspace();  // joins row 3 to row 2
	EXPECT_EQ(rows()[2], "cd");
	EXPECT_EQ(st.row, 2);
	EXPECT_EQ(st.column, 1);
	EXPECT_EQ(editor_options.modified, 1);
	editor_break_line();
	EXPECT_EQ(rows()[2], "c");
	EXPECT_EQ(rows()[3], "d");
	at(3, 1);
	editor_break_line();  // at the row's end: a new empty row
	EXPECT_EQ(rows()[4], "");
	EXPECT_EQ(st.row, 4);
	editor_backspace();
	editor_delete_block_part();  // at the row's end: the next row joins
	EXPECT_EQ(rows()[3].substr(0, 6), "d" + words(5));

	// in a wrapped paragraph, backspace at a row's start takes the blank before it
	auto paragraph = [&](int first) {
		std::string text;
		for (int r = first; r < (int)st.lines.size(); r++) {
			text += st.lines[(size_t)r].text + st.lines[(size_t)r].sep;
			if (!(st.lines[(size_t)r].flags & EDITOR_SOFT))
				break;
		}
		return text;
	};
	ASSERT_TRUE(st.lines[3].flags & EDITOR_SOFT);
	ASSERT_EQ(st.lines[3].sep, " ");
	std::string expected = paragraph(3);
	expected.erase(st.lines[3].text.size(), 1);
	at(4, 0);
	editor_backspace();
	EXPECT_EQ(paragraph(3), expected);

	// typing past the end of the last row fills the gap with blanks
	at((int)st.lines.size() - 1, (int)st.lines.back().text.size() + 3);
	editor_insert_char('z');
	EXPECT_EQ(st.lines.back().text.substr(st.lines.back().text.size() - 4), "   z");
}

// Copy, cut and paste: a cut over three rows pasted back restores them; a wrapped
// paragraph pasted elsewhere stays one paragraph; nothing is pasted while marking.
TEST_F(EditorBuffer, ClipboardCutPasteAndParagraphs)
{
	std::string path = dir_.write("t.txt", "one two\r\nthree\r\nfour five\r\n");
	ASSERT_EQ(editor_load_file(path.c_str()), 0);
	EditorState &st = editor_state;
	auto mark = [&](int sr, int sc, int er, int ec) {
		st.marking = 1;
		st.block_start_row = sr;
		st.block_start_column = sc;
		st.block_end_row = er;
		st.block_end_column = ec;
	};
	mark(0, 2, 0, 2);
	editor_copy_block();
	EXPECT_TRUE(editor_clipboard.empty()) << "a block whose ends are one place copies nothing";
	mark(0, 4, 2, 3);
	editor_cut_block();
	EXPECT_EQ(rows(), (std::vector<std::string>{"one  five"}));
	ASSERT_EQ(editor_clipboard.size(), 3u);
	EXPECT_EQ(editor_clipboard[0].text, "two");
	EXPECT_EQ(editor_clipboard[2].text, "four");
	EXPECT_EQ(st.row, 0);
	EXPECT_EQ(st.column, 4);
	st.marking = 1;
	editor_paste();
	EXPECT_EQ(rows(), (std::vector<std::string>{"one  five"})) << "no paste while marking";
	st.marking = 0;
	editor_paste();
	EXPECT_EQ(rows(), (std::vector<std::string>{"one two", "three", "four five"}));
	EXPECT_EQ(st.row, 2);
	EXPECT_EQ(st.column, 4);
	mark(1, 1, 1, 3);
	editor_copy_block();
	EXPECT_EQ(editor_clipboard.size(), 1u);
	EXPECT_EQ(editor_clipboard[0].text, "hre");

	// a paragraph of two rows copied whole and pasted on a new last row
	std::string para = words(100);
	path = dir_.write("p.txt", para + "\r\n\r\n");
	ASSERT_EQ(editor_load_file(path.c_str()), 0);
	ASSERT_EQ(st.lines.size(), 3u);
	mark(0, 0, 1, (int)st.lines[1].text.size() - 1);
	editor_copy_block();
	st.row = 2;
	st.column = 0;
	editor_paste();
	std::string out = dir_.file("p2.txt");
	ASSERT_EQ(editor_save_file(out.c_str()), 0);
	EXPECT_EQ(bytes_of(out), para + "\r\n" + para + "\r\n");
}

// Saving: a file that cannot be written keeps the text modified and leaves nothing
// behind; the comment flag follows the game's comment file only.
TEST_F(EditorBuffer, SavingTheCommentAndTheCheatList)
{
	mkdir(dir_.file("txt").c_str(), 0755);
	std::string comment = dir_.file("txt/game.txt"), cheats = dir_.file("cheat.txt");
	editor_new_text(comment.c_str());
	editor_insert_char('x');
	fe_state.comment_exists = 0;
	EXPECT_EQ(editor_save_file(comment.c_str()), 0);
	EXPECT_EQ(fe_state.comment_exists, 1);
	EXPECT_EQ(editor_options.modified, 0);
	editor_insert_char('y');
	EXPECT_EQ(editor_save_file(cheats.c_str()), 0);
	fe_state.comment_exists = 0;
	EXPECT_EQ(editor_save_file(cheats.c_str()), 0);
	EXPECT_EQ(fe_state.comment_exists, 0) << "the cheat list is no comment";
	EXPECT_EQ(bytes_of(cheats), "xy\r\n");

	struct stat st;
	std::string nowhere = dir_.file("missing/game.txt");
	editor_insert_char('z');
	EXPECT_EQ(editor_save_file(nowhere.c_str()), 1);
	EXPECT_EQ(editor_options.modified, 1) << "still to be saved";
	// a file that cannot be replaced leaves no part of the new copy behind
	std::string taken = dir_.file("adir");
	mkdir(taken.c_str(), 0755);
	EXPECT_EQ(editor_save_file(taken.c_str()), 1);
	EXPECT_EQ(fixture::run_command("ls -A " + dir_.path() + " | grep -c '^adir.'"), "0\n");

	editor_new_text(comment.c_str());
	EXPECT_EQ(editor_save_file(comment.c_str()), 0);
	EXPECT_NE(stat(comment.c_str(), &st), 0) << "an empty comment removes its file";
	EXPECT_EQ(fe_state.comment_exists, 0);
}

class EditorScreen : public fefix::FrontEnd {
protected:
	void SetUp() override
	{
		FrontEnd::SetUp();
		editor_first_run = 1;
		snprintf(fe_state.base_dir, sizeof fe_state.base_dir, "%s", dir_.path().c_str());
		snprintf(fe_state.game_name, sizeof fe_state.game_name, "game");
		mkdir(dir_.file("txt").c_str(), 0755);
		path_ = dir_.file("txt/game.txt");
		vkbd_shift = vkbd_numbers = 0;
		vkbd_note_buttons(0);
	}
	void edit(const std::vector<Step> &steps)
	{
		fefix::Script script(steps);
		editor_run(path_.c_str());
		EXPECT_EQ(script.left(), 0u) << "the editor was left before the script ended";
	}
	fixture::TempDir dir_;
	std::string path_;
};


// A new comment: leaving at once writes nothing; one letter typed on the keyboard and
// SELECT create the file; opened again, the text is where it was left, not read again.
TEST_F(EditorScreen, NewCommentTypedOnTheKeyboard)
{
	struct stat st;
	edit({rest([] { EXPECT_EQ(rows(), std::vector<std::string>{""}); }), press(PAD_SELECT)});
	EXPECT_NE(stat(path_.c_str(), &st), 0);
	uint16_t cyan = draw_map_rgb(0, 255, 255);
	edit({rest(), press(PAD_START), rest(), press(PAD_Y), rest(), press(PAD_A),
	      rest([&] {
		      EXPECT_EQ(rows(), std::vector<std::string>{"mn"});
		      EXPECT_EQ(editor_state.column, 2);
		      EXPECT_GT(fefix::count_colour(2, 0, 12, 10, cyan), 10) << "the letters";
	      }),
	      press(PAD_START), rest(), press(PAD_SELECT)});
	EXPECT_EQ(bytes_of(path_), "mn\r\n");
	EXPECT_EQ(fe_state.comment_exists, 1);
	dir_.write("txt/game.txt", "changed behind the editor's back\r\n");
	edit({rest([] {
		      EXPECT_EQ(rows(), std::vector<std::string>{"mn"});
		      EXPECT_EQ(editor_state.column, 2);
	      }),
	      press(PAD_SELECT)});
	EXPECT_EQ(bytes_of(path_), "changed behind the editor's back\r\n") << "nothing changed: nothing written";
}

// Buttons: a held RIGHT moves every 150 ms; LEFT+L and RIGHT+L go to the row's ends;
// past the last row's end A inserts blanks up to the cursor; B breaks the line;
// R+SELECT marks, R+B cuts, R+A pastes.
TEST_F(EditorScreen, ButtonCommands)
{
	dir_.write("txt/game.txt", letters(40) + "\r\nend\r\n");
	const uint32_t L = PAD_L, R = PAD_R;
	edit({rest(),
	      {PAD_RIGHT, 1000, [] { EXPECT_EQ(editor_state.column, 7); }},
	      rest(),
	      press(L | PAD_RIGHT, [] { EXPECT_EQ(editor_state.column, 40); }),
	      rest(),
	      press(R | PAD_SELECT),  // marking from the row's end
	      rest(),
	      press(PAD_LEFT),
	      rest(),
	      press(PAD_LEFT),
	      rest(),
	      press(R | PAD_B, [] {
		      EXPECT_EQ(editor_state.lines[0].text, letters(38));
		      EXPECT_EQ(editor_clipboard.size(), 1u);
	      }),
	      rest(),
	      press(PAD_DOWN),
	      rest(),
	      press(L | PAD_RIGHT),
	      rest(),
	      press(PAD_RIGHT),
	      rest(),
	      press(PAD_RIGHT),
	      rest(),
	      press(PAD_A, [] { EXPECT_EQ(editor_state.lines[1].text, "end   "); }),
	      rest(),
	      press(R | PAD_A, [] { EXPECT_EQ(editor_state.lines[1].text, "end   mn"); }),
	      rest(),
	      press(L | PAD_LEFT),
	      rest(),
	      press(PAD_B, [] { EXPECT_EQ(rows(), (std::vector<std::string>{letters(38), "", "end   mn"})); }),
	      rest(),
	      press(PAD_SELECT)});
	EXPECT_EQ(bytes_of(path_), letters(38) + "\r\n\r\nend   mn\r\n");
}

// A file that cannot be written is reported in red and stays modified in the buffer.
TEST_F(EditorScreen, FailedSaveIsReported)
{
	path_ = dir_.file("gone/game.txt");
	edit({rest(), press(PAD_A), rest(), press(PAD_SELECT)});
	EXPECT_GT(fefix::count_paused_colour(140, 115, 100, 10, draw_map_rgb(255, 0, 0)), 0);
	EXPECT_EQ(editor_options.modified, 1);
	EXPECT_EQ(rows(), std::vector<std::string>{" "});
}

// The cursor commands from a place on a text of short and empty rows, through the
// buttons: up and down with the goal column, the row ends, pages, words, and the L and
// R combinations.
TEST_F(EditorScreen, CursorCommandsTable)
{
	std::string text = "alpha beta gamma\r\nhi\r\n\r\na much longer row with words\r\n";
	for (int i = 4; i < 40; i++)
		text += "line " + std::to_string(i) + "\r\n";
	const uint32_t L = PAD_L, R = PAD_R, UP = PAD_UP, DOWN = PAD_DOWN, LEFT = PAD_LEFT, RIGHT = PAD_RIGHT;
	struct Case {
		int row, column;
		std::vector<uint32_t> presses;
		int to_row, to_column;
	} cases[] = {
		// up and down: a shorter row's end, the goal column kept over an empty row
		{0, 10, {DOWN}, 1, 2},
		{0, 10, {DOWN, DOWN, DOWN}, 3, 2},
		{3, 10, {UP}, 2, 0},
		{3, 10, {UP, DOWN}, 3, 10},
		{1, 1, {UP}, 0, 1},
		{0, 3, {UP}, 0, 3},
		{39, 2, {DOWN}, 39, 2},
		// sent to a row's end, the cursor stays at row ends going down
		{0, 5, {L | RIGHT, DOWN, DOWN, DOWN}, 3, 28},
		{3, 5, {L | RIGHT, UP, UP, UP}, 0, 16},
		// left and right over the row ends
		{1, 0, {LEFT}, 0, 16},
		{1, 2, {RIGHT}, 2, 0},
		{0, 0, {LEFT}, 0, 0},
		// pages of 24 rows keep the column, within the text
		{0, 12, {R | DOWN}, 24, 12},
		{30, 3, {R | DOWN}, 39, 3},
		{30, 3, {R | UP}, 6, 3},
		{30, 3, {R | UP, R | UP}, 0, 3},
		// words, within the row
		{0, 0, {R | RIGHT}, 0, 6},
		{0, 0, {R | RIGHT, R | RIGHT, R | RIGHT}, 0, 16},
		{0, 0, {R | RIGHT, R | RIGHT, R | RIGHT, R | RIGHT}, 0, 16},
		{0, 8, {R | RIGHT}, 0, 11},
		{0, 16, {R | LEFT}, 0, 11},
		{0, 8, {R | LEFT}, 0, 6},
		{0, 16, {R | LEFT, R | LEFT, R | LEFT, R | LEFT}, 0, 0},
		// the L combinations
		{3, 5, {L | UP}, 0, 0},
		{3, 5, {L | DOWN}, 39, 0},
		{3, 5, {L | RIGHT}, 3, 28},
		{3, 5, {L | LEFT}, 3, 0},
		{3, 5, {L | PAD_X}, 0, 0},
		{3, 5, {L | PAD_B}, 39, 0},
		{3, 5, {L | PAD_A}, 3, 28},
		{3, 5, {L | PAD_Y}, 3, 0},
	};
	for (const Case &c : cases) {
		dir_.write("txt/game.txt", text);
		editor_create_state();
		editor_first_run = 0;
		ASSERT_EQ(editor_load_file(path_.c_str()), 0);
		editor_state.row = c.row;
		editor_state.column = editor_state.goal_column = c.column;
		editor_keep_in_view(EDITOR_VIEW_NORMAL);
		std::vector<Step> steps = {rest()};
		for (uint32_t p : c.presses) {
			steps.push_back(press(p));
			steps.push_back(rest());
		}
		steps.push_back(press(PAD_SELECT));
		edit(steps);
		EXPECT_EQ(editor_state.row, c.to_row) << "from " << c.row << "," << c.column << " after " << c.presses.size();
		EXPECT_EQ(editor_state.column, c.to_column) << "from " << c.row << "," << c.column << " after " << c.presses.size();
		EXPECT_EQ(bytes_of(path_), text) << "moves change nothing";
	}
}

// The keyboard's delete key (9) takes the character before the cursor, its tab (24, in
// the numbers layout) inserts a tab.
TEST_F(EditorScreen, KeyboardDeleteAndTabCodes)
{
	struct Case {
		std::vector<uint32_t> keys;  // between the START that shows the keyboard and the one that hides it
		std::string row;
		int column;
	} cases[] = {
		{{PAD_X}, "alph beta", 4},
		{{PAD_X, PAD_X}, "alp beta", 3},
		{{PAD_L, PAD_LEFT | PAD_X}, "alpha\t beta", 6},
		{{PAD_L, PAD_X}, "alph beta", 4},  // the numbers layout's delete
	};
	for (const Case &c : cases) {
		dir_.write("txt/game.txt", "alpha beta\r\n");
		editor_create_state();
		editor_first_run = 0;
		ASSERT_EQ(editor_load_file(path_.c_str()), 0);
		editor_state.column = editor_state.goal_column = 5;
		vkbd_shift = vkbd_numbers = 0;
		std::vector<Step> steps = {rest(), press(PAD_START), rest()};
		for (uint32_t k : c.keys) {
			steps.push_back(press(k));
			steps.push_back(rest());
		}
		steps.push_back(press(PAD_START));
		steps.push_back(rest());
		steps.push_back(press(PAD_SELECT));
		edit(steps);
		EXPECT_EQ(rows(), std::vector<std::string>{c.row});
		EXPECT_EQ(editor_state.column, c.column) << c.row;
		EXPECT_EQ(bytes_of(path_), c.row + "\r\n");
	}
}

// A held button repeats every 150 ms; a reading more than 300 ms after the last (a pass
// that took long) switches to the fast pace of one every 10 ms, and a new press is at
// the normal pace again.
TEST_F(EditorScreen, HeldButtonTurnsFastAfter300Milliseconds)
{
	dir_.write("txt/game.txt", std::string(60, 'x') + "\r\n");
	int fast = 0;
	edit({rest(),
	      {PAD_RIGHT, 400, [] {
		       EXPECT_EQ(editor_state.column, 3) << "at 0, 151 and 302 ms";
		       fefix::fake_ms += 400;  // the next reading comes late
	       }},
	      {PAD_RIGHT, 100, [&] {
		       fast = editor_state.column;
		       // late, then every 10 ms and the few the drawing takes
		       EXPECT_GE(fast, 3 + 1 + 8);
		       EXPECT_LE(fast, 3 + 1 + 9);
	       }},
	      rest(),
	      {PAD_RIGHT, 200, [&] { EXPECT_EQ(editor_state.column, fast + 2) << "at 0 and about 150 ms"; }},
	      rest(),
	      press(PAD_SELECT)});
}

// At the row limit an edit whose paragraph would need one more row is refused, typing
// and pasting alike, and the text stays whole; an edit that fits is made and saved. A
// file longer than the buffer is never written over.
TEST_F(EditorScreen, AtTheRowLimitEditsThatNeedARowAreRefused)
{
	std::string text;
	for (int i = 0; i < EDITOR_MAX_LINES - 1; i++)
		text += "l\r\n";
	const std::string last = std::string(60, 'a') + " bbbbb";  // a full row
	dir_.write("txt/game.txt", text + last + "\r\n");
	const uint32_t L = PAD_L, R = PAD_R;
	auto unchanged = [&] {
		EXPECT_EQ(editor_state.lines.size(), (size_t)EDITOR_MAX_LINES);
		EXPECT_EQ(editor_state.lines.back().text, last);
		EXPECT_EQ(editor_options.modified, 0);
	};
	edit({rest(), press(L | PAD_DOWN), rest(),
	      press(PAD_A), rest([&] {
		      unchanged();
		      EXPECT_EQ(editor_state.row, EDITOR_MAX_LINES - 1);
		      EXPECT_EQ(editor_state.column, 0);
	      }),
	      press(PAD_UP), rest(), press(R | PAD_SELECT), rest(), press(PAD_RIGHT), rest(),
	      press(R | PAD_X, [] { EXPECT_EQ(editor_clipboard.size(), 1u); }), rest(),
	      press(PAD_DOWN), rest(), press(R | PAD_A), rest(unchanged),
	      press(PAD_Y), rest([&] { EXPECT_EQ(editor_state.lines.back().text, last.substr(1)); }),
	      press(PAD_SELECT)});
	EXPECT_EQ(bytes_of(path_), text + last.substr(1) + "\r\n");

	// one row more than the buffer holds: the change cannot be saved, and says so
	dir_.write("txt/game.txt", text + "l\r\n" + last + "\r\n");
	editor_first_run = 1;
	edit({rest(), press(PAD_Y), rest(), press(PAD_SELECT),
	      rest([] { EXPECT_GT(fefix::count_paused_colour(140, 115, 100, 10, draw_map_rgb(255, 0, 0)), 0); })});
	EXPECT_EQ(bytes_of(path_), text + "l\r\n" + last + "\r\n");
	EXPECT_EQ(editor_options.modified, 1);
}

} // namespace

// Cheats: the search finds a running 6502 program's lives in a few visits of the cheat
// screen and pins them with a cheat the program then reads; the screen's rows on
// prepared memory (matches, adding into empty or selected slots, all on or off, values,
// deleting, the messages); the cheat list read from "cheat.txt" and imported, an empty
// one included; and through the buttons the Import row's slot, the list read again after
// "Edit", "Load cheat" and the keyboard menu on L.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "core/memory.h"
#include "frontend/browser.h"
#include "frontend/cheat.h"
#include "frontend/editor.h"
#include "frontend/fe_game.h"
#include "frontend/menu.h"
#include "tests/frontend/fe_fixture.h"
#include "tests/support/headless_machine.h"

namespace {

using fefix::press;
using fefix::repeat;
using fefix::rest;
using fefix::Step;

const uint32_t UP = PAD_UP, DOWN = PAD_DOWN, LEFT = PAD_LEFT, RIGHT = PAD_RIGHT;
const uint32_t A = PAD_A, B = PAD_B, Y = PAD_Y, L = PAD_L, SELECT = PAD_SELECT;
const uint16_t LIVES = 0x0680, SEEN = 0x0681, OVER = 0x0682;
enum { ROW_OLD, ROW_NEW, ROW_POKE, ROW_ADD, ROW_SAVE_RAM, ROW_ENABLE, ROW_ALL, ROW_VALUE, ROW_IMPORT, ROW_EDIT,
       ROW_DELETE, ROW_LOAD, ROW_SAVE, ROW_RESET, ROW_BACK };


class Cheats : public fefix::FrontEnd {
protected:
	void SetUp() override
	{
		FrontEnd::SetUp();
		snprintf(fe_state.base_dir, sizeof fe_state.base_dir, "%s", base_.path().c_str());
		mkdir(base_.file("cht").c_str(), 0755);
		fe_set_current_game("game");
		memset(fe_state.cheats, 0, sizeof fe_state.cheats);
		cheat_snapshot.clear();
		cheat_old_value = cheat_new_value = cheat_poke_value = 3;
		cheat_menu_row = 11;
		cheat_selected_slot = 0;
		cheat_list_count = -1;
	}
	void visit(const std::vector<Step> &steps)
	{
		fefix::Script script(steps);
		EXPECT_EQ(cheat_run_menu(), 1);
		EXPECT_EQ(script.left(), 0u) << "the screen was left before the script ended";
	}
	fixture::TempDir base_;
};

bool has_match(uint16_t address)
{
	int shown = std::min(cheat_match_count, CHEAT_MATCHES_KEPT);
	return std::find(cheat_matches, cheat_matches + shown, address) != cheat_matches + shown;
}

// The search as a player makes it: a look at the memory while the game has five lives,
// then, each time one was lost, a visit that keeps the addresses that went from the old
// count to the new one. A few visits leave the lives alone; a cheat then holds them at 9.
TEST_F(Cheats, SearchFindsAndPinsARunningProgramsLives)
{
	fixture::HeadlessMachine m(fixture::xl_with_free_roms(false));
	m.run_frames(120);
	fixture::load_program("cheat_lives", 0x2000, 0x2000);
	m.run_frames(2);
	ASSERT_EQ(m.peek(LIVES), 5);

	// first visit: the snapshot; old 5, new 4
	std::vector<Step> steps = {rest()};
	repeat(steps, UP, 11);
	repeat(steps, RIGHT, 2);
	steps.push_back(press(DOWN));
	steps.push_back(rest());
	steps.push_back(press(RIGHT));
	steps.push_back(rest([] {
		EXPECT_EQ(cheat_old_value, 5);
		EXPECT_EQ(cheat_new_value, 4);
	}));
	steps.push_back(press(Y));
	visit(steps);

	// each time a life was lost: a look at the addresses that went from the old count to
	// the new one, and unless the lives stand alone, Save RAM and one less for both
	int searches = 0;
	bool found = false;
	for (int lives = 4; lives >= 1 && !found; lives--) {
		ASSERT_TRUE(m.run_until([&] { return m.peek(LIVES) == lives; }, 40));
		searches++;
		visit({rest([&] {
			       EXPECT_TRUE(has_match(LIVES)) << cheat_match_count << " matches";
			       found = cheat_match_count == 1;
		       }),
		       press(Y)});
		if (found)
			break;
		steps = {rest()};
		repeat(steps, DOWN, 3);
		steps.push_back(press(A));
		steps.push_back(rest([] { EXPECT_FALSE(has_match(LIVES)) << "the snapshot holds the new count now"; }));
		repeat(steps, UP, 4);
		repeat(steps, LEFT, 1);
		repeat(steps, DOWN, 1);
		repeat(steps, LEFT, 1);
		steps.push_back(press(Y));
		visit(steps);
	}
	ASSERT_TRUE(found) << "the lives never stood alone";
	EXPECT_GE(searches, 2) << "the bonus fell with the first life";
	EXPECT_LE(searches, 4) << "found in a few searches";

	// poke value 9 and add the cheat
	steps = {rest(), press(DOWN), rest()};
	repeat(steps, RIGHT, 6);
	steps.push_back(press(DOWN));
	steps.push_back(rest());
	steps.push_back(press(A, [] {
		const FeCheat &c = fe_state.cheats[0];
		EXPECT_EQ(c.type, 1);
		EXPECT_EQ(c.addr, LIVES);
		EXPECT_EQ(c.value, 9);
		EXPECT_STREQ(c.comment, "Cheat 0680");
	}));
	steps.push_back(rest());
	steps.push_back(press(Y));
	visit(steps);

	// every poll writes the cheat: the program reads 9 whenever it takes a life, for ever
	int taken = 0;
	for (int frame = 0; frame < 120; frame++) {
		cheat_apply();
		uint8_t before = m.peek(SEEN);
		m.run_frames(1);
		if (m.peek(LIVES) != 9) {
			taken++;
			EXPECT_EQ(m.peek(SEEN), 9) << "frame " << frame << ", seen before " << (int)before;
		}
	}
	EXPECT_GE(taken, 6);
	EXPECT_EQ(m.peek(OVER), 0);
}

// The rows on memory the test prepares: 12 matches, adding cheats into empty slots or
// the selected one, the values, all on or off, deleting, and the messages of empty slots.
TEST_F(Cheats, RowsOnPreparedMemory)
{
	cheat_snapshot.assign(65536, 0x55);
	std::vector<uint8_t> saved(mem_ram, mem_ram + 65536);
	memset(mem_ram, 0x55, 65536);
	const uint16_t changed[12] = {0x0100, 0x0200, 0x0300, 0x0400, 0x0500, 0x0600, 0x0700,
	                              0x3000, 0x4000, 0x5000, 0x6000, 0x7000};
	for (uint16_t a : changed) {
		cheat_snapshot[a] = 3;
		mem_ram[a] = 4;
	}
	cheat_old_value = 3;
	cheat_new_value = 4;
	cheat_count_matches();
	EXPECT_EQ(cheat_match_count, 12);
	EXPECT_TRUE(std::equal(cheat_matches, cheat_matches + 10, changed));

	auto act = [](int row, uint32_t buttons) {
		cheat_menu_row = row;
		return cheat_menu_buttons(buttons);
	};
	uint16_t yellow = draw_map_rgb(255, 255, 0);
	act(ROW_ENABLE, A);
	EXPECT_GT(fefix::count_paused_colour(190, 180, 90, 10, yellow), 0) << "Cheat is empty !";

	// seven empty slots get the seven lowest matches; the three used ones stay
	for (int i : {1, 4, 8})
		fe_state.cheats[i] = {2, (uint16_t)(0x9000 + i), 1, "kept"};
	cheat_poke_value = 0x63;
	act(ROW_ADD, B);
	const uint16_t filled[FE_CHEAT_COUNT] = {0x0100, 0x9001, 0x0200, 0x0300, 0x9004, 0x0400, 0x0500, 0x0600, 0x9008, 0x0700};
	for (int i = 0; i < FE_CHEAT_COUNT; i++) {
		EXPECT_EQ(fe_state.cheats[i].addr, filled[i]) << i;
		EXPECT_EQ(fe_state.cheats[i].value, i == 1 || i == 4 || i == 8 ? 1 : 0x63) << i;
	}
	EXPECT_STREQ(fe_state.cheats[0].comment, "Cheat 0100");
	// all in use: only the selected slot is replaced, by the lowest match
	cheat_selected_slot = 4;
	act(ROW_ADD, A);
	EXPECT_EQ(fe_state.cheats[4].addr, 0x0100);
	EXPECT_EQ(fe_state.cheats[4].type, 1);
	EXPECT_EQ(fe_state.cheats[5].addr, 0x0400);

	// LEFT and RIGHT choose the slot; A raises a value, B lowers it, both wrapping
	act(ROW_VALUE, RIGHT);
	EXPECT_EQ(cheat_selected_slot, 5);
	fe_state.cheats[5].value = 0xFF;
	act(ROW_VALUE, A);
	EXPECT_EQ(fe_state.cheats[5].value, 0x00);
	act(ROW_VALUE, B);
	EXPECT_EQ(fe_state.cheats[5].value, 0xFF);
	act(ROW_ENABLE, B);
	EXPECT_EQ(fe_state.cheats[5].type, 2);
	act(ROW_DELETE, A);
	EXPECT_EQ(fe_state.cheats[5].type, 0);
	EXPECT_EQ(fe_state.cheats[5].addr, 0);
	EXPECT_STREQ(fe_state.cheats[5].comment, "");

	// "All": the first slot in use decides
	memset(fe_state.cheats, 0, sizeof fe_state.cheats);
	act(ROW_ALL, A);
	EXPECT_GT(fefix::count_paused_colour(190, 180, 90, 10, yellow), 0) << "Cheats are empty !";
	fe_state.cheats[0].type = 2;
	fe_state.cheats[1].type = 1;
	act(ROW_ALL, A);
	EXPECT_EQ(fe_state.cheats[0].type, 1);
	EXPECT_EQ(fe_state.cheats[1].type, 1);
	EXPECT_EQ(fe_state.cheats[2].type, 0);
	act(ROW_ALL, B);
	EXPECT_EQ(fe_state.cheats[0].type, 2);

	// Save RAM: what changed is the snapshot now
	EXPECT_EQ(act(ROW_SAVE_RAM, A), 0);
	EXPECT_EQ(cheat_match_count, 0);
	act(ROW_SAVE, A);
	std::vector<unsigned char> cht = fixture::read_file(base_.file("cht/game.cht"));
	EXPECT_EQ(std::string(cht.begin(), cht.end()), "2,0,0,\n2,0,0,\n");
	EXPECT_EQ(act(ROW_OLD, PAD_R), 0);
	EXPECT_EQ(fe_state.cheats[0].type, 0) << "R resets the cheats";
	EXPECT_EQ(act(ROW_BACK, A), MENU_CLOSE);
	EXPECT_EQ(act(ROW_OLD, PAD_SELECT), MENU_CLOSE);
	memcpy(mem_ram, saved.data(), 65536);
}

// The list of "cheat.txt": blank lines left out, paging by 22 lines, and a line read as
// address-value imported into the slot with the words after it.
TEST_F(Cheats, ListOfCheatTextImportsALine)
{
	std::string text = "\n   \n";
	for (int i = 0; i < 40; i++)
		text += "just words " + std::to_string(i) + "\n";
	text += "1F3C-0A  Infinite lives for the whole game\r\n";
	base_.write("cheat.txt", text);
	std::vector<Step> steps = {rest(), press(RIGHT, [] { EXPECT_EQ(cheat_list_cursor, 22); }), rest(),
	                           press(RIGHT, [] {
		                           EXPECT_EQ(cheat_list_cursor, 40) << "the last line";
		                           EXPECT_EQ(cheat_list_top, 19);
	                           }),
	                           rest(), press(UP), rest(), press(A), rest(),  // words: nothing
	                           press(DOWN), rest(), press(B)};
	{
		fefix::Script script(steps);
		EXPECT_EQ(cheat_run_import(3), 1);
	}
	EXPECT_EQ(cheat_list_count, 41);
	const FeCheat &c = fe_state.cheats[3];
	EXPECT_EQ(c.type, 1);
	EXPECT_EQ(c.addr, 0x1F3C);
	EXPECT_EQ(c.value, 0x0A);
	EXPECT_STREQ(c.comment, "Infinite lives for the w");
	EXPECT_EQ(fe_state.cheats[2].type, 0);
	{
		fefix::Script script({rest(), press(LEFT, [] { EXPECT_EQ(cheat_list_cursor, 18); }), rest(), press(PAD_SELECT)});
		EXPECT_EQ(cheat_run_import(0), 0);
	}
	EXPECT_EQ(fe_state.cheats[0].type, 0);

	fixture::TempDir none;
	snprintf(fe_state.base_dir, sizeof fe_state.base_dir, "%s", none.path().c_str());
	cheat_list_count = -1;
	cheat_load_list();
	EXPECT_EQ(cheat_list_lines, std::vector<std::string>{"no cheat file found !"});
}

// A list of no lines (a cheat.txt of blank lines only, as the editor easily leaves
// one) takes no move and no import; a list of one line keeps its cursor on it.
TEST_F(Cheats, ListOfBlankLinesTakesNoMoveOrImport)
{
	struct Case {
		const char *text;
		int count;
		bool imports;
	} cases[] = {
		{"\n   \n\r\n", 0, false},
		{"\n  \n1F3C-0A lives\n\n", 1, true},
	};
	for (const Case &c : cases) {
		base_.write("cheat.txt", c.text);
		cheat_list_count = -1;
		memset(fe_state.cheats, 0, sizeof fe_state.cheats);
		cheat_menu_row = ROW_IMPORT;
		auto at_start = [] {
			EXPECT_EQ(cheat_list_cursor, 0);
			EXPECT_EQ(cheat_list_top, 0);
		};
		std::vector<Step> steps = {rest(), press(A), rest()};  // the list
		for (uint32_t move : {RIGHT, DOWN, LEFT, UP, RIGHT, RIGHT, DOWN}) {
			steps.push_back(press(move));
			steps.push_back(rest(at_start));
		}
		steps.push_back(press(B));  // imports the one line, else nothing
		steps.push_back(rest());
		if (!c.imports) {
			steps.push_back(press(A));
			steps.push_back(rest(at_start));
			steps.push_back(press(SELECT));
			steps.push_back(rest());
		}
		steps.push_back(press(Y));
		visit(steps);
		EXPECT_EQ(cheat_list_count, c.count) << c.text;
		EXPECT_EQ(fe_state.cheats[0].type, c.imports ? 1 : 0) << c.text;
		EXPECT_EQ(fe_state.cheats[0].addr, c.imports ? 0x1F3C : 0) << c.text;
	}
}

// The Import row: LEFT and RIGHT choose the slot; the line goes into the first empty
// slot, or into the selected one when none is empty.
TEST_F(Cheats, ImportRowChoosesTheSlot)
{
	base_.write("cheat.txt", "1F3C-0A Infinite lives\n");
	struct Case {
		std::vector<int> used;
		int selected, rights;
		int slot;  // where the line goes
	} cases[] = {
		{{}, 0, 0, 0},
		{{}, 6, 1, 0},
		{{0, 1, 2}, 0, 0, 3},
		{{0, 1, 2, 3, 4, 5, 6, 7, 8}, 2, 0, 9},
		{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 4, 2, 6},
		{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 9, 1, 0},  // RIGHT goes round
	};
	for (const Case &c : cases) {
		memset(fe_state.cheats, 0, sizeof fe_state.cheats);
		for (int i : c.used)
			fe_state.cheats[i] = {2, (uint16_t)(0x9000 + i), 1, "kept"};
		cheat_menu_row = ROW_IMPORT;
		cheat_selected_slot = c.selected;
		std::vector<Step> steps = {rest()};
		repeat(steps, RIGHT, c.rights);
		steps.push_back(press(A));
		steps.push_back(rest());
		steps.push_back(press(A));
		steps.push_back(rest());
		steps.push_back(press(Y));
		visit(steps);
		for (int i = 0; i < FE_CHEAT_COUNT; i++) {
			const FeCheat &cheat = fe_state.cheats[i];
			if (i == c.slot) {
				EXPECT_EQ(cheat.type, 1) << "slot " << i;
				EXPECT_EQ(cheat.addr, 0x1F3C) << "slot " << i;
				EXPECT_STREQ(cheat.comment, "Infinite lives") << "slot " << i;
			} else {
				bool used = std::find(c.used.begin(), c.used.end(), i) != c.used.end();
				EXPECT_EQ(cheat.addr, used ? 0x9000 + i : 0) << "slot " << i << " selected " << c.selected;
			}
		}
	}
}

// "Edit" opens cheat.txt in the editor; the list shows what was saved there.
TEST_F(Cheats, EditedListIsReadAgain)
{
	std::string list = base_.write("cheat.txt", "1000-01 first\n");
	cheat_menu_row = ROW_IMPORT;
	uint16_t cyan = draw_map_rgb(0, 255, 255);
	std::vector<Step> steps = {
		rest(), press(A), rest([] { EXPECT_EQ(cheat_list_lines, std::vector<std::string>{"1000-01 first"}); }),
		press(SELECT), rest(),  // the list left without a choice
		press(DOWN), rest(), press(A),  // "Edit   : "
		rest([&] { EXPECT_TRUE(fefix::shows_text(8, 0, "000-01 first", cyan)) << "the editor shows the file"; }),
		press(Y), rest(),  // the first character deleted
		press(SELECT), rest(),  // saved, back on the cheat screen
		press(UP), rest(), press(A),
		rest([] { EXPECT_EQ(cheat_list_lines, std::vector<std::string>{"000-01 first"}) << "read again"; }),
		press(B), rest(), press(Y),
	};
	visit(steps);
	std::vector<unsigned char> saved = fixture::read_file(list);
	EXPECT_EQ(std::string(saved.begin(), saved.end()), "000-01 first\r\n");
	EXPECT_EQ(fe_state.cheats[0].type, 1);
	EXPECT_EQ(fe_state.cheats[0].addr, 0x0000);
	EXPECT_EQ(fe_state.cheats[0].value, 0x01);
	EXPECT_STREQ(fe_state.cheats[0].comment, "first");
}

// L opens the keyboard menu and the cheat screen is left after it; "Load cheat" reads a
// file chosen in the browser, or says that it could not.
TEST_F(Cheats, KeyboardMenuAndLoadCheat)
{
	menu_keyboard_row = 16;
	visit({rest(), press(L),
	       rest([] { EXPECT_TRUE(fefix::shows_text(50, 25, "Mapping  :", draw_map_rgb(0, 255, 0))) << "the keyboard menu"; }),
	       press(Y)});

	fixture::ChangeDir cd(base_.path());
	base_.write("cht/saved.cht", "1,680,5c,marker\n2,1234,1,second\n");
	std::string gone = base_.write("cht/tgone.cht", "1,601,1,x\n");
	uint16_t yellow = draw_map_rgb(255, 255, 0), red = draw_map_rgb(255, 0, 0);
	struct Case {
		int downs;
		bool remove_first;
		uint16_t colour;  // "File loaded !" or "Can't load file !"
		uint16_t addr;    // slot 0 after it
	} cases[] = {
		{1, false, yellow, 0x680},
		{2, true, red, 0x0680},  // gone before it is chosen: the cheats stay
	};
	browser_folders_ready = 0;
	for (const Case &c : cases) {
		browser_cursor = 0;
		cheat_menu_row = ROW_LOAD;
		std::vector<Step> steps = {rest(), press(A), rest()};
		repeat(steps, DOWN, c.downs);
		if (c.remove_first)
			steps.back().then = [&] { remove(gone.c_str()); };
		steps.push_back(press(A));
		steps.push_back(rest([&] { EXPECT_GT(fefix::count_paused_colour(190, 180, 100, 10, c.colour), 0) << c.downs; }));
		steps.push_back(press(Y));
		visit(steps);
		EXPECT_EQ(fe_state.cheats[0].addr, c.addr);
		EXPECT_STREQ(fe_state.cheats[0].comment, "marker");
		EXPECT_EQ(fe_state.cheats[1].addr, 0x1234);
		EXPECT_EQ(fe_state.cheats[1].type, 2);
	}
	browser_folders_ready = 0;
}

} // namespace

/*
 * Runs a cheat search and the slots it fills. A snapshot of the 64 KB of emulated memory is kept
 * between visits; an address matches when its snapshot byte equals the old value and its present
 * byte the new one. The menu loop draws the screen and passes button masks to a handler, which
 * acts on the current row. Matches or lines of cheat.txt then become entries in the slot array of
 * fe_state. The match count must be refreshed after the snapshot or a searched value changes,
 * since drawing and adding rely on it.
 */
#include "frontend/cheat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/memory.h"
#include "core/util.h"
#include "frontend/browser.h"
#include "frontend/draw.h"
#include "frontend/editor.h"
#include "frontend/fe_game.h"
#include "frontend/keymap.h"
#include "frontend/menu.h"

std::vector<uint8_t> cheat_snapshot;
uint8_t cheat_old_value = 3;
uint8_t cheat_new_value = 3;
uint8_t cheat_poke_value = 3;
int cheat_match_count;
uint16_t cheat_matches[CHEAT_MATCHES_KEPT];

// Row 11 is ROW_LOAD, so the first visit starts on "Load cheat".
int32_t cheat_menu_row = 11;
int32_t cheat_selected_slot;

std::vector<std::string> cheat_list_lines;
int cheat_list_count = -1;
int cheat_list_cursor;
int cheat_list_top;

namespace {

const int MESSAGE_X = 190, MESSAGE_Y = 180;
const uint32_t QUIT_BUTTONS = PAD_START | PAD_L | PAD_R;
const int COMMENT_MAX = 24;
// The order is shared with LABELS, and the first three rows also index the byte values in
// cheat_draw_menu. row_y tests ranges of rows, so moving an entry affects the layout too.
enum { ROW_OLD, ROW_NEW, ROW_POKE, ROW_ADD, ROW_SAVE_RAM, ROW_ENABLE, ROW_ALL, ROW_VALUE, ROW_IMPORT, ROW_EDIT,
       ROW_DELETE, ROW_LOAD, ROW_SAVE, ROW_RESET, ROW_BACK };

const char *const LABELS[CHEAT_MENU_ROWS] = {
	"Scan Old   :", "Scan New   :", "Poke Value :", "Add Cheat  :", "Save RAM",    "Enable : ",
	"All    : ",    "Value  : ",    "Import : ",    "Edit   : ",    "Delete : ",   "Load cheat",
	"Save cheat",   "Reset cheat",  "Back to Menu",
};

FeCheat *cheats(void)
{
	return fe_state.cheats;
}

FeCheat &selected(void)
{
	return fe_state.cheats[cheat_selected_slot];
}

// The menu is redrawn first, so a change made before the call is already visible around the
// message.
void message(const char *text, int success)
{
	cheat_draw_menu();
	menu_message(MESSAGE_X, MESSAGE_Y, text, success);
}

// Needs a full snapshot, as the index is not checked here. cheat_count_matches tests the size, and
// add_cheats gets this far only with a nonzero count.
bool matches(int a)
{
	return cheat_snapshot[(size_t)a] == cheat_old_value && mem_ram[a] == cheat_new_value;
}

void take_snapshot(void)
{
	cheat_snapshot.assign(mem_ram, mem_ram + 65536);
}

// Type 0 marks an empty slot, 1 an enabled cheat and 2 a disabled one. Returns -1 when all slots
// are taken.
int first_empty(void)
{
	for (int i = 0; i < FE_CHEAT_COUNT; i++)
		if (cheats()[i].type == 0)
			return i;
	return -1;
}

// the first empty slot, or the selected one when none is empty
int target_slot(void)
{
	int i = first_empty();
	return i >= 0 ? i : cheat_selected_slot;
}

// Scans memory again instead of using cheat_matches, which keeps just the first ten addresses.
// With three empty slots and seven matches, the three lowest addresses are added; with no empty
// slot, the lowest match replaces the selected cheat.
void add_cheats(void)
{
	if (cheat_match_count == 0) {
		message("No address to add !", 1);
		return;
	}
	int empty = 0;
	for (int i = 0; i < FE_CHEAT_COUNT; i++)
		empty += cheats()[i].type == 0;
	int wanted = empty > 0 ? empty : 1;
	for (int a = 0; a < 65536 && wanted > 0; a++) {
		if (!matches(a))
			continue;
		// Setting the type below fills this slot, so the next pass finds the following empty one.
		FeCheat &c = cheats()[target_slot()];
		c.type = 1;
		c.addr = (uint16_t)a;
		c.value = cheat_poke_value;
		snprintf(c.comment, sizeof c.comment, "Cheat %04X", a);
		wanted--;
	}
}

// The first used slot decides for all: types 2, 1, 1 all become 1, and types 1, 2 both become 2.
// Empty slots stay empty.
void toggle_all(void)
{
	const FeCheat *first = nullptr;
	for (int i = 0; i < FE_CHEAT_COUNT && first == nullptr; i++)
		if (cheats()[i].type != 0)
			first = &cheats()[i];
	if (first == nullptr) {
		message("Cheats are empty !", 1);
		return;
	}
	uint8_t type = first->type == 1 ? 2 : 1;
	for (int i = 0; i < FE_CHEAT_COUNT; i++)
		if (cheats()[i].type != 0)
			cheats()[i].type = type;
}

void reset_cheats(void)
{
	message("Reset cheat !", 0);
	memset(fe_state.cheats, 0, sizeof fe_state.cheats);
}

// false (with its message) when the selected slot is empty
bool selected_in_use(void)
{
	if (selected().type != 0)
		return true;
	message("Cheat is empty !", 1);
	return false;
}

// Wraps within a byte: FF plus 1 gives 00, and 00 minus 1 gives FF.
void step_byte(uint8_t &v, int direction)
{
	v = (uint8_t)(v + direction);
}

int act_row(uint32_t buttons)
{
	int direction = menu_direction(buttons);
	bool slot_rows = cheat_menu_row == ROW_ENABLE || cheat_menu_row == ROW_VALUE || cheat_menu_row == ROW_IMPORT ||
	                 cheat_menu_row == ROW_DELETE;
	if (slot_rows && direction != 0) {
		// Adding the slot count keeps the remainder from going negative, so a step back from slot
		// 0 reaches the last slot.
		cheat_selected_slot = (cheat_selected_slot + direction + FE_CHEAT_COUNT) % FE_CHEAT_COUNT;
		return 0;
	}
	switch (cheat_menu_row) {
	case ROW_OLD: step_byte(cheat_old_value, direction); cheat_count_matches(); break;
	case ROW_NEW: step_byte(cheat_new_value, direction); cheat_count_matches(); break;
	case ROW_POKE: step_byte(cheat_poke_value, direction); cheat_count_matches(); break;
	case ROW_ADD: add_cheats(); break;
	case ROW_SAVE_RAM:
		// Right after this, memory is compared with its own copy, so the count is 0 unless the old
		// and new values are equal.
		take_snapshot();
		cheat_count_matches();
		message("Ram saved !", 1);
		break;
	case ROW_ENABLE:
		if (selected_in_use())
			selected().type = selected().type == 1 ? 2 : 1;
		break;
	case ROW_ALL: toggle_all(); break;
	case ROW_VALUE:
		// A alone raises the value; another button that acts on the row lowers it. The byte wraps
		// at both ends.
		if (selected_in_use())
			selected().value = (uint8_t)(selected().value + (buttons == PAD_A ? 1 : -1));
		break;
	// The first empty slot receives the line even if another one is selected; the selected slot is
	// overwritten only when none is empty.
	case ROW_IMPORT: cheat_run_import(target_slot()); break;
	case ROW_EDIT: cheat_edit_list_file(); break;
	case ROW_DELETE:
		if (selected_in_use())
			selected() = FeCheat{};
		break;
	case ROW_LOAD: menu_request_file(BROWSER_KIND_CHEATS, message); break;
	case ROW_SAVE: cheat_save_current(); break;
	case ROW_RESET: reset_cheats(); break;
	case ROW_BACK: return MENU_CLOSE;
	default: break;
	}
	return 0;
}

// The rows' places: gaps after rows 4, 9, 10 and 13; a match list of two lines moves
// rows 4 to 10 down into the gap after row 10, so that every row stays on the screen.
int row_y(int row)
{
	// Row 5 lies at 15 + 50 + 10 = 75, and row 14 at 15 + 140 + 70 = 225, the last line of text
	// that fits in 240 pixels. The shift for two match lines takes 10 of the 40 pixels after row
	// 10, so rows 11 to 14 stay in place.
	int y = 15;
	for (int r = 0; r < row; r++)
		y += 10 + (r == ROW_SAVE_RAM || r == ROW_EDIT || r == ROW_RESET ? 10 : r == ROW_DELETE ? 40 : 0);
	bool two_lines = cheat_match_count > 5;
	if (two_lines && row >= ROW_SAVE_RAM && row <= ROW_DELETE)
		y += 10;
	return y;
}

// Pads in the caller's buffer, which must be writable and hold width characters plus the
// terminator.
void draw_padded(int x, int y, char *text, int width, uint16_t colour)
{
	menu_pad_text(text, width);
	draw_text(x, y, text, colour);
}

void draw_matches(uint16_t colour)
{
	char line[64];
	int y = row_y(ROW_ADD);
	if (cheat_match_count == 0) {
		snprintf(line, sizeof line, "No match");
		draw_padded(130, y, line, 38, colour);
		return;
	}
	int shown = cheat_match_count < CHEAT_MATCHES_KEPT ? cheat_match_count : CHEAT_MATCHES_KEPT;
	// Five addresses go on a line, so a sixth match opens the second one, as row_y expects. The
	// longest line is 24 characters of addresses plus " ... (65536)", 36 of the 38 columns.
	for (int part = 0; part * 5 < shown; part++) {
		size_t n = 0;
		for (int i = part * 5; i < shown && i < part * 5 + 5; i++)
			n += (size_t)snprintf(line + n, sizeof line - n, i == part * 5 ? "%04X" : ",%04X", cheat_matches[i]);
		if (part == 1 && cheat_match_count >= CHEAT_MATCHES_KEPT)
			snprintf(line + n, sizeof line - n, " ... (%d)", cheat_match_count);
		draw_padded(130, y + 10 * part, line, 38, colour);
	}
}

// The list's top follows the cursor so that it stays among the rows shown.
void follow_cursor(void)
{
	if (cheat_list_cursor < cheat_list_top)
		cheat_list_top = cheat_list_cursor;
	if (cheat_list_cursor >= cheat_list_top + CHEAT_LIST_ROWS)
		cheat_list_top = cheat_list_cursor - CHEAT_LIST_ROWS + 1;
}

// false, and the slot untouched, for a line that does not read as address-value
bool import_line(const std::string &line, int slot)
{
	unsigned addr, value;
	if (sscanf(line.c_str(), "%x-%x", &addr, &value) != 2)
		return false;
	FeCheat &c = cheats()[slot];
	// Clearing the slot first keeps the old comment from surviving when the line has none.
	c = FeCheat{};
	c.type = 1;
	c.addr = (uint16_t)addr;
	c.value = (uint8_t)value;
	size_t dash = line.find('-');
	// The comment starts after the first run of spaces behind the dash: "C000-0E  lives" gives
	// address C000, value 0E and comment "lives", cut at 24 characters.
	size_t space = line.find(' ', dash);
	if (space != std::string::npos) {
		size_t start = line.find_first_not_of(' ', space);
		if (start != std::string::npos)
			util_strlcpy(c.comment, line.c_str() + start, (size_t)COMMENT_MAX + 1);
	}
	return true;
}

bool blank_line(const char *s)
{
	return s[strspn(s, " ")] == '\0';
}

bool quit_held(uint32_t buttons)
{
	return (buttons & QUIT_BUTTONS) == QUIT_BUTTONS;
}

} // namespace

// Counts every match but stores only the first CHEAT_MATCHES_KEPT. Without a complete snapshot the
// count stays 0, which also keeps add_cheats from indexing it.
void cheat_count_matches(void)
{
	cheat_match_count = 0;
	if (cheat_snapshot.size() != 65536)
		return;
	for (int a = 0; a < 65536; a++)
		if (matches(a)) {
			if (cheat_match_count < CHEAT_MATCHES_KEPT)
				cheat_matches[cheat_match_count] = (uint16_t)a;
			cheat_match_count++;
		}
}

void cheat_draw_menu(void)
{
	draw_show_help_background();
	uint16_t cyan = draw_map_rgb(0, 255, 255), blue = draw_map_rgb(128, 128, 255);
	uint16_t yellow = draw_map_rgb(255, 255, 0), pink = draw_map_rgb(255, 0, 128);
	for (int row = 0; row < CHEAT_MENU_ROWS; row++) {
		uint16_t colour = row == cheat_menu_row ? cyan : row == ROW_DELETE ? yellow : blue;
		int y = row_y(row);
		draw_text(50, y, LABELS[row], colour);
		char value[64];
		if (row <= ROW_POKE) {
			const uint8_t values[3] = {cheat_old_value, cheat_new_value, cheat_poke_value};
			snprintf(value, sizeof value, "%02X", values[row]);
			draw_padded(130, y, value, 4, colour);
		} else if (row == ROW_ADD) {
			draw_matches(colour);
		}
	}
	// The slots start at 65, just below the second match line at 55, so the two never overlap.
	for (int i = 0; i < FE_CHEAT_COUNT; i++) {
		const FeCheat &c = cheats()[i];
		char line[64];
		if (c.type != 0)
			snprintf(line, sizeof line, "[%c] %04X-%02X %s", c.type == 1 ? 'X' : ' ', c.addr, c.value, c.comment);
		else
			snprintf(line, sizeof line, "[ ]     -   Empty");
		draw_padded(130, 65 + 10 * i, line, 36, i == cheat_selected_slot ? pink : blue);
	}
}

int cheat_menu_buttons(uint32_t buttons)
{
	// Tested before L and R, which are part of the quit combination and would otherwise open the
	// keyboard or reset the cheats.
	if (quit_held(buttons))
		fe_quit(0);
	if (buttons & PAD_L) {
		menu_run_keyboard();
		return MENU_CLOSE;
	}
	if (buttons & PAD_R) {
		reset_cheats();
		return 0;
	}
	if (menu_move_row(&cheat_menu_row, CHEAT_MENU_ROWS, buttons))
		return 0;
	if (menu_acts_on_row(buttons))
		return act_row(buttons);
	return buttons & (PAD_Y | PAD_SELECT) ? MENU_CLOSE : 0;
}

int cheat_run_menu(void)
{
	keymap_wait_release();
	// Taken on the first visit only; later visits keep it, so that memory changed by play in
	// between can be compared. The count is redone each time for the same reason.
	if (cheat_snapshot.empty())
		take_snapshot();
	cheat_count_matches();
	menu_loop(cheat_draw_menu, cheat_menu_buttons);
	keymap_wait_release();
	draw_clear_both_buffers();
	return 1;
}

void cheat_save_current(void)
{
	menu_report_save(cheat_write_file(), message);
}

// A list with lines is kept until cheat_edit_list_file sets the count to -1; a count of 0 is read
// again. A missing file yields one notice line, which import_line rejects because it does not
// start with a hex number.
void cheat_load_list(void)
{
	if (cheat_list_count > 0)
		return;
	cheat_list_cursor = cheat_list_top = 0;
	cheat_list_lines.clear();
	std::string path = std::string(fe_state.base_dir) + "/cheat.txt";
	FILE *f = fopen(path.c_str(), "r");
	if (f == nullptr) {
		cheat_list_lines.push_back("no cheat file found !");
	} else {
		char line[512];
		while ((int)cheat_list_lines.size() < CHEAT_LIST_MAX_LINES && fgets(line, sizeof line, f) != nullptr) {
			fe_cut_line(line);
			if (!blank_line(line))
				cheat_list_lines.push_back(line);
		}
		fclose(f);
	}
	cheat_list_count = (int)cheat_list_lines.size();
}

void cheat_draw_list(void)
{
	draw_show_help_background();
	uint16_t pink = draw_map_rgb(255, 0, 128), blue = draw_map_rgb(128, 128, 255);
	for (int k = 0; k < CHEAT_LIST_ROWS; k++) {
		int line = cheat_list_top + k;
		char text[64] = "";
		if (line >= 0 && line < cheat_list_count)
			snprintf(text, sizeof text, "%s", cheat_list_lines[(size_t)line].c_str());
		draw_padded(40, 15 + 10 * k, text, 52, line == cheat_list_cursor ? pink : blue);
	}
}

int cheat_list_buttons(uint32_t buttons, int slot)
{
	if (quit_held(buttons))
		fe_quit(0);
	// Comes before the empty-list test, so a list without lines can still be left.
	if (buttons & PAD_SELECT)
		return 0;
	// a file of blank lines only lists nothing: no line to move to or import
	if (cheat_list_count <= 0)
		return -1;
	int last = cheat_list_count - 1;
	cheat_list_cursor = std::clamp(cheat_list_cursor, 0, last);
	if (buttons & PAD_UP) {
		cheat_list_cursor--;
	} else if (buttons & PAD_DOWN) {
		cheat_list_cursor++;
	} else if (buttons == PAD_LEFT) {
		// Pages move by 22 lines and stop at the ends. In a list of 50, left goes from 23 to 1 but
		// from 22 to 0, and right goes from 26 to 48 but from 27 to the last line, 49.
		cheat_list_cursor = cheat_list_cursor < CHEAT_LIST_ROWS + 1 ? 0 : cheat_list_cursor - CHEAT_LIST_ROWS;
	} else if (buttons == PAD_RIGHT) {
		cheat_list_cursor = cheat_list_cursor + CHEAT_LIST_ROWS + 1 < cheat_list_count ? cheat_list_cursor + CHEAT_LIST_ROWS
		                                                                                : last;
	} else if (buttons & (PAD_A | PAD_B)) {
		// A line that does not parse falls through to -1, so the list stays open for another
		// choice.
		if (import_line(cheat_list_lines[(size_t)cheat_list_cursor], slot))
			return 1;
	}
	cheat_list_cursor = std::clamp(cheat_list_cursor, 0, last);
	follow_cursor();
	return -1;
}

int cheat_run_import(int slot)
{
	keymap_wait_release();
	cheat_load_list();
	// Lives outside the loop so that the repeat state carries over from one press to the next.
	MenuRepeat repeat = {};
	int r;
	do {
		cheat_draw_list();
		draw_flip();
		r = cheat_list_buttons(menu_wait_press(&repeat).buttons, slot);
	} while (r < 0);
	keymap_wait_release();
	return r;
}

void cheat_edit_list_file(void)
{
	char path[FE_PATH_SIZE];
	// A path that would be cut short is refused, so the editor never opens a differently named
	// file.
	if (snprintf(path, sizeof path, "%s/cheat.txt", fe_state.base_dir) >= (int)sizeof path) {
		message("Can't load file !", 0);
		return;
	}
	editor_run(path);
	// the list shows what was just written
	cheat_list_count = -1;
}

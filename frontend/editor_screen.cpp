// The editor as the user meets it: the 66 x 24 view over the help picture, the blinking
// cursor, the marked block, the button commands (plain, with L, with R), typing through
// the virtual keyboard, the key repeat, and leaving with SELECT.
#include "frontend/editor.h"

#include <algorithm>

#include "frontend/draw.h"
#include "frontend/fe_clock.h"
#include "frontend/fe_game.h"
#include "frontend/keymap.h"
#include "frontend/pad.h"
#include "frontend/vkbd.h"

// Nonzero until editor_run has created the buffer; later calls then find the text of the call
// before.
int32_t editor_first_run = 1;

namespace {

const int TEXT_COLOUR = 10;
// A cell is 6 x 10 pixels, so the grid is 396 x 240 and centring it on (200, 120) puts its corner
// at (2, 0).
const int ORIGIN_X = 200 - 3 * EDITOR_COLUMNS, ORIGIN_Y = 120 - 5 * EDITOR_ROWS;
const uint32_t BLINK_MS = 500;
const uint32_t REPEAT_US = 150000, FAST_AFTER_US = 300000, FAST_REPEAT_US = 10000;
const uint32_t QUIT_BUTTONS = PAD_START | PAD_L | PAD_R;

EditorState &st = editor_state;

bool keyboard_shown;

// The key repeat: a new mask at once, the same one again after 150 ms, and faster
// (every 10 ms) once a reading came more than 300 ms after the last.
struct Pace {
	uint32_t buttons;
	uint32_t time_us;
	bool fast;
} pace;

int row_count(void)
{
	return (int)st.lines.size();
}

int row_length(int row)
{
	return row >= 0 && row < row_count() ? (int)st.lines[(size_t)row].text.size() : 0;
}

bool accepts(const PadState &p)
{
	uint32_t t = p.time_us - pace.time_us;
	// After an empty reading a press counts at once. Another empty one passes only after 150 ms,
	// and that is what keeps editor_run redrawing, and the cursor blinking, while nothing is
	// pressed.
	if (pace.buttons == 0)
		return p.buttons != 0 || t > REPEAT_US;
	if (p.buttons != pace.buttons) {
		pace.fast = false;
		return true;
	}
	if (pace.fast)
		return t > FAST_REPEAT_US;
	if (t > FAST_AFTER_US)
		pace.fast = true;
	return t > REPEAT_US;
}

PadState read_buttons(void)
{
	PadState p;
	for (;;) {
		pad_read(&p);
		if (accepts(p)) {
			// Only accepted readings are recorded, so the repeat time runs from the last accepted
			// one and not from the last poll.
			pace.buttons = p.buttons;
			pace.time_us = p.time_us;
			return p;
		}
		fe_clock_delay(1);
	}
}

void clear_pace(void)
{
	pace.buttons = 0;
	pace.fast = false;
}

// While marking, the block grows (or shrinks) to the cursor.
void extend_block(void)
{
	if (!st.marking)
		return;
	int r = st.row, c = st.column;
	if (r < st.block_start_row) {
		st.block_start_row = r;
		st.block_start_column = c;
		return;
	}
	if (r > st.block_end_row) {
		st.block_end_row = r;
		st.block_end_column = c;
		return;
	}
	if (r == st.block_start_row && c < st.block_start_column)
		st.block_start_column = c;
	if (r == st.block_end_row && c > st.block_end_column)
		st.block_end_column = c;
	// With the cursor one row above the block's end, the end comes up to it: in a block of rows 3
	// to 6, going up to row 5 makes row 5 the last. A longer jump back inside the block changes
	// nothing, and within a row the columns only grow.
	if (r == st.block_end_row - 1 && r > st.block_start_row) {
		st.block_end_row = r;
		st.block_end_column = c;
	} else if (r == st.block_start_row + 1 && r < st.block_end_row) {
		st.block_start_row = r;
		st.block_start_column = c;
	}
}

void moved(int view)
{
	st.moved = 1;
	// The view is settled first, so extend_block takes the row and column as editor_keep_in_view
	// leaves them.
	editor_keep_in_view(view);
	extend_block();
}

void vertical(int delta)
{
	int r = st.row + delta;
	if (r >= 0 && r < row_count()) {
		st.row = r;
		int len = row_length(r), goal = st.goal_column;
		// A goal counts only strictly inside the new row; otherwise the row's end is used. With
		// goal and column 40, a row of 12 characters gives column 12, and a following row of 60
		// gives min(60, 40) = 40 if the goal is unchanged.
		bool goal_fits = goal > 0 && goal < len;
		if (st.at_end)
			st.column = goal_fits ? goal : len;
		else if (len >= st.column)
			st.column = std::min(len, goal);
		else
			st.column = goal_fits ? goal : len;
	}
	moved(EDITOR_VIEW_NORMAL);
}

void cursor_up(void)
{
	vertical(-1);
}

void cursor_down(void)
{
	vertical(1);
}

void cursor_left(void)
{
	if (st.column > 0) {
		st.column--;
	} else if (st.row > 0) {
		st.row--;
		st.column = row_length(st.row);
		// No row shorter than this column can hold the goal, so it stands for the row's end.
		st.goal_column = EDITOR_MAX_COLUMN;
	}
	moved(EDITOR_VIEW_NORMAL);
}

void cursor_right(void)
{
	if (st.column >= row_length(st.row) && st.row + 1 < row_count()) {
		st.row++;
		st.column = 0;
	} else if (st.column < EDITOR_MAX_COLUMN) {
		// Reached past the text only on the last row, where the column may run beyond the row's
		// length.
		st.column++;
	}
	moved(EDITOR_VIEW_NORMAL);
}

void line_start(void)
{
	st.column = 0;
	st.moved = 1;
	// Called directly and not through moved, so a marked block is not extended by this move.
	editor_keep_in_view(EDITOR_VIEW_NORMAL);
}

void line_end(void)
{
	st.column = row_length(st.row);
	st.at_end = 1;
	st.goal_column = EDITOR_MAX_COLUMN;
	moved(EDITOR_VIEW_NORMAL);
}

void text_start(void)
{
	st.row = st.column = 0;
	moved(EDITOR_VIEW_TEXT_END);
}

void text_end(void)
{
	st.row = row_count() - 1;
	st.column = 0;
	moved(EDITOR_VIEW_TEXT_END);
}

void page(int delta)
{
	// The buffer always has a row, so the upper bound is never below 0.
	st.row = std::clamp(st.row + delta, 0, row_count() - 1);
	moved(EDITOR_VIEW_PAGE);
}

void page_up(void)
{
	page(-EDITOR_ROWS);
}

void page_down(void)
{
	page(EDITOR_ROWS);
}

void next_word(void)
{
	const std::string &t = st.lines[(size_t)st.row].text;
	int c = st.column, len = (int)t.size();
	if (c < len) {
		// Leaves the current word, then the blanks after it: in "ab  cd" column 0 goes to 2, then
		// 4. A tab counts as part of a word, and the move stops at the row's end.
		while (c < len && t[(size_t)c] != ' ')
			c++;
		while (c < len && t[(size_t)c] == ' ')
			c++;
		st.column = c;
	}
	moved(EDITOR_VIEW_NORMAL);
}

void previous_word(void)
{
	const std::string &t = st.lines[(size_t)st.row].text;
	// The column can lie past the text, so it is limited before it indexes the row.
	int i = std::min(st.column, (int)t.size()) - 1;
	while (i >= 0 && t[(size_t)i] == ' ')
		i--;
	while (i >= 0 && t[(size_t)i] != ' ')
		i--;
	st.column = i + 1;
	moved(EDITOR_VIEW_NORMAL);
}

void insert_space(void)
{
	editor_insert_char(' ');
}

void toggle_marking(void)
{
	st.marking = !st.marking;
	if (st.marking) {
		st.block_start_row = st.block_end_row = st.row;
		st.block_start_column = st.block_end_column = st.column;
	}
	// Without the wait, buttons still held would repeat and switch marking off again.
	keymap_wait_release();
}

void reflow(void)
{
	editor_reflow_paragraph(st.row);
	editor_keep_in_view(EDITOR_VIEW_NORMAL);
	// Rewrapping can move text to other rows and columns, so the block's old ends no longer hold.
	st.marking = 0;
}

struct Command {
	uint32_t button;
	void (*run)(void);
};

// tested in this order; SELECT without R leaves, which editor_buttons handles
const Command PLAIN[] = {
	{PAD_UP, cursor_up},   {PAD_DOWN, cursor_down},          {PAD_RIGHT, cursor_right}, {PAD_LEFT, cursor_left},
	{PAD_X, editor_backspace}, {PAD_Y, editor_delete_block_part}, {PAD_A, insert_space},  {PAD_B, editor_break_line},
};
const Command WITH_L[] = {
	{PAD_UP, text_start}, {PAD_DOWN, text_end}, {PAD_RIGHT, line_end}, {PAD_LEFT, line_start},
	{PAD_X, text_start},  {PAD_B, text_end},    {PAD_A, line_end},     {PAD_Y, line_start},
};
const Command WITH_R[] = {
	{PAD_UP, page_up},           {PAD_DOWN, page_down},       {PAD_RIGHT, next_word}, {PAD_LEFT, previous_word},
	{PAD_SELECT, toggle_marking}, {PAD_X, editor_copy_block}, {PAD_B, editor_cut_block}, {PAD_A, editor_paste},
	{PAD_Y, reflow},
};

// Runs at most one command for a reading, the first in table order: UP and A together only move
// up. The result tells editor_buttons whether SELECT is still to be looked at.
template <size_t N> bool run_first(const Command (&table)[N], uint32_t buttons)
{
	for (const Command &c : table)
		if (buttons & c.button) {
			c.run();
			return true;
		}
	return false;
}

bool in_block(int row, int column)
{
	if (!st.marking)
		return false;
	int sr = st.block_start_row, er = st.block_end_row;
	// A block within one row whose ends are equal shows nothing, which is its state right after
	// marking starts.
	if (sr == er)
		return row == sr && st.block_start_column != st.block_end_column && column >= st.block_start_column &&
		       column <= st.block_end_column;
	return (row == sr && column >= st.block_start_column) || (row > sr && row < er) ||
	       (row == er && column <= st.block_end_column);
}

// A character from the virtual keyboard.
void typed(int c)
{
	if (c == 1 || c == 2) {
		// The button that closes the keyboard must be up before readings become editor commands
		// again.
		keymap_wait_release();
		keyboard_shown = false;
		clear_pace();
	} else if (c >= 32) {
		editor_insert_char(c);
	} else if (c == 9) {
		editor_backspace();
	} else if (c == 24) {
		editor_insert_char('\t');
	}
}

// The text could not be written: it stays in the buffer, and the user is told.
void report_failed_save(void)
{
	editor_draw_text();
	draw_text(140, 115, "Can't save file !", draw_map_rgb(255, 0, 0));
	// editor_draw_text has already flipped its own picture, so the message needs a second flip.
	draw_flip();
	fe_clock_delay(1000);
}

} // namespace

void editor_draw_text(void)
{
	draw_show_help_background();
	uint16_t colour = editor_palette[TEXT_COLOUR];
	for (int r = st.top; r < row_count() && r - st.top < EDITOR_ROWS; r++) {
		const std::string &t = st.lines[(size_t)r].text;
		int y = ORIGIN_Y + 10 * (r - st.top);
		for (int k = st.left; k < (int)t.size() && k - st.left < EDITOR_COLUMNS; k++) {
			// Unsigned, because a byte above 127 could otherwise be negative and be drawn as a
			// blank like the control characters.
			unsigned char ch = (unsigned char)t[(size_t)k];
			int glyph = ch == '\t' ? 1 : ch < 32 ? ' ' : ch;
			int x = ORIGIN_X + 6 * (k - st.left);
			if (in_block(r, k))
				draw_glyph(x, y, colour, 0, glyph, 0, 1);
			else
				draw_glyph(x, y, colour, 0, glyph, 1, 0);
		}
	}
	uint32_t now = fe_clock_ticks();
	if (now - st.blink_time > BLINK_MS) {
		st.blink_time = now;
		st.blink_phase = !st.blink_phase;
	}
	// A move keeps the cursor visible in either blink phase until a reading without buttons clears
	// moved.
	if ((st.blink_phase || st.moved) && st.row >= st.top && st.column >= st.left)
		draw_fill_rect(ORIGIN_X + 6 * (st.column - st.left), ORIGIN_Y + 10 * (st.row - st.top), 0, 10, colour, 0);
	if (keyboard_shown) {
		vkbd_set_offset(0, 0);
		vkbd_draw(fe_state.kbd_transparency);
	}
	draw_flip();
}

int editor_buttons(uint32_t buttons)
{
	if (keyboard_shown) {
		typed(vkbd_read_char(buttons));
		return 1;
	}
	if (buttons == 0) {
		st.moved = 0;
		return 1;
	}
	// Tested before START alone, which is part of this combination and would show the keyboard
	// instead.
	if ((buttons & QUIT_BUTTONS) == QUIT_BUTTONS)
		fe_quit(0);
	if (buttons & PAD_START) {
		keyboard_shown = true;
		// the START that shows it is no key press on it
		vkbd_note_buttons(buttons);
		return 1;
	}
	if (buttons & PAD_R)
		run_first(WITH_R, buttons);
	else if (buttons & PAD_L)
		run_first(WITH_L, buttons);
	else if (!run_first(PLAIN, buttons) && (buttons & PAD_SELECT)) {
		// A failed save does not keep the editor open: the message is shown and 0 is returned all
		// the same.
		if (editor_options.modified && editor_save_file(editor_options.file_name.c_str()) != 0)
			report_failed_save();
		return 0;
	}
	return 1;
}

void editor_run(const char *path)
{
	keymap_wait_release();
	if (editor_first_run) {
		editor_create_state();
		editor_first_run = 0;
	}
	// Opening the file the buffer already holds skips the load, so its text is kept as it was
	// left.
	if (editor_options.file_name != path && editor_load_file(path) == 1)
		editor_new_text(path);
	keyboard_shown = false;
	clear_pace();
	for (;;) {
		editor_draw_text();
		if (!editor_buttons(read_buttons().buttons))
			break;
	}
	keymap_wait_release();
}

#include "frontend/editor.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "core/util.h"
#include "frontend/draw.h"
#include "frontend/fe_game.h"

EditorState editor_state;
EditorOptions editor_options;
// Pieces of copied text; a piece without EDITOR_SOFT ends a line when pasted, except the last.
std::vector<EditorPiece> editor_clipboard;
uint16_t editor_palette[EDITOR_PALETTE_SIZE];

namespace {

// Kept as plain red, green and blue because the pixel values depend on the screen's format.
const uint8_t PALETTE_RGB[EDITOR_PALETTE_SIZE][3] = {
	{255, 255, 255}, {0, 0, 0},     {0, 0, 85},     {0, 170, 0},    {170, 0, 0},   {170, 85, 0},
	{170, 0, 170},   {255, 170, 0}, {255, 255, 85}, {0, 255, 0},    {0, 255, 255}, {85, 85, 255},
	{0, 0, 170},     {255, 0, 255}, {85, 85, 85},   {170, 170, 170}, {128, 128, 255},
};

EditorState &st = editor_state;
std::vector<EditorLine> &lines = editor_state.lines;

int count(void)
{
	return (int)lines.size();
}

bool blank(char c)
{
	return c == ' ' || c == '\t' || c == '\f' || c == '\v';
}

// True when the paragraph goes on in the next row. Rows outside the buffer count as not soft, so
// callers may ask about neighbours unchecked.
bool soft(int row)
{
	return row >= 0 && row < count() && (lines[(size_t)row].flags & EDITOR_SOFT);
}

int length(int row)
{
	return row >= 0 && row < count() ? (int)lines[(size_t)row].text.size() : 0;
}

// Drops the marked block too, since its positions may no longer fit the edited rows.
void changed(void)
{
	editor_options.modified = 1;
	st.marking = 0;
}

void clear_buffer(void)
{
	lines.assign(1, EditorLine{});
	st.top = st.left = st.row = st.column = 0;
	st.goal_column = 0;
	st.at_end = 0;
	st.block_start_column = st.block_start_row = st.block_end_column = st.block_end_row = 0;
	st.marking = 0;
}

// Text cut into rows of at most the wrap width, at the last blank that lets a row fit
// or, in a word longer than a row, after the width; the blanks at a break become the
// row's separator. The cursor goes to the row that holds offset (a blank at a break
// counts with the row after it).
std::vector<EditorLine> wrap(const std::string &text, int offset, int first_row, int *cursor_row, int *cursor_column)
{
	std::vector<EditorLine> out;
	size_t n = text.size(), pos = 0;
	long claimed = -1;  // offsets up to here belong to earlier rows
	// Adds a row of len characters, with everything from its end up to next as separator. The
	// cursor is set only by the row that claims its offset, so with offset -1 the caller's row and
	// column stay untouched.
	auto emit = [&](size_t start, size_t len, size_t next, bool more) {
		long end = (long)(start + len);
		if (offset >= 0 && offset > claimed && offset <= end) {
			*cursor_row = first_row + (int)out.size();
			*cursor_column = offset < (long)start ? 0 : (int)(offset - (long)start);
		}
		claimed = end;
		out.push_back({text.substr(start, len), text.substr(start + len, next - start - len), (uint8_t)(more ? EDITOR_SOFT : 0)});
	};
	// With a width of 5, "ab cd ef" has a blank at index 5, so the first row is "ab cd" with
	// separator " " and the second "ef". Offset 5 puts the cursor at the end of the first row,
	// offset 6 at the start of the second.
	while (n - pos > EDITOR_WRAP_WIDTH) {
		size_t k = EDITOR_WRAP_WIDTH;
		while (k > 0 && !blank(text[pos + k]))
			k--;
		size_t next;
		if (k == 0) {
			k = EDITOR_WRAP_WIDTH;  // a word longer than the row is cut
			next = pos + k;
		} else {
			next = pos + k;
			// All blanks at the break go to the separator, so the next row starts with a letter.
			// If they reach the end of the text, an empty last row follows.
			while (next < n && blank(text[next]))
				next++;
		}
		emit(pos, k, next, true);
		pos = next;
	}
	// The last row is added even when empty, so the result has at least one row and its last is
	// never soft.
	emit(pos, n - pos, n, false);
	return out;
}

// Set when rows did not fit in the buffer; the edit that wanted them is then undone.
bool refused;

// Rows in place of rows [first, first + old_count); false, and nothing changed, when the
// buffer has no room for all of them.
bool replace_rows(int first, int old_count, std::vector<EditorLine> &rows)
{
	size_t room = EDITOR_MAX_LINES - (size_t)(count() - old_count);
	if (rows.size() > room) {
		refused = true;
		return false;
	}
	auto at = lines.begin() + first;
	size_t common = std::min(rows.size(), (size_t)old_count);
	std::move(rows.begin(), rows.begin() + (long)common, at);
	if (rows.size() > common)
		lines.insert(at + (long)common, std::make_move_iterator(rows.begin() + (long)common),
		             std::make_move_iterator(rows.end()));
	else
		lines.erase(at + (long)common, at + old_count);
	if (lines.empty())
		lines.assign(1, EditorLine{});
	return true;
}

int paragraph_first(int row)
{
	while (row > 0 && soft(row - 1))
		row--;
	return row;
}

int paragraph_last(int row)
{
	while (row < count() - 1 && soft(row))
		row++;
	return row;
}

// The paragraph's text into the work buffer; the cursor's offset in it, or -1.
int gather(int first, int last)
{
	st.work.clear();
	int offset = -1;
	for (int r = first; r <= last; r++) {
		const EditorLine &l = lines[(size_t)r];
		if (r == st.row)
			offset = (int)st.work.size() + std::min(st.column, (int)l.text.size());
		st.work += l.text;
		st.work += l.sep;
	}
	return offset;
}

// Rewrap rows [first, last] from the text in the work buffer; -1 when they would not fit.
int rewrap(int first, int last, int offset)
{
	int row = st.row, column = st.column;
	std::vector<EditorLine> rows = wrap(st.work, offset, first, &row, &column);
	int after = first + (int)rows.size();
	if (!replace_rows(first, last - first + 1, rows))
		return -1;
	st.row = std::min(row, count() - 1);
	st.column = column;
	st.marking = 0;
	return std::min(after, count());
}

// An edit of the paragraphs from first_row's to last_row's, undone whole when its text
// would need more rows than the buffer holds: the row limit holds and no text is lost.
template <class Edit> void guarded(int first_row, int last_row, Edit edit)
{
	int first = paragraph_first(std::clamp(first_row, 0, count() - 1));
	int last = paragraph_last(std::clamp(last_row, 0, count() - 1));
	std::vector<EditorLine> kept(lines.begin() + first, lines.begin() + last + 1);
	int total = count();
	// the cursor, the scroll and the block, without a copy of the whole text
	std::vector<EditorLine> text = std::move(lines);
	EditorState before = st;
	lines = std::move(text);
	int modified = editor_options.modified;
	refused = false;
	edit();
	if (!refused)
		return;
	refused = false;
	// the edit changed only these paragraphs; the rows after them moved by the difference
	auto end = lines.begin() + last + 1 + (count() - total);
	lines.erase(lines.begin() + first, end);
	lines.insert(lines.begin() + first, std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()));
	before.lines = std::move(lines);
	st = std::move(before);
	editor_options.modified = modified;
}

void reflow_at_cursor(void)
{
	editor_reflow_paragraph(st.row);
	editor_keep_in_view(EDITOR_VIEW_NORMAL);
}

// A block whose start and end are the same position counts as none, although block ends are
// inclusive.
bool block_marked(void)
{
	return st.marking && (st.block_start_row != st.block_end_row || st.block_start_column != st.block_end_column);
}

// Guards against a start past the end, for which std::string would throw; a count that is too long
// is cut off by the string.
void erase(std::string &s, int at, int n)
{
	if (at >= 0 && at < (int)s.size())
		s.erase((size_t)at, (size_t)n);
}

// A file's line (within what the buffer could hold, else cut is set), control characters
// but tabs as blanks.
bool read_line(FILE *f, std::string &line, bool *cut)
{
	if (!util_read_line(f, line, (size_t)EDITOR_MAX_LINES * EDITOR_WRAP_WIDTH, cut))
		return false;
	for (char &c : line)
		if ((unsigned char)c < 32 && c != '\t')
			c = ' ';
	return true;
}

} // namespace

void editor_create_state(void)
{
	st = EditorState{};
	clear_buffer();
	editor_options = EditorOptions{};
	editor_clipboard.clear();
	// Needs the video mode to be set, since draw_map_rgb returns 0 for every colour without a
	// screen.
	for (int i = 0; i < EDITOR_PALETTE_SIZE; i++)
		editor_palette[i] = draw_map_rgb(PALETTE_RGB[i][0], PALETTE_RGB[i][1], PALETTE_RGB[i][2]);
}

int editor_load_file(const char *path)
{
	clear_buffer();
	editor_options.file_name = path;
	editor_options.truncated = 0;
	FILE *f = fopen(path, "r");
	if (f == nullptr)
		return 1;
	lines.clear();
	std::string line;
	int unused_row, unused_column;
	bool cut = false;
	while (!cut && read_line(f, line, &cut)) {
		std::vector<EditorLine> rows = wrap(line, -1, 0, &unused_row, &unused_column);
		if (!replace_rows(count(), 0, rows))
			cut = true;
	}
	fclose(f);
	// what the buffer holds is not the whole file: saving it would lose the rest
	editor_options.truncated = cut;
	if (lines.empty())
		lines.assign(1, EditorLine{});
	editor_options.modified = 0;
	return 0;
}

void editor_new_text(const char *path)
{
	clear_buffer();
	editor_options.file_name = path;
	editor_options.new_file = 1;
	editor_options.modified = 0;
	editor_options.truncated = 0;
}

int editor_save_file(const char *path)
{
	if (editor_options.truncated)
		return 1;
	char comment[FE_PATH_SIZE];
	bool is_comment = fe_game_file_path(comment, "txt", "txt") && strcmp(path, comment) == 0;
	bool empty = count() == 1 && lines[0].text.empty() && lines[0].sep.empty();
	if (empty) {
		if (remove(path) != 0 && errno != ENOENT)
			return 1;
		if (is_comment)
			fe_state.comment_exists = 0;
		editor_options.modified = 0;
		return 0;
	}
	std::string text;
	for (const EditorLine &l : lines) {
		text += l.text;
		text += l.sep;
		if (!(l.flags & EDITOR_SOFT))
			text += "\r\n";
	}
	// a whole new copy first, so that a failed save leaves the old file as it was
	if (util_replace_file(path, text.data(), text.size()) != 0)
		return 1;
	if (is_comment)
		fe_state.comment_exists = 1;
	editor_options.modified = 0;
	return 0;
}

// Creates empty rows up to the one asked for and cuts the text at EDITOR_MAX_LINE. The returned
// pointer holds only until rows are next added or removed.
EditorLine *editor_set_line_text(int row, const char *s)
{
	if (row < 0 || row >= EDITOR_MAX_LINES)
		return nullptr;
	if (row >= count())
		lines.resize((size_t)row + 1);
	EditorLine &l = lines[(size_t)row];
	l.text.assign(s, strnlen(s, EDITOR_MAX_LINE));
	editor_options.modified = 1;
	return &l;
}

int editor_insert_char_in_line(int row, int column, int ch)
{
	if (row < 0 || row >= EDITOR_MAX_LINES || column < 0 || column > EDITOR_MAX_COLUMN)
		return 0;
	if (row >= count())
		lines.resize((size_t)row + 1);
	std::string &t = lines[(size_t)row].text;
	// The length is checked with the padding counted in, as a column past the end is first filled
	// with blanks: "ab" with x at column 4 becomes "ab  x".
	if ((size_t)std::max((int)t.size(), column) + 1 > EDITOR_MAX_LINE)
		return 0;
	if (column < (int)t.size())
		t.insert((size_t)column, 1, (char)ch);
	else {
		t.append((size_t)column - t.size(), ' ');
		t.push_back((char)ch);
	}
	changed();
	return 1;
}

int editor_split_line(int row, int column)
{
	if (count() >= EDITOR_MAX_LINES || row < 0 || row >= count())
		return 0;
	EditorLine &l = lines[(size_t)row];
	size_t at = std::min((size_t)std::max(column, 0), l.text.size());
	// the break ends the paragraph here; the new row goes on as the old one did
	EditorLine next = {l.text.substr(at), l.sep, l.flags};
	l.text.erase(at);
	l.sep.clear();
	l.flags = 0;
	lines.insert(lines.begin() + row + 1, std::move(next));
	changed();
	return 1;
}

// Appends a row to the one above and puts the cursor at the seam. Nothing changes when the result
// would be too long.
int editor_join_lines(int row)
{
	if (row < 1 || row >= count())
		return 0;
	EditorLine &prev = lines[(size_t)row - 1];
	EditorLine &l = lines[(size_t)row];
	if (prev.text.size() + l.text.size() > EDITOR_MAX_LINE)
		return 0;
	st.row = row - 1;
	st.column = (int)prev.text.size();
	prev.text += l.text;
	// The joined row now ends where the lower one did, so it takes over that row's separator and
	// flag.
	prev.sep = std::move(l.sep);
	prev.flags = l.flags;
	lines.erase(lines.begin() + row);
	changed();
	return 1;
}

int editor_wrap_from_line(int row, int cursor_offset)
{
	row = std::clamp(row, 0, count());
	int cursor_row = st.row, cursor_column = st.column;
	std::vector<EditorLine> rows = wrap(st.work, cursor_offset, row, &cursor_row, &cursor_column);
	if (!replace_rows(row, 0, rows))
		return row;
	st.row = cursor_row;
	st.column = cursor_column;
	return row + (int)rows.size();
}

int editor_reflow_paragraph(int row)
{
	row = std::clamp(row, 0, count() - 1);
	int first = paragraph_first(row), last = paragraph_last(row);
	int offset = gather(first, last);
	return rewrap(first, last, offset);
}

// The block's start must not lie after its end. The character at the end position belongs to the
// block.
void editor_copy_block(void)
{
	if (!block_marked())
		return;
	editor_clipboard.clear();
	int sr = st.block_start_row, er = st.block_end_row;
	int sc = st.block_start_column, ec = st.block_end_column;
	if (sr == er) {
		const std::string &t = lines[(size_t)sr].text;
		// In "hello", columns 1 to 3 give 3 characters, "ell"; an end past the text is drawn back
		// to its last character.
		int end = std::min(ec, (int)t.size() - 1);
		editor_clipboard.push_back({sc < (int)t.size() && end >= sc ? t.substr((size_t)sc, (size_t)(end - sc + 1)) : "", 0});
	} else {
		for (int r = sr; r <= er; r++) {
			const EditorLine &l = lines[(size_t)r];
			if (r == er) {
				editor_clipboard.push_back({l.text.substr(0, (size_t)std::min(ec + 1, (int)l.text.size())), 0});
				break;
			}
			size_t from = r == sr ? std::min((size_t)sc, l.text.size()) : 0;
			// a wrapped row's separator goes with it, so the paragraph is pasted whole
			editor_clipboard.push_back({l.text.substr(from) + l.sep, (uint8_t)(l.flags & EDITOR_SOFT)});
		}
	}
	st.marking = 0;
}

namespace {

void cut_block(void)
{
	int sr = st.block_start_row, er = st.block_end_row;
	int sc = st.block_start_column, ec = st.block_end_column;
	editor_copy_block();
	st.row = sr;
	st.column = sc;
	EditorLine &start = lines[(size_t)sr];
	if (sr == er) {
		erase(start.text, sc, ec - sc + 1);
	} else {
		EditorLine end = std::move(lines[(size_t)er]);
		end.text.erase(0, std::min((size_t)ec + 1, end.text.size()));
		start.text.erase(std::min((size_t)sc, start.text.size()));
		lines.erase(lines.begin() + sr + 1, lines.begin() + er + 1);
		EditorLine &kept = lines[(size_t)sr];
		if (kept.text.size() + end.text.size() <= EDITOR_MAX_LINE) {
			kept.text += end.text;
			kept.sep = std::move(end.sep);
			kept.flags = end.flags;
		} else {
			kept.sep.clear();
			kept.flags = 0;
			lines.insert(lines.begin() + sr + 1, std::move(end));
		}
	}
	changed();
	reflow_at_cursor();
}

void paste(void)
{
	// a cursor past its row's end fills the gap with blanks first
	EditorLine &here = lines[(size_t)st.row];
	if (st.column > (int)here.text.size() && (size_t)st.column <= EDITOR_MAX_LINE)
		here.text.append((size_t)st.column - here.text.size(), ' ');
	int first = paragraph_first(st.row), last = paragraph_last(st.row);
	int offset = gather(first, last);
	std::string before = st.work.substr(0, (size_t)offset), after = st.work.substr((size_t)offset);
	// the pasted text in lines: a piece that is not soft ends one
	std::vector<std::string> parts(1, before);
	for (size_t i = 0; i < editor_clipboard.size(); i++) {
		parts.back() += editor_clipboard[i].text;
		if (!(editor_clipboard[i].flags & EDITOR_SOFT) && i + 1 < editor_clipboard.size())
			parts.emplace_back();
	}
	int cursor_offset = (int)parts.back().size();
	parts.back() += after;
	std::vector<EditorLine> rows;
	int row = st.row, column = st.column;
	for (size_t i = 0; i < parts.size(); i++) {
		bool last_part = i + 1 == parts.size();
		std::vector<EditorLine> wrapped =
			wrap(parts[i], last_part ? cursor_offset : -1, first + (int)rows.size(), &row, &column);
		std::move(wrapped.begin(), wrapped.end(), std::back_inserter(rows));
	}
	if (!replace_rows(first, last - first + 1, rows))
		return;
	st.row = std::min(row, count() - 1);
	st.column = column;
	changed();
	editor_keep_in_view(EDITOR_VIEW_NORMAL);
}

// the character under the cursor, or the next row joined at the end of a row
void delete_at_cursor(void)
{
	EditorLine &l = lines[(size_t)st.row];
	if (st.column < (int)l.text.size()) {
		l.text.erase((size_t)st.column, 1);
		changed();
	} else if (st.column == (int)l.text.size() && (l.flags & EDITOR_SOFT)) {
		// inside a paragraph: the blank or letter that follows
		if (!l.sep.empty())
			l.sep.erase(0, 1);
		else if (st.row + 1 < count() && !lines[(size_t)st.row + 1].text.empty())
			lines[(size_t)st.row + 1].text.erase(0, 1);
		else
			editor_join_lines(st.row + 1);
		changed();
	} else {
		editor_join_lines(st.row + 1);  // the cursor stays at the end of its row
	}
	st.marking = 0;
	reflow_at_cursor();
}

// the character before the cursor, or the row joined onto the one above at its start
void delete_before_cursor(void)
{
	if (st.column == 0) {
		if (st.row == 0)
			return;
		EditorLine &prev = lines[(size_t)st.row - 1];
		if (prev.flags & EDITOR_SOFT) {
			// inside a paragraph: the blank or letter before
			if (!prev.sep.empty())
				prev.sep.pop_back();
			else if (!prev.text.empty())
				prev.text.pop_back();
			changed();
		} else {
			editor_join_lines(st.row);
		}
	} else {
		if (st.column <= length(st.row)) {
			lines[(size_t)st.row].text.erase((size_t)st.column - 1, 1);
			changed();
		}
		st.column--;
	}
	st.marking = 0;
	reflow_at_cursor();
}

} // namespace

void editor_cut_block(void)
{
	if (!block_marked())
		return;
	guarded(st.block_start_row, st.block_end_row, cut_block);
}

void editor_paste(void)
{
	if (editor_clipboard.empty() || st.marking)
		return;
	guarded(st.row, st.row, paste);
}

void editor_delete_block_part(void)
{
	if (block_marked()) {
		editor_cut_block();
		return;
	}
	guarded(st.row, st.row + 1, delete_at_cursor);
}

void editor_backspace(void)
{
	if (block_marked()) {
		editor_cut_block();
		return;
	}
	guarded(st.row - 1, st.row, delete_before_cursor);
}

void editor_insert_char(int ch)
{
	guarded(st.row, st.row, [ch] {
		if (editor_insert_char_in_line(st.row, st.column, ch))
			st.column++;
		st.marking = 0;
		reflow_at_cursor();
	});
}

void editor_break_line(void)
{
	guarded(st.row, st.row, [] {
		if (editor_split_line(st.row, st.column)) {
			st.row++;
			st.column = 0;
		}
		st.marking = 0;
		reflow_at_cursor();
	});
}

// Holds the cursor inside the buffer and scrolls the view to it, then updates the goal column
// unless the mode is EDITOR_VIEW_PAGE.
void editor_keep_in_view(int mode)
{
	st.column = std::clamp(st.column, 0, EDITOR_MAX_COLUMN);
	if (st.column - st.left >= EDITOR_COLUMNS)
		st.left = st.column - (EDITOR_COLUMNS - 1);
	if (st.column < st.left)
		st.left = std::max(st.column - EDITOR_COLUMNS / 3, 0);
	st.row = std::clamp(st.row, 0, count() - 1);
	if (st.row - st.top >= EDITOR_ROWS)
		st.top = st.row - (EDITOR_ROWS - 1);
	if (st.row < st.top)
		st.top = st.row;
	if (mode == EDITOR_VIEW_PAGE)
		return;
	int len = length(st.row);
	if (len == 0)
		return;  // an empty row keeps the column the cursor had
	// Away from the row's end the mark at_end is dropped. At the end, the goal column is updated
	// only while at_end is not set.
	if (st.column != len) {
		st.at_end = 0;
		if (mode == EDITOR_VIEW_NORMAL)
			st.goal_column = st.column;
	} else if (!st.at_end && mode == EDITOR_VIEW_NORMAL) {
		st.goal_column = len;
	}
}

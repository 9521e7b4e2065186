// The text UI driver: every screen of the built-in menus is drawn here, cell by cell,
// into screen_buffer, and every key is read here through the front end's poll.
#include "textui/ui.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <string>
#include <string_view>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/log.h"
#include "core/machine.h"
#include "core/memory.h"
#include "core/util.h"
#include "display/screen.h"

// Runs the menus as nested blocking calls: a slot of ui_driver_basic paints cells into
// screen_buffer, waits in get_key and returns the user's choice. Menus, number pickers and the
// file selector share select_list, which redraws after each move; typed text goes through
// edit_line, which can open the file selector on Tab. basic_init must fill ui_font before anything
// is drawn, since put_char takes its glyphs from there. A hotkey stored in ui_pending_action makes
// get_key answer Escape until it is reset, so open screens close one after another.
uint8_t ui_font[1024];
// Zero makes the next basic_init copy the character set again, even when the machine type has not
// changed.
int ui_font_loaded;
// Set by get_key when a hotkey is polled; -1 means none. While it is 0 or more get_key polls
// nothing, so whoever carries out the action must put it back to -1 before reading keys again.
int ui_pending_action = -1;
// Ticks still to wait before a held key counts again. It outlives the call because the key may
// still be down when the next get_key begins.
int ui_key_repeat;

namespace {

// what the font was taken from
int font_machine_type = -1;
uint8_t font_os_image[sizeof mem_os_rom];

// ---- Text output, clipped to the 40 x 24 grid ----

void put_char(int col, int row, int ch, bool inverse)
{
	// Cells outside the grid are dropped, not wrapped, so callers may print past an edge without
	// writing outside the picture.
	if (col < 0 || col >= UI_COLUMNS || row < 0 || row >= UI_ROWS || screen_buffer == nullptr)
		return;
	// Bit 7 of ch is dropped, which leaves 128 glyphs of 8 bytes, the 1024 bytes of ui_font. Code
	// 0x41 starts at byte 0x41 * 8 = 520; each byte is one pixel row with the leftmost pixel in
	// bit 7.
	const uint8_t *glyph = &ui_font[(ch & 0x7F) * 8];
	uint8_t fg = inverse ? UI_COLOR_BG : UI_COLOR_FG;
	uint8_t bg = inverse ? UI_COLOR_FG : UI_COLOR_BG;
	uint8_t *p = screen_buffer + (UI_SCREEN_TOP + 8 * row) * SCREEN_WIDTH + UI_SCREEN_LEFT + 8 * col;
	for (int y = 0; y < 8; y++, p += SCREEN_WIDTH)
		for (int x = 0; x < 8; x++)
			p[x] = (glyph[y] & (0x80 >> x)) ? fg : bg;
}

void print_at(int col, int row, std::string_view text, bool inverse)
{
	for (char c : text)
		put_char(col++, row, (unsigned char)c, inverse);
}

// Background over count cells of a row.
void clear_cells(int col, int row, int count)
{
	if (screen_buffer == nullptr || row < 0 || row >= UI_ROWS)
		return;
	// Both ends are clipped before the width is taken: col -2 and count 5 give first 0 and last 3.
	// If nothing is left on the grid the loop does not run, so memset never gets a negative size
	// turned huge.
	int first = std::max(col, 0);
	int last = std::min(col + count, UI_COLUMNS);
	for (int y = 0; y < 8 && first < last; y++)
		memset(screen_buffer + (UI_SCREEN_TOP + 8 * row + y) * SCREEN_WIDTH + UI_SCREEN_LEFT + 8 * first,
		       UI_COLOR_BG, (size_t)(last - first) * 8);
}

// The first and last characters of a long text around "...", width characters in all.
std::string shorten(std::string_view text, int width)
{
	if ((int)text.size() <= width)
		return std::string(text);
	if (width < 5)
		return std::string(text.substr(0, (size_t)std::max(width, 0)));
	// For width 38, head is 17 and tail 18, which with the three dots makes 38. An odd remainder
	// favours the tail, where a file name has its extension.
	int head = (width - 3) / 2;
	int tail = width - 3 - head;
	return std::string(text.substr(0, (size_t)head)) + "..." + std::string(text.substr(text.size() - (size_t)tail));
}

// Titles, messages and hints: centred when short, shortened to 38 characters when long.
void print_line(int row, std::string_view text, bool inverse)
{
	int n = (int)text.size();
	// Columns 0 and 39 belong to the page frame. A text of 25 characters starts at column 7; from
	// 38 up it fills columns 1 to 38.
	int col = n < 38 ? (40 - n) / 2 : 1;
	print_at(col, row, shorten(text, 38), inverse);
}

void draw_box(int x1, int y1, int x2, int y2)
{
	// The edges stop short of the corners, which get their own glyphs below. The inside is left as
	// it was, so the caller has to fill it.
	for (int x = x1 + 1; x < x2; x++) {
		put_char(x, y1, 0x12, false);
		put_char(x, y2, 0x12, false);
	}
	for (int y = y1 + 1; y < y2; y++) {
		put_char(x1, y, 0x7C, false);
		put_char(x2, y, 0x7C, false);
	}
	put_char(x1, y1, 0x11, false);
	put_char(x2, y1, 0x05, false);
	put_char(x1, y2, 0x1A, false);
	put_char(x2, y2, 0x03, false);
}

void draw_page(const char *title)
{
	if (screen_buffer == nullptr)
		return;
	memset(screen_buffer, 0, SCREEN_BUFFER_SIZE);
	// Only the text grid gets the background colour; the border around it stays at 0. Inside the
	// frame rows 2 to 22 are free, and row 22 carries hints and messages.
	for (int row = 0; row < UI_ROWS; row++)
		clear_cells(0, row, UI_COLUMNS);
	print_line(0, title, false);
	draw_box(0, 1, 39, 23);
}

// ---- What the front end draws over the screen ----

// A rectangle of screen_buffer pixels hidden by the front end (its virtual keyboard).
struct Covered {
	bool any = false;
	int x = 0, y = 0, width = 0, height = 0;
	bool operator==(const Covered &) const = default;
};

Covered covered_now(void)
{
	Covered c;
	if (machine_frontend.covered_area != nullptr &&
	    machine_frontend.covered_area(&c.x, &c.y, &c.width, &c.height) && c.width > 0 && c.height > 0)
		c.any = true;
	else
		c = Covered();
	return c;
}

bool hides_cells(const Covered &c, int col, int row, int columns, int rows)
{
	int left = UI_SCREEN_LEFT + 8 * col, top = UI_SCREEN_TOP + 8 * row;
	return c.any && left < c.x + c.width && c.x < left + 8 * columns && top < c.y + c.height &&
	       c.y < top + 8 * rows;
}

// ---- Keys ----

// The key read; with watch, 0 (no key) as soon as what is covered differs from it, so
// the caller can draw its screen anew where it is seen.
int get_key(const Covered *watch = nullptr)
{
	if (ui_pending_action >= 0)
		return UI_KEY_ESCAPE;
	machine_frontend.display_frame();
	auto moved = [watch] { return watch != nullptr && !(covered_now() == *watch); };
	// a held key comes again 21 ticks after it was taken, then every 4 ticks
	for (int code = machine_frontend.poll_keycode();; code = machine_frontend.poll_keycode()) {
		if (moved())
			return 0;
		if (code == MACHINE_KEY_NONE) {
			ui_key_repeat = 20;
			break;
		}
		if (ui_key_repeat == 0) {
			ui_key_repeat = 3;
			break;
		}
		ui_key_repeat--;
		machine_frontend.pace_ui();
	}
	for (;;) {
		machine_frontend.pace_ui();
		int code = machine_frontend.poll_keycode();
		int action = -1;
		switch (code) {
		case MACHINE_KEY_SCREENSHOT_INTERLACED: action = UI_MENU_SAVE_SCREENSHOT_INTERLACED; break;
		case MACHINE_KEY_SCREENSHOT: action = UI_MENU_SAVE_SCREENSHOT; break;
		case MACHINE_KEY_EXIT: action = UI_MENU_EXIT; break;
		case MACHINE_KEY_COLDSTART: action = UI_MENU_COLD_START; break;
		case MACHINE_KEY_WARMSTART: action = UI_MENU_WARM_START; break;
		case MACHINE_KEY_UI: continue;
		default: break;
		}
		if (action >= 0) {
			ui_pending_action = action;
			return UI_KEY_ESCAPE;
		}
		ui_pending_action = -1;
		if (code >= 0)
			return ui_key_to_atascii[code & 0xFF];
		// let go: the key that comes next is a fresh press, with the long delay before its repeat
		if (code == MACHINE_KEY_NONE)
			ui_key_repeat = 20;
		if (moved())
			return 0;
	}
}

// ---- The list selector ----

struct UiList {
	std::vector<std::string> items, prefixes, suffixes, tips;  // the last three may be empty
	std::vector<char> skip;                                    // label rows; may be empty
	// Gives an empty text for a column that was left out, so callers need no test. The static
	// string keeps the returned reference valid.
	const std::string &at(const std::vector<std::string> &column, int i) const
	{
		static const std::string none;
		return column.empty() ? none : column[(size_t)i];
	}
};

std::string row_text(const UiList &list, int i, int width)
{
	std::string text = list.at(list.prefixes, i) + list.items[(size_t)i];
	const std::string &suffix = list.at(list.suffixes, i);
	// The suffix ends at the right edge: for width 38, a text of 10 and a suffix of 3, pad is 35
	// and 25 spaces go between. When both do not fit they are joined unpadded and shorten takes
	// out the middle, so the end of the suffix survives.
	int pad = width - (int)suffix.size();
	if ((int)text.size() < pad)
		text.append((size_t)(pad - (int)text.size()), ' ');
	text += suffix;
	return shorten(text, width);
}

// Shows the entries in columns of rows at (x, y) and returns the index chosen, -1 or -2.
int select_list(int current, const UiList &list, int rows, int columns, int x, int y, int width, bool drag,
                const char *default_tip, int *kind)
{
	// The result is -1 for Escape or an empty list and -2 for Tab; kind is written only when an
	// index is returned.
	int count = (int)list.items.size();
	if (count == 0)
		return -1;
	current = std::clamp(current, 0, count - 1);
	auto skipped = [&](int i) { return !list.skip.empty() && list.skip[(size_t)i]; };
	for (;;) {
		// Scrolls by whole columns until current is visible. With 20 rows, 2 columns and current
		// 45, first goes from 0 to 20, so entries 20 to 59 are shown and 45 is in the second
		// column.
		int first = 0;
		while (current >= first + rows * columns)
			first += rows;
		// Each column is width cells plus a gap, without the last gap: two columns of 18 clear 37
		// cells. Otherwise entries of the former page would stay where a shorter last page has
		// none.
		for (int r = 0; r < rows; r++)
			clear_cells(x, y + r, (width + 1) * columns - 1);
		for (int i = first; i < count && (i - first) / rows < columns; i++)
			print_at(x + (i - first) / rows * (width + 1), y + (i - first) % rows, row_text(list, i, width),
			         i == current);

		// Row 22 shows the entry's own tip, else the full name of an entry too long for a narrow
		// column, else the caller's default. At width 38 the hint row has no more room than the
		// list, so the name is not repeated.
		std::string hint = list.at(list.tips, current);
		if (hint.empty() && width < 38 && (int)list.items[(size_t)current].size() > width)
			hint = list.items[(size_t)current];
		if (hint.empty() && default_tip != nullptr)
			hint = default_tip;
		if (!hint.empty())
			print_line(22, hint, true);

		for (bool moved = false; !moved;) {
			int key = get_key();
			moved = true;
			switch (key) {
			case UI_KEY_RIGHT:
				if (!drag)
					current = std::min(current + rows, count - 1);
				break;
			case UI_KEY_LEFT:
				if (!drag)
					current = std::max(current - rows, 0);
				break;
			case UI_KEY_UP:
			case UI_KEY_DOWN: {
				int step = key == UI_KEY_UP ? -1 : 1;
				// In drag mode the bar stays put: the caller learns the direction through kind and
				// can move the entry itself.
				if (drag) {
					if (kind != nullptr)
						*kind = key == UI_KEY_UP ? UI_USER_DRAG_UP : UI_USER_DRAG_DOWN;
					return current;
				}
				// Steps over label rows; if only labels lie that way, current keeps its value.
				for (int i = current + step; i >= 0 && i < count; i += step)
					if (!skipped(i)) {
						current = i;
						break;
					}
				break;
			}
			case UI_KEY_RETURN:
			case UI_KEY_SPACE:
			case UI_KEY_BACKSPACE:
				if (kind != nullptr)
					*kind = key == UI_KEY_RETURN ? UI_USER_SELECT : key == UI_KEY_SPACE ? UI_USER_TOGGLE
					                                                                    : UI_USER_DELETE;
				return current;
			case UI_KEY_ESCAPE:
				return -1;
			case UI_KEY_TAB:
				return -2;
			default:
				// Typing the same letter again walks through the matches, since the search starts
				// after current. Directories are listed as [name], so [ finds them and their first
				// letter does not. A key without meaning waits again without a redraw.
				if (key < 0x21 || key > 0x7D || drag) {
					moved = false;
					break;
				}
				// the next entry, wrapping, whose item text starts with the letter typed
				for (int i = (current + 1) % count; i != current; i = (i + 1) % count) {
					const std::string &item = list.items[(size_t)i];
					if (!item.empty() && util_char_equal_nocase(item[0], (char)key)) {
						current = i;
						break;
					}
				}
				break;
			}
		}
		// The next hint may be shorter or absent, so this one is wiped first.
		if (!hint.empty())
			clear_cells(1, 22, 38);
	}
}

// ---- Menus and numbers ----

int basic_select(const char *title, int flags, int default_value, const UiMenuItem *items, int *kind)
{
	// Hidden items get no row, so a row number can differ from an item's index; values maps the
	// chosen row back to the item's value. The array must end with an item whose text is null.
	UiList list;
	std::vector<int> values;
	int start = 0;
	size_t widest = 0;
	for (const UiMenuItem *it = items; it->item != nullptr; it++) {
		if (it->flags == UI_ITEM_HIDDEN)
			continue;
		bool checkbox = (it->flags & UI_ITEM_TYPE_MASK) == UI_ITEM_CHECKBOX;
		bool tip = (it->flags & UI_ITEM_TIP) != 0;
		// A tip uses the same suffix pointer but goes to the hint row instead of the end of its
		// own row. The blank after No makes it as wide as Yes, so the answers line up.
		std::string suffix = checkbox ? ((it->flags & UI_ITEM_CHECKED) ? "Yes" : "No ")
		                     : (it->suffix != nullptr && !tip) ? it->suffix : "";
		list.prefixes.push_back(it->prefix != nullptr ? it->prefix : "");
		list.items.push_back(it->item);
		list.tips.push_back(tip && it->suffix != nullptr ? it->suffix : "");
		list.skip.push_back(it->value < 0);
		widest = std::max(widest, list.prefixes.back().size() + list.items.back().size() + suffix.size());
		list.suffixes.push_back(std::move(suffix));
		if (it->value == default_value)
			start = (int)values.size();
		values.push_back(it->value);
	}
	int n = (int)values.size();
	if (n == 0)
		return -1;
	bool drag = (flags & UI_SELECT_DRAG) != 0;
	int r;
	if (flags & UI_SELECT_POPUP) {
		// Two rows are kept for the frame: 6 entries start at row 9, between frame rows 8 and 15.
		int rows = std::min(n, UI_ROWS - 2);
		int top = (UI_ROWS - rows) / 2;
		int w = (int)widest;
		// The frame sits just outside the list. For w = 20, m is 10, the list takes columns 10 to
		// 29 and the frame columns 9 and 30. From 39 on that has no room, so rows are shortened to
		// 38.
		if (w < 39) {
			int m = (40 - w) / 2;
			draw_box(m - 1, top - 1, m + w, top + rows);
			r = select_list(start, list, rows, 1, m, top, w, drag, nullptr, kind);
		} else {
			draw_box(0, top - 1, 39, top + rows);
			r = select_list(start, list, rows, 1, 1, top, 38, drag, nullptr, kind);
		}
	} else {
		draw_page(title);
		r = select_list(start, list, std::min(n, 20), 1, 1, 2, 38, drag, nullptr, kind);
	}
	return r < 0 ? r : values[(size_t)r];
}

// Returns the number picked, or current unchanged on Escape, Tab or a range outside 0 to 99, since
// a cell holds two digits.
int basic_select_int(int current, int lowest, int highest)
{
	if (lowest < 0 || highest >= 100 || highest < lowest)
		return current;
	UiList list;
	for (int v = lowest; v <= highest; v++) {
		char text[12];
		snprintf(text, sizeof text, "%2d", v);
		list.items.push_back(text);
	}
	int count = highest - lowest + 1;
	int start = current >= lowest && current <= highest ? current - lowest : 0;
	int r;
	if (count <= 10) {
		int top = (22 - count) / 2;
		draw_box(18, top, 21, top + count + 1);
		r = select_list(start, list, count, 1, 19, top + 1, 2, false, nullptr, nullptr);
	} else {
		// Ten numbers to a column, each column two digits and a gap. A range of 64 values gives 7
		// columns and x1 = (39 - 21) / 2 = 9, so the frame spans columns 9 to 30.
		int columns = (count + 9) / 10;
		int x1 = (39 - 3 * columns) / 2;
		draw_box(x1, 6, x1 + 3 * columns, 17);
		r = select_list(start, list, 10, columns, x1 + 1, 7, 2, false, nullptr, nullptr);
	}
	return r < 0 ? current : lowest + r;
}

int basic_message(const char *text)
{
	// a shorter message must not leave part of the hint it covers
	clear_cells(1, 22, 38);
	print_line(22, text, true);
	return get_key();
}

// lines is a run of zero-terminated strings, one per row, ended by a string that starts with a
// newline; without that mark the loop would read past the text. An empty string leaves a blank
// row, and rows from 22 on are passed over unprinted.
int basic_info_screen(const char *title, const char *lines)
{
	draw_page(title);
	for (int row = 2; *lines != '\n'; row++, lines += strlen(lines) + 1)
		if (row < 22)
			print_line(row, lines, false);
	print_at(7, 22, "Press any key to continue", true);
	return get_key();
}

// ---- Paths ----

std::string working_directory(void)
{
	// One byte less than a path buffer, so that a directory returned here satisfies fits.
	char cwd[UI_PATH_SIZE - 1];
	return getcwd(cwd, sizeof cwd) != nullptr ? cwd : "/";
}

std::string join(const std::string &dir, const std::string &name)
{
	char out[UI_PATH_SIZE];
	util_join_path(out, dir.c_str(), name.c_str(), sizeof out);
	return out;
}

void split(const std::string &path, std::string *dir, std::string *file)
{
	char d[UI_PATH_SIZE], f[UI_PATH_SIZE];
	util_split_path(path.c_str(), d, f, sizeof d, sizeof f);
	if (dir != nullptr)
		*dir = d;
	if (file != nullptr)
		*file = f;
}

// One character stricter than the buffers: a join that filled its buffer to the end may have been
// cut, so it is refused.
bool fits(const std::string &path)
{
	return path.size() < UI_PATH_SIZE - 1;
}

// "/games/" and "/games" name one directory; "/" stays itself.
std::string without_trailing_separators(std::string path)
{
	while (path.size() > 1 && path.back() == '/')
		path.pop_back();
	return path;
}

// ---- The file and directory selector ----

// The parent entry alone first, then the directories (hidden ones too), then files, each
// without regard to case: a hidden name such as "[.-x]" must not take the parent's place.
bool file_name_before(const std::string &a, const std::string &b)
{
	auto group = [](const std::string &s) { return s == "[..]" ? 0 : !s.empty() && s[0] == '[' ? 1 : 2; };
	if (group(a) != group(b))
		return group(a) < group(b);
	int c = strcasecmp(a.c_str(), b.c_str());
	return c != 0 ? c < 0 : a < b;
}

std::vector<std::string> list_directory(const std::string &dir)
{
	std::vector<std::string> names;
	DIR *d = fits(dir) ? opendir(dir.c_str()) : nullptr;
	if (d == nullptr) {
		log_print("Error opening '%s' directory", dir.c_str());
		return names;
	}
	names.reserve(256);
	while (struct dirent *e = readdir(d)) {
		std::string name = e->d_name;
		if (name.empty() || name == ".")
			continue;
		struct stat st;
		std::string full = join(dir, name);
		// stat follows links, so a link to a directory is bracketed too; an entry that cannot be
		// examined stays listed as a file. file_selector later tells directories from files by
		// these brackets.
		if (stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
			name = "[" + name + "]";
		names.push_back(std::move(name));
	}
	closedir(d);
	std::sort(names.begin(), names.end(), file_name_before);
	return names;
}

// The message of a directory that cannot be entered, then the same list again. The row
// is cleared first: the hint it replaces may be wider.
void refuse(int col, const char *text)
{
	clear_cells(1, 22, 38);
	print_at(col, 22, text, true);
	get_key();
}

int file_selector(char *path, bool directory_mode, UiDirList dirs, int n)
{
	std::string dir, remembered;
	if (path[0] == '\0' && n >= 1)
		dir = dirs[0];
	else if (!directory_mode)
		split(path, &dir, &remembered);
	else
		dir = path;
	if (dir.empty() || dir == ".")
		dir = working_directory();

	for (;;) {
		dir = without_trailing_separators(dir);
		print_at(1, 0, "            Please wait...            ", false);
		machine_frontend.display_frame();
		UiList list;
		list.items = list_directory(dir);
		const std::vector<std::string> &names = list.items;
		if (names.empty()) {
			basic_message("No files inside directory");
			return 0;
		}
		int current = 0;
		auto found = std::find(names.begin(), names.end(), remembered);
		if (found != names.end())
			current = (int)(found - names.begin());

		bool reread = false;
		while (!reread) {
			draw_page(dir.c_str());
			int kind = 0;
			int r = select_list(current, list, 20, 2, 1, 2, 18, false,
			                    directory_mode ? "Space: select current directory" : nullptr, &kind);
			if (r == -1)
				return 0;
			if (r == -2) {
				if (n > 0) {
					int start = n - 1;
					for (int i = 0; i < n; i++)
						if (dir == without_trailing_separators(dirs[i])) {
							start = i;
							break;
						}
					for (int k = 1; k <= n; k++) {
						int i = (start + k) % n;
						if (util_is_directory(dirs[i])) {
							dir = dirs[i];
							break;
						}
					}
				}
				remembered.clear();
				reread = true;
				continue;
			}
			current = r;
			const std::string &name = names[(size_t)r];
			std::string parent, left;
			split(dir, &parent, &left);
			if (kind == UI_USER_DELETE) {
				if (!util_is_directory(parent.c_str())) {
					refuse(5, "Cannot enter parent directory");
					continue;
				}
				remembered = "[" + left + "]";
				dir = parent;
				reread = true;
			} else if (kind == UI_USER_TOGGLE && directory_mode) {
				util_strlcpy(path, dir.c_str(), UI_PATH_SIZE);
				return 1;
			} else if (name.size() >= 2 && name[0] == '[' && name.back() == ']') {
				std::string next;
				if (name == "[..]") {
					next = parent;
					remembered = "[" + left + "]";
				} else {
					next = join(dir, name.substr(1, name.size() - 2));
					remembered.clear();
				}
				if (!fits(next) || !util_is_directory(next.c_str())) {
					refuse(4, "Cannot enter selected directory");
					continue;
				}
				dir = next;
				reread = true;
			} else if (!directory_mode) {
				std::string full = join(dir, name);
				if (!fits(full))
					continue;
				util_strlcpy(path, full.c_str(), UI_PATH_SIZE);
				return 1;
			}
		}
	}
}

// ---- The line editor ----

// The top row of a box of columns x..x + columns - 1 and three rows: its own row when
// nothing covers it there, else the nearest row (below first) where it is seen whole.
int box_row_in_view(const Covered &covered, int x, int columns, int row)
{
	for (int d = 0; d < UI_ROWS; d++)
		for (int r : {row + d, row - d})
			if (r >= 0 && r + 3 <= UI_ROWS && !hides_cells(covered, x, r, columns, 3))
				return r;
	return row;
}

// Put back count cells of a row as they were in the copy of screen_buffer.
void restore_cells(const std::vector<uint8_t> &copy, int col, int row, int count)
{
	if (screen_buffer == nullptr || copy.size() != SCREEN_BUFFER_SIZE)
		return;
	int first = std::max(col, 0), last = std::min(col + count, UI_COLUMNS);
	for (int y = 0; y < 8 && first < last && row >= 0 && row < UI_ROWS; y++) {
		size_t at = (size_t)(UI_SCREEN_TOP + 8 * row + y) * SCREEN_WIDTH + UI_SCREEN_LEFT + 8 * (size_t)first;
		memcpy(screen_buffer + at, copy.data() + at, (size_t)(last - first) * 8);
	}
}

std::vector<uint8_t> screen_copy(void)
{
	return screen_buffer != nullptr ? std::vector<uint8_t>(screen_buffer, screen_buffer + SCREEN_BUFFER_SIZE)
	                                : std::vector<uint8_t>();
}

// The box stands at row y unless the front end covers it there (the virtual keyboard
// shown to type on): then it moves, whole, to where the text and its cursor are seen,
// and back once nothing covers its own place. What it leaves is drawn as it was.
int edit_line(const char *title, std::string &text, int size, int x, int y, int width, UiDirList dirs, int n)
{
	if ((int)text.size() >= size)
		text.resize((size_t)size - 1);
	size_t cursor = text.size();
	size_t origin = 0;
	std::vector<uint8_t> under = screen_copy();
	int drawn_at = -1;
	for (;;) {
		Covered covered = covered_now();
		int row = box_row_in_view(covered, x, width + 2, y);
		if (drawn_at >= 0 && drawn_at != row)
			for (int r = drawn_at; r < drawn_at + 3; r++)
				restore_cells(under, x, r, width + 2);
		drawn_at = row;
		draw_box(x, row, x + width + 1, row + 2);
		print_at(x + 1, row, shorten(title, width), true);
		if (cursor >= origin + (size_t)width)
			origin = cursor - (size_t)width + 1;
		if (cursor < origin)
			origin = cursor;
		for (int i = 0; i < width; i++) {
			size_t at = origin + (size_t)i;
			put_char(x + 1 + i, row + 1, at < text.size() ? (unsigned char)text[at] : ' ', at == cursor);
		}

		int key = get_key(&covered);
		switch (key) {
		case UI_KEY_ESCAPE:
			return 0;
		case UI_KEY_LEFT:
			if (cursor > 0)
				cursor--;
			break;
		case UI_KEY_RIGHT:
			if (cursor < text.size())
				cursor++;
			break;
		case UI_KEY_CLEAR:
		case UI_KEY_CLEAR_SHIFTED:
			text.clear();
			cursor = 0;
			break;
		case UI_KEY_BACKSPACE:
			if (cursor > 0)
				text.erase(--cursor, 1);
			break;
		case UI_KEY_DELETE:
			if (cursor < text.size())
				text.erase(cursor, 1);
			break;
		case UI_KEY_TAB: {
			if (n < 0)
				break;
			// the "*" keeps a text that ends in "/" from losing its last directory
			std::string dir, name;
			split(text + "*", &dir, &name);
			name.pop_back();
			char chosen[UI_PATH_SIZE];
			util_strlcpy(chosen, dir.c_str(), sizeof chosen);
			int picked = file_selector(chosen, true, dirs, n);
			// the box goes back over the selector's last screen
			under = screen_copy();
			drawn_at = -1;
			if (picked) {
				std::string joined = join(chosen, name);
				if ((int)joined.size() < size) {
					text = joined;
					cursor = text.size();
					origin = 0;
				}
			}
			break;
		}
		case UI_KEY_RETURN:
			if (n < 0)
				return 1;
			return !text.empty() && text.back() != '/' && text.back() != '\\';
		default:
			if (key >= 0x20 && key <= 0x7E && (int)text.size() + 1 < size)
				text.insert(cursor++, 1, (char)key);
			break;
		}
	}
}

int edit_filename(const char *title, char *path, UiDirList dirs, int n)
{
	std::string text = path;
	if (text.empty() && n > 0)
		text = dirs[0];
	if (text.empty()) {
		text = working_directory();
		if (text.back() != '/' && text.back() != '\\' && text.size() < UI_PATH_SIZE - 2)
			text += '/';
	}
	// This limit allows UI_PATH_SIZE - 2 characters, the same longest path that fits accepts.
	if (!edit_line(title, text, UI_PATH_SIZE - 1, 1, 11, 36, dirs, n))
		return 0;
	util_strlcpy(path, text.c_str(), UI_PATH_SIZE);
	return 1;
}

// ---- The slots ----

int basic_get_save_filename(char *path, UiDirList dirs, int n)
{
	return edit_filename("Save as ([Tab] = directory locator)", path, dirs, n);
}

int basic_get_load_filename(char *path, UiDirList dirs, int n)
{
	return file_selector(path, false, dirs, n);
}

int basic_get_directory_path(char *path)
{
	return file_selector(path, true, nullptr, 0);
}

int basic_edit_string(const char *title, char *buffer, int size)
{
	std::string text = buffer;
	if (!edit_line(title, text, size, 3, 11, 32, nullptr, -1))
		return 0;
	util_strlcpy(buffer, text.c_str(), (size_t)size);
	return 1;
}

bool font_is_blank(void)
{
	return std::all_of(std::begin(ui_font), std::end(ui_font), [](uint8_t b) { return b == 0; });
}

// The current machine's character set; the built-in OS's when the machine has none. A
// new machine type or a new OS image (another ROM file, or the replacement OS) brings its own.
void basic_init(void)
{
	if (ui_font_loaded && font_machine_type == machine_type &&
	    memcmp(font_os_image, mem_os_rom, sizeof font_os_image) == 0)
		return;
	mem_copy_os_charset(ui_font);
	if (font_is_blank())
		mem_charset_to_atascii(machine_builtin_os, ui_font);
	font_machine_type = machine_type;
	memcpy(font_os_image, mem_os_rom, sizeof font_os_image);
	ui_font_loaded = 1;
}

} // namespace

// The slots are filled by position and must follow the order of UiDriver's members; the save and
// load slots have the same signature, so swapping them would still compile.
UiDriver ui_driver_basic = {basic_select,           basic_select_int,         basic_edit_string,
                            basic_get_save_filename, basic_get_load_filename, basic_get_directory_path,
                            basic_message,          basic_info_screen,        basic_init};
UiDriver *ui_driver = &ui_driver_basic;

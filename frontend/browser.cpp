/*
 * Shows the files of one kind in a directory, lets the pad or the virtual keyboard walk through
 * them, and loads the chosen one. browser_request_file sets browser_kind, picks the starting
 * folder and calls browser_run, which draws and hands button presses to browser_press until that
 * returns 0 for cancel or 1 with the path filled in; -1 means go on. A listing fills
 * browser_entries, while sorting and deleting touch just the pointers to them. Moves end in
 * limit_view, which brings the cursor into range and marks the screen and the preview as stale.
 */
#include "frontend/browser.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

#include "core/util.h"
#include "frontend/draw.h"
#include "frontend/fe_game.h"
#include "frontend/fe_loader.h"
#include "frontend/joycfg.h"
#include "frontend/keymap.h"
#include "frontend/menu.h"
#include "frontend/pad.h"
#include "frontend/vkbd.h"

BrowserEntry browser_entries[BROWSER_MAX_ENTRIES];
// The display order. Slots below browser_count are valid; sorting swaps these pointers and a
// deletion closes the gap, while the entries stay where they were read.
BrowserEntry *browser_entry_ptrs[BROWSER_MAX_ENTRIES];
int browser_count;
int32_t browser_kind;
int32_t browser_cursor;
int browser_last_letter;
// Position of the last type-ahead hit, or -1 when there is none to go on from.
int browser_letter_pos = -1;
// The starting folder of each kind. A chosen file updates its folder here, so the next request
// opens in the same place; a cancelled one leaves it as it was.
char browser_folders[BROWSER_FOLDER_COUNT][BROWSER_PATH_SIZE];
int browser_folders_ready;

namespace {

struct KindExtension {
	const char *ext;
	int kind;
};

const KindExtension KIND_EXTENSIONS[] = {
	{"rom", BROWSER_KIND_PROGRAM}, {"bin", BROWSER_KIND_PROGRAM},  {"atr", BROWSER_KIND_PROGRAM},
	{"a52", BROWSER_KIND_5200},    {"sta", BROWSER_KIND_STATE},    {"kbd", BROWSER_KIND_KEYMAP},
	{"joy", BROWSER_KIND_JOYSTICK}, {"cht", BROWSER_KIND_CHEATS},  {"zip", BROWSER_KIND_ZIP},
	{"set", BROWSER_KIND_SETTINGS},
};

// the folder of each kind, in the order of browser_folders
const char *const FOLDER_NAMES[BROWSER_FOLDER_COUNT] = {"kbd", "joy", "set", "cht", "roms"};

const uint32_t FACE_AB = PAD_A | PAD_B;

// The screen
char current_dir[BROWSER_PATH_SIZE];
int first_row;
bool keyboard_shown;
bool dirty;
bool preview_valid;  // the preview belongs to the entry under the cursor
bool thumbnail_found;
char comment_text[64];

int folder_index(int kind)
{
	// The numbers index FOLDER_NAMES and must keep its order. Programs, 5200 cartridges and states
	// share the last folder, "roms".
	switch (kind) {
	case BROWSER_KIND_KEYMAP: return 0;
	case BROWSER_KIND_JOYSTICK: return 1;
	case BROWSER_KIND_SETTINGS: return 2;
	case BROWSER_KIND_CHEATS: return 3;
	default: return 4;
	}
}

// a + b into out (BROWSER_PATH_SIZE bytes); false, and out untouched, when it would not fit
bool join(char *out, const char *a, const char *b)
{
	size_t la = strlen(a), lb = strlen(b);
	// The equal case is refused too, because the terminator needs a byte of its own.
	if (la + lb >= BROWSER_PATH_SIZE)
		return false;
	memmove(out, a, la);
	memcpy(out + la, b, lb + 1);
	return true;
}

// Only the requests that load programs or cartridges can take one out of a zip.
bool zip_usable(int kind)
{
	return kind == BROWSER_KIND_PROGRAM || kind == BROWSER_KIND_5200;
}

bool is_directory(const char *dir, const dirent *e)
{
	if (e->d_type == DT_DIR)
		return true;
	if (e->d_type != DT_UNKNOWN && e->d_type != DT_LNK)
		return false;
	// file systems that give no type, and links, which may lead to a directory
	std::string path = std::string(dir) + "/" + e->d_name;
	struct stat st;
	// stat follows links, so a link to a directory counts as one, and a link that leads nowhere
	// fails here and counts as none.
	return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Where a directory reader puts its entries.
struct Listing {
	BrowserEntry *entries;
	BrowserEntry **ptrs;
	int count;
	int max;
};

bool add_entry(Listing &l, const char *name, bool dir)
{
	if (l.count >= l.max)
		return false;
	BrowserEntry *e = &l.entries[l.count];
	e->is_dir = dir;
	// Directories carry a closing slash, so that appending a name to current_dir gives a path that
	// again ends in one. The parent entry ".." stays bare, as browser_press compares it exactly.
	snprintf(e->name, sizeof e->name, dir && strcmp(name, "..") != 0 ? "%s/" : "%s", name);
	l.ptrs[l.count++] = e;
	return true;
}

// Shuffled before the sort, so that a listing that comes sorted costs the quicksort no more.
void shuffle_and_sort(BrowserEntry **ptrs, int n)
{
	for (int i = 0; n > 1 && i < n - 1; i++) {
		int j = rand() % (n - 1);
		BrowserEntry *t = ptrs[i];
		ptrs[i] = ptrs[j];
		ptrs[j] = t;
	}
	if (n > 1)
		browser_sort_entries(ptrs, 0, n - 1);
}

int upper(int c)
{
	return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

bool lead_byte(unsigned char c)
{
	return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xEF);
}

void end_type_ahead(void)
{
	browser_letter_pos = -1;
}

// Cursor and first row within the listing, the cursor among the rows shown.
void limit_view(void)
{
	// The upper bound comes before the lower one, so an empty listing first gives -1 and then 0.
	// The same order below puts a listing shorter than the screen at row 0.
	if (browser_cursor > browser_count - 1)
		browser_cursor = browser_count - 1;
	if (browser_cursor < 0)
		browser_cursor = 0;
	if (first_row > browser_count - BROWSER_ROWS)
		first_row = browser_count - BROWSER_ROWS;
	if (first_row < 0)
		first_row = 0;
	if (browser_cursor - first_row >= BROWSER_ROWS)
		first_row = browser_cursor - (BROWSER_ROWS - 1);
	if (browser_cursor < first_row)
		first_row = browser_cursor;
	preview_valid = false;
	dirty = true;
}

void read_current(void)
{
	browser_read_directory(current_dir);
	// The remembered position belongs to the old listing.
	end_type_ahead();
}

void enter(const char *name)
{
	char dir[BROWSER_PATH_SIZE];
	if (!join(dir, current_dir, name))
		return;  // too deep to name
	memcpy(current_dir, dir, sizeof dir);
	read_current();
	browser_cursor = 0;
	first_row = 0;
}

void go_parent(void)
{
	// "./" is the top, and the browser does not climb above it.
	if (strcmp(current_dir, "./") == 0)
		return;
	char dir[BROWSER_PATH_SIZE];
	memcpy(dir, current_dir, sizeof dir);
	size_t n = strlen(dir);
	// From "./roms/games/" the closing slash is removed first, so that strrchr finds the one after
	// "roms". That gives the child "games/", written as the listing spells it, and the parent
	// "./roms/".
	if (n > 0 && dir[n - 1] == '/')
		dir[--n] = '\0';
	char *slash = strrchr(dir, '/');
	if (slash == nullptr)
		return;
	char child[BROWSER_NAME_SIZE];
	snprintf(child, sizeof child, "%s/", slash + 1);
	slash[1] = '\0';
	memcpy(current_dir, dir, sizeof dir);
	read_current();
	browser_cursor = 0;
	first_row = 0;
	for (int i = 0; i < browser_count; i++)
		if (strcmp(browser_entry_ptrs[i]->name, child) == 0) {
			browser_cursor = i;
			// Leaves three rows above the folder just left. The value may be negative near the
			// top; browser_press calls limit_view afterwards, which corrects it.
			first_row = i - 3;
			break;
		}
}

void type_ahead(int c)
{
	c = upper(c);
	int found = -1;
	// The same letter again goes one entry on while that entry also starts with it, and otherwise
	// back to the first. With Ace, Ant and Boat, pressing A three times gives 0, 1, 0.
	if (browser_last_letter == c && browser_letter_pos >= 0) {
		int next = browser_letter_pos + 1;
		if (next < browser_count && upper((unsigned char)browser_entry_ptrs[next]->name[0]) == c)
			found = next;
	}
	for (int i = 0; found < 0 && i < browser_count; i++)
		if (upper((unsigned char)browser_entry_ptrs[i]->name[0]) == c)
			found = i;
	browser_last_letter = c;
	browser_letter_pos = found;
	if (found >= 0) {
		browser_cursor = found;
		limit_view();
	}
}

void delete_entry(void)
{
	const BrowserEntry *e = browser_entry_ptrs[browser_cursor];
	uint16_t red = draw_map_rgb(255, 0, 0);
	draw_text(190, 70, "Delete a file", red);
	draw_text(170, 80, "press B to confirm !", red);
	draw_flip();
	// The button that asked for the deletion must be up before the answer is read, or it could be
	// taken for the answer.
	keymap_wait_release();
	PadState pad;
	pad_wait_button(&pad);
	char path[BROWSER_PATH_SIZE];
	// a file that stays (refused, or the name too long to reach) keeps its entry
	if ((pad.buttons & PAD_B) && join(path, current_dir, e->name) && remove(path) == 0) {
		// Moves the pointers behind the cursor up one place; for the last entry that is zero
		// bytes. browser_press then calls limit_view, which pulls back a cursor left past the end.
		memmove(&browser_entry_ptrs[browser_cursor], &browser_entry_ptrs[browser_cursor + 1],
		        sizeof browser_entry_ptrs[0] * (size_t)(browser_count - browser_cursor - 1));
		browser_count--;
	}
	keymap_wait_release();
	end_type_ahead();
}

void update_preview(void)
{
	thumbnail_found = false;
	comment_text[0] = '\0';
	if (browser_cursor < browser_count && !browser_entry_ptrs[browser_cursor]->is_dir) {
		const char *name = browser_entry_ptrs[browser_cursor]->name;
		thumbnail_found = fe_find_thumbnail(name) == 1;
		if (const char *comment = fe_find_comment(name)) {
			snprintf(comment_text, sizeof comment_text, " %s ", comment);
			// A text of 50 characters or more, blanks included, is cut to 50 plus a closing blank,
			// which the 64-byte buffer holds with room to spare.
			if (strlen(comment_text) > 49) {
				comment_text[50] = ' ';
				comment_text[51] = '\0';
			}
		}
	}
	// Set even when nothing was found, so that redrawing the same entry does not search again.
	preview_valid = true;
}

// The virtual keyboard's character: type-ahead, a blank as B, SELECT or START to hide it.
int keyboard_press(uint32_t buttons, char *path, char *folder)
{
	int c = vkbd_read_char(buttons);
	if (vkbd_redraw)
		dirty = true;
	if (c > 0x20) {
		type_ahead(c);
		return -1;
	}
	if (c == 0x20) {
		// Hidden during the call, because browser_press sends presses back here while the keyboard
		// is shown, and the two would call each other without end.
		keyboard_shown = false;
		int r = browser_press(PAD_B, path, folder);
		keyboard_shown = true;
		return r;
	}
	if (c == 1 || c == 2) {
		// Waits for the release so that the press that hides the keyboard does not also act on the
		// list, where START would show it again and SELECT would cancel.
		keymap_wait_release();
		keyboard_shown = false;
		dirty = true;
	}
	return -1;
}

} // namespace

int browser_file_kind(const char *name)
{
	// The last dot counts, so "game.v2.ATR" is judged by "ATR", in either case of letters. A name
	// without a dot has no kind.
	const char *dot = strrchr(name, '.');
	if (dot == nullptr)
		return BROWSER_KIND_NONE;
	for (const KindExtension &k : KIND_EXTENSIONS)
		if (strcasecmp(dot + 1, k.ext) == 0)
			return k.kind;
	return BROWSER_KIND_NONE;
}

// Directories come before files. Letters compare without regard to case, and as signed bytes, so a
// character from 0x80 up sorts before ASCII: 0x83 counts as -125.
int browser_compare_entries(const BrowserEntry *a, const BrowserEntry *b)
{
	if (a->is_dir != b->is_dir)
		return a->is_dir ? -1 : 1;
	const unsigned char *x = reinterpret_cast<const unsigned char *>(a->name);
	const unsigned char *y = reinterpret_cast<const unsigned char *>(b->name);
	// a double-byte character's second byte stays as it is
	bool x_second = false, y_second = false;
	for (size_t i = 0;; i++) {
		// A second byte can have the value of a small letter. In 83 61 the 61 stays, while a 61
		// standing alone becomes 41.
		signed char cx = (signed char)(x_second ? x[i] : upper(x[i]));
		signed char cy = (signed char)(y_second ? y[i] : upper(y[i]));
		if (cx != cy)
			return cx < cy ? -1 : 1;
		// Both bytes are equal at this point, so a zero in one name means that the other ends here
		// as well.
		if (x[i] == 0)
			return 0;
		x_second = !x_second && lead_byte(x[i]);
		y_second = !y_second && lead_byte(y[i]);
	}
}

// Quicksort on the range lo to hi, both included, with the first pointer as pivot. A range of one
// or none returns at once, so callers may pass hi below lo.
void browser_sort_entries(BrowserEntry **ptrs, int lo, int hi)
{
	while (lo < hi) {
		BrowserEntry *pivot = ptrs[lo];
		int last = lo;  // the end of the part that orders before the pivot
		for (int i = lo + 1; i <= hi; i++)
			if (browser_compare_entries(ptrs[i], pivot) < 0) {
				last++;
				BrowserEntry *t = ptrs[last];
				ptrs[last] = ptrs[i];
				ptrs[i] = t;
			}
		// Puts the pivot between the two parts: what lies left of last orders before it, and what
		// lies right does not. The left part is sorted by recursion and the right one by the next
		// turn of the loop.
		ptrs[lo] = ptrs[last];
		ptrs[last] = pivot;
		browser_sort_entries(ptrs, lo, last - 1);
		lo = last + 1;
	}
}

void browser_read_directory(const char *dir)
{
	Listing l = {browser_entries, browser_entry_ptrs, 0, BROWSER_MAX_ENTRIES};
	bool head = strcmp(dir, "./") != 0;
	if (head)
		add_entry(l, "..", true);
	if (DIR *d = opendir(dir)) {
		while (l.count < l.max) {
			const dirent *e = readdir(d);
			if (e == nullptr)
				break;
			// Skips hidden names, and with them "." and "..", so the parent entry added above does
			// not appear twice.
			if (e->d_name[0] == '.')
				continue;
			if (is_directory(dir, e)) {
				add_entry(l, e->d_name, true);
				continue;
			}
			int kind = browser_file_kind(e->d_name);
			if (kind == browser_kind || (kind == BROWSER_KIND_ZIP && zip_usable(browser_kind)))
				add_entry(l, e->d_name, false);
		}
		closedir(d);
		// The parent entry stays at index 0, outside the shuffle and the sort.
		int fixed = head ? 1 : 0;
		shuffle_and_sort(browser_entry_ptrs + fixed, l.count - fixed);
	}
	browser_count = l.count;
}

int browser_list_subdirectories(const char *dir, int max, char **out)
{
	DIR *d = opendir(dir);
	if (d == nullptr)
		return 0;
	int limit = max < BROWSER_MAX_ENTRIES ? max : BROWSER_MAX_ENTRIES;
	// A negative max becomes an empty list, so that the size never wraps to a huge number.
	std::vector<BrowserEntry> entries((size_t)(limit > 0 ? limit : 0));
	std::vector<BrowserEntry *> ptrs(entries.size());
	Listing l = {entries.data(), ptrs.data(), 0, limit};
	while (l.count < l.max) {
		const dirent *e = readdir(d);
		if (e == nullptr)
			break;
		if (e->d_name[0] != '.' && is_directory(dir, e))
			add_entry(l, e->d_name, true);
	}
	closedir(d);
	shuffle_and_sort(ptrs.data(), l.count);
	// The entries live in a local vector, so the names are copied before it goes. The caller's out
	// must have room for max pointers.
	for (int i = 0; i < l.count; i++)
		out[i] = strdup(ptrs[(size_t)i]->name);
	return l.count;
}

void browser_open(const char *folder)
{
	// Walking changes this copy; the caller's folder is written when a file is chosen.
	util_strlcpy(current_dir, folder, sizeof current_dir);
	read_current();
	// The cursor is kept from the last visit as long as the new listing is long enough.
	if (browser_cursor >= browser_count)
		browser_cursor = 0;
	fe_scan_thumbnails();
	fe_scan_comments();
	first_row = 0;
	keyboard_shown = false;
	limit_view();
}

void browser_draw(void)
{
	if (!preview_valid)
		update_preview();
	draw_show_help_background();
	if (comment_text[0] != '\0')
		draw_text(10, 230, comment_text, draw_map_rgb(255, 255, 0));
	draw_fill_from_background(0, 15, 312, 200);
	uint16_t cyan = draw_map_rgb(0, 255, 255), blue = draw_map_rgb(128, 128, 255);
	for (int k = 0; k < BROWSER_ROWS && first_row + k < browser_count; k++) {
		char text[BROWSER_COLUMNS + 1];
		snprintf(text, sizeof text, "%.52s", browser_entry_ptrs[first_row + k]->name);
		menu_pad_text(text, BROWSER_COLUMNS);
		draw_text(0, 15 + 10 * k, text, first_row + k == browser_cursor ? cyan : blue);
	}
	if (thumbnail_found) {
		draw_fill_from_background(168, 125, 144, 80);
		draw_blit_at(168, 125, fe_preview_surface);
	}
	if (keyboard_shown) {
		vkbd_set_offset(0, -90);
		vkbd_draw(fe_state.kbd_transparency);
	}
	draw_flip();
	dirty = false;
}

// Tests run in order and the first that fits wins. Returns that skip limit_view leave the listing
// as it was, so they need no redraw beyond what they mark themselves.
int browser_press(uint32_t buttons, char *path, char *folder)
{
	if (keyboard_shown)
		return keyboard_press(buttons, path, folder);
	bool empty = browser_count == 0;
	if (buttons & PAD_START) {
		keyboard_shown = true;
		// the START that shows it is no key press on it
		vkbd_note_buttons(buttons);
		dirty = true;
		return -1;
	}
	if (buttons & FACE_AB) {
		if (empty)
			return -1;
		const BrowserEntry *e = browser_entry_ptrs[browser_cursor];
		if (!e->is_dir) {
			char chosen[BROWSER_PATH_SIZE];
			// path is written after the join succeeds, so a name too long to reach leaves both of
			// the caller's buffers untouched.
			if (!join(chosen, current_dir, e->name))
				return -1;
			memcpy(path, chosen, sizeof chosen);
			util_strlcpy(folder, current_dir, BROWSER_PATH_SIZE);
			return 1;
		}
		if (strcmp(e->name, "..") == 0)
			go_parent();
		else
			enter(e->name);
	} else if (buttons & PAD_X) {
		go_parent();
	} else if (buttons & (PAD_Y | PAD_SELECT)) {
		return 0;
	} else if (buttons & PAD_UP) {
		browser_cursor--;
	} else if (buttons & PAD_DOWN) {
		browser_cursor++;
	} else if (buttons == PAD_LEFT) {
		browser_cursor -= 10;
	} else if (buttons == PAD_RIGHT) {
		browser_cursor += 10;
	} else if (buttons & PAD_R) {
		if (empty || browser_entry_ptrs[browser_cursor]->is_dir)
			return -1;
		delete_entry();
	} else {
		return -1;
	}
	end_type_ahead();
	limit_view();
	return -1;
}

int browser_run(char *path, char *folder)
{
	browser_open(folder);
	MenuRepeat repeat = {};
	for (;;) {
		if (dirty)
			browser_draw();
		PadState pad = menu_wait_change(&repeat);
		int r = browser_press(pad.buttons, path, folder);
		if (r >= 0)
			return r;
	}
}

// Returns 1 when the chosen file was loaded, 0 when the user cancelled and -1 when the file is
// gone or its loader failed.
int browser_request_file(int kind)
{
	browser_kind = kind;
	// Filled once. Doing it again would lose the folders remembered from earlier choices.
	if (!browser_folders_ready) {
		for (int i = 0; i < BROWSER_FOLDER_COUNT; i++)
			snprintf(browser_folders[i], sizeof browser_folders[i], "./%s/", FOLDER_NAMES[i]);
		browser_folders_ready = 1;
	}
	char *folder = browser_folders[folder_index(kind)];
	char path[BROWSER_PATH_SIZE];
	keymap_wait_release();
	if (!browser_run(path, folder)) {
		// the press that cancels must not act again on the screen that called
		keymap_wait_release();
		return 0;
	}
	int result = 1;
	struct stat st;
	if (stat(path, &st) != 0) {
		result = -1;
	} else {
		int loaded = 0;
		// The loader follows the chosen file's own extension. A zip does not tell what it holds,
		// so there the requested kind decides.
		switch (browser_file_kind(path)) {
		case BROWSER_KIND_ZIP:
			if (kind == BROWSER_KIND_PROGRAM)
				loaded = fe_load_program(path, 1);
			else if (kind == BROWSER_KIND_5200)
				loaded = fe_load_cartridge_5200(path, 1);
			break;
		case BROWSER_KIND_STATE: loaded = fe_load_state_and_game_files(path); break;
		case BROWSER_KIND_PROGRAM: loaded = fe_load_program(path, 0); break;
		case BROWSER_KIND_5200: loaded = fe_load_cartridge_5200(path, 0); break;
		case BROWSER_KIND_KEYMAP: loaded = keymap_read_file(path); break;
		case BROWSER_KIND_JOYSTICK: loaded = joycfg_read_file(path); break;
		case BROWSER_KIND_SETTINGS: loaded = fe_read_chosen_settings(path); break;
		case BROWSER_KIND_CHEATS: loaded = cheat_read_chosen_file(path); break;
		default: break;
		}
		// The loaders return 0 for success, the reverse of this function's own result.
		result = loaded != 0 ? -1 : 1;
	}
	keymap_wait_release();
	return result;
}

/*
 * Turns the pixels of the menus' text area back into characters by looking up each 8 x 8 cell in
 * the font, and drives the menus with scripted keys. A script replaces the front-end hooks while
 * it lives. The menus then show a frame and poll for keys, and each poll that hands out a key can
 * first run queued actions and record the decoded screen. The hooks are plain functions without an
 * object, so they reach the script through one file-wide pointer, which allows one live script at
 * a time.
 */
#include "tests/support/ui_screen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "display/screen.h"
#include "textui/ui.h"

namespace fixture {

namespace {

uint64_t pattern_of(const uint8_t *glyph)
{
	// The top row lands in the highest byte and the leftmost pixel in its highest bit, the same
	// order in which decode_ui_cells shifts in the pixels of a cell.
	uint64_t v = 0;
	for (int i = 0; i < 8; i++)
		v = v << 8 | glyph[i];
	return v;
}

char readable(int code)
{
	switch (code) {
	case 0x12: return '-';
	case 0x11: case 0x05: case 0x1A: case 0x03: return '+';
	default: return (char)code;
	}
}

std::string trim(const std::string &s)
{
	size_t a = s.find_first_not_of(' ');
	if (a == std::string::npos)
		return "";
	size_t b = s.find_last_not_of(' ');
	return s.substr(a, b - a + 1);
}

} // namespace

UiScreen decode_ui_cells(const std::function<int(int, int)> &cell_pixel, const uint8_t *font)
{
	std::map<uint64_t, int> normal, inverted;
	// Counting down lets a lower code overwrite a higher one with the same glyph. Inverse cells
	// are found through the complemented pattern.
	for (int code = 127; code >= 0; code--) {  // the lowest code wins
		uint64_t p = pattern_of(font + code * 8);
		normal[p] = code;
		inverted[~p] = code;
	}
	UiScreen screen;
	for (int r = 0; r < UI_ROWS; r++) {
		std::string row, inverse;
		for (int c = 0; c < UI_COLUMNS; c++) {
			uint64_t p = 0;
			bool valid = true;
			for (int y = 0; y < 8; y++)
				for (int x = 0; x < 8; x++) {
					int bit = cell_pixel(8 * c + x, 8 * r + y);
					// One pixel of neither colour spoils the whole cell, which then reads '?'.
					valid = valid && bit >= 0;
					p = p << 1 | (bit > 0 ? 1 : 0);
				}
			char ch = '?', inv = ' ';
			// a solid cell is an inverse blank (the highlight's padding)
			if (valid && p == ~0ull) {
				ch = ' ';
				inv = '#';
			} else if (valid && normal.count(p)) {
				ch = readable(normal[p]);
			} else if (valid && inverted.count(p)) {
				ch = readable(inverted[p]);
				inv = '#';
			}
			row.push_back(ch);
			inverse.push_back(inv);
		}
		screen.rows.push_back(row);
		screen.inverse.push_back(inverse);
	}
	return screen;
}

UiScreen decode_ui_screen()
{
	return decode_ui_cells(
		[](int x, int y) {
			uint8_t c = screen_buffer[(UI_SCREEN_TOP + y) * SCREEN_WIDTH + UI_SCREEN_LEFT + x];
			return c == UI_COLOR_FG ? 1 : c == UI_COLOR_BG ? 0 : -1;
		},
		ui_font);
}

bool UiScreen::contains(const std::string &text) const
{
	return find_row(text) >= 0;
}

int UiScreen::find_row(const std::string &text) const
{
	for (size_t r = 0; r < rows.size(); r++)
		if (rows[r].find(text) != std::string::npos)
			return (int)r;
	return -1;
}

std::string UiScreen::line(int row) const
{
	// The row must exist. Only a '|' in the first or last column is blanked, so one inside the
	// text stays.
	std::string s = rows[(size_t)row];
	if (!s.empty() && s.front() == '|')
		s.front() = ' ';
	if (!s.empty() && s.back() == '|')
		s.back() = ' ';
	return trim(s);
}

std::string UiScreen::selected() const
{
	// Skips the two rows above the list and the two below it. The screen must be a full one: the
	// empty screen that last_screen can return has no rows to index.
	for (int r = 2; r < 22; r++) {
		std::string cells;
		for (int c = 0; c < UI_COLUMNS; c++)
			if (inverse[(size_t)r][(size_t)c] == '#')
				cells.push_back(rows[(size_t)r][(size_t)c]);
		if (!cells.empty())
			return trim(cells);
	}
	return "";
}

std::string UiScreen::dump() const
{
	std::string out;
	for (size_t r = 0; r < rows.size(); r++)
		out += rows[r] + "   " + inverse[r] + "\n";
	return out;
}

int key_for_char(char c)
{
	// When several codes type the same character the lowest is used; codes from C0 up are not
	// tried.
	for (int code = 0; code < 0xC0; code++)
		if (ui_key_to_atascii[code] == (uint8_t)c)
			return code;
	fprintf(stderr, "no key types %c\n", c);
	abort();
}

UiKeys ui_downs(int n, UiKeys then)
{
	UiKeys keys((size_t)n, ui_key::DOWN);
	return keys + then;
}

UiKeys ui_typed(const std::string &text)
{
	UiKeys keys;
	for (char c : text)
		keys.push_back(key_for_char(c));
	return keys;
}

UiKeys operator+(UiKeys a, const UiKeys &b)
{
	a.insert(a.end(), b.begin(), b.end());
	return a;
}

std::string ui_row(const std::string &left, const std::string &right)
{
	// Both texts together may take at most 38 characters, as the number of blanks is unsigned and
	// cannot go below zero.
	return left + std::string(38 - left.size() - right.size(), ' ') + right;
}

std::string ui_shortened(const std::string &text)
{
	// 17 + 3 + 18 = 38, so a text of 50 characters loses the 15 after its 17th.
	return text.size() <= 38 ? text : text.substr(0, 17) + "..." + text.substr(text.size() - 18);
}

namespace {

UiScript *current_script;

int script_poll(void)
{
	return current_script->poll();
}

void script_shown(void)
{
	current_script->shown();
}

} // namespace

UiScript::UiScript(std::vector<int> keys, bool record_screens)
	: saved_(machine_frontend), keys_(std::move(keys)), record_(record_screens)
{
	// saved_ already holds the old hooks here, since the member initialisers run before the body
	// replaces them.
	current_script = this;
	machine_frontend.poll_keycode = script_poll;
	machine_frontend.display_frame = script_shown;
	machine_frontend.pace_ui = [] { current_script->ticks++; };
	machine_frontend.limit_speed = [] {};
	machine_frontend.exit = [](int run_monitor) {
		current_script->exit_calls.push_back(run_monitor);
		return 1;
	};
	machine_frontend.set_frame_skip = [](int frames) {
		int old = current_script->frame_skip;
		current_script->frame_skip = frames;
		return old;
	};
	machine_frontend.install_ui_map = [] { current_script->ui_map_installs++; };
	machine_frontend.restore_user_map = [] { current_script->ui_map_restores++; };
	machine_frontend.load_game_files = [](const char *path) {
		current_script->game_files.push_back(path);
		return 0;
	};
}

UiScript::~UiScript()
{
	machine_frontend = saved_;
	current_script = nullptr;
}

UiScript &UiScript::press(int key, int times)
{
	for (int i = 0; i < times; i++)
		keys_.push_back(key);
	return *this;
}

UiScript &UiScript::press(const std::vector<int> &keys)
{
	keys_.insert(keys_.end(), keys.begin(), keys.end());
	return *this;
}

UiScript &UiScript::type(const std::string &text)
{
	for (char c : text)
		keys_.push_back(key_for_char(c));
	return *this;
}

UiScript &UiScript::then(std::function<void()> action)
{
	// The action is tied to the number of keys queued so far: after two presses it is stored at 2,
	// and runs once both keys are taken and before the third.
	actions_.emplace_back(keys_.size(), std::move(action));
	return *this;
}

const UiScreen &UiScript::last_screen() const
{
	static const UiScreen none;
	return screens_.empty() ? none : screens_.back();
}

// The first poll after the screen is shown finds no key held, so every scripted key is
// a fresh press; between two keys one poll finds none.
int UiScript::poll()
{
	// A shown screen followed by two keys polls as none, key, none, key. Without a screen shown
	// first, the very first poll already gives a key.
	if (fresh_read_ || !released_) {
		fresh_read_ = false;
		released_ = true;
		return MACHINE_KEY_NONE;
	}
	for (auto &[at, action] : actions_)
		if (at == next_ && action) {
			// Emptied before it is called, so an action runs once even if it leads to another
			// poll. It must not call then, which could move the list under this loop.
			std::function<void()> run = std::move(action);
			action = nullptr;
			run();
		}
	// Recorded after the actions and before the key is taken, so index k matches key k. Escapes
	// given after the last key record a screen as well.
	if (record_)
		screens_.push_back(decode_ui_screen());
	if (next_ < keys_.size()) {
		released_ = false;
		return keys_[next_++];
	}
	// The message appears once, while Escape goes on closing menus. The limit below turns a menu
	// that ignores Escape into an abort instead of an endless loop.
	if (overrun_++ == 0)
		fprintf(stderr, "the menus read more keys than the script holds; last screen:\n%s",
		        last_screen().dump().c_str());
	if (overrun_ > 10000) {
		fprintf(stderr, "the menus do not close on Escape\n");
		abort();
	}
	released_ = false;
	return ui_key::ESCAPE;
}

void UiScript::shown()
{
	fresh_read_ = true;
	shows++;
}

} // namespace fixture

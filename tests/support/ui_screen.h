// The built-in menus under test: their 40 x 24 text screen decoded from screen_buffer
// (or a screenshot) through the menu font, and keys scripted through the front-end hooks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/machine.h"

namespace fixture {

struct UiScreen {
	// 24 rows of 40 characters: the glyph's ATASCII code, '?' where no glyph fits; the box
	// glyphs read '-', '|' and '+'
	std::vector<std::string> rows;
	std::vector<std::string> inverse;  // '#' for a cell in inverse video

	bool contains(const std::string &text) const;
	int find_row(const std::string &text) const;  // -1 when absent
	std::string line(int row) const;              // without the box sides and outer blanks
	std::string selected() const;                 // the inverse cells of the first list row with any
	std::string hint() const { return line(22); }
	std::string dump() const;                     // every row, for failure messages
};

// cell_pixel(x, y) for the pixel at (x, y) of the text area (0..319, 0..191):
// 1 text colour, 0 background, -1 neither
UiScreen decode_ui_cells(const std::function<int(int, int)> &cell_pixel, const uint8_t *font);
// screen_buffer through ui_font
UiScreen decode_ui_screen();

// The Atari key codes that give the menus' keys.
namespace ui_key {
constexpr int UP = 0x8E, DOWN = 0x8F, LEFT = 0x86, RIGHT = 0x87, RETURN = 0x0C, SPACE = 0x21,
              ESCAPE = 0x1C, BACKSPACE = 0x34, TAB = 0x2C, DELETE = 0xB4, CLEAR = 0x76;
}
// The key code that types c (through the menus' table); aborts when none does.
int key_for_char(char c);

// Key sequences: n times Down and then the given keys; the keys that type a text.
using UiKeys = std::vector<int>;
UiKeys ui_downs(int n, UiKeys then = {ui_key::RETURN});
UiKeys ui_typed(const std::string &text);
UiKeys operator+(UiKeys a, const UiKeys &b);
// A 38-column list row: left text, blanks, right-hand column; a text as a title line shows it.
std::string ui_row(const std::string &left, const std::string &right);
std::string ui_shortened(const std::string &text);

// Installs key, screen and exit hooks for its scope. Each key is pressed for one poll and
// released before the next; screens()[k] is the screen as it stood when key k was
// taken. Once the keys run out the script answers Escape and counts as overrun.
class UiScript {
public:
	explicit UiScript(std::vector<int> keys = {}, bool record_screens = true);
	~UiScript();
	UiScript(const UiScript &) = delete;
	UiScript &operator=(const UiScript &) = delete;

	UiScript &press(int key, int times = 1);
	UiScript &press(const std::vector<int> &keys);
	UiScript &type(const std::string &text);
	// run when the script reaches this point, before the next key
	UiScript &then(std::function<void()> action);

	const std::vector<UiScreen> &screens() const { return screens_; }
	const UiScreen &last_screen() const;
	bool finished() const { return next_ >= keys_.size(); }
	bool overran() const { return overrun_ > 0; }
	// every key used, none missing
	bool exact() const { return finished() && !overran(); }
	std::vector<int> exit_calls;  // arguments of the front end's exit hook (it answers 1)
	int ticks = 0;                // pace_ui calls
	int shows = 0;                // display_frame calls
	int frame_skip = 0;           // what set_frame_skip holds
	int ui_map_installs = 0, ui_map_restores = 0;
	std::vector<std::string> game_files;

	// for the hooks
	int poll();
	void shown();

private:
	MachineFrontend saved_;
	std::vector<int> keys_;
	std::vector<std::pair<size_t, std::function<void()>>> actions_;
	size_t next_ = 0;
	bool released_ = true;
	bool fresh_read_ = false;
	int overrun_ = 0;
	bool record_;
	std::vector<UiScreen> screens_;
};

} // namespace fixture

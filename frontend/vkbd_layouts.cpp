// The virtual keyboard's four layouts, row by row, each cell's characters in the order
// X, Y, B, A. Codes below 32 are control codes (9 DELETE, 13-16 F1-F4, 22 SHIFT,
// 23 RETURN, 24 TAB, 26 CAPSLOCK, 3 CTRL, 11 ESC, 12 the built-in menus, 28-30 OPTION,
// SELECT, START, 4 CLEAR, 17 delete the character under the cursor); 0 is an empty place.
#include "frontend/vkbd.h"

const int32_t vkbd_layouts[4][3][3][5] = {
	// lower case
	{{{',', 'a', 'b', 'c', 0}, {'.', 'd', 'e', 'f', 0}, {'!', 'g', 'h', 'i', 0}},
	 {{'-', 'j', 'k', 'l', 0}, {9, 'm', ' ', 'n', 0}, {'|', 'o', 'p', 'q', 0}},
	 {{'(', 'r', 's', 't', 0}, {':', 'u', 'v', 'w', 0}, {')', 'x', 'y', 'z', 0}}},
	// upper case
	{{{'^', 'A', 'B', 'C', 0}, {'\\', 'D', 'E', 'F', 0}, {'*', 'G', 'H', 'I', 0}},
	 {{'_', 'J', 'K', 'L', 0}, {9, 'M', ' ', 'N', 0}, {'"', 'O', 'P', 'Q', 0}},
	 {{'=', 'R', 'S', 'T', 0}, {';', 'U', 'V', 'W', 0}, {'/', 'X', 'Y', 'Z', 0}}},
	// numbers and control codes
	{{{3, 13, 22, '1', 0}, {11, 14, 26, '2', 0}, {4, 15, 22, '3', 0}},
	 {{24, 16, 0, '4', 0}, {9, 17, ' ', '5', 0}, {23, 18, 0, '6', 0}},
	 {{28, 19, 0, '7', 0}, {29, 20, 12, '8', 0}, {30, 21, '0', '9', 0}}},
	// punctuation
	{{{',', '(', '.', ')', 0}, {'"', '<', '\'', '>', 0}, {'-', '[', '_', ']', 0}},
	 {{'!', '{', '?', '}', 0}, {9, 0, ' ', 0, 0}, {'+', '\\', '=', '/', 0}},
	 {{':', '@', ';', '#', 0}, {'~', '$', '`', '%', 0}, {'*', '^', '|', '&', 0}}},
};

// Three per layout: the keyboard, the keyboard drawn see-through, the selected cells.
const char *const VKBD_SKIN_FILES[VKBD_SKIN_IMAGES] = {
	"keys.png", "keys_t.png", "keys_s.png", "keys_c.png", "keys_c_t.png", "keys_s_c.png",
	"nums.png", "nums_t.png", "nums_s.png", "nums_c.png", "nums_c_t.png", "nums_s_c.png",
};

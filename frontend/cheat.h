// The cheat screen: memory locations found by comparing emulated memory with a snapshot,
// found addresses made into cheats, and the game's ten cheat slots (enable, value,
// delete, import, load, save, reset); and the cheat list, the lines of "cheat.txt" in the
// base directory, from which a line is imported into a slot.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#define CHEAT_MENU_ROWS 15
#define CHEAT_MATCHES_KEPT 10
#define CHEAT_LIST_MAX_LINES 8192
#define CHEAT_LIST_ROWS 22

// Search state
extern std::vector<uint8_t> cheat_snapshot;  // 65536 bytes once the screen was visited
extern uint8_t cheat_old_value;
extern uint8_t cheat_new_value;
extern uint8_t cheat_poke_value;
extern int cheat_match_count;
extern uint16_t cheat_matches[CHEAT_MATCHES_KEPT];  // the first ones, ascending

// Screen state, kept between visits
extern int32_t cheat_menu_row;
extern int32_t cheat_selected_slot;

// Cheat list
extern std::vector<std::string> cheat_list_lines;
extern int cheat_list_count;  // -1 until read
extern int cheat_list_cursor;
extern int cheat_list_top;

// The cheat screen; returns 1.
int cheat_run_menu(void);
void cheat_draw_menu(void);
// One accepted button mask: the menus' MENU_CLOSE flag when the screen leaves.
int cheat_menu_buttons(uint32_t buttons);
// Addresses whose snapshot byte is the old value while memory holds the new one.
void cheat_count_matches(void);
// 1 when a line of the list was imported into the slot, 0 when the list was left.
int cheat_run_import(int slot);
// One accepted mask of the list: 1 imported, 0 left, -1 to go on.
int cheat_list_buttons(uint32_t buttons, int slot);
void cheat_load_list(void);
void cheat_draw_list(void);
void cheat_edit_list_file(void);
void cheat_save_current(void);

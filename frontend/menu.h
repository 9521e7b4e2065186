// The front end's menus. Not built yet: the entry points the button mapping and the per-
// game files call, with the selected save slot.
#pragma once

extern int menu_slot;  // the save slot selected in the main menu, 0-4

// The main menu; 1 when it closes. Until it is built the program opens in the emulation
// and SELECT, the way into the menu, ends the program instead.
int menu_run_main(void);
// Make buf exactly n characters long, padding with blanks or cutting.
void menu_pad_text(char *buf, int n);

/*
 * Ends the program if SELECT is down when the menu is requested, and fits text to a width.
 */
#include "frontend/menu.h"

#include <cstring>

#include "frontend/draw.h"
#include "frontend/pad.h"

int menu_slot;

int menu_run_main(void)
{
	if (pad_buttons & PAD_SELECT)
		fe_quit(0);
	return 1;
}

// buf must have room for n + 1 characters.
void menu_pad_text(char *buf, int n)
{
	int len = (int)strlen(buf);
	if (len < n)
		memset(buf + len, ' ', (size_t)(n - len));
	buf[n] = '\0';
}

/*
 * Shows a text file in pages of 24 lines over a picture. help_run loads the text, then draws,
 * flips, waits for a reading and hands its mask to help_handle_buttons until that returns 0. The
 * handler only moves help_top, which the next help_draw takes as its first row.
 */
#include "frontend/help.h"

#include <cstdio>

#include "frontend/draw.h"
#include "frontend/fe_game.h"
#include "frontend/keymap.h"
#include "frontend/menu.h"
#include "frontend/pad.h"

std::vector<std::string> help_lines;
int help_line_count;
int help_top;

namespace {

const uint32_t HELP_REPEAT_US = 150000;

} // namespace

void help_load_text(void)
{
	// An empty file leaves the count at 0 and is opened again next time; the missing-file line
	// counts as text and stays for the run.
	if (help_line_count > 0)
		return;
	help_top = 0;
	help_lines.clear();
	FILE *f = fopen("./help.txt", "r");
	if (f == nullptr) {
		help_lines.push_back("no help file found !");
	} else {
		// a line longer than the buffer goes on in the next stored line
		char line[512];
		while ((int)help_lines.size() < HELP_MAX_LINES && fgets(line, sizeof line, f) != nullptr) {
			fe_cut_line(line);
			help_lines.push_back(line);
		}
		fclose(f);
	}
	help_line_count = (int)help_lines.size();
}

void help_draw(void)
{
	draw_show_help_background();
	uint16_t cyan = draw_map_rgb(0, 255, 255);
	for (int row = 0; row < HELP_ROWS; row++) {
		char text[HELP_COLUMNS + 1] = "";
		int line = help_top + row;
		if (line < help_line_count)
			snprintf(text, sizeof text, "%s", help_lines[(size_t)line].c_str());
		menu_pad_text(text, HELP_COLUMNS);
		draw_text(40, 10 * row, text, cyan);
	}
}

int help_handle_buttons(uint32_t buttons)
{
	if (buttons & PAD_SELECT)
		return 0;
	if (buttons & PAD_UP) {
		if (help_top > 0)
			help_top--;
	} else if (buttons & PAD_DOWN) {
		if (help_top + 1 < help_line_count)
			help_top++;
	} else if (buttons == PAD_LEFT) {
		help_top = help_top < 25 ? 0 : help_top - 24;
	} else if (buttons == PAD_RIGHT) {
		// Pages move by 24 lines: with 50 lines RIGHT goes 0, 24, 48 and stops there, as 48 + 25
		// passes the count.
		if (help_top + 25 < help_line_count)
			help_top += 24;
	}
	return 1;
}

int help_run(void)
{
	keymap_wait_release();
	help_load_text();
	PadState last = {0, 0};
	bool have_last = false;
	for (;;) {
		help_draw();
		draw_flip();
		PadState pad;
		pad_wait_button(&pad);
		// last holds the accepted reading, so a held button repeats once more than 150 ms have
		// passed since it last acted.
		if (have_last && pad.buttons == last.buttons && (uint32_t)(pad.time_us - last.time_us) <= HELP_REPEAT_US)
			continue;
		last = pad;
		have_last = true;
		if (!help_handle_buttons(pad.buttons))
			break;
	}
	keymap_wait_release();
	return 1;
}

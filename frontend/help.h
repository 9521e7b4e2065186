// The help screen: "./help.txt" page by page over the help picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#define HELP_MAX_LINES 4096
#define HELP_ROWS 24
#define HELP_COLUMNS 53

extern std::vector<std::string> help_lines;
extern int help_line_count;  // 0 until the text is read
extern int help_top;         // the first line shown

// The screen; returns 1 when SELECT leaves it.
int help_run(void);
// Reads the text once per run; a missing file gives one line saying so.
void help_load_text(void);
void help_draw(void);
// One accepted button mask: moves the page; 0 when it leaves the screen.
int help_handle_buttons(uint32_t buttons);

// The full-screen text editor of the game's comment and the cheat list: a buffer of
// word-wrapped rows, the editing operations, a clipboard, and reading and writing the
// file (editor.cpp); the 66 x 24 view with its cursor, marked block, button commands
// and virtual keyboard (editor_screen.cpp). One buffer serves the whole run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#define EDITOR_MAX_LINE 2048     // characters in a row
#define EDITOR_MAX_LINES 50000   // rows in the buffer
#define EDITOR_MAX_COLUMN 2047   // the cursor's last column
#define EDITOR_FILE_PIECE 2047   // characters a file's line is read in at a time
#define EDITOR_COLUMNS 66
#define EDITOR_ROWS 24
#define EDITOR_WRAP_WIDTH 66
#define EDITOR_SOFT 1            // the row's paragraph goes on in the next row
#define EDITOR_PALETTE_SIZE 17

// A row. A wrapped paragraph keeps the blanks the wrap took out after a row in sep
// (none after a word that was cut), so that its text is always the rows' text and
// separators in turn, and the file is written back as it was read.
struct EditorLine {
	std::string text;
	std::string sep;
	uint8_t flags;
};

struct EditorState {
	std::vector<EditorLine> lines;  // never empty
	std::string work;               // a paragraph's text while it is wrapped
	int32_t top, left;              // the first row and column shown
	int32_t row, column;            // the cursor
	uint32_t blink_time;            // ms
	uint8_t blink_phase, moved;
	uint8_t at_end;                 // sent to its row's end: stays at row ends going up and down
	int32_t goal_column;            // kept going up and down
	int32_t block_start_column, block_start_row, block_end_column, block_end_row;  // both ends included
	int32_t marking;
};

struct EditorOptions {
	std::string file_name;  // the file the buffer holds; empty before the first use
	int modified;
	int new_file;           // the file could not be read
	int truncated;          // the file held more than the buffer does: it is never written over
};

// A row, or part of one, of the copied block; soft: the next piece goes on in the same line.
struct EditorPiece {
	std::string text;
	uint8_t flags;
};

extern EditorState editor_state;
extern EditorOptions editor_options;
extern std::vector<EditorPiece> editor_clipboard;
extern uint16_t editor_palette[EDITOR_PALETTE_SIZE];
extern int32_t editor_first_run;

// Buffer and files
void editor_create_state(void);
// 0 when read, 1 when the file cannot be opened (the buffer is then one empty row). A file
// longer than the buffer fills it and marks the text truncated.
int editor_load_file(const char *path);
void editor_new_text(const char *path);
// 0 when written (or removed, for an empty text), 1 when it could not be or the text is
// truncated; the file is replaced only by a whole new copy.
int editor_save_file(const char *path);
// Row holds exactly s (cut at EDITOR_MAX_LINE); null beyond the buffer's limit.
EditorLine *editor_set_line_text(int row, const char *s);
// 1 when inserted; 0 when the row would grow past its limit.
int editor_insert_char_in_line(int row, int column, int ch);
// 1 when split; 0 when the buffer is full.
int editor_split_line(int row, int column);
// 1 when joined onto row - 1; 0 when the two would not fit in one row.
int editor_join_lines(int row);
// The work buffer's text as wrapped rows from row on (one empty row for an empty text);
// the cursor goes where cursor_offset falls, when it is not negative. Returns the row
// after the last one inserted; row itself, with nothing inserted, when they would not
// all fit in the buffer.
int editor_wrap_from_line(int row, int cursor_offset);
// The row after the re-wrapped paragraph; -1, with nothing changed, when it would not fit.
int editor_reflow_paragraph(int row);
// The editing operations below refuse an edit whole (nothing changes) when its
// re-wrapped text would need more rows than the buffer holds.
void editor_copy_block(void);
void editor_cut_block(void);
void editor_paste(void);
void editor_delete_block_part(void);
void editor_backspace(void);
void editor_insert_char(int ch);
void editor_break_line(void);
// The view follows the cursor; page moves keep the goal column, the text's ends keep it
// unless the cursor left its row's end.
enum { EDITOR_VIEW_NORMAL, EDITOR_VIEW_PAGE, EDITOR_VIEW_TEXT_END };
void editor_keep_in_view(int mode);

// Screen and controls
void editor_run(const char *path);
void editor_draw_text(void);
// One accepted reading: 1 while the editor stays open, 0 when it leaves.
int editor_buttons(uint32_t buttons);

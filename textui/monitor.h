// The machine-code monitor: a line-oriented debugger on a console (standard input and
// output unless a caller hands it other streams). It owns the break conditions the
// processor reads, the opcode and label tables, the argument parsers, the one-line
// disassembler and the simple assembler.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// ---- break conditions (read by the processor loop) ----
extern uint16_t monitor_break_addr;  // PC breakpoint; 0xD000-0xD7FF: none
extern int monitor_break_line;       // scan-line breakpoint; 1008-1247 blink line - 1000; 999, 1000 up: none
extern uint8_t monitor_break_step;   // stop after the next instruction
extern uint8_t monitor_break_ret;    // count returns, stop when the nesting drops to 0
extern uint8_t monitor_break_brk;    // BRK enters the monitor
extern int monitor_ret_nesting;      // +1 on calls and interrupts, -1 on returns (wrapping)
extern uint8_t monitor_step_over;    // the PC breakpoint is an O command's, to be cleared on entry

// ---- console ----
enum { MONITOR_LINE_MAX = 127, MONITOR_PAGER_LINE_MAX = 99 };
extern FILE *monitor_console_in;   // null: stdin
extern FILE *monitor_console_out;  // null: stdout
extern char monitor_last_line[MONITOR_LINE_MAX + 1];
extern char *monitor_token_cursor;  // the tokenizer's place in the current line

// ---- search state, kept between commands ----
extern uint16_t monitor_search_start, monitor_search_end;
extern uint8_t monitor_search_pattern[64];
extern int monitor_search_length;

// ---- opcode tables (by opcode) ----
// Template: mnemonic, blank, operand form with one digit for the operand (0 branch
// target, 1 byte, 2 word); a trailing " !" marks an undocumented duplicate.
extern const char monitor_opcode_templates[256][10];
// Bits 0-1 length, bit 2 reads memory, bit 3 writes memory, bits 4-7 addressing class.
extern const uint8_t monitor_opcode_modes[256];
enum { MONITOR_MODE_WRITES = 0x08 };

// ---- labels ----
struct MonitorBuiltinLabel {
	const char *name;  // null ends the table
	uint16_t value;
};
enum { MONITOR_BUILTIN_LABEL_COUNT = 745 };
// Ascending by value; a read and a write register at one address: the read name first.
extern const MonitorBuiltinLabel monitor_builtin_labels[MONITOR_BUILTIN_LABEL_COUNT + 1];

struct MonitorLabel {
	std::string name;
	uint16_t value;
};
extern int monitor_labels_builtin;                     // the built-in table takes part in lookups
extern std::vector<MonitorLabel> monitor_user_labels;  // in order of definition, duplicates possible
enum { MONITOR_LABEL_LINE_MAX = 255 };

// ---- entry points ----
// 1: the emulation goes on, 0: quit.
int monitor_run(void);

// Argument parsers over the current line (from monitor_token_cursor).
char *monitor_next_token(void);
int monitor_get_address(uint16_t *out);
int monitor_get_byte(uint8_t *out);
int monitor_get_two_words(uint16_t *a, uint16_t *b);
int monitor_get_three_words(uint16_t *a, uint16_t *b, uint16_t *c);
int monitor_get_flag(void);
int monitor_get_range(uint16_t *lo, uint16_t *hi);

// One instruction as a listing line; returns the next instruction's address.
uint16_t monitor_disassemble(FILE *stream, uint16_t addr);
// The interactive assembler from addr; returns the next free address.
uint16_t monitor_assemble(uint16_t addr);

void monitor_free_user_labels(void);
void monitor_load_labels(const char *file);
// The user label (first) or, with the built-in table on, the built-in label of this
// name, compared without regard to case; null when there is none.
const uint16_t *monitor_find_label(const char *name);
MonitorLabel *monitor_find_user_label(const char *name);

// ---- shared by the monitor's files ----
FILE *monitor_output(void);  // the console's output stream
// Prompt (may be null), flush, read one line without its line end into buf (max
// characters and the NUL). 1: a line; 0: end of input; -1: the line was longer than
// max (it is refused with a message; buf holds its start, the rest is gone).
int monitor_read_line(const char *prompt, char *buf, int max);
// A number (hexadecimal, below 0x10000) or a label name, with the ambiguity rule.
int monitor_parse_value(const char *token, uint16_t *out);
// The name a listing shows for an operand value; null when there is none.
const char *monitor_label_for_value(uint16_t value, int writes);

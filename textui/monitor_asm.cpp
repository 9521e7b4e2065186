// The one-line disassembler and the simple assembler, both driven by the opcode
// templates. Instruction bytes are read and stored in mem_ram, without the hardware.
#include <cstring>
#include <string>

#include "core/memory.h"
#include "core/util.h"
#include "textui/monitor.h"

namespace {

// Where the operand digit stands in a template, or -1 (the mnemonic is never a digit).
int operand_digit(const char *t)
{
	// The scan starts behind the three mnemonic letters. The digit's value tells the caller which
	// operand kind the template takes.
	size_t n = strlen(t);
	for (size_t i = 3; i < n; i++)
		if (t[i] == '0' || t[i] == '1' || t[i] == '2')
			return (int)i;
	return -1;
}

// Needs an exact match over the whole key. When several opcodes share one template, the lowest
// opcode wins.
int find_template(const std::string &key)
{
	for (int op = 0; op < 256; op++)
		if (key == monitor_opcode_templates[op])
			return op;
	return -1;
}

bool is_shift(const std::string &key)
{
	return key.compare(0, 3, "ASL") == 0 || key.compare(0, 3, "LSR") == 0 ||
	       key.compare(0, 3, "ROL") == 0 || key.compare(0, 3, "ROR") == 0;
}

// X and Y are not delimiters, so a label holding either letter stays in one piece.
bool is_delimiter(char c)
{
	return c == ' ' || c == '\t' || c == '$' || c == '@' || c == '#' || c == '(' || c == ')' ||
	       c == ',';
}

// One line of input at addr; returns the next address. The key is the line in
// template form with "0" standing for the operand.
uint16_t assemble_line(char *line, uint16_t addr, FILE *out)
{
	util_str_upper(line);
	size_t len = strlen(line);
	size_t i = len < 3 ? len : 3;
	// For "lda $80,x" the loop builds the key "LDA 0,X" and the operand "80". Blanks, "$" and "@"
	// are dropped, so they play no part in the match.
	std::string key(line, i);
	key += ' ';
	std::string operand;
	bool accumulator = false;
	while (i < len) {
		char c = line[i];
		if (c == ' ' || c == '\t' || c == '$' || c == '@') {
			i++;
		} else if (c == '#' || c == '(' || c == ')' || c == ',') {
			// Punctuation after a lone A shows that it is a number: "ASL A,X" is not reported as
			// ambiguous, while "ASL A" is.
			key += c;
			accumulator = false;
			i++;
		} else if (operand.empty()) {
			// This branch must come before the X and Y test: the first word is the operand
			// whatever its letters, and only after it is X or Y an index register.
			size_t start = i;
			while (i < len && !is_delimiter(line[i]))
				i++;
			operand.assign(line + start, i - start);
			key += '0';
			accumulator = operand == "A";
		} else if (c == 'X' || c == 'Y') {
			key += c;
			i++;
		} else {
			fputs("Invalid instruction!\n", out);
			return addr;
		}
	}
	// Without an operand the blank added after the mnemonic is still last, and "RTS " would not
	// match "RTS".
	if (key.back() == ' ')
		key.pop_back();

	if (operand.empty()) {
		int op = find_template(key);
		if (op < 0) {
			fputs("Invalid instruction!\n", out);
			return addr;
		}
		mem_ram[addr] = (uint8_t)op;
		return (uint16_t)(addr + 1);
	}

	uint16_t value;
	// An ambiguous name has already been reported by the parser, so two messages appear for it.
	if (!monitor_parse_value(operand.c_str(), &value)) {
		fputs("Invalid operand!\n", out);
		return addr;
	}
	size_t digit = key.find('0', 3);
	int op = find_template(key);
	// A template that keeps "0" is a branch. The offset counts from the following instruction: at
	// $0600 a target of $0610 gives $0610 - $0602 = 14. The 16-bit cast lets a branch cross the
	// ends of memory.
	if (op >= 0) {
		int offset = (int16_t)(uint16_t)(value - (addr + 2));
		if (offset < -128 || offset > 127) {
			fputs("Branch out of range!\n", out);
			return addr;
		}
		mem_ram[addr] = (uint8_t)op;
		mem_ram[(uint16_t)(addr + 1)] = (uint8_t)offset;
		return (uint16_t)(addr + 2);
	}
	// The one-byte form is tried first. If the mnemonic has no such template, a small value still
	// goes on to the two-byte form below.
	if (value < 0x100) {
		key[digit] = '1';
		op = find_template(key);
		if (op >= 0) {
			if (accumulator && is_shift(key)) {
				std::string m = key.substr(0, 3);
				fprintf(out, "\"%s A\" is ambiguous.\n", m.c_str());
				fprintf(out, "Use \"%s\" for accumulator mode or \"%s 0A\" for zeropage mode.\n", m.c_str(),
				        m.c_str());
				return addr;
			}
			mem_ram[addr] = (uint8_t)op;
			mem_ram[(uint16_t)(addr + 1)] = (uint8_t)value;
			return (uint16_t)(addr + 2);
		}
	}
	key[digit] = '2';
	op = find_template(key);
	if (op < 0) {
		fputs("Invalid instruction!\n", out);
		return addr;
	}
	mem_ram[addr] = (uint8_t)op;
	// Low byte first. The casts wrap the address from $FFFF to $0000.
	mem_ram[(uint16_t)(addr + 1)] = (uint8_t)value;
	mem_ram[(uint16_t)(addr + 2)] = (uint8_t)(value >> 8);
	return (uint16_t)(addr + 3);
}

} // namespace

uint16_t monitor_disassemble(FILE *stream, uint16_t addr)
{
	uint8_t op = mem_ram[addr];
	const char *t = monitor_opcode_templates[op];
	int d = operand_digit(t);
	if (d < 0) {
		fprintf(stream, "%04X: %02X        %s\n", addr, op, t);
		return (uint16_t)(addr + 1);
	}
	// Both bytes are fetched before the length is known; the template decides how many are shown
	// and skipped.
	uint8_t b1 = mem_ram[(uint16_t)(addr + 1)];
	uint8_t b2 = mem_ram[(uint16_t)(addr + 2)];
	uint16_t value;
	uint16_t next;
	int printed;
	if (t[d] == '1') {
		value = b1;
		// The template is printed around its digit: for "LDA 1,X" the digit is at 4, so "LDA ",
		// "$80" and ",X" come out in turn.
		printed = fprintf(stream, "%04X: %02X %02X     %.*s$%02X%s", addr, op, b1, d, t, b1, t + d + 1);
		next = (uint16_t)(addr + 2);
	} else if (t[d] == '2') {
		value = (uint16_t)(b1 | b2 << 8);
		printed = fprintf(stream, "%04X: %02X %02X %02X  %.*s$%04X%s", addr, op, b1, b2, d, t, value, t + d + 1);
		next = (uint16_t)(addr + 3);
	} else {
		// The byte is a signed distance from the next instruction: $FE at $0600 gives $0602 - 2 =
		// $0600, a branch to itself.
		value = (uint16_t)(addr + 2 + (int8_t)b1);
		printed = fprintf(stream, "%04X: %02X %02X     %.4s$%04X", addr, op, b1, t, value);
		next = (uint16_t)(addr + 2);
	}
	// An immediate operand is a plain number, not an address, so no label is looked up.
	const char *label = t[d - 1] == '#'
	                        ? nullptr
	                        : monitor_label_for_value(value, monitor_opcode_modes[op] & MONITOR_MODE_WRITES);
	if (label != nullptr) {
		// Pads the label to column 28, or appends it directly when the text is already that long.
		int width = 28 - printed;
		fprintf(stream, "%*s;%s\n", width > 0 ? width : 0, "", label);
	} else {
		fputc('\n', stream);
	}
	return next;
}

// A rejected line leaves addr unchanged, so the same address is prompted for again. The result is
// the address after the last stored instruction.
uint16_t monitor_assemble(uint16_t addr)
{
	FILE *out = monitor_output();
	fputs("Simple assembler (enter empty line to exit)\n", out);
	for (;;) {
		char prompt[8];
		snprintf(prompt, sizeof prompt, "%04X: ", addr);
		char line[MONITOR_LINE_MAX + 1];
		int got = monitor_read_line(prompt, line, MONITOR_LINE_MAX);
		if (got == 0 || line[0] == '\0')
			return addr;
		if (got > 0)
			addr = assemble_line(line, addr, out);
	}
}

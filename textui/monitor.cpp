// The monitor's console and commands: why it stopped, the command loop and every
// command. The emulation stands still while it runs.
#include "textui/monitor.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/cpu.h"
#include "core/machine.h"
#include "core/memory.h"
#include "core/util.h"
#include "display/antic.h"
#include "display/gtia.h"
#include "io/pia.h"
#include "io/pokey.h"

// Runs an interactive debugger prompt over the emulated machine. monitor_run reports the reason
// for the stop, shows the registers and then loops: monitor_read_line gets a line, execute looks
// up its first word in COMMANDS, and the handler takes its own arguments from the same line
// through the token cursor. The handler's result says whether the prompt returns, the emulation
// goes on or the program quits. Handlers share the address current, which lets a bare D or M carry
// on where an earlier command ended. G, R and O set break variables that take effect once the
// prompt is left.
uint16_t monitor_break_addr = 0xD000;
// Outside both 0-311 and 1008-1247, the ranges cmd_bline reports as active, so nothing is set at
// the start.
int monitor_break_line = 999;
uint8_t monitor_break_step;
uint8_t monitor_break_ret;
uint8_t monitor_break_brk;
int monitor_ret_nesting;
uint8_t monitor_step_over;

FILE *monitor_console_in;
FILE *monitor_console_out;
char monitor_last_line[MONITOR_LINE_MAX + 1];

// Kept after the S command, so that S without arguments searches the same range for the same
// pattern again. Both ends are inclusive.
uint16_t monitor_search_start, monitor_search_end;
uint8_t monitor_search_pattern[64];
// Stays 0 until an S has parsed its arguments; until then cmd_s returns without searching.
int monitor_search_length;

// The stream is looked up on each call, so a change of monitor_console_out shows at the next
// prompt; the handlers' own out is set once per monitor_run.
FILE *monitor_output(void)
{
	return monitor_console_out != nullptr ? monitor_console_out : stdout;
}

// Reads on to the newline even when buf is full, so the tail of an over-long line can't turn up as
// the next command. buf must hold max + 1 bytes, because the NUL goes to index n, which can equal
// max. A last line that ends at the end of input without a newline still counts as a line.
int monitor_read_line(const char *prompt, char *buf, int max)
{
	FILE *out = monitor_output();
	FILE *in = monitor_console_in != nullptr ? monitor_console_in : stdin;
	if (prompt != nullptr)
		fputs(prompt, out);
	// The prompt has no newline, so a buffered stream could hold it back while getc waits.
	fflush(out);
	int n = 0;
	bool too_long = false;
	int c;
	while ((c = getc(in)) != EOF && c != '\n') {
		if (n < max)
			buf[n++] = (char)c;
		else
			too_long = true;
	}
	buf[n] = '\0';
	if (c == EOF && n == 0 && !too_long) {
		// a terminal's end of input ends only this read
		clearerr(in);
		fputc('\n', out);
		return 0;
	}
	util_chomp(buf);
	if (too_long) {
		fprintf(out, "Line too long (at most %d characters)\n", max);
		return -1;
	}
	return 1;
}

namespace {

// What a handler returns: STAY asks for another prompt, the other two end monitor_run and are its
// result.
enum { STAY = -1, QUIT = 0, GO_ON = 1 };

// Starts at the PC on each entry and is moved by D, M, C, A, LOOP and LABELS SET. The address
// parser leaves it alone when the argument is missing or bad.
uint16_t current;  // the current address of this call
FILE *out;

const char *const PRESS_RETURN = "Press Return to continue ('q' to quit): ";

// A pager's pause; false when the user (or the end of input) stops the listing.
bool page_on(const char *prompt)
{
	char line[MONITOR_PAGER_LINE_MAX + 1];
	// An over-long answer gives -1 and counts as going on, unless it starts with q.
	return monitor_read_line(prompt, line, MONITOR_PAGER_LINE_MAX) != 0 && line[0] != 'q' &&
	       line[0] != 'Q';
}

// Only addresses marked as hardware go to the machine's handler; RAM and ROM are both read from
// mem_ram.
uint8_t read_memory(uint16_t a)
{
	return mem_attrib[a] == MEM_ATTR_HARDWARE ? machine_read_hardware(a) : mem_ram[a];
}

// Bytes marked as ROM are written like RAM, so the C command can patch them.
void write_memory(uint16_t a, uint8_t v)
{
	if (mem_attrib[a] == MEM_ATTR_HARDWARE)
		machine_write_hardware(a, v);
	else
		mem_ram[a] = v;
}

void report_errno(const char *name, int err)
{
	fprintf(out, "%s: %s\n", name, strerror(err));
}

// Prints cpu_reg_p, which must have been packed before; monitor_run does that on entry. The line
// is finished by monitor_disassemble, which adds the instruction at the PC.
void show_registers(void)
{
	uint8_t p = cpu_reg_p;
	// Bits 5 and 4 of the status byte are not decoded: they show as a fixed * and -.
	fprintf(out, "%3d %3d A=%02X X=%02X Y=%02X S=%02X P=%c%c*-%c%c%c%c PC=", antic_ypos, antic_xpos, cpu_reg_a,
	        cpu_reg_x, cpu_reg_y, cpu_reg_s, p & 0x80 ? 'N' : '-', p & 0x40 ? 'V' : '-', p & 0x08 ? 'D' : '-',
	        p & 0x04 ? 'I' : '-', p & 0x02 ? 'Z' : '-', p & 0x01 ? 'C' : '-');
	monitor_disassemble(out, cpu_reg_pc);
}

// Leaves current behind the last instruction listed, which is where the next bare D starts.
void disassemble_lines(uint16_t from, int count)
{
	current = from;
	for (int i = 0; i < count; i++)
		current = monitor_disassemble(out, current);
}

int cmd_cont(void)
{
	return GO_ON;
}

int cmd_bbrk(void)
{
	char *arg = monitor_next_token();
	if (arg == nullptr) {
		fprintf(out, "Break on BRK is %sabled\n", monitor_break_brk ? "en" : "dis");
		return STAY;
	}
	util_str_upper(arg);
	if (strcmp(arg, "ON") == 0)
		monitor_break_brk = 1;
	else if (strcmp(arg, "OFF") == 0)
		monitor_break_brk = 0;
	else
		fputs("Invalid argument. Usage: BBRK ON or OFF\n", out);
	return STAY;
}

// Without a valid argument the breakpoint is only reported. Addresses D000 to D7FF stand for none,
// so BPC D000 switches it off.
int cmd_bpc(void)
{
	uint16_t a;
	if (monitor_get_address(&a))
		monitor_break_addr = a;
	if (monitor_break_addr >= 0xD000 && monitor_break_addr <= 0xD7FF)
		fputs("PC breakpoint disabled\n", out);
	else
		fprintf(out, "Breakpoint at PC=%04X\n", monitor_break_addr);
	return STAY;
}

// Walks the ring once, starting at cpu_pc_history_index. The mask does the wrapping and works only
// while the size is a power of two: with 64 entries and index 62, i = 3 gives 65 & 63 = 1.
int cmd_history(void)
{
	for (int i = 0; i < CPU_PC_HISTORY; i++) {
		int k = (cpu_pc_history_index + i) & (CPU_PC_HISTORY - 1);
		// Two numbers packed into one, the second in the low byte: 0x6414 prints as 100 and 20.
		int32_t stamp = cpu_pc_history_pos[k];
		fprintf(out, "%3d %3d ", stamp >> 8, stamp & 0xFF);
		monitor_disassemble(out, cpu_pc_history[k]);
	}
	return STAY;
}

int cmd_jumps(void)
{
	for (int i = 0; i < CPU_JUMP_HISTORY; i++)
		monitor_disassemble(out, cpu_jump_history[(cpu_jump_history_index + i) & (CPU_JUMP_HISTORY - 1)]);
	return STAY;
}

// The number is decimal, unlike the monitor's addresses. 1000 + n asks for blinking: 1100 is
// stored as it stands and reported as scanline 100. A negative parse result leaves the setting
// alone.
int cmd_bline(void)
{
	char *arg = monitor_next_token();
	if (arg != nullptr) {
		int line = util_parse_dec(arg);
		if (line >= 0)
			monitor_break_line = line;
	}
	if (monitor_break_line >= 1008 && monitor_break_line <= 1247)
		fprintf(out, "Blinking scanline %d\n", monitor_break_line - 1000);
	else if (monitor_break_line < 312)
		fprintf(out, "Breakpoint set at scanline %d\n", monitor_break_line);
	else
		fputs("BLINE disabled\n", out);
	return STAY;
}

// Two single fetches: ANTIC's word fetch would also latch GRAFP3, and a listing must
// not change the picture.
uint16_t dlist_word(uint16_t &p)
{
	uint8_t lo = antic_fetch_byte(p);
	return (uint16_t)(lo | antic_fetch_byte(p) << 8);
}

// Lists from antic_dlist or from the address given. The fetches move p on, so it already stands
// behind the instruction when that is printed. JVB ends the walk, while JMP is followed, so a list
// that loops through JMP runs until the user stops it at the pager.
int cmd_dlist(void)
{
	uint16_t p = antic_dlist;
	monitor_get_address(&p);
	for (int lines = 1;; lines++) {
		uint16_t here = p;
		uint8_t op = antic_fetch_byte(p);
		int mode = op & 0x0F;
		fprintf(out, "%04X: ", here);
		if (mode == 1) {
			uint16_t target = dlist_word(p);
			if (op & 0x80)
				fputs("DLI ", out);
			if (op & 0x40) {
				fprintf(out, "JVB %04X\n", target);
				break;
			}
			fprintf(out, "JMP %04X\n", target);
			p = target;
		} else {
			// In modes 2-15 bit 6 announces a screen address; in a blank-line instruction it
			// belongs to the line count.
			bool lms = mode != 0 && (op & 0x40);
			uint16_t screen = lms ? dlist_word(p) : 0;
			int count = 1;
			// Folds repeats into one line such as "23x MODE 2". The look-ahead uses the copy q,
			// and p follows only after a full match, so the first different instruction is left
			// for the next round. The cap keeps the scan finite when all of memory holds the same
			// byte.
			while (count < 240) {
				uint16_t q = p;
				if (antic_fetch_byte(q) != op || (lms && dlist_word(q) != screen))
					break;
				p = q;
				count++;
			}
			if (count > 1)
				fprintf(out, "%dx ", count);
			if (op & 0x80)
				fputs("DLI ", out);
			if (mode == 0) {
				// Bits 4-6 hold the count less one: 0x70 gives '1' + 7, eight blank lines.
				fprintf(out, "%c BLANK\n", '1' + ((op >> 4) & 7));
			} else {
				if (lms)
					fprintf(out, "LMS %04X ", screen);
				if (op & 0x20)
					fputs("VSCROL ", out);
				if (op & 0x10)
					fputs("HSCROL ", out);
				fprintf(out, "MODE %X\n", mode);
			}
		}
		if (lines % 24 == 0 && !page_on(PRESS_RETURN))
			break;
	}
	return STAY;
}

int cmd_setpc(void)
{
	uint16_t a;
	if (monitor_get_address(&a))
		cpu_reg_pc = a;
	else
		fputs("Invalid argument!\n", out);
	return STAY;
}

// A value above FF is refused with a message by monitor_get_byte, and the register keeps its
// contents.
int set_register(uint8_t *reg)
{
	uint8_t v;
	if (monitor_get_byte(&v))
		*reg = v;
	return STAY;
}

int cmd_sets(void) { return set_register(&cpu_reg_s); }
int cmd_seta(void) { return set_register(&cpu_reg_a); }
int cmd_setx(void) { return set_register(&cpu_reg_x); }
int cmd_sety(void) { return set_register(&cpu_reg_y); }

// Edits the packed status byte; the change reaches the processor's flags when monitor_run unpacks
// it on leaving. A bad argument has been reported by monitor_get_flag and changes nothing.
int set_flag(uint8_t mask)
{
	int v = monitor_get_flag();
	if (v == 1)
		cpu_reg_p |= mask;
	else if (v == 0)
		cpu_reg_p &= (uint8_t)~mask;
	return STAY;
}

int cmd_setn(void) { return set_flag(0x80); }
int cmd_setv(void) { return set_flag(0x40); }
int cmd_setd(void) { return set_flag(0x08); }
int cmd_seti(void) { return set_flag(0x04); }
int cmd_setz(void) { return set_flag(0x02); }
int cmd_setc(void) { return set_flag(0x01); }

int cmd_show(void)
{
	show_registers();
	return STAY;
}

// Lists the stack from just above S to 01FF. JSR pushes the address of its own last byte, so a
// pair of bytes less 2 may point at a JSR: 02 06 gives 0602 - 2 = 0600, and if 20 is stored there,
// the line shows the call and its target. This goes by memory contents alone, so pushed data can
// look like a call.
int cmd_stack(void)
{
	for (int a = 0x100 + cpu_reg_s + 1; a <= 0x1FF;) {
		uint8_t lo = mem_ram[a];
		// The top byte has no partner inside the stack page and is shown alone.
		if (a == 0x1FF) {
			fprintf(out, "%04X: %02X\n", a, lo);
			break;
		}
		uint8_t hi = mem_ram[a + 1];
		// The cast wraps pairs below 0002 to the top of memory and so keeps the index within 16
		// bits.
		uint16_t t = (uint16_t)(hi * 256 + lo - 2);
		if (mem_ram[t] == 0x20) {
			uint16_t target = (uint16_t)(mem_ram[(uint16_t)(t + 1)] | mem_ram[(uint16_t)(t + 2)] << 8);
			fprintf(out, "%04X: %02X %02X  %04X: JSR %04X\n", a, lo, hi, t, target);
			a += 2;
		} else {
			fprintf(out, "%04X: %02X\n", a, lo);
			a++;
		}
	}
	return STAY;
}

// Changes how the addresses are treated, not the bytes stored in mem_ram.
int set_attributes(uint8_t attr, const char *name)
{
	uint16_t lo, hi;
	if (monitor_get_range(&lo, &hi)) {
		// The size is computed in int, so the inclusive range 0000 to FFFF gives 65536 and not 0.
		memset(&mem_attrib[lo], attr, (size_t)(hi - lo + 1));
		fprintf(out, "Changed memory from %04X to %04X into %s\n", lo, hi, name);
	}
	return STAY;
}

int cmd_rom(void) { return set_attributes(MEM_ATTR_ROM, "ROM"); }
int cmd_ram(void) { return set_attributes(MEM_ATTR_RAM, "RAM"); }
int cmd_hardware(void) { return set_attributes(MEM_ATTR_HARDWARE, "HARDWARE"); }

// Leaves the prompt at once, so the restarted machine runs.
int cmd_coldstart(void)
{
	machine_cold_start();
	return GO_ON;
}

int cmd_warmstart(void)
{
	machine_warm_start();
	return GO_ON;
}

// The second number is a byte count, not an end address. start + count may be exactly 10000, the
// end of memory, but no more. A file shorter than count fills only the beginning of the block.
int cmd_read(void)
{
	char *name = monitor_next_token();
	uint16_t start, count;
	if (name == nullptr || !monitor_get_two_words(&start, &count) || start + count > 0x10000)
		return STAY;
	FILE *f = fopen(name, "rb");
	if (f == nullptr) {
		report_errno(name, errno);
		return STAY;
	}
	// Cleared so that an old error is not reported for this file; EIO stands in if the failed read
	// sets none.
	errno = 0;
	size_t got = fread(&mem_ram[start], 1, count, f);
	if (ferror(f))
		report_errno(name, errno != 0 ? errno : EIO);
	else if (got == 0)
		fprintf(out, "%s: nothing to read\n", name);
	fclose(f);
	return STAY;
}

// The second number is the last address written, unlike the count that READ takes. The name comes
// last because it may be left out.
int cmd_write(void)
{
	uint16_t start, end;
	if (!monitor_get_two_words(&start, &end) || start > end)
		return STAY;
	const char *name = monitor_next_token();
	if (name == nullptr)
		name = "memdump.dat";
	int err = util_replace_file(name, &mem_ram[start], (size_t)(end - start + 1));
	if (err != 0)
		report_errno(name, err);
	return STAY;
}

int cmd_sum(void)
{
	uint16_t start, end;
	if (!monitor_get_two_words(&start, &end))
		return STAY;
	unsigned sum = 0;
	// A 16-bit counter would wrap at FFFF and never pass an end of FFFF, hence the int. A start
	// above the end adds nothing and prints 0.
	for (int a = start; a <= end; a++)
		sum += mem_ram[a];
	fprintf(out, "SUM: %X\n", sum);
	return STAY;
}

// Shows 256 bytes and moves current past them, so a repeated M goes on from there. The text column
// reuses bytes, which spares a second read of hardware addresses.
int cmd_m(void)
{
	monitor_get_address(&current);
	for (int line = 0; line < 16; line++) {
		uint8_t bytes[16];
		fprintf(out, "%04X: ", current);
		for (int i = 0; i < 16; i++) {
			bytes[i] = read_memory((uint16_t)(current + i));
			fprintf(out, "%02X ", bytes[i]);
		}
		fputc(' ', out);
		for (uint8_t b : bytes)
			fputc(b >= 0x20 && b <= 0x7A && b != 0x60 ? b : '.', out);
		fputc('\n', out);
		current = (uint16_t)(current + 16);
	}
	return STAY;
}

// Fills mem_ram directly, whatever the attributes say, with the low byte of the value: 1234 fills
// with 34.
int cmd_f(void)
{
	uint16_t start, end, value;
	if (monitor_get_three_words(&start, &end, &value) && start <= end)
		memset(&mem_ram[start], value & 0xFF, (size_t)(end - start + 1));
	return STAY;
}

// Values above FF add two bytes, low one first: S 600 6FF 20 E456 looks for 20 56 E4. The saved
// pattern is replaced only when both ends and at least one value parse.
int cmd_s(void)
{
	uint16_t value;
	if (monitor_get_three_words(&monitor_search_start, &monitor_search_end, &value)) {
		int n = 0;
		// The first value has been parsed already, so the loop stores before it asks for the next.
		// Both tests of n keep the writes inside the 64 bytes of the pattern.
		do {
			monitor_search_pattern[n++] = (uint8_t)value;
			if (value > 0xFF && n < 64)
				monitor_search_pattern[n++] = (uint8_t)(value >> 8);
		} while (n < 64 && monitor_get_address(&value));
		monitor_search_length = n;
	}
	if (monitor_search_length < 1 || monitor_search_start > monitor_search_end)
		return STAY;
	// The range limits where a match begins; its tail may lie beyond the end and wraps after FFFF.
	for (int a = monitor_search_start; a <= monitor_search_end; a++) {
		int i = 0;
		while (i < monitor_search_length && read_memory((uint16_t)(a + i)) == monitor_search_pattern[i])
			i++;
		if (i == monitor_search_length)
			fprintf(out, "Found at %04X\n", a);
	}
	return STAY;
}

// Writes while it parses, so bytes before a bad value stay changed. C 600 A9 1234 stores A9 34 12
// from 0600 on and leaves current at 0603.
int cmd_c(void)
{
	uint16_t a, value;
	if (!monitor_get_address(&a))
		return STAY;
	while (monitor_get_address(&value)) {
		write_memory(a++, (uint8_t)value);
		if (value > 0xFF)
			write_memory(a++, (uint8_t)(value >> 8));
	}
	current = a;
	return STAY;
}

// Lasts for one stop, because monitor_run clears the flag on entry.
int cmd_g(void)
{
	monitor_break_step = 1;
	return GO_ON;
}

// The nesting starts at 1 for the routine now running. A call inside raises it to 2, that call's
// return brings it back to 1, and the routine's own return makes it 0, which show_reason reports
// as returned.
int cmd_r(void)
{
	monitor_break_ret = 1;
	monitor_ret_nesting = 1;
	return GO_ON;
}

// Branches (low five bits 10) and JSR (20) get a temporary breakpoint on the instruction that
// follows: for a three-byte JSR at 0600 that is 0603. Other instructions are single-stepped. The
// breakpoint takes the place of one set with BPC, and monitor_step_over tells show_reason to
// remove it.
int cmd_o(void)
{
	uint8_t op = mem_ram[cpu_reg_pc];
	if ((op & 0x1F) == 0x10 || op == 0x20) {
		monitor_break_addr = (uint16_t)(cpu_reg_pc + (monitor_opcode_modes[op] & 3));
		monitor_step_over = 1;
	} else {
		monitor_break_step = 1;
	}
	return GO_ON;
}

int cmd_d(void)
{
	monitor_get_address(&current);
	disassemble_lines(current, 24);
	return STAY;
}

// Looks for a conditional branch at or after a that goes back to a or further, and lists from its
// target. A branch reaches at most 128 bytes back from the instruction after it, so p + 2 - 128 <=
// a gives p <= a + 7E, the limit of the scan.
int cmd_loop(void)
{
	uint16_t a = current;
	monitor_get_address(&a);
	int limit = a + 0x7E;
	if (limit <= 0xFFFF) {
		// Moves by instruction length, so that an operand byte that looks like a branch is not
		// taken for one. This needs a to be the first byte of an instruction.
		for (int p = a; p <= limit; p += monitor_opcode_modes[mem_ram[p]] & 3) {
			uint8_t op = mem_ram[p];
			if ((op & 0x1F) != 0x10)
				continue;
			// The offset is signed and counts from the next instruction: a branch at 0610 with
			// offset F0 goes to 0612 - 10 = 0602.
			uint16_t target = (uint16_t)(p + 2 + (int8_t)mem_ram[(uint16_t)(p + 1)]);
			if (target <= a) {
				disassemble_lines(target, 24);
				return STAY;
			}
		}
	}
	fprintf(out, "Conditional loop containing instruction at %04X not detected\n", a);
	return STAY;
}

int cmd_labels(void)
{
	char *sub = monitor_next_token();
	if (sub == nullptr) {
		fprintf(out, "Built-in labels are %sabled.\n", monitor_labels_builtin ? "en" : "dis");
		size_t n = monitor_user_labels.size();
		if (n == 0)
			fputs("There are no user-defined labels.\n", out);
		else
			fprintf(out, "Using %d user-defined label%s.\n", (int)n, n == 1 ? "" : "s");
		fputs("Labels are displayed in disassembly listings.\n"
		      "You may also use them as command arguments and in the built-in assembler.\n"
		      "Usage:\n"
		      "LABELS OFF            - no labels\n"
		      "LABELS BUILTIN        - use only built-in labels\n"
		      "LABELS LOAD filename  - use only labels loaded from file\n"
		      "LABELS ADD filename   - use built-in and loaded labels\n"
		      "LABELS SET name value - define a label\n"
		      "LABELS LIST           - list user-defined labels\n",
		      out);
		return STAY;
	}
	util_str_upper(sub);
	if (strcmp(sub, "OFF") == 0 || strcmp(sub, "BUILTIN") == 0) {
		// The first letter tells the two words apart: OFF gives 0, BUILTIN gives 1.
		monitor_labels_builtin = sub[0] == 'B';
		monitor_free_user_labels();
	} else if (strcmp(sub, "LOAD") == 0 || strcmp(sub, "ADD") == 0) {
		// LOAD turns the built-in table off and ADD turns it on; a successful load replaces the
		// earlier user labels in both cases.
		monitor_labels_builtin = sub[0] == 'A';
		monitor_load_labels(monitor_next_token());
	} else if (strcmp(sub, "SET") == 0) {
		char *name = monitor_next_token();
		// Parsing into current also makes the next bare D or M start at the label's value.
		if (name == nullptr || !monitor_get_address(&current)) {
			fputs("Missing or bad arguments\n", out);
			return STAY;
		}
		MonitorLabel *l = monitor_find_user_label(name);
		if (l == nullptr) {
			// name points into the command line, so the table keeps its own copy in a std::string.
			monitor_user_labels.push_back({name, current});
		} else if (l->value != current) {
			fprintf(out, "%s redefined (previous value: %04X)\n", name, l->value);
			l->value = current;
		}
	} else if (strcmp(sub, "LIST") == 0) {
		size_t n = monitor_user_labels.size();
		for (size_t i = 0; i < n; i++) {
			fprintf(out, "%04X %s\n", monitor_user_labels[i].value, monitor_user_labels[i].name.c_str());
			// Pauses after 23 entries and then after every 24 more, but not behind the last one.
			if (i + 1 < n && (i + 1) % 24 == 23 && !page_on(PRESS_RETURN))
				break;
		}
	} else {
		fputs("Invalid command, type \"LABELS\" for help\n", out);
	}
	return STAY;
}

int cmd_antic(void)
{
	fprintf(out, "DMACTL=%02X    CHACTL=%02X    DLISTL=%02X    DLISTH=%02X    HSCROL=%02X    VSCROL=%02X\n",
	        antic_dmactl, antic_chactl, antic_dlist & 0xFF, antic_dlist >> 8, antic_hscrol, antic_vscrol);
	fprintf(out, "PMBASE=%02X    CHBASE=%02X    VCOUNT=%02X    NMIEN= %02X    ypos=%4d\n", antic_pmbase,
	        antic_chbase, antic_read_register(0x0B), antic_nmien, antic_ypos);
	return STAY;
}

int cmd_pia(void)
{
	fprintf(out, "PACTL= %02X    PBCTL= %02X    PORTA= %02X    PORTB= %02X\n", pia_pactl, pia_pbctl, pia_porta,
	        pia_portb);
	return STAY;
}

int cmd_gtia(void)
{
	fprintf(out, "HPOSP0=%02X    HPOSP1=%02X    HPOSP2=%02X    HPOSP3=%02X\n", gtia_hposp0, gtia_hposp1,
	        gtia_hposp2, gtia_hposp3);
	fprintf(out, "HPOSM0=%02X    HPOSM1=%02X    HPOSM2=%02X    HPOSM3=%02X\n", gtia_hposm0, gtia_hposm1,
	        gtia_hposm2, gtia_hposm3);
	fprintf(out, "SIZEP0=%02X    SIZEP1=%02X    SIZEP2=%02X    SIZEP3=%02X    SIZEM= %02X\n", gtia_sizep0,
	        gtia_sizep1, gtia_sizep2, gtia_sizep3, gtia_sizem);
	fprintf(out, "GRAFP0=%02X    GRAFP1=%02X    GRAFP2=%02X    GRAFP3=%02X    GRAFM= %02X\n", gtia_grafp0,
	        gtia_grafp1, gtia_grafp2, gtia_grafp3, gtia_grafm);
	fprintf(out, "COLPM0=%02X    COLPM1=%02X    COLPM2=%02X    COLPM3=%02X\n", gtia_colpm0, gtia_colpm1,
	        gtia_colpm2, gtia_colpm3);
	fprintf(out, "COLPF0=%02X    COLPF1=%02X    COLPF2=%02X    COLPF3=%02X    COLBK= %02X\n", gtia_colpf0,
	        gtia_colpf1, gtia_colpf2, gtia_colpf3, gtia_colbk);
	fprintf(out, "PRIOR= %02X    VDELAY=%02X    GRACTL=%02X\n", gtia_prior, gtia_vdelay, gtia_gractl);
	return STAY;
}

// The format strings carry no newline, because KBCODE and the interrupt registers follow on the
// first chip's lines. The second chip uses indexes 4-7 and pokey_audctl[1].
int cmd_pokey(void)
{
	const char *audf = "AUDF1= %02X    AUDF2= %02X    AUDF3= %02X    AUDF4= %02X    AUDCTL=%02X";
	const char *audc = "AUDC1= %02X    AUDC2= %02X    AUDC3= %02X    AUDC4= %02X";
	fprintf(out, audf, pokey_audf[0], pokey_audf[1], pokey_audf[2], pokey_audf[3], pokey_audctl[0]);
	fprintf(out, "    KBCODE=%02X\n", pokey_kbcode);
	fprintf(out, audc, pokey_audc[0], pokey_audc[1], pokey_audc[2], pokey_audc[3]);
	fprintf(out, "    IRQEN= %02X    IRQST= %02X\n", pokey_irqen, pokey_irqst);
	if (pokey_stereo) {
		fputs("Second chip:\n", out);
		fprintf(out, audf, pokey_audf[4], pokey_audf[5], pokey_audf[6], pokey_audf[7], pokey_audctl[1]);
		fputc('\n', out);
		fprintf(out, audc, pokey_audc[4], pokey_audc[5], pokey_audc[6], pokey_audc[7]);
		fputc('\n', out);
	}
	return STAY;
}

// Keeps the next free address in current, so a later bare A goes on there.
int cmd_a(void)
{
	monitor_get_address(&current);
	current = monitor_assemble(current);
	return STAY;
}

void help_line(const char *command, const char *text)
{
	fprintf(out, "%-30s - %s\n", command, text);
}

int cmd_help(void)
{
	help_line("CONT", "Continue emulation");
	help_line("SHOW", "Show registers");
	help_line("STACK", "Show stack");
	help_line("SET{PC,A,X,Y,S} hexval", "Set register value");
	help_line("SET{N,V,D,I,Z,C} 0 or 1", "Set flag value");
	help_line("C startaddr hexval...", "Change memory");
	help_line("D [startaddr]", "Disassemble memory");
	help_line("F startaddr endaddr hexval", "Fill memory");
	help_line("M [startaddr]", "Memory list");
	help_line("S startaddr endaddr hexval...", "Search memory");
	help_line("LOOP [inneraddr]", "Disassemble a loop that contains inneraddr");
	help_line("RAM startaddr endaddr", "Convert memory block into RAM");
	help_line("ROM startaddr endaddr", "Convert memory block into ROM");
	help_line("HARDWARE startaddr endaddr", "Convert memory block into HARDWARE");
	help_line("READ filename startaddr nbytes", "Read file into memory");
	help_line("WRITE startaddr endaddr [file]", "Write memory block to a file (memdump.dat)");
	help_line("SUM startaddr endaddr", "Print sum of specified memory range");
	help_line("BPC [addr]", "Set breakpoint at address");
	help_line("BLINE [ypos] or [1000+ypos]", "Break at scanline or blink scanline");
	help_line("BBRK ON or OFF", "Breakpoint on BRK on/off");
	fprintf(out, "%-30s - List last %d executed instructions\n", "HISTORY or H", CPU_PC_HISTORY);
	fprintf(out, "%-30s - List last %d executed JMP/JSR\n", "JUMPS", CPU_JUMP_HISTORY);
	char line[MONITOR_PAGER_LINE_MAX + 1];
	// Only the end of input stops the help here; unlike in page_on, a q does not.
	if (monitor_read_line("Press return to continue: ", line, MONITOR_PAGER_LINE_MAX) == 0)
		return STAY;
	help_line("G", "Execute one instruction");
	help_line("O", "Step over the instruction");
	help_line("R", "Execute until return");
	help_line("A [startaddr]", "Start simple assembler");
	help_line("ANTIC, GTIA, PIA, POKEY", "Display hardware registers");
	help_line("DLIST [startaddr]", "Show Display List");
	help_line("LABELS [command] [filename]", "Configure labels");
	help_line("COLDSTART, WARMSTART", "Perform system coldstart/warmstart");
	help_line("!command", "Execute shell command");
	help_line("QUIT or EXIT", "Quit emulator");
	help_line("HELP or ?", "This text");
	return STAY;
}

int cmd_quit(void)
{
	return QUIT;
}

struct Command {
	const char *name;
	int (*run)(void);
};

// execute compares the upper-cased word with each name in full, so names must be in upper case,
// and a short form such as H needs a row of its own.
const Command COMMANDS[] = {
	{"CONT", cmd_cont},       {"BBRK", cmd_bbrk},         {"BPC", cmd_bpc},
	{"HISTORY", cmd_history}, {"H", cmd_history},         {"JUMPS", cmd_jumps},
	{"BLINE", cmd_bline},     {"DLIST", cmd_dlist},       {"SETPC", cmd_setpc},
	{"SETS", cmd_sets},       {"SETA", cmd_seta},         {"SETX", cmd_setx},
	{"SETY", cmd_sety},       {"SETN", cmd_setn},         {"SETV", cmd_setv},
	{"SETD", cmd_setd},       {"SETI", cmd_seti},         {"SETZ", cmd_setz},
	{"SETC", cmd_setc},       {"SHOW", cmd_show},         {"STACK", cmd_stack},
	{"ROM", cmd_rom},         {"RAM", cmd_ram},           {"HARDWARE", cmd_hardware},
	{"COLDSTART", cmd_coldstart}, {"WARMSTART", cmd_warmstart}, {"READ", cmd_read},
	{"WRITE", cmd_write},     {"SUM", cmd_sum},           {"M", cmd_m},
	{"F", cmd_f},             {"S", cmd_s},               {"C", cmd_c},
	{"G", cmd_g},             {"R", cmd_r},               {"O", cmd_o},
	{"D", cmd_d},             {"LOOP", cmd_loop},         {"LABELS", cmd_labels},
	{"ANTIC", cmd_antic},     {"PIA", cmd_pia},           {"GTIA", cmd_gtia},
	{"POKEY", cmd_pokey},     {"A", cmd_a},               {"HELP", cmd_help},
	{"?", cmd_help},          {"QUIT", cmd_quit},         {"EXIT", cmd_quit},
};

// One command line; STAY, QUIT or GO_ON.
int execute(char *line)
{
	// line must have room for MONITOR_LINE_MAX + 1 bytes, since the repeated command is copied
	// into it.
	if (line[0] == '\0') {
		// Return repeats the last command word without its arguments
		util_strlcpy(line, monitor_last_line, MONITOR_LINE_MAX + 1);
		// After D 600, Return runs a bare D, which lists on from current instead of showing 0600
		// again.
		line[strcspn(line, " ")] = '\0';
	} else if (line[0] != '!') {
		// Shell commands are not remembered, so Return can't run one a second time.
		util_strlcpy(monitor_last_line, line, sizeof monitor_last_line);
	}
	if (line[0] == '!') {
		// Flushed first so that earlier output appears before that of the shell command.
		fflush(out);
		fflush(stdout);
		if (system(line + 1) == -1)
			report_errno("!", errno);
		return STAY;
	}
	monitor_token_cursor = line;
	char *word = monitor_next_token();
	if (word == nullptr)
		return STAY;
	util_str_upper(word);
	for (const Command &c : COMMANDS)
		if (strcmp(word, c.name) == 0)
			return c.run();
	fputs("Invalid command!\n", out);
	return STAY;
}

// Why the processor stopped, at most one reason.
void show_reason(void)
{
	// Tested first, because the breakpoint lent to O would otherwise match the PC and be reported
	// as the user's. It is removed whatever stopped the processor.
	if (monitor_step_over) {
		monitor_break_addr = 0xD000;
		monitor_step_over = 0;
	} else if (monitor_break_addr == cpu_reg_pc) {
		fprintf(out, "(breakpoint at %04X)\n", cpu_reg_pc);
	} else if (antic_ypos == monitor_break_line) {
		fprintf(out, "(breakpoint at scanline %d)\n", antic_ypos);
	} else if (monitor_break_ret && monitor_ret_nesting <= 0) {
		fputs("(returned)\n", out);
	}
}

} // namespace

int monitor_run(void)
{
	out = monitor_output();
	current = cpu_reg_pc;
	// Gathers the flags into cpu_reg_p, which the register display and the SET commands work on;
	// cpu_unpack_status below is the counterpart.
	cpu_pack_status();
	show_reason();
	// Cleared only after show_reason, which still reads monitor_break_ret. The PC and scanline
	// breakpoints stay set for the next run.
	monitor_break_step = 0;
	monitor_break_ret = 0;
	show_registers();

	int result;
	for (;;) {
		char line[MONITOR_LINE_MAX + 1];
		int got = monitor_read_line("> ", line, MONITOR_LINE_MAX);
		if (got == 0) {
			result = GO_ON;  // the end of input continues the emulation
			break;
		}
		if (got < 0)
			continue;
		result = execute(line);
		if (result != STAY)
			break;
	}
	fflush(out);
	// flags changed here take effect however the monitor was entered
	cpu_unpack_status();
	return result;
}

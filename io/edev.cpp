#include "io/edev.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/cpu.h"
#include "core/escape.h"
#include "core/machine.h"
#include "core/memory.h"
#include "core/util.h"
#include "io/binload.h"
#include "io/devices.h"

uint16_t edev_open_addr, edev_close_addr, edev_get_addr, edev_put_addr;
const uint8_t *edev_expected;
const uint8_t *edev_typing;

namespace {

constexpr uint8_t EOL = 0x9B;
const uint8_t PROMPT[7] = {EOL, 'R', 'E', 'A', 'D', 'Y', EOL};
const uint8_t RUN_FROM_E[] = {'R', 'U', 'N', ' ', '"', 'E', ':', '"', EOL};
const uint8_t ENTER_FROM_E[] = {'E', 'N', 'T', 'E', 'R', ' ', '"', 'E', ':', '"', EOL};
const uint8_t RUN[] = {'R', 'U', 'N', EOL};

// Where the loaded OS image starts in memory, taken when the entries were armed: a caller
// may already have chosen the next machine type when it disarms them.
unsigned os_base = 0xC000;

// The entry's own three bytes from the OS image, where the escape still stands.
void restore(uint16_t address, uint8_t code)
{
	esc_remove(code);
	if (address < os_base || address > 0xFFFD || mem_ram[address] != ESC_OPCODE_ESCAPE ||
	    mem_ram[address + 1] != code)
		return;
	memcpy(&mem_ram[address], &mem_os_rom[address - os_base], 3);
}

void drop_pending_hook(void)
{
	for (CpuRtsHook hook : {edev_hook_put, edev_restore_open, edev_restore_close, edev_restore_get,
	                        edev_restore_put})
		if (cpu_rts_hook == hook)
			cpu_rts_hook = nullptr;
}

void watch_prompt(void)
{
	edev_expected = PROMPT;
	esc_add_with_rts(edev_put_addr, EDEV_ESCAPE_PUT, edev_watch_put);
}

// BASIC prints its prompt in capitals or, the free BASIC, as "Ready".
bool prompt_char(uint8_t printed, uint8_t expected)
{
	return util_char_equal_nocase((char)printed, (char)expected);
}

} // namespace

void edev_arm(unsigned table)
{
	edev_disarm();
	os_base = machine_type == MACHINE_TYPE_XLXE ? 0xC000 : 0xD800;
	edev_open_addr = devices_handler_entry(table, 0);
	edev_close_addr = devices_handler_entry(table, 1);
	edev_get_addr = devices_handler_entry(table, 2);
	edev_put_addr = devices_handler_entry(table, 3);
	// a listing cut short by the patches being applied again is entered again from its start
	if (binload_basic_type > BINLOAD_BASIC_LISTED && binload_basic_type < BINLOAD_BASIC_RUN)
		binload_basic_type = BINLOAD_BASIC_LISTED;
	watch_prompt();
}

void edev_disarm(void)
{
	// A hook left pending would run after the disarm, and edev_hook_put could plant the watch
	// again.
	drop_pending_hook();
	edev_expected = nullptr;
	edev_typing = nullptr;
	if (edev_put_addr == 0)
		return;  // never armed
	restore(edev_open_addr, EDEV_ESCAPE_OPEN);
	restore(edev_close_addr, EDEV_ESCAPE_CLOSE);
	restore(edev_get_addr, EDEV_ESCAPE_GET);
	restore(edev_put_addr, EDEV_ESCAPE_PUT);
}

void edev_watch_put(void)
{
	uint8_t c = cpu_reg_a;
	if (edev_expected != nullptr) {
		// After EOL R E, another EOL does not match the expected A but counts as a new first
		// character, so R is expected next.
		if (prompt_char(c, *edev_expected) || prompt_char(c, PROMPT[0])) {
			// an EOL that breaks a partial match may start the prompt itself
			edev_expected = prompt_char(c, *edev_expected) ? edev_expected + 1 : PROMPT + 1;
			devices_set_status(1);
			if (edev_expected == PROMPT + sizeof PROMPT) {
				edev_expected = nullptr;
				// The escape on this entry is still running and its RTS is yet to be executed, so
				// the OS bytes return only after that RTS. The other one-shot restores wait for
				// the same reason.
				cpu_rts_hook = edev_restore_put;
				int kind = binload_basic_type;
				edev_typing = kind == BINLOAD_BASIC_TOKENISED ? RUN_FROM_E
				              : kind == BINLOAD_BASIC_LISTED  ? ENTER_FROM_E
				              : kind == BINLOAD_BASIC_RUN     ? RUN
				                                              : nullptr;
				if (edev_typing != nullptr)
					esc_add_with_rts(edev_get_addr, EDEV_ESCAPE_GET, edev_type_command);
			}
			return;
		}
		if (binload_basic_type == BINLOAD_BASIC_RUN) {
			// something else came before the prompt: the program is not run
			binload_basic_type = BINLOAD_BASIC_NONE;
			edev_expected = nullptr;
		} else {
			edev_expected = PROMPT;
		}
	}
	// the OS prints this one itself; edev_hook_put plants the watch again afterwards
	restore(edev_put_addr, EDEV_ESCAPE_PUT);
	// Sending the CPU back to the entry, now holding the OS's own bytes, makes the editor print
	// the character.
	cpu_reg_pc = edev_put_addr;
	cpu_rts_hook = edev_hook_put;
}

void edev_hook_put(void)
{
	if (edev_expected != nullptr)
		esc_add_with_rts(edev_put_addr, EDEV_ESCAPE_PUT, edev_watch_put);
}

void edev_type_command(void)
{
	if (edev_typing == nullptr)
		return;
	cpu_reg_a = *edev_typing++;
	devices_set_status(1);
	// The EOL ends the command, and BASIC acts on it next. For a program to load, the open escape
	// must therefore be in place before this call returns.
	if (cpu_reg_a != EOL)
		return;
	edev_typing = nullptr;
	if (binload_basic_type == BINLOAD_BASIC_RUN)
		binload_basic_type = BINLOAD_BASIC_NONE;  // RUN is typed once
	else
		esc_add_with_rts(edev_open_addr, EDEV_ESCAPE_OPEN, edev_open_file);
	cpu_rts_hook = edev_restore_get;
}

void edev_open_file(void)
{
	if (binload_file == nullptr) {
		// nothing to serve: the editor opens as usual
		restore(edev_open_addr, EDEV_ESCAPE_OPEN);
		cpu_reg_pc = edev_open_addr;
		return;
	}
	// The file may have been read in part before a rebuild, so serving starts from its first byte.
	rewind(binload_file);
	esc_add_with_rts(edev_close_addr, EDEV_ESCAPE_CLOSE, edev_close_file);
	esc_add_with_rts(edev_get_addr, EDEV_ESCAPE_GET, edev_read_file);
	devices_set_status(1);
	cpu_rts_hook = edev_restore_open;
}

void edev_read_file(void)
{
	FILE *f = binload_file;
	if (f == nullptr)
		return;
	int c = fgetc(f);
	if (c == EOF) {
		devices_set_status(136);
		return;
	}
	int &kind = binload_basic_type;
	switch (kind) {
	case BINLOAD_BASIC_LISTED:
		// The first line end decides how the rest of the listing is translated. A CR alone is not
		// enough, since an LF may follow, so LISTED_CR_SEEN leaves the choice to the next
		// character.
		if (c == '\r')
			kind = BINLOAD_BASIC_LISTED_CR_SEEN;
		else if (c == EOL)
			kind = BINLOAD_BASIC_LISTED_ATASCII;
		else if (c == '\n')
			kind = BINLOAD_BASIC_LISTED_LF;
		if (c == '\r' || c == '\n')
			c = EOL;
		break;
	case BINLOAD_BASIC_LISTED_CR:
		if (c == '\r')
			c = EOL;
		break;
	case BINLOAD_BASIC_LISTED_LF:
		if (c == '\n')
			c = EOL;
		break;
	case BINLOAD_BASIC_LISTED_CR_SEEN:
		kind = c == '\n' ? BINLOAD_BASIC_LISTED_CRLF : BINLOAD_BASIC_LISTED_CR;
		[[fallthrough]];
	case BINLOAD_BASIC_LISTED_CRLF:
		// The LF of a pair is dropped and the character after it delivered: A CR LF B reaches
		// BASIC as A EOL B. That extra read can hit the end of the file, hence the second EOF test
		// below.
		if (kind == BINLOAD_BASIC_LISTED_CRLF && c == '\n')
			c = fgetc(f);
		if (c == '\r')
			c = EOL;
		break;
	default:  // tokenised and ATASCII listings pass unchanged
		break;
	}
	if (c == EOF) {
		devices_set_status(136);
		return;
	}
	cpu_reg_a = (uint8_t)c;
	devices_set_status(1);
}

void edev_close_file(void)
{
	if (binload_file != nullptr) {
		fclose(binload_file);
		binload_file = nullptr;
	}
	// Kinds above TOKENISED are listings: they are only entered so far and still need RUN. A
	// tokenised program was already started by its RUN "E:" command.
	if (binload_basic_type > BINLOAD_BASIC_TOKENISED) {
		binload_basic_type = BINLOAD_BASIC_RUN;
		watch_prompt();
	} else {
		binload_basic_type = BINLOAD_BASIC_NONE;
	}
	// The get entry is not the one running now, so its bytes can go back at once, while the close
	// entry waits for its RTS.
	restore(edev_get_addr, EDEV_ESCAPE_GET);
	devices_set_status(1);
	cpu_rts_hook = edev_restore_close;
}

void edev_restore_open(void)
{
	restore(edev_open_addr, EDEV_ESCAPE_OPEN);
}

void edev_restore_close(void)
{
	restore(edev_close_addr, EDEV_ESCAPE_CLOSE);
}

void edev_restore_get(void)
{
	restore(edev_get_addr, EDEV_ESCAPE_GET);
}

void edev_restore_put(void)
{
	restore(edev_put_addr, EDEV_ESCAPE_PUT);
}

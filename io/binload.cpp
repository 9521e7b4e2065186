/*
 * Starts a program file on the emulated machine. An executable boots through the sector built by
 * binload_make_boot_sector, whose escape runs binload_load_segments; this copies segments into
 * memory and hands the processor over whenever an INITAD routine must run, coming back through an
 * escape planted in the stack page. A load is therefore a chain of separate calls, with
 * binload_file and binload_loading holding its state between them. A BASIC program is just opened
 * and classified here.
 */
#include "io/binload.h"

#include <cstring>

#include "core/cpu.h"
#include "core/log.h"
#include "core/machine.h"
#include "core/memory.h"
#include "io/devices.h"
#include "io/edev.h"
#include "io/sio.h"

FILE *binload_file = nullptr;
int binload_basic_type = BINLOAD_BASIC_NONE;
int binload_loading = 0;

namespace {

// A stack-page address below S; it wraps inside page 1 like the processor's stack.
uint16_t stack_address(int below)
{
	return (uint16_t)(0x100 | ((cpu_reg_s - below) & 0xFF));
}

uint16_t read_word(uint16_t address)
{
	return (uint16_t)(mem_ram[address] | mem_ram[(uint16_t)(address + 1)] << 8);
}

// Two bytes of the file as a little-endian word; false at the end of the file.
bool read_file_word(FILE *f, uint16_t *out)
{
	int lo = fgetc(f);
	int hi = lo == EOF ? EOF : fgetc(f);
	if (hi == EOF)
		return false;
	*out = (uint16_t)(lo | hi << 8);
	return true;
}

void close_file(FILE **file)
{
	fclose(*file);
	*file = nullptr;
}

} // namespace

void binload_call_init_returning_to(uint16_t to)
{
	// RTS adds 1 to the address it pulls, so 0x2000 is pushed as 0x1F, then 0xFF.
	uint16_t ret = (uint16_t)(to - 1);
	mem_ram[stack_address(0)] = (uint8_t)(ret >> 8);
	mem_ram[stack_address(1)] = (uint8_t)ret;
	cpu_reg_s = (uint8_t)(cpu_reg_s - 2);
	cpu_reg_pc = read_word(BINLOAD_INITAD);
}

void binload_call_init(EscapeHook reenter)
{
	// With S at 0xFF the escape sits at 0x01FE, its return address 0x01FD fills 0x01FD and 0x01FC,
	// and S becomes 0xFB. The RTS leaves S at 0xFD, and binload_read_segments adds the last 2
	// back.
	uint16_t escape_at = stack_address(1);
	esc_add(escape_at, BINLOAD_ESCAPE, reenter);
	uint16_t ret = (uint16_t)(escape_at - 1);
	mem_ram[stack_address(2)] = (uint8_t)(ret >> 8);
	mem_ram[stack_address(3)] = (uint8_t)ret;
	cpu_reg_s = (uint8_t)(cpu_reg_s - 4);
	cpu_reg_pc = read_word(BINLOAD_INITAD);
	cpu_reg_p |= 0x01;
	mem_ram[BINLOAD_DDEVIC] = 0x31;
}

int binload_read_segments(FILE **file, int flags, EscapeHook reenter)
{
	if (binload_loading) {
		mem_ram[BINLOAD_BOOT] = 1;
		mem_ram[BINLOAD_COLDST] = 0;
	} else {
		// back from an INITAD routine: drop the return address planted for it
		cpu_reg_s = (uint8_t)(cpu_reg_s + 2);
	}
	// Reset on every entry; otherwise a later segment that leaves INITAD alone would call the
	// previous routine again.
	mem_ram[BINLOAD_INITAD + 1] = BINLOAD_NO_INIT;
	FILE *f = *file;
	for (;;) {
		uint16_t start, end;
		do {
			if (!read_file_word(f, &start)) {
				close_file(file);
				return binload_loading ? BINLOAD_NO_SEGMENT : BINLOAD_END;
			}
		} while (start == 0xFFFF);
		if (!read_file_word(f, &end)) {
			close_file(file);
			return binload_loading ? BINLOAD_NO_SEGMENT : BINLOAD_END;
		}
		if (binload_loading) {
			// A default run address: a later segment that loads over RUNAD replaces it.
			if (flags & BINLOAD_SEGMENTS_RUN) {
				mem_ram[BINLOAD_RUNAD] = (uint8_t)start;
				mem_ram[BINLOAD_RUNAD + 1] = (uint8_t)(start >> 8);
			}
			binload_loading = 0;
		}
		if (flags & BINLOAD_SEGMENTS_LOG)
			log_print("H: Load: From %04X to %04X", start, end);
		// The end address is inclusive and tested after the copy, so a segment ending at 0xFFFF
		// still stops. An end below the start wraps: 0xFFFE to 0x0001 loads four bytes.
		for (uint16_t address = start;; address++) {
			int byte = fgetc(f);
			if (byte == EOF) {
				close_file(file);
				return BINLOAD_END_IN_DATA;
			}
			uint8_t b = (uint8_t)byte;
			mem_copy_to_atari(&b, address, 1);  // RAM stored, hardware dispatched, ROM dropped
			if (address == end)
				break;
		}
		if (!(flags & BINLOAD_SEGMENTS_INIT) || mem_ram[BINLOAD_INITAD + 1] == BINLOAD_NO_INIT)
			continue;
		binload_call_init(reenter);
		return BINLOAD_CALLED_INIT;
	}
}

void binload_load_segments(void)
{
	if (binload_file == nullptr)
		return;
	switch (binload_read_segments(&binload_file, BINLOAD_SEGMENTS_RUN | BINLOAD_SEGMENTS_INIT,
	                              binload_load_segments)) {
	case BINLOAD_NO_SEGMENT:
		binload_loading = 0;
		log_print("binload: not valid BIN file");
		break;
	case BINLOAD_END:
		cpu_reg_pc = read_word(BINLOAD_RUNAD);
		break;
	case BINLOAD_END_IN_DATA:
		cpu_reg_pc = read_word(BINLOAD_RUNAD);
		// The cut-off segment may still have set INITAD; that routine then runs first and its RTS
		// lands on the run address.
		if (mem_ram[BINLOAD_INITAD + 1] != BINLOAD_NO_INIT)
			binload_call_init_returning_to(cpu_reg_pc);
		break;
	default:
		break;
	}
}

int binload_make_boot_sector(uint8_t *buffer)
{
	static const uint8_t record[8] = {0x00, 0x01, 0x00, 0x07, 0x77, 0xE4, ESC_OPCODE_ESCAPE, BINLOAD_ESCAPE};
	memset(buffer, 0, 128);
	memcpy(buffer, record, sizeof record);
	esc_add(BINLOAD_BOOT_CODE, BINLOAD_ESCAPE, binload_load_segments);
	return 'C';
}

void binload_cancel_boot(void)
{
	// The flag drops at the first segment header, so a load already under way keeps its file.
	if (!binload_loading)
		return;
	binload_loading = 0;
	if (binload_file != nullptr)
		close_file(&binload_file);
}

void binload_cancel_program(void)
{
	binload_cancel_boot();
	if (binload_basic_type == BINLOAD_BASIC_NONE)
		return;
	binload_basic_type = BINLOAD_BASIC_NONE;
	if (binload_file != nullptr)
		close_file(&binload_file);
	edev_disarm();
}

// The previous program is dropped before any check, so it is gone even when the new file is
// refused.
int binload_load_file(const char *path)
{
	if (binload_file != nullptr)
		close_file(&binload_file);
	binload_loading = 0;
	binload_basic_type = BINLOAD_BASIC_NONE;
	edev_disarm();
	if (machine_type == MACHINE_TYPE_5200) {
		log_print("binload: can't run Atari programs directly on the 5200");
		return 0;
	}
	FILE *f = fopen(path, "rb");
	if (f == nullptr) {
		log_print("binload: can't open \"%s\"", path);
		return 0;
	}
	if (sio_drive_status[0] == SIO_DRIVE_NO_DISK)
		sio_disable_drive(1);
	uint8_t head[2];
	bool two = fread(head, 1, 2, f) == 2;
	if (two && head[0] == 0xFF && head[1] == 0xFF) {
		// A cold start drops an executable still waiting to boot, so the file and flag are set
		// after it.
		machine_cold_start();
		binload_file = f;
		binload_loading = 1;
		return 1;
	}
	if (two && ((head[0] == 0 && head[1] == 0) || (head[0] >= '0' && head[0] <= '9'))) {
		// Here binload_loading stays 0, so binload_cancel_boot does not close the file during the
		// cold start below.
		binload_file = f;
		binload_basic_type = head[0] == 0 ? BINLOAD_BASIC_TOKENISED : BINLOAD_BASIC_LISTED;
		devices_patch_rom_handlers();
		machine_cold_start();
		return 1;
	}
	fclose(f);
	log_print("binload: \"%s\" not recognized as a DOS or BASIC program", path);
	return 0;
}

// The executable and BASIC program loader: executables boot through a fake boot record
// whose escape reads their segments; BASIC programs wait for the E: injection.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/escape.h"

// The program waiting to be started: values 3 to 8 are the E: injection's states.
enum {
	BINLOAD_BASIC_NONE = 0,
	BINLOAD_BASIC_TOKENISED = 1,
	BINLOAD_BASIC_LISTED = 2,          // line ends not yet known
	BINLOAD_BASIC_LISTED_ATASCII = 3,
	BINLOAD_BASIC_LISTED_CR = 4,
	BINLOAD_BASIC_LISTED_LF = 5,
	BINLOAD_BASIC_LISTED_CRLF = 6,
	BINLOAD_BASIC_LISTED_CR_SEEN = 7,  // a CR ended the first line: the next byte decides
	BINLOAD_BASIC_RUN = 8,             // type RUN at the next prompt
};

// OS locations the loaders use
enum {
	BINLOAD_BOOT = 0x09,
	BINLOAD_COLDST = 0x244,
	BINLOAD_RUNAD = 0x2E0,
	BINLOAD_INITAD = 0x2E2,
	BINLOAD_DDEVIC = 0x300,
	BINLOAD_BOOT_CODE = 0x0706,  // where the OS starts the fake boot record's code
	BINLOAD_ESCAPE = 13,
	BINLOAD_NO_INIT = 0xD7,      // INITAD's high byte while no routine has been set
};

extern FILE *binload_file;  // the open program file, null when none
extern int binload_basic_type;
// Set from opening an executable until its first segment header has been read.
extern int binload_loading;

// 1 when the program was accepted (the machine has been cold-started)
int binload_load_file(const char *path);
// An executable still waiting for the boot that loads it is dropped, so that the disks
// are read as themselves again: by every cold start but the one that boots it.
void binload_cancel_boot(void);
// Every program still waiting to be started is dropped: an executable as above, and a
// BASIC program not yet typed in or run (its file closed, E: given back to the OS). A file
// opened, a cartridge inserted and a rebuilt machine replace it.
void binload_cancel_program(void);

// The fake boot record for every sector read while binload_loading is set: 'C'.
int binload_make_boot_sector(uint8_t *buffer);
// Escape 13: read segments from binload_file, call INITAD routines, jump to RUNAD.
void binload_load_segments(void);

// The segment loop, shared with the H: device's LOAD command.
enum {
	BINLOAD_SEGMENTS_RUN = 1,   // the first segment's start becomes RUNAD
	BINLOAD_SEGMENTS_INIT = 2,  // call INITAD after each segment that sets it
	BINLOAD_SEGMENTS_LOG = 4,   // log each segment's range
};
enum {
	BINLOAD_CALLED_INIT,  // the processor goes to INITAD; its RTS runs reenter
	BINLOAD_NO_SEGMENT,   // the file ended before a segment header
	BINLOAD_END,          // the file ended at a segment boundary
	BINLOAD_END_IN_DATA,  // the file ended inside a segment
};
// Reads *file from where it stands. Entered with binload_loading set it is the first
// call (BOOT and COLDST are set); else it returns from an INITAD routine. The file is
// closed (and *file cleared) at either end. Returns one of the results above.
int binload_read_segments(FILE **file, int flags, EscapeHook reenter);
// Continue at INITAD; its RTS lands on an escape planted in the stack page that runs
// reenter, which starts with the stack pointer 2 below the caller's.
void binload_call_init(EscapeHook reenter);
// Push a return to `to` (RTS lands there) and continue at INITAD.
void binload_call_init_returning_to(uint16_t to);

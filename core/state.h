// State files: a gzip stream holding the magic "KORBELIN", a version byte (4; 3 is
// read too), a flag byte and one section per unit in a fixed order. Sections are made of
// the primitives below, byte by byte, so a file moves between hosts of any byte order.
//
// A load reads the whole file first and then runs the sections' loaders; when anything
// fails (I/O, truncation, a field out of range) the machine is put back as it was before
// the load and the load returns 0 after a single report. A save is written to a temporary
// file beside the target and renamed over it only when it was written completely.
#pragma once

#include <cstddef>
#include <cstdint>

#define STATE_MAGIC "KORBELIN"  // the first 8 bytes of the content
#define STATE_VERSION 4
#define STATE_FNAME_MAX 4094  // longest file name a load accepts

// The sections of a state file in their fixed order.
enum {
	STATE_SECTION_MACHINE,
	STATE_SECTION_CART,
	STATE_SECTION_SIO,
	STATE_SECTION_ANTIC,
	STATE_SECTION_CPU,     // registers, then the memory section, then the program counter
	STATE_SECTION_GTIA,
	STATE_SECTION_PIA,
	STATE_SECTION_POKEY,
	STATE_SECTION_END,
	STATE_SECTION_COUNT
};
// Where each section of the last saved file began in its uncompressed content
// (STATE_SECTION_END: the content's size); for tools and tests that take files apart.
extern size_t state_section_offsets[STATE_SECTION_COUNT];

int state_save_file(const char *path, const char *mode, int flag);
int state_load_file(const char *path, const char *mode);

// Valid only while a state file is being saved or loaded; the first failure is
// reported once and makes every later call a no-op until the file is closed.
void state_save_bytes(const uint8_t *data, int count);
void state_load_bytes(uint8_t *data, int count);
void state_save_words(const uint16_t *data, int count);  // little-endian
void state_load_words(uint16_t *data, int count);
void state_save_ints(const int32_t *data, int count);    // 4-byte sign-magnitude
void state_load_ints(int32_t *data, int count);
void state_save_fname(const char *name);                 // relative to the current directory
void state_load_fname(char *name);                       // a 4096-byte buffer

// Logs the compression library's (or the system's) error and fails the file.
void state_report_error(void);
// A loader found a value it cannot use: the load fails with this report.
void state_report_invalid(const char *field, long value);
// A loader cannot use what the file names (say, a missing image): the load fails with
// this line as its report.
void state_report_failure(const char *message);
// A load is running and nothing has failed yet: the values just read may be applied.
int state_reading(void);
// A failed load is putting the machine back from its backup: a loader restores what it
// kept when the backup was saved instead of acting on the values.
int state_restoring(void);

// The machine record, the file's first section.
void machine_save_state(void);
void machine_load_state(void);

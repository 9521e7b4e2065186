// Cartridges: the inserted image with its type, the CART file format (a 16-byte
// big-endian header in front of the contents) and raw images recognised by size, the
// power-up mapping of each of the 42 types, the bank switching through the control
// page $D500-$D5FF and the window switches of the 40 KB types, and the state section.
#pragma once

#include <cstdint>

#include "core/util.h"

#define CART_TYPE_COUNT 43  // 0 (none) and the types 1 to 42

extern int cart_type;                                // 0 none, 1-42 the type number
extern uint8_t *cart_image;                          // the image bytes, null when none
extern char cart_file_name[UTIL_PATH_MAX];           // the last image opened
extern const int cart_type_kb[CART_TYPE_COUNT];      // image size in KB per type
extern const char *const cart_type_names[CART_TYPE_COUNT];
// The mapped bank in the form the type's switching uses (bank number, bank with an off
// bit, address, or -1 for off); CART_BANK_UNKNOWN after a state load, so the next
// switch always maps.
extern int cart_bank;
#define CART_BANK_UNKNOWN INT32_MIN

// 0 inserted and started; -1 cannot open; -2 not recognised; -3 bad checksum (still
// inserted and started); > 0 a raw image whose size in KB fits several types (loaded with
// the first fitting type, not started: the caller sets cart_type and calls cart_start).
// Only a result of 0, -3 or > 0 replaces the cartridge that was in.
int cart_insert(const char *path);
// As cart_insert for callers that cannot ask for the type: a raw image that fits several
// types returns its size and leaves the cartridge that was in.
int cart_insert_known_type(const char *path);
// What cart_insert (take_ambiguous 1) or cart_insert_known_type (0) would return for the
// file, with the same log line for a refusal; nothing is inserted.
int cart_check_file(const char *path, int take_ambiguous);
// No cartridge; the memory map keeps its contents until the next cart_start.
void cart_remove(void);
uint32_t cart_checksum(const uint8_t *data, int length);
int cart_is_5200_type(int type);

// Power-up mapping of cart_type for machine_type (every cold start runs it). A type
// larger than the image removes the cartridge; a larger image maps the part the type has.
void cart_start(void);
// Page $D5 (the R-Time 8 answers at $D5B8/$D5B9 when it is enabled).
uint8_t cart_read_d5xx(uint16_t address);
void cart_write_d5xx(uint16_t address, uint8_t value);
void cart_access_d5xx(uint16_t address);
// The 40 KB types' window switches at $8FF6-$8FF9 and $9FF6-$9FF9 (5200: $4FF6, $5FF6).
void cart_switch_bank_8000(uint16_t address);
void cart_switch_bank_9000(uint16_t address);

// Mapping operations; each does nothing when asked for the bank already mapped.
void cart_map_16k_bank(int bank);
void cart_map_8k_bank_8000(int bank, int fixed_offset);
void cart_map_8k_bank_a000(int value);
void cart_map_4k_bank_a000(int bank, int fixed_offset);

// The cartridge section of a state file: the type and, with a cartridge, its file name,
// from which a load inserts the image again.
void cart_save_state(void);
void cart_load_state(void);

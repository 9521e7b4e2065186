// Cartridges: images, types and bank switching. Not built yet: the entry points below are stubs that accept no image.
#pragma once

#include <cstdint>

#include "core/util.h"

extern int cart_type;                       // 0 none, 1-42 the type number
extern uint8_t *cart_image;                 // the image bytes, null when none
extern char cart_file_name[UTIL_PATH_MAX];  // the last image opened
extern const int cart_type_kb[43];          // image size in KB per type

// 0 inserted and started; -1 cannot open; -2 not recognised; -3 bad checksum (still
// inserted and started); > 0 a raw image whose size in KB fits several types
int cart_insert(const char *path);
void cart_remove(void);
uint32_t cart_checksum(const uint8_t *data, int length);
int cart_is_5200_type(int type);

void cart_start(void);
uint8_t cart_read_d5xx(uint16_t address);
void cart_write_d5xx(uint16_t address, uint8_t value);
void cart_switch_bank_8000(uint16_t address);
void cart_switch_bank_9000(uint16_t address);

// The cartridge section of a state file. Not built yet: no cartridge can be inserted,
// so a save records none and a load reads a stored cartridge's name and leaves it out.
void cart_save_state(void);
void cart_load_state(void);

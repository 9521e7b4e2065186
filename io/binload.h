// The executable and BASIC program loader. Not built yet: the queued BASIC kind and
// the flag with which it takes over the boot sector of the drives.
#pragma once

#include <cstdint>

enum {
	BINLOAD_BASIC_NONE = 0,
};

extern int binload_basic_type;
// Set from opening an executable until its first segment header has been read.
extern int binload_loading;

// 1 when the program was accepted (the machine has been cold-started)
int binload_load_file(const char *path);

// The fake boot record for every sector read while binload_loading is set.
int binload_make_boot_sector(uint8_t *buffer);

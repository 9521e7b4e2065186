#include "io/binload.h"

#include <cstring>

int binload_basic_type = BINLOAD_BASIC_NONE;
int binload_loading = 0;

int binload_load_file(const char *)
{
	return 0;
}

int binload_make_boot_sector(uint8_t *buffer)
{
	// nothing sets binload_loading before the loader exists: answer with an empty sector
	memset(buffer, 0, 128);
	return 0x45;
}

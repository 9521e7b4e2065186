#include "core/memory.h"

#include <cstring>

#include "core/machine.h"

uint8_t mem_ram[65536];
uint8_t mem_attrib[65536];
uint8_t mem_os_rom[16384];
uint8_t mem_basic_rom[8192];
int mem_xe_bank;

uint8_t machine_read_hardware(uint16_t)
{
	return 0xFF;
}

void machine_write_hardware(uint16_t, uint8_t)
{
}

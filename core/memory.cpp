#include "core/memory.h"

#include <cstring>

#include "core/machine.h"

uint8_t mem_ram[65536];
uint8_t mem_attrib[65536];
uint8_t mem_os_rom[16384];
uint8_t mem_basic_rom[8192];
int mem_xe_bank;

void mem_init_machine(void)
{
	// A flat map: RAM below the OS image, the OS on top; banking comes later.
	memset(mem_ram, 0, sizeof mem_ram);
	memset(mem_attrib, MEM_ATTR_RAM, sizeof mem_attrib);
	int os_size = machine_type == MACHINE_TYPE_XLXE ? 16384 : machine_type == MACHINE_TYPE_5200 ? 2048 : 10240;
	memcpy(&mem_ram[65536 - os_size], mem_os_rom, (size_t)os_size);
	memset(&mem_attrib[65536 - os_size], MEM_ATTR_ROM, (size_t)os_size);
	memset(&mem_attrib[0xD000], MEM_ATTR_HARDWARE, 0x800);
	machine_patch_os();
	machine_cold_start();
}

uint8_t machine_read_hardware(uint16_t)
{
	return 0xFF;
}

void machine_write_hardware(uint16_t, uint8_t)
{
}

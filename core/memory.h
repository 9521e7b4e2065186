// The 64 KB address space with its attributes, the ROM images and the hardware dispatch.
// Not built yet: the arrays, a plain 64 KB map and the dispatch entry points.
#pragma once

#include <cstdint>

enum {
	MEM_ATTR_RAM = 0,
	MEM_ATTR_ROM = 1,
	MEM_ATTR_HARDWARE = 2,
};

extern uint8_t mem_ram[65536];
extern uint8_t mem_attrib[65536];
extern uint8_t mem_os_rom[16384];
extern uint8_t mem_basic_rom[8192];
extern int mem_xe_bank;

void mem_init_machine(void);
uint8_t machine_read_hardware(uint16_t address);
void machine_write_hardware(uint16_t address, uint8_t value);

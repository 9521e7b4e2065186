// The 64 KB address space: one byte and one attribute per address, the ROM images,
// the hardware dispatch by page and the copies between host buffers and the map.
#pragma once

#include <cstdint>

enum {
	MEM_ATTR_RAM = 0,       // data reads and writes use mem_ram
	MEM_ATTR_ROM = 1,       // data reads use mem_ram, data writes are dropped
	MEM_ATTR_HARDWARE = 2,  // data reads and writes go to the hardware dispatch
};

extern uint8_t mem_ram[65536];
extern uint8_t mem_attrib[65536];
extern uint8_t mem_os_rom[16384];
extern uint8_t mem_basic_rom[8192];
extern int mem_xe_bank;

// Set by the cartridge unit while a cartridge type that switches banks through the
// pages 8F/9F (5200: 4F/5F) is inserted; otherwise those pages act as plain memory
// even where their attribute still says hardware.
extern int mem_cart_bank_windows;

// Machine memory set-up and its state section (banking, RAM under ROM).
void mem_init_machine(void);
void mem_save_state(uint8_t with_roms);
void mem_load_state(uint8_t with_roms);

// Hardware dispatch: the full address goes to the chip that owns its page.
uint8_t machine_read_hardware(uint16_t address);
void machine_write_hardware(uint16_t address, uint8_t value);

// Host copies in rising address order, wrapping at 0xFFFF; count <= 0 copies nothing.
void mem_copy_to_atari(const uint8_t *src, uint16_t address, int count);
void mem_copy_from_atari(uint16_t address, uint8_t *dest, int count);
uint8_t *mem_get_base(void);
// The current OS's character set in ATASCII order (1024 bytes).
void mem_copy_os_charset(uint8_t *dest);

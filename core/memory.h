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

// ---- XL/XE banking, extended RAM and the machine memory set-up ----
// ROM and RAM never share mem_ram: RAM hidden by a ROM window waits in a save area.

#define MEM_BANK_SIZE 16384

extern uint8_t mem_under_os[16384];      // C000-CFFF at 0, self-test 5000-57FF at 0x1000, D800-FFFF at 0x1800
extern uint8_t mem_under_basic[8192];    // XL/XE: RAM under A000-BFFF, whether BASIC or a cartridge covers it
extern uint8_t mem_under_cart_8000[8192];
extern uint8_t mem_under_cart_a000[8192]; // 400/800 and 5200: RAM under a cartridge at A000-BFFF
extern int32_t mem_selftest_enabled;
extern int32_t mem_cart_8000_enabled;
extern int32_t mem_cart_a0bf_enabled;
// Slot 0 keeps main memory's 4000-7FFF while an extended bank is in the window; slots 1..n the banks.
extern uint8_t *mem_ext_ram;
extern int32_t mem_ext_ram_size;
// Where ANTIC reads 4000-7FFF when its view differs from the processor's; null: mem_ram.
extern uint8_t *antic_xe_bank;

// Builds the map for machine_type and machine_ram_kb and cold-starts the machine.
// void mem_init_machine(void) is declared above.
// PIA port B's effective value changed from old to new_value (XL/XE only).
void mem_handle_portb(uint8_t new_value, uint8_t old_value);
void mem_enable_cart_8000(void);
void mem_disable_cart_8000(void);
void mem_enable_cart_a000(void);
void mem_disable_cart_a000(void);
// Extended RAM slots (main memory's slot included) for a RAM size; 0 up to 64 KB.
int mem_ext_slots(int ram_kb);
// The memory section of a state file.
void mem_save_state(int with_roms);
void mem_load_state(int with_roms);
// After the PIA section of a state load: the window records and ANTIC's view follow PORTB.
void mem_portb_restored(void);

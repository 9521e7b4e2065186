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
// A 1 KB character set from the chips' internal order into ATASCII order.
void mem_charset_to_atascii(const uint8_t *internal, uint8_t *dest);

// ---- XL/XE banking, extended RAM and the machine memory set-up ----
// ROM and RAM never share mem_ram: RAM hidden by a ROM window waits in a save area.
// mem_init_machine builds the map for machine_type and machine_ram_kb and cold-starts
// the machine; mem_save_state and mem_load_state are the memory section of a state file.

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

// PIA port B's effective value changed from old_value to new_value (XL/XE only).
// The RAM size machine_ram_kb would have on machine_type (the type's default when it
// cannot hold it); mem_fit_ram_size applies it, with a log line when it changes.
int mem_fitting_ram_kb(void);
void mem_fit_ram_size(void);
void mem_handle_portb(uint8_t new_value, uint8_t old_value);
void mem_enable_cart_8000(void);
void mem_disable_cart_8000(void);
void mem_enable_cart_a000(void);
void mem_disable_cart_a000(void);
// Extended RAM slots (main memory's slot included) for a RAM size; 0 up to 64 KB.
int mem_ext_slots(int ram_kb);
// After the PIA section of a state load: the window records and ANTIC's view follow PORTB.
void mem_portb_restored(void);

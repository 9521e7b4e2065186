/*
 * Holds the address space as two parallel arrays, a byte and an attribute per address, and routes
 * hardware accesses to the chip behind the page. The host copies look up the attribute for every
 * byte, so a single copy can run across RAM, ROM and registers and has the side effects of each
 * register it touches. The dispatch sees only the high byte of the address and leaves the
 * attribute check to its caller.
 */
#include "core/memory.h"

#include <cstring>

#include "core/cart.h"
#include "core/machine.h"
#include "display/antic.h"
#include "display/gtia.h"
#include "io/pia.h"
#include "io/pokey.h"

uint8_t mem_ram[65536];
uint8_t mem_attrib[65536];
uint8_t mem_os_rom[16384];
uint8_t mem_basic_rom[8192];
int mem_xe_bank;
int mem_cart_bank_windows;

uint8_t machine_read_hardware(uint16_t address)
{
	switch (address >> 8) {
	case 0xD0:
	case 0xC0:
		return gtia_read_register(address);
	case 0xD2:
	case 0xE8:
	case 0xEB:
		return pokey_read_register(address);
	case 0xD3:
		return pia_read_register(address);
	case 0xD4:
		return antic_read_register(address);
	case 0xD5:
		return cart_read_d5xx(address);
	case 0x8F:
	case 0x4F:
		if (!mem_cart_bank_windows)
			return mem_ram[address];
		// The address selects the bank, so even a read switches it.
		cart_switch_bank_8000(address);
		return 0;
	case 0x9F:
	case 0x5F:
		if (!mem_cart_bank_windows)
			return mem_ram[address];
		cart_switch_bank_9000(address);
		return 0;
	default:
		return 0xFF;
	}
}

void machine_write_hardware(uint16_t address, uint8_t value)
{
	switch (address >> 8) {
	case 0xD0:
	case 0xC0:
		gtia_write_register(address, value);
		break;
	case 0xD2:
	case 0xE8:
	case 0xEB:
		pokey_write_register(address, value);
		break;
	case 0xD3:
		pia_write_register(address, value);
		break;
	case 0xD4:
		antic_write_register(address, value);
		break;
	case 0xD5:
		cart_write_d5xx(address, value);
		break;
	case 0x8F:
	case 0x4F:
		if (mem_cart_bank_windows)
			cart_switch_bank_8000(address);
		else
			mem_ram[address] = value;
		break;
	case 0x9F:
	case 0x5F:
		if (mem_cart_bank_windows)
			cart_switch_bank_9000(address);
		else
			mem_ram[address] = value;
		break;
	default:
		break;
	}
}

void mem_copy_to_atari(const uint8_t *src, uint16_t address, int count)
{
	for (int i = 0; i < count; i++, address++) {
		switch (mem_attrib[address]) {
		case MEM_ATTR_RAM:
			mem_ram[address] = src[i];
			break;
		case MEM_ATTR_HARDWARE:
			machine_write_hardware(address, src[i]);
			break;
		// A ROM byte is dropped, but src and address still advance together, so later RAM bytes
		// land in their places.
		default:
			break;
		}
	}
}

void mem_copy_from_atari(uint16_t address, uint8_t *dest, int count)
{
	for (int i = 0; i < count; i++, address++)
		dest[i] = mem_attrib[address] == MEM_ATTR_HARDWARE ? machine_read_hardware(address) : mem_ram[address];
}

uint8_t *mem_get_base(void)
{
	return mem_ram;
}

void mem_copy_os_charset(uint8_t *dest)
{
	const uint8_t *src;
	switch (machine_type) {
	case MACHINE_TYPE_OSA:
	case MACHINE_TYPE_OSB:
		src = &mem_ram[0xE000];
		break;
	case MACHINE_TYPE_5200:
		src = &mem_ram[0xF800];
		break;
	case MACHINE_TYPE_XLXE:
		// the image itself: PORTB may have switched the OS window to RAM
		src = &mem_os_rom[0x2000];
		break;
	default:
		return;
	}
	mem_charset_to_atascii(src, dest);
}

void mem_charset_to_atascii(const uint8_t *internal, uint8_t *dest)
{
	// the graphics block (internal 0x40-0x5F) holds ATASCII 0x00-0x1F
	memcpy(dest, internal + 0x200, 0x100);
	// Internal 0x00-0x3F holds ATASCII 0x20-0x5F. At 8 bytes a character, A is internal 0x21 at
	// 0x108 and lands at 0x208, which is 0x41 * 8.
	memcpy(dest + 0x100, internal, 0x200);
	memcpy(dest + 0x300, internal + 0x300, 0x100);
}

// The memory set-up per machine, XL/XE banking through PORTB, extended RAM and the
// cartridge areas. ROM and RAM never coexist in mem_ram: switching a ROM in saves the
// RAM under it, switching it out copies the RAM back.
#include "core/memory.h"

#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "core/machine.h"
#include "core/state.h"
#include "core/util.h"
#include "display/gtia.h"
#include "io/pia.h"

uint8_t mem_under_os[16384];
uint8_t mem_under_basic[8192];
uint8_t mem_under_cart_8000[8192];
uint8_t mem_under_cart_a000[8192];
int32_t mem_selftest_enabled;
int32_t mem_cart_8000_enabled;
int32_t mem_cart_a0bf_enabled;
uint8_t *mem_ext_ram;
int32_t mem_ext_ram_size;
uint8_t *antic_xe_bank;

namespace {

// What mem_ram A000-BFFF shows. The RAM it hides (if the machine has RAM there) is in
// a000_save_area(): the one record of where that RAM lives.
enum A000Cover { A000_RAM, A000_BASIC, A000_CART };
int a000_cover = A000_RAM;
// XL/XE: the OS ROM is in C000-CFFF and D800-FFFF.
bool os_mapped = true;

// How PORTB bits form the extended bank number: low field, then the high field above it.
struct BankScheme {
	int ram_kb;
	int low_shift, low_bits, high_shift, high_bits;
	bool antic_separate;  // bit 5 gives ANTIC its own view
};

const BankScheme BANK_SCHEMES[] = {
	{128, 2, 2, 0, 0, true},   // bits 3-2
	{192, 2, 2, 6, 1, false},  // bits 3-2, bit 6
	{320, 2, 2, 5, 2, false},  // bits 3-2, bits 6-5 (RAMBO)
	{321, 2, 2, 6, 2, true},   // bits 3-2, bits 7-6 (COMPY SHOP)
	{576, 1, 3, 5, 2, false},  // bits 3-1, bits 6-5
	{1088, 1, 3, 5, 3, false}, // bits 3-1, bits 7-5
};

const BankScheme *bank_scheme(void)
{
	for (const BankScheme &s : BANK_SCHEMES)
		if (s.ram_kb == machine_ram_kb)
			return &s;
	return nullptr;
}

int bank_number(const BankScheme &s, uint8_t b)
{
	int low = (b >> s.low_shift) & ((1 << s.low_bits) - 1);
	int high = (b >> s.high_shift) & ((1 << s.high_bits) - 1);
	return low | high << s.low_bits;
}

int ext_slot_count(void)
{
	return mem_ext_ram == nullptr ? 0 : mem_ext_ram_size / MEM_BANK_SIZE;
}

uint8_t *ext_slot(int k)
{
	return mem_ext_ram + (size_t)k * MEM_BANK_SIZE;
}

void fill(int start, int length, uint8_t value)
{
	memset(&mem_ram[start], value, (size_t)length);
}

void mark(int start, int length, uint8_t attribute)
{
	memset(&mem_attrib[start], attribute, (size_t)length);
}

// On 576 and 1088 KB bit 1 is a bank bit while bit 4 is clear.
bool basic_wanted(uint8_t b)
{
	return (b & 0x02) == 0 && ((b & 0x10) != 0 || (machine_ram_kb != 576 && machine_ram_kb != 1088));
}

bool selftest_wanted(uint8_t b)
{
	if ((b & 0x80) != 0 || (b & 0x01) == 0)
		return false;
	if (machine_ram_kb == 321 && (b & 0x30) != 0x30)
		return false;
	if (machine_ram_kb == 1088 && (b & 0x10) == 0)
		return false;
	return true;
}

// The processor's slot for PORTB b: 0 is main memory.
int wanted_slot(uint8_t b)
{
	const BankScheme *s = bank_scheme();
	if (s == nullptr || (b & 0x10) != 0)
		return 0;
	int k = 1 + bank_number(*s, b);
	return k < ext_slot_count() ? k : 0;
}

void set_antic_view(uint8_t b)
{
	antic_xe_bank = nullptr;
	const BankScheme *s = bank_scheme();
	if (s == nullptr || !s->antic_separate)
		return;
	int k = 1 + bank_number(*s, b);
	if ((b & 0x30) == 0x10 && k < ext_slot_count())
		antic_xe_bank = ext_slot(k);
	else if ((b & 0x30) == 0x20 && ext_slot_count() > 0)
		antic_xe_bank = ext_slot(0);
}

void selftest_in(void)
{
	if (machine_ram_kb >= 21) {
		memcpy(&mem_under_os[0x1000], &mem_ram[0x5000], 0x800);
		mark(0x5000, 0x800, MEM_ATTR_ROM);
	}
	memcpy(&mem_ram[0x5000], &mem_os_rom[0x1000], 0x800);
	mem_selftest_enabled = 1;
}

void selftest_out(void)
{
	if (machine_ram_kb >= 21) {
		memcpy(&mem_ram[0x5000], &mem_under_os[0x1000], 0x800);
		mark(0x5000, 0x800, MEM_ATTR_RAM);
	} else
		fill(0x5000, 0x800, 0xFF);
	mem_selftest_enabled = 0;
}

void os_in(void)
{
	if (machine_ram_kb >= 49) {
		memcpy(&mem_under_os[0x0000], &mem_ram[0xC000], 0x1000);
		memcpy(&mem_under_os[0x1800], &mem_ram[0xD800], 0x2800);
		mark(0xC000, 0x1000, MEM_ATTR_ROM);
		mark(0xD800, 0x2800, MEM_ATTR_ROM);
	}
	memcpy(&mem_ram[0xC000], &mem_os_rom[0x0000], 0x1000);
	memcpy(&mem_ram[0xD800], &mem_os_rom[0x1800], 0x2800);
	os_mapped = true;
	machine_patch_os();
}

void os_out(void)
{
	if (machine_ram_kb >= 49) {
		memcpy(&mem_ram[0xC000], &mem_under_os[0x0000], 0x1000);
		memcpy(&mem_ram[0xD800], &mem_under_os[0x1800], 0x2800);
		mark(0xC000, 0x1000, MEM_ATTR_RAM);
		mark(0xD800, 0x2800, MEM_ATTR_RAM);
	} else {
		fill(0xC000, 0x1000, 0xFF);
		fill(0xD800, 0x2800, 0xFF);
	}
	os_mapped = false;
}

uint8_t *a000_save_area(void)
{
	return machine_type == MACHINE_TYPE_XLXE ? mem_under_basic : mem_under_cart_a000;
}

// Every change of what covers A000-BFFF goes through here, so BASIC and cartridge
// switches in any order keep the RAM in one place.
void cover_a000(int want)
{
	if (want == a000_cover)
		return;
	bool has_ram = machine_ram_kb > 40;
	if (a000_cover == A000_RAM && has_ram) {
		memcpy(a000_save_area(), &mem_ram[0xA000], 0x2000);
		mark(0xA000, 0x2000, MEM_ATTR_ROM);
	}
	if (want == A000_BASIC)
		memcpy(&mem_ram[0xA000], mem_basic_rom, 0x2000);
	else if (want == A000_RAM) {
		if (has_ram) {
			memcpy(&mem_ram[0xA000], a000_save_area(), 0x2000);
			mark(0xA000, 0x2000, MEM_ATTR_RAM);
		} else
			fill(0xA000, 0x2000, 0xFF);
	}
	a000_cover = want;
}

// The cover A000-BFFF should have when no cartridge is there.
int a000_uncovered(uint8_t portb)
{
	return machine_type == MACHINE_TYPE_XLXE && basic_wanted(portb) ? A000_BASIC : A000_RAM;
}

void switch_bank(int k)
{
	if (mem_selftest_enabled)
		selftest_out();
	memcpy(ext_slot(mem_xe_bank), &mem_ram[0x4000], MEM_BANK_SIZE);
	memcpy(&mem_ram[0x4000], ext_slot(k), MEM_BANK_SIZE);
	mem_xe_bank = k;
}

void build_400_800(void)
{
	int ram_end = machine_ram_kb * 1024;
	memcpy(&mem_ram[0xD800], mem_os_rom, 10240);
	machine_patch_os();
	memset(mem_ram, 0, (size_t)ram_end);
	memset(mem_attrib, MEM_ATTR_RAM, (size_t)ram_end);
	if (ram_end < 0xD000) {
		fill(ram_end, 0xD000 - ram_end, 0xFF);
		mark(ram_end, 0xD000 - ram_end, MEM_ATTR_ROM);
	}
	mark(0xD000, 0x800, MEM_ATTR_HARDWARE);
	mark(0xD800, 0x2800, MEM_ATTR_ROM);
}

void build_xlxe(void)
{
	memcpy(&mem_ram[0xC000], mem_os_rom, 16384);
	machine_patch_os();
	if (machine_ram_kb == 16) {
		fill(0x0000, 0x4000, 0x00);
		mark(0x0000, 0x4000, MEM_ATTR_RAM);
		fill(0x4000, 0x8000, 0xFF);
		mark(0x4000, 0x9000, MEM_ATTR_ROM);
	} else {
		fill(0x0000, 0xC000, 0x00);
		mark(0x0000, 0xC000, MEM_ATTR_RAM);
		mark(0xC000, 0x1000, MEM_ATTR_ROM);
	}
	mark(0xD000, 0x800, MEM_ATTR_HARDWARE);
	mark(0xD800, 0x2800, MEM_ATTR_ROM);
}

void build_5200(void)
{
	memcpy(&mem_ram[0xF800], mem_os_rom, 2048);
	fill(0x0000, 0xF800, 0x00);
	mark(0x0000, 0x4000, MEM_ATTR_RAM);
	mark(0x4000, 0xC000, MEM_ATTR_ROM);
	mark(0xC000, 0x100, MEM_ATTR_HARDWARE);
	mark(0xD400, 0x100, MEM_ATTR_HARDWARE);
	mark(0xE800, 0x100, MEM_ATTR_HARDWARE);
	mark(0xEB00, 0x100, MEM_ATTR_HARDWARE);
}

void release_ext_ram(void)
{
	free(mem_ext_ram);
	mem_ext_ram = nullptr;
	mem_ext_ram_size = 0;
}

// A buffer of the size the RAM size needs; an unchanged size keeps the contents.
void size_ext_ram(void)
{
	int32_t size = mem_ext_slots(machine_ram_kb) * MEM_BANK_SIZE;
	if (size == 0) {
		release_ext_ram();
		return;
	}
	if (size == mem_ext_ram_size && mem_ext_ram != nullptr)
		return;
	release_ext_ram();
	mem_ext_ram = (uint8_t *)util_malloc((size_t)size);
	memset(mem_ext_ram, 0, (size_t)size);
	mem_ext_ram_size = size;
}

} // namespace

int mem_ext_slots(int ram_kb)
{
	return ram_kb > 64 ? ((ram_kb - 64) >> 4) + 1 : 0;
}

// The RAM sizes each machine type can hold; anything else gets the type's default.
int mem_fitting_ram_kb(void)
{
	switch (machine_type) {
	case MACHINE_TYPE_OSA:
	case MACHINE_TYPE_OSB:
		return machine_ram_kb == 16 || machine_ram_kb == 48 || machine_ram_kb == 52 ? machine_ram_kb : 48;
	case MACHINE_TYPE_XLXE:
		if (machine_ram_kb == 16 || machine_ram_kb == 64 || bank_scheme() != nullptr)
			return machine_ram_kb;
		return 64;
	case MACHINE_TYPE_5200:
		return 16;
	default:
		return machine_ram_kb;
	}
}

void mem_fit_ram_size(void)
{
	int fitted = mem_fitting_ram_kb();
	if (fitted != machine_ram_kb) {
		log_print("RAM size %d does not fit the machine type, using %d", machine_ram_kb, fitted);
		machine_ram_kb = fitted;
	}
}

void mem_init_machine(void)
{
	antic_xe_bank = nullptr;
	mem_fit_ram_size();
	// A new map holds no cartridge, self-test or bank: stale flags would let a
	// cartridge be copied over an area still marked RAM.
	mem_selftest_enabled = 0;
	mem_cart_8000_enabled = 0;
	mem_cart_a0bf_enabled = 0;
	mem_xe_bank = 0;
	a000_cover = A000_RAM;
	os_mapped = true;

	switch (machine_type) {
	case MACHINE_TYPE_OSA:
	case MACHINE_TYPE_OSB:
		build_400_800();
		break;
	case MACHINE_TYPE_XLXE:
		build_xlxe();
		break;
	case MACHINE_TYPE_5200:
		build_5200();
		break;
	default:
		break;
	}
	size_ext_ram();
	machine_cold_start();
}

// The map itself is the record of what is mapped, so the result follows new_value
// even when a caller's idea of the previous value is stale.
void mem_handle_portb(uint8_t new_value, uint8_t)
{
	if (machine_type != MACHINE_TYPE_XLXE)
		return;
	uint8_t b = new_value;

	int k = wanted_slot(b);
	if (k != mem_xe_bank)
		switch_bank(k);
	set_antic_view(b);

	if (((b & 0x01) != 0) != os_mapped) {
		if (b & 0x01)
			os_in();
		else
			os_out();
	}

	if (!mem_cart_a0bf_enabled)
		cover_a000(a000_uncovered(b));

	bool want_selftest = selftest_wanted(b);
	if (want_selftest && !mem_selftest_enabled)
		selftest_in();
	else if (!want_selftest && mem_selftest_enabled)
		selftest_out();
}

void mem_enable_cart_8000(void)
{
	if (mem_cart_8000_enabled)
		return;
	if (machine_ram_kb > 32) {
		memcpy(mem_under_cart_8000, &mem_ram[0x8000], 0x2000);
		mark(0x8000, 0x2000, MEM_ATTR_ROM);
	}
	mem_cart_8000_enabled = 1;
}

void mem_disable_cart_8000(void)
{
	if (!mem_cart_8000_enabled)
		return;
	if (machine_ram_kb > 32) {
		memcpy(&mem_ram[0x8000], mem_under_cart_8000, 0x2000);
		mark(0x8000, 0x2000, MEM_ATTR_RAM);
	} else
		fill(0x8000, 0x2000, 0xFF);
	mem_cart_8000_enabled = 0;
}

void mem_enable_cart_a000(void)
{
	if (mem_cart_a0bf_enabled)
		return;
	cover_a000(A000_CART);
	mem_cart_a0bf_enabled = 1;
	if (machine_type == MACHINE_TYPE_XLXE)
		gtia_trig[3] = 1;
}

void mem_disable_cart_a000(void)
{
	if (!mem_cart_a0bf_enabled)
		return;
	mem_cart_a0bf_enabled = 0;
	cover_a000(a000_uncovered(pia_portb_effective()));
	if (machine_type == MACHINE_TYPE_XLXE) {
		gtia_trig[3] = 0;
		if (gtia_gractl & 0x04)
			gtia_trig_latch[3] = 0;
	}
}

void mem_save_state(uint8_t with_roms)
{
	bool xl = machine_type == MACHINE_TYPE_XLXE;
	state_save_bytes(mem_ram, 65536);
	state_save_bytes(mem_attrib, 65536);
	if (xl && with_roms)
		state_save_bytes(mem_basic_rom, 8192);
	if (xl)
		state_save_bytes(mem_under_basic, 8192);
	if (xl && with_roms)
		state_save_bytes(mem_os_rom, 16384);
	if (xl)
		state_save_bytes(mem_under_os, 16384);
	if (machine_ram_kb > 64)
		state_save_bytes(mem_ext_ram, mem_ext_ram_size);
	if (machine_ram_kb == 128) {
		// the 128 KB layout is padded to the size of a 320 KB one
		static const uint8_t zeros[256] = {};
		for (int i = 0; i < 768; i++)
			state_save_bytes(zeros, 256);
	}
}

void mem_load_state(uint8_t with_roms)
{
	bool xl = machine_type == MACHINE_TYPE_XLXE;
	state_load_bytes(mem_ram, 65536);
	state_load_bytes(mem_attrib, 65536);
	for (int a = 0; a < 65536; a++)
		if (mem_attrib[a] > MEM_ATTR_HARDWARE) {
			state_report_invalid("memory attribute", mem_attrib[a]);
			return;
		}
	// No flag of the cartridge area at 8000 is stored: where RAM lies there, the
	// attributes tell whether a cartridge covers it.
	if (state_reading() && machine_type != MACHINE_TYPE_5200 && machine_ram_kb > 32)
		mem_cart_8000_enabled = mem_attrib[0x8000] == MEM_ATTR_ROM;
	if (xl && with_roms)
		state_load_bytes(mem_basic_rom, 8192);
	if (xl)
		state_load_bytes(mem_under_basic, 8192);
	if (xl && with_roms)
		state_load_bytes(mem_os_rom, 16384);
	if (xl)
		state_load_bytes(mem_under_os, 16384);
	antic_xe_bank = nullptr;
	size_ext_ram();
	if (mem_ext_ram != nullptr)
		state_load_bytes(mem_ext_ram, mem_ext_ram_size);
	if (machine_ram_kb == 128) {
		uint8_t drop[256];
		for (int i = 0; i < 768; i++)
			state_load_bytes(drop, 256);
	}
}

void mem_portb_restored(void)
{
	uint8_t b = pia_portb_effective();
	bool xl = machine_type == MACHINE_TYPE_XLXE;
	os_mapped = !xl || (b & 0x01) != 0;
	a000_cover = mem_cart_a0bf_enabled ? A000_CART : a000_uncovered(xl ? b : 0xFF);
	if (xl)
		set_antic_view(b);
	else
		antic_xe_bank = nullptr;
}

// Attributes, the hardware dispatch by page, and the host copies.
#include <gtest/gtest.h>

#include <vector>

#include "core/cpu.h"
#include "core/machine.h"
#include "core/memory.h"
#include "tests/support/cpu_fixture.h"

namespace {

// The map and its attributes are globals that the tests change, so the machine is set up afresh
// before and after each test. The helpers write their instructions at 0x0600, which test data must
// avoid.
struct MemoryMap : testing::Test {
	void SetUp() override { fixture::cpu_flat_machine(0x0600); }
	void TearDown() override { fixture::cpu_flat_machine(0x0600); }
	// LDA abs from the processor
	uint8_t cpu_load(uint16_t address)
	{
		// The address goes in low byte first: 0xC000 becomes AD 00 C0.
		fixture::cpu_poke(0x0600, {0xAD, (uint8_t)address, (uint8_t)(address >> 8)});
		cpu_reg_pc = 0x0600;
		fixture::cpu_step();
		return cpu_reg_a;
	}
	// LDA #value; STA abs
	void cpu_store(uint16_t address, uint8_t value)
	{
		// Two instructions need two steps, and the accumulator is left holding the value.
		fixture::cpu_poke(0x0600, {0xA9, value, 0x8D, (uint8_t)address, (uint8_t)(address >> 8)});
		cpu_reg_pc = 0x0600;
		fixture::cpu_step();
		fixture::cpu_step();
	}
};

TEST_F(MemoryMap, AttributesDecideDataAccesses)
{
	mem_attrib[0xC000] = MEM_ATTR_ROM;
	mem_ram[0xC000] = 0x5A;
	cpu_store(0xC000, 0x11);
	EXPECT_EQ(mem_ram[0xC000], 0x5A);
	EXPECT_EQ(cpu_load(0xC000), 0x5A);
	cpu_store(0x1000, 0x22);
	EXPECT_EQ(mem_ram[0x1000], 0x22);

	// unowned hardware pages read 0xFF and swallow writes
	for (uint16_t a : {0xD100, 0xD6FF, 0xD780}) {
		mem_attrib[a] = MEM_ATTR_HARDWARE;
		// The byte underneath differs from 0xFF, so a read that fell through to memory would show
		// 0x33.
		mem_ram[a] = 0x33;
		EXPECT_EQ(cpu_load(a), 0xFF) << std::hex << a;
		cpu_store(a, 0x44);
		EXPECT_EQ(mem_ram[a], 0x33);
	}

	// zero page, the stack and fetches never look at the attribute
	mem_attrib[0x0080] = mem_attrib[0x01FF] = MEM_ATTR_HARDWARE;
	mem_ram[0x0080] = 0x66;
	// LDA $80 followed by PHA. The push lands at 0x01FF, so the stack pointer has to start at
	// 0xFF.
	fixture::cpu_poke(0x0600, {0xA5, 0x80, 0x48});
	cpu_reg_pc = 0x0600;
	fixture::cpu_step();
	fixture::cpu_step();
	EXPECT_EQ(cpu_reg_a, 0x66);
	EXPECT_EQ(mem_ram[0x01FF], 0x66);
}

TEST_F(MemoryMap, CartridgeWindowsRouteOnlyWithTheirCartridge)
{
	// Both addresses have the hardware attribute throughout; mem_cart_bank_windows alone decides
	// whether they act as memory or as a bank switch.
	mem_attrib[0x8FF8] = mem_attrib[0x9FF6] = MEM_ATTR_HARDWARE;
	mem_ram[0x8FF8] = 0x12;
	EXPECT_EQ(cpu_load(0x8FF8), 0x12) << "no cartridge: plain memory";
	cpu_store(0x9FF6, 0x34);
	EXPECT_EQ(mem_ram[0x9FF6], 0x34);
	mem_cart_bank_windows = 1;
	EXPECT_EQ(cpu_load(0x8FF8), 0x00) << "the bank switch reads 0";
	EXPECT_EQ(cpu_load(0x9FF6), 0x00);
	cpu_store(0x9FF6, 0x56);
	EXPECT_EQ(mem_ram[0x9FF6], 0x34) << "the value is not stored";
}

TEST_F(MemoryMap, CopyToAtariSkipsRomButConsumesTheSource)
{
	memset(&mem_attrib[0x9FFE], MEM_ATTR_ROM, 2);
	// Eight bytes are filled but six are copied, so the last two reveal a copy that runs too far.
	memset(&mem_ram[0x9FFC], 0xEE, 8);
	std::vector<uint8_t> src = {1, 2, 3, 4, 5, 6};
	// Source bytes 3 and 4 fall on the ROM at 0x9FFE and 0x9FFF and are dropped, yet 5 still lands
	// at 0xA000.
	mem_copy_to_atari(src.data(), 0x9FFC, 6);
	EXPECT_EQ(std::vector<uint8_t>(&mem_ram[0x9FFC], &mem_ram[0xA004]),
	          (std::vector<uint8_t>{1, 2, 0xEE, 0xEE, 5, 6, 0xEE, 0xEE}));
	// Zero and negative lengths must copy nothing.
	mem_copy_to_atari(src.data(), 0x9FFC, 0);
	mem_copy_to_atari(src.data(), 0x9FFC, -3);
	EXPECT_EQ(mem_ram[0x9FFC], 1);
}

TEST_F(MemoryMap, CopiesWrapAndReadHardware)
{
	mem_ram[0xFFFE] = 1;
	mem_ram[0xFFFF] = 2;
	mem_ram[0x0000] = 3;
	mem_ram[0x0001] = 4;
	mem_attrib[0x0001] = MEM_ATTR_ROM;  // ROM is read like RAM
	// The fifth element is a guard that a copy of four must leave at 9.
	uint8_t out[5] = {9, 9, 9, 9, 9};
	mem_copy_from_atari(0xFFFE, out, 4);
	EXPECT_EQ(std::vector<uint8_t>(out, out + 5), (std::vector<uint8_t>{1, 2, 3, 4, 9}));

	mem_attrib[0xD100] = MEM_ATTR_HARDWARE;
	mem_copy_from_atari(0xD0FF, out, 2);
	EXPECT_EQ(out[1], 0xFF);

	std::vector<uint8_t> src = {7, 8, 9};
	mem_copy_to_atari(src.data(), 0xFFFF, 3);
	EXPECT_EQ(mem_ram[0xFFFF], 7);
	EXPECT_EQ(mem_ram[0x0000], 8);
	EXPECT_EQ(mem_ram[0x0001], 4) << "ROM skipped after the wrap";
	EXPECT_EQ(mem_get_base(), mem_ram);
}

TEST_F(MemoryMap, CharsetInAtasciiOrder)
{
	// The XL/XE set is read from the ROM image at 0xE000 - 0xC000 = 0x2000, the others from the
	// map.
	struct Case {
		int type;
		uint8_t *source;
	};
	const Case cases[] = {
	    {MACHINE_TYPE_OSB, &mem_ram[0xE000]},
	    {MACHINE_TYPE_5200, &mem_ram[0xF800]},
	    {MACHINE_TYPE_XLXE, &mem_os_rom[0x2000]},
	};
	// The loop overwrites the machine type and part of the ROM image, so both are put back at the
	// end. The checks are EXPECT, which lets a failure still reach that code.
	int saved_type = machine_type;
	uint8_t saved_rom[1024];
	memcpy(saved_rom, &mem_os_rom[0x2000], 1024);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.type);
		// Clears all three possible sources, so marks from an earlier case cannot satisfy this
		// one.
		memset(&mem_ram[0xE000], 0, 0x2000);
		memset(&mem_os_rom[0x2000], 0, 1024);
		// each 256-byte block of the source marked with its number
		for (int i = 0; i < 1024; i++)
			c.source[i] = (uint8_t)(i >> 8 | (i & 0xFF) << 2);
		machine_type = c.type;
		uint8_t out[1024];
		mem_copy_os_charset(out);
		// The low two bits of a byte hold its source block, so the expected block order is 2, 0,
		// 1, 3. The last byte of block 2 is 2 | 0xFF << 2, cut to 0xFE.
		EXPECT_EQ(out[0x000], 2);
		EXPECT_EQ(out[0x0FF], (uint8_t)(2 | 0xFF << 2));
		EXPECT_EQ(out[0x100], 0);
		EXPECT_EQ(out[0x200], 1);
		EXPECT_EQ(out[0x2FF], (uint8_t)(1 | 0xFF << 2));
		EXPECT_EQ(out[0x300], 3);
	}
	machine_type = saved_type;
	memcpy(&mem_os_rom[0x2000], saved_rom, 1024);
}

} // namespace

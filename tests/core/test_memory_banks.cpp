// The memory map per machine, PORTB banking, extended RAM and the cartridge areas.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/machine.h"
#include "core/memory.h"
#include "display/gtia.h"
#include "io/hdev.h"
#include "io/pdev.h"
#include "io/pia.h"
#include "io/sio.h"
#include "tests/support/headless_machine.h"

namespace {

// A machine without OS patches, so the ROM windows hold the images byte for byte.
void start_unpatched(int type, int ram_kb)
{
	// The flags are cleared before the map is built again, because the ROM windows are filled
	// during the build and would otherwise still carry the patch bytes of the first start.
	fixture::start_machine(type, ram_kb);
	sio_patch_enabled = 0;
	pdev_patch_enabled = 0;
	hdev_patch_enabled = 0;
	mem_init_machine();
}

// What a span of the map holds.
enum Content { ZERO, FF, OS, BASIC, ANY };

// One stretch of the 64 KB address space with a single attribute and one rule for its bytes. A
// table must list its spans in ascending order without gaps, since check_spans expects each start
// to follow the previous end.
struct Span {
	int start, end;  // inclusive
	int attrib;
	Content content;
	// The XL/XE image begins at 0xC000, so the window at 0xD800 starts at offset 0xD800 - 0xC000 =
	// 0x1800. The 400/800 image begins at 0xD800 itself and uses offset 0.
	int rom_offset;  // into the image for OS and BASIC
};

struct Layout {
	const char *name;
	// 321 is not a real size; it selects the second 320 KB banking scheme and is kept in
	// machine_ram_kb as it stands.
	int type, ram_kb;
	// Counts slots of MEM_BANK_SIZE, one of them for main memory while a bank covers it. 128 KB
	// has 64 KB extra, which is 4 banks of 16 KB, so 4 + 1 = 5 slots; 1088 KB has 64 + 1 = 65.
	int ext_slots;
	std::vector<Span> spans;
};

// Shared by the XL/XE rows from 64 KB up, because extra RAM appears through the bank window and
// leaves the start-up map unchanged.
const std::vector<Span> XL_64 = {
	{0x0000, 0xBFFF, MEM_ATTR_RAM, ZERO, 0},      {0xC000, 0xCFFF, MEM_ATTR_ROM, OS, 0x0000},
	{0xD000, 0xD7FF, MEM_ATTR_HARDWARE, ANY, 0}, {0xD800, 0xFFFF, MEM_ATTR_ROM, OS, 0x1800},
};

// Unpopulated space has the ROM attribute on every machine here, but its bytes differ: 0xFF on the
// 400/800 and 600XL, zero on the 5200.
const Layout LAYOUTS[] = {
	{"400/800 16 KB", MACHINE_TYPE_OSB, 16, 0,
	 {{0x0000, 0x3FFF, MEM_ATTR_RAM, ZERO, 0}, {0x4000, 0xCFFF, MEM_ATTR_ROM, FF, 0},
	  {0xD000, 0xD7FF, MEM_ATTR_HARDWARE, ANY, 0}, {0xD800, 0xFFFF, MEM_ATTR_ROM, OS, 0}}},
	{"400/800 48 KB", MACHINE_TYPE_OSB, 48, 0,
	 {{0x0000, 0xBFFF, MEM_ATTR_RAM, ZERO, 0}, {0xC000, 0xCFFF, MEM_ATTR_ROM, FF, 0},
	  {0xD000, 0xD7FF, MEM_ATTR_HARDWARE, ANY, 0}, {0xD800, 0xFFFF, MEM_ATTR_ROM, OS, 0}}},
	{"400/800 52 KB", MACHINE_TYPE_OSB, 52, 0,
	 {{0x0000, 0xCFFF, MEM_ATTR_RAM, ZERO, 0}, {0xD000, 0xD7FF, MEM_ATTR_HARDWARE, ANY, 0},
	  {0xD800, 0xFFFF, MEM_ATTR_ROM, OS, 0}}},
	{"OS/A 48 KB", MACHINE_TYPE_OSA, 48, 0,
	 {{0x0000, 0xBFFF, MEM_ATTR_RAM, ZERO, 0}, {0xC000, 0xCFFF, MEM_ATTR_ROM, FF, 0},
	  {0xD000, 0xD7FF, MEM_ATTR_HARDWARE, ANY, 0}, {0xD800, 0xFFFF, MEM_ATTR_ROM, OS, 0}}},
	{"600XL 16 KB", MACHINE_TYPE_XLXE, 16, 0,
	 {{0x0000, 0x3FFF, MEM_ATTR_RAM, ZERO, 0}, {0x4000, 0xBFFF, MEM_ATTR_ROM, FF, 0},
	  {0xC000, 0xCFFF, MEM_ATTR_ROM, OS, 0x0000}, {0xD000, 0xD7FF, MEM_ATTR_HARDWARE, ANY, 0},
	  {0xD800, 0xFFFF, MEM_ATTR_ROM, OS, 0x1800}}},
	{"800XL 64 KB", MACHINE_TYPE_XLXE, 64, 0, XL_64},
	{"130XE 128 KB", MACHINE_TYPE_XLXE, 128, 5, XL_64},
	{"192 KB", MACHINE_TYPE_XLXE, 192, 9, XL_64},
	{"320 KB RAMBO", MACHINE_TYPE_XLXE, 320, 17, XL_64},
	{"320 KB COMPY SHOP", MACHINE_TYPE_XLXE, 321, 17, XL_64},
	{"576 KB", MACHINE_TYPE_XLXE, 576, 33, XL_64},
	{"1088 KB", MACHINE_TYPE_XLXE, 1088, 65, XL_64},
	{"5200", MACHINE_TYPE_5200, 16, 0,
	 {{0x0000, 0x3FFF, MEM_ATTR_RAM, ZERO, 0}, {0x4000, 0xBFFF, MEM_ATTR_ROM, ZERO, 0},
	  {0xC000, 0xC0FF, MEM_ATTR_HARDWARE, ANY, 0}, {0xC100, 0xD3FF, MEM_ATTR_ROM, ZERO, 0},
	  {0xD400, 0xD4FF, MEM_ATTR_HARDWARE, ANY, 0}, {0xD500, 0xE7FF, MEM_ATTR_ROM, ZERO, 0},
	  {0xE800, 0xE8FF, MEM_ATTR_HARDWARE, ANY, 0}, {0xE900, 0xEAFF, MEM_ATTR_ROM, ZERO, 0},
	  {0xEB00, 0xEBFF, MEM_ATTR_HARDWARE, ANY, 0}, {0xEC00, 0xF7FF, MEM_ATTR_ROM, ZERO, 0},
	  {0xF800, 0xFFFF, MEM_ATTR_ROM, OS, 0}}},
};

// First address where the map differs from the spans, or an empty string.
std::string check_spans(const std::vector<Span> &spans)
{
	// The address the next span must start at. It ends at 0x10000 only if the spans cover the
	// whole address space. The two messages about spans print it in decimal, so 0xC000 shows as
	// 49152.
	int next = 0;
	for (const Span &s : spans) {
		if (s.start != next)
			return "spans leave a gap at " + std::to_string(next);
		for (int a = s.start; a <= s.end; a++) {
			// -1 means the byte is not compared, which is how ANY spans check the attribute alone.
			int expect = -1;
			switch (s.content) {
			case ZERO: expect = a == 0x244 ? 1 : 0; break;  // COLDST, set by the cold start
			case FF: expect = 0xFF; break;
			// For the XL span at 0xD800, address 0xD900 is compared with image byte 0x1800 + 0x100
			// = 0x1900.
			case OS: expect = mem_os_rom[s.rom_offset + a - s.start]; break;
			case BASIC: expect = mem_basic_rom[s.rom_offset + a - s.start]; break;
			case ANY: break;
			}
			char where[80];
			if (mem_attrib[a] != s.attrib) {
				snprintf(where, sizeof where, "attribute %d at 0x%04X, expected %d", mem_attrib[a], a, s.attrib);
				return where;
			}
			if (expect >= 0 && mem_ram[a] != expect) {
				snprintf(where, sizeof where, "byte 0x%02X at 0x%04X, expected 0x%02X", mem_ram[a], a, expect);
				return where;
			}
		}
		next = s.end + 1;
	}
	return next == 0x10000 ? "" : "spans end at " + std::to_string(next);
}

TEST(MemoryLayout, EachMachineAndRamSize)
{
	for (const Layout &l : LAYOUTS) {
		SCOPED_TRACE(l.name);
		start_unpatched(l.type, l.ram_kb);
		EXPECT_EQ(machine_ram_kb, l.ram_kb);
		EXPECT_EQ(check_spans(l.spans), "");
		// With no slots the size must be 0 and the pointer null, so the next check is the other
		// half of this one.
		EXPECT_EQ(mem_ext_ram_size, l.ext_slots * MEM_BANK_SIZE);
		EXPECT_EQ(mem_ext_ram != nullptr, l.ext_slots > 0);
		EXPECT_EQ(mem_xe_bank, 0);
		EXPECT_EQ(antic_xe_bank, nullptr);
	}
}

TEST(MemoryLayout, RamSizeTheTypeCannotHoldIsReplaced)
{
	struct Case {
		int type, ram_kb, fitted;
	} cases[] = {
		{MACHINE_TYPE_OSB, 1088, 48}, {MACHINE_TYPE_OSB, 64, 48}, {MACHINE_TYPE_5200, 64, 16},
		{MACHINE_TYPE_XLXE, 52, 64},  {MACHINE_TYPE_XLXE, 100, 64},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.ram_kb));
		// The machine starts with 64 KB and the unfit size is then set directly. The log capture
		// is created after the start, so the message has to come from the rebuild below.
		fixture::start_machine(c.type, 64);
		fixture::LogCapture log;
		machine_ram_kb = c.ram_kb;
		mem_init_machine();
		EXPECT_EQ(machine_ram_kb, c.fitted);
		EXPECT_TRUE(log.contains("does not fit the machine type"));
	}
}

// Port B lines all outputs, control register back on the port.
void portb_outputs(void)
{
	// Bit 2 of the control register chooses what 0xD301 reaches: 0x38 clears it and selects the
	// direction register, 0x3C sets it and selects the port. Without the last write, later calls
	// of portb would change line directions instead of the outputs.
	pia_write_register(0xD303, 0x38);
	pia_write_register(0xD301, 0xFF);
	pia_write_register(0xD303, 0x3C);
}

void portb(uint8_t value)
{
	// Reaches the port only while bit 2 of the control register is set, and takes effect only on
	// lines that are outputs, so most tests call portb_outputs first.
	pia_write_register(0xD301, value);
}

bool holds(int address, const uint8_t *bytes, int length, int attrib)
{
	// Bytes and attributes must both match, so correct contents left with the wrong attribute fail
	// too. The range must end at or below 0xFFFF, as the index does not wrap.
	for (int i = 0; i < length; i++)
		if (mem_ram[address + i] != bytes[i] || mem_attrib[address + i] != attrib)
			return false;
	return true;
}

bool holds_fill(int address, uint8_t value, int length, int attrib)
{
	for (int i = 0; i < length; i++)
		if (mem_ram[address + i] != value || mem_attrib[address + i] != attrib)
			return false;
	return true;
}

TEST(Portb, OsSelfTestAndBasicOn64K)
{
	start_unpatched(MACHINE_TYPE_XLXE, 64);
	portb_outputs();
	// Each RAM area gets its own fill value, so bytes restored to the wrong place would show.
	memset(&mem_ram[0x5000], 0x51, 0x800);
	memset(&mem_ram[0xA000], 0xA1, 0x2000);
	portb(0xFE);
	// The RAM under the OS can be filled only while the OS is switched out; before that these
	// addresses hold the ROM's bytes. 0xD000 to 0xD7FF is left out because it stays hardware.
	memset(&mem_ram[0xC000], 0xC1, 0x1000);
	memset(&mem_ram[0xD800], 0xD8, 0x2800);
	portb(0xFF);

	// Bit 0 set shows the OS, bit 1 clear shows BASIC, and bit 7 clear shows the self-test, but
	// only together with the OS. So 0x7D turns on all three, while 0x7E asks for the self-test
	// without the OS and gets RAM at 0x5000.
	struct Step {
		uint8_t portb;
		bool os, selftest, basic;
	} steps[] = {
		{0xFF, true, false, false},  {0xFE, false, false, false}, {0xFF, true, false, false},
		{0x7F, true, true, false},   {0x7E, false, false, false}, {0xFD, true, false, true},
		{0x7D, true, true, true},    {0xFC, false, false, true},  {0xFF, true, false, false},
	};
	for (const Step &s : steps) {
		SCOPED_TRACE("PORTB " + std::to_string(s.portb));
		portb(s.portb);
		if (s.os) {
			EXPECT_TRUE(holds(0xC000, &mem_os_rom[0], 0x1000, MEM_ATTR_ROM));
			EXPECT_TRUE(holds(0xD800, &mem_os_rom[0x1800], 0x2800, MEM_ATTR_ROM));
		} else {
			EXPECT_TRUE(holds_fill(0xC000, 0xC1, 0x1000, MEM_ATTR_RAM));
			EXPECT_TRUE(holds_fill(0xD800, 0xD8, 0x2800, MEM_ATTR_RAM));
		}
		if (s.selftest) {
			// The self-test is the part of the OS image at offset 0x1000, which would lie at
			// 0xD000 behind the hardware registers and is shown at 0x5000 instead.
			EXPECT_TRUE(holds(0x5000, &mem_os_rom[0x1000], 0x800, MEM_ATTR_ROM));
		} else {
			EXPECT_TRUE(holds_fill(0x5000, 0x51, 0x800, MEM_ATTR_RAM));
		}
		if (s.basic) {
			EXPECT_TRUE(holds(0xA000, mem_basic_rom, 0x2000, MEM_ATTR_ROM));
		} else {
			EXPECT_TRUE(holds_fill(0xA000, 0xA1, 0x2000, MEM_ATTR_RAM));
		}
		EXPECT_EQ(mem_selftest_enabled, s.selftest ? 1 : 0);
	}
}

TEST(Portb, OsSwitchedBackOnIsPatchedAgain)
{
	fixture::start_machine(MACHINE_TYPE_XLXE, 64);
	uint8_t siov = mem_ram[0xE459];
	// If the patched byte equalled the image byte, the final comparison could not tell a patched
	// ROM from a plain one, so the test stops here.
	ASSERT_NE(siov, mem_os_rom[0xE459 - 0xC000]) << "the SIO patch plants an escape at SIOV";
	portb_outputs();
	portb(0xFE);
	portb(0xFF);
	EXPECT_EQ(mem_ram[0xE459], siov);
}

TEST(Portb, SixteenKilobyteXlHasNoRamUnderTheRoms)
{
	start_unpatched(MACHINE_TYPE_XLXE, 16);
	portb_outputs();
	portb(0xFE);
	// Where no RAM exists, switching a ROM out must leave 0xFF with the ROM attribute rather than
	// writable memory.
	EXPECT_TRUE(holds_fill(0xC000, 0xFF, 0x1000, MEM_ATTR_ROM));
	EXPECT_TRUE(holds_fill(0xD800, 0xFF, 0x2800, MEM_ATTR_ROM));
	portb(0x7D);  // OS, self-test and BASIC over unpopulated space
	EXPECT_TRUE(holds(0x5000, &mem_os_rom[0x1000], 0x800, MEM_ATTR_ROM));
	EXPECT_TRUE(holds(0xA000, mem_basic_rom, 0x2000, MEM_ATTR_ROM));
	// Taking the overlays out again must bring back the unpopulated state, not turn these areas
	// into RAM.
	portb(0xFF);
	EXPECT_TRUE(holds_fill(0x5000, 0xFF, 0x800, MEM_ATTR_ROM));
	EXPECT_TRUE(holds_fill(0xA000, 0xFF, 0x2000, MEM_ATTR_ROM));
}

long antic_view(void)
{
	// Turns the pointer into a slot number. Slot 0 means ANTIC reads the saved copy of main memory
	// while the processor sees a bank; null becomes -1.
	return antic_xe_bank == nullptr ? -1 : (long)((antic_xe_bank - mem_ext_ram) / MEM_BANK_SIZE);
}

TEST(Portb, ExtendedBanksAndAnticAccess)
{
	// On 128 KB, bit 4 clear gives the processor a bank and bit 5 clear gives ANTIC one, with bits
	// 3 and 2 as the bank number. 0xEF has bit 4 clear and bank bits 11, so the processor gets
	// slot 3 + 1 = 4 while ANTIC stays on main memory, slot 0.
	struct Case {
		int ram_kb;
		uint8_t portb;
		// Larger sizes take more bank bits. 320 KB adds bits 6 and 5: 0x61 has both set, giving
		// bank 12 and slot 13. The 321 scheme adds bits 7 and 6 instead, so 0xC1 also gives slot
		// 13. 576 KB uses bits 3 to 1 plus 6 and 5: 0x61 gives bank 24, slot 25.
		int slot;        // the processor's slot
		// Separate ANTIC access appears only in the 128 and 321 rows, where bit 5 is not a bank
		// bit. With 0x51 on 321 the processor keeps main memory, and ANTIC gets bank 4 from bits 7
		// and 6, slot 5.
		long antic;      // ANTIC's slot, -1 for the processor's view
		// A bit used as a bank number loses its usual meaning while a bank is selected. On 1088
		// KB, 0x01 selects slot 1 and shows neither BASIC nor the self-test, but 0x11 selects main
		// memory and shows both.
		bool basic, selftest;
	} cases[] = {
		{128, 0xE3, 1, 0, false, false},  {128, 0xD3, 0, 1, false, false},
		{128, 0xC3, 1, -1, false, false}, {128, 0xEF, 4, 0, false, false},
		{128, 0x63, 1, 0, false, true},   {192, 0xA3, 1, -1, false, false},
		{192, 0xE3, 5, -1, false, false}, {320, 0x61, 13, -1, true, true},
		{320, 0x21, 5, -1, true, true},  {321, 0x21, 1, 0, true, false},
		{321, 0xC1, 13, -1, true, false}, {321, 0x71, 0, -1, true, true},
		{321, 0x51, 0, 5, true, false},   {576, 0x61, 25, -1, false, true},
		{576, 0x71, 0, -1, true, true},   {1088, 0xED, 63, -1, false, false},
		{1088, 0x01, 1, -1, false, false}, {1088, 0x11, 0, -1, true, true},
		{64, 0x01, 0, -1, true, true},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.ram_kb) + " KB, PORTB " + std::to_string(c.portb));
		start_unpatched(MACHINE_TYPE_XLXE, c.ram_kb);
		portb_outputs();
		// The marker lies below the self-test window at 0x5000, so that overlay cannot hide it and
		// only a bank can.
		mem_ram[0x4000] = 0x99;  // main memory
		portb(c.portb);
		EXPECT_EQ(mem_xe_bank, c.slot);
		EXPECT_EQ(antic_view(), c.antic);
		EXPECT_EQ(mem_attrib[0xA000] == MEM_ATTR_ROM, c.basic);
		EXPECT_EQ(mem_selftest_enabled != 0, c.selftest);
		EXPECT_EQ(mem_ram[0x4000] == 0x99, c.slot == 0);
		// Main memory has to come back from where it was kept while the bank was in view.
		portb(0xFF);
		EXPECT_EQ(mem_ram[0x4000], 0x99);
		EXPECT_EQ(mem_xe_bank, 0);
	}
}

TEST(Portb, BanksKeepTheirContents)
{
	start_unpatched(MACHINE_TYPE_XLXE, 128);
	portb_outputs();
	// The first four values select slots 1 to 4 and the last selects main memory. Everything is
	// written before anything is read back, so two values sharing a slot would be noticed.
	const uint8_t values[] = {0xE3, 0xE7, 0xEB, 0xEF, 0xFF};
	for (uint8_t v : values) {
		portb(v);
		memset(&mem_ram[0x4000], v, MEM_BANK_SIZE);
	}
	for (uint8_t v : values) {
		portb(v);
		EXPECT_TRUE(holds_fill(0x4000, v, MEM_BANK_SIZE, MEM_ATTR_RAM)) << (int)v;
	}
	// ANTIC looks into the bank the processor does not see
	portb(0xDB);  // processor main, ANTIC bank 3 (slot 3)
	// 0xDB has bank bits 10, the same as 0xEB, so ANTIC must find the bytes filled in under 0xEB.
	// The pointer is checked first because the next line reads through it.
	ASSERT_NE(antic_xe_bank, nullptr);
	EXPECT_EQ(antic_xe_bank[0], 0xEB);
	EXPECT_EQ(mem_ram[0x4000], 0xFF);
}

TEST(Portb, BankSwitchUnderTheSelfTestKeepsEachBanksOwnBytes)
{
	start_unpatched(MACHINE_TYPE_XLXE, 128);
	portb_outputs();
	// 0x5000 lies 0x1000 bytes into the bank window at 0x4000, so the self-test ROM covers part of
	// whichever bank is selected.
	memset(&mem_ram[0x5000], 0x11, 0x800);  // main memory
	portb(0xE3);
	memset(&mem_ram[0x5000], 0x22, 0x800);  // bank 1
	portb(0x7F);                             // main memory, self-test
	ASSERT_TRUE(holds(0x5000, &mem_os_rom[0x1000], 0x800, MEM_ATTR_ROM));
	// This switch must store main memory's 0x11 bytes and not the ROM bytes visible at 0x5000;
	// otherwise the RAM under the self-test would be lost.
	portb(0x63);                             // bank 1, self-test stays
	EXPECT_TRUE(holds(0x5000, &mem_os_rom[0x1000], 0x800, MEM_ATTR_ROM));
	EXPECT_EQ(mem_ext_ram[0x1000], 0x11) << "main memory's slot holds its own bytes, not the ROM";
	portb(0xE3);                             // self-test out: bank 1's bytes
	EXPECT_TRUE(holds_fill(0x5000, 0x22, 0x800, MEM_ATTR_RAM));
	portb(0xFF);
	EXPECT_TRUE(holds_fill(0x5000, 0x11, 0x800, MEM_ATTR_RAM));
}

TEST(Portb, DirectionRegisterWriteSwitchesToo)
{
	start_unpatched(MACHINE_TYPE_XLXE, 64);
	pia_write_register(0xD303, 0x3C);
	// An input line reads 1 whatever the latch holds, so latch 0xFE still acts as 0xFF and the OS
	// stays in.
	pia_write_register(0xD301, 0xFE);  // latch only: all lines still inputs
	EXPECT_EQ(mem_attrib[0xC000], MEM_ATTR_ROM);
	pia_write_register(0xD303, 0x38);
	pia_write_register(0xD301, 0x01);  // line 0 an output: it now shows the latch's 0
	EXPECT_EQ(mem_attrib[0xC000], MEM_ATTR_RAM);
	pia_write_register(0xD301, 0x00);
	EXPECT_EQ(mem_attrib[0xC000], MEM_ATTR_ROM);
}

TEST(ExtendedRam, RebuildKeepsContentsUnlessTheSizeChanges)
{
	start_unpatched(MACHINE_TYPE_XLXE, 320);
	// Slot 7 is inside the 17 slots of 320 KB, and a rebuild of the same size has to leave it
	// alone.
	mem_ext_ram[MEM_BANK_SIZE * 7] = 0x77;
	mem_init_machine();
	EXPECT_EQ(mem_ext_ram[MEM_BANK_SIZE * 7], 0x77);
	machine_ram_kb = 576;
	mem_init_machine();
	// Stops the test on a wrong size, since the loop below takes its bound from it.
	ASSERT_EQ(mem_ext_ram_size, 33 * MEM_BANK_SIZE);
	for (int i = 0; i < mem_ext_ram_size; i++)
		ASSERT_EQ(mem_ext_ram[i], 0) << i;
	machine_ram_kb = 64;
	mem_init_machine();
	EXPECT_EQ(mem_ext_ram, nullptr);
	EXPECT_EQ(mem_ext_ram_size, 0);
}

TEST(ExtendedRam, RebuildStartsOnMainMemory)
{
	start_unpatched(MACHINE_TYPE_XLXE, 128);
	portb_outputs();
	portb(0xEB);  // slot 3
	ASSERT_EQ(mem_xe_bank, 3);
	mem_ram[0x4000] = 0x33;  // bank 3's byte
	portb(0xFF);
	// This byte goes to slot 0 at the next bank switch. The rebuild must not bring it back as main
	// memory.
	mem_ram[0x4000] = 0x11;  // old main memory
	portb(0xEB);
	// The rebuild happens with bank 3 in view, so its bytes must end up in slot 3 and the window
	// must then show fresh main memory.
	mem_init_machine();
	EXPECT_EQ(mem_xe_bank, 0);
	EXPECT_EQ(antic_xe_bank, nullptr);
	EXPECT_EQ(mem_ram[0x4000], 0) << "the new map's main memory, not an old slot";
	EXPECT_EQ(mem_ext_ram[3 * MEM_BANK_SIZE], 0x33) << "bank 3 keeps its contents";
	mem_ram[0x4000] = 0x44;  // main memory of the new map
	portb_outputs();
	// 0xE7 has bank bits 01, which is slot 2. Leaving main memory is what writes 0x44 to a slot.
	portb(0xE7);
	EXPECT_EQ(mem_ext_ram[0], 0x44) << "main memory went to slot 0, not to the old bank's slot";
	EXPECT_EQ(mem_xe_bank, 2);
}

// A cartridge maps itself by switching the area on and copying its bytes in.
void cart_in(void)
{
	// The area must be enabled before the copy: enabling saves the RAM underneath, and bytes
	// copied in earlier would be saved as if they were RAM.
	mem_enable_cart_a000();
	memset(&mem_ram[0xA000], 0xCA, 0x2000);
}

TEST(CartridgeArea, BasicAndCartridgeInAnyOrderKeepTheRam)
{
	// B/b BASIC on/off through PORTB, C/c cartridge in/out
	const char *orders[] = {"BCbc", "CBcb", "BCcb", "CBbc", "BCbBcb", "CBcCbc", "CcBbCBcb"};
	for (const char *order : orders) {
		SCOPED_TRACE(order);
		start_unpatched(MACHINE_TYPE_XLXE, 64);
		portb_outputs();
		// Changes each time RAM comes into view, so a copy saved on an earlier switch cannot pass
		// for the current one.
		uint8_t ram = 0xA1;
		memset(&mem_ram[0xA000], ram, 0x2000);
		gtia_trig[3] = 0;
		bool basic = false, cart = false;
		// In "CBcb" the cartridge hides BASIC when B switches it on, c uncovers BASIC, and b
		// finally uncovers the RAM.
		for (const char *op = order; *op; op++) {
			switch (*op) {
			case 'B': portb(0xFD); basic = true; break;
			case 'b': portb(0xFF); basic = false; break;
			case 'C': cart_in(); cart = true; break;
			case 'c': mem_disable_cart_a000(); cart = false; break;
			}
			SCOPED_TRACE(std::string("after ") + *op);
			EXPECT_EQ(gtia_trig[3], cart ? 1 : 0);
			// The cartridge is tested first because it wins over BASIC, whichever came in first.
			if (cart) {
				EXPECT_TRUE(holds_fill(0xA000, 0xCA, 0x2000, MEM_ATTR_ROM));
			} else if (basic) {
				EXPECT_TRUE(holds(0xA000, mem_basic_rom, 0x2000, MEM_ATTR_ROM));
			} else {
				EXPECT_TRUE(holds_fill(0xA000, ram, 0x2000, MEM_ATTR_RAM));
				// new RAM bytes, so stale ones would show on the next return
				memset(&mem_ram[0xA000], ++ram, 0x2000);
			}
		}
	}
}

TEST(CartridgeArea, BasicFollowsThePortsEffectiveValue)
{
	// the latch asks for BASIC, but the lines are inputs and read 1: no BASIC
	start_unpatched(MACHINE_TYPE_XLXE, 64);
	pia_write_register(0xD303, 0x3C);
	portb(0xFD);
	memset(&mem_ram[0xA000], 0xA3, 0x2000);
	cart_in();
	mem_disable_cart_a000();
	EXPECT_TRUE(holds_fill(0xA000, 0xA3, 0x2000, MEM_ATTR_RAM));
	// lines made outputs: now the latch counts, and removing a cartridge shows BASIC
	pia_write_register(0xD303, 0x38);
	// Making the lines outputs exposes the 0xFD already in the latch, so BASIC must appear without
	// another write to the port.
	pia_write_register(0xD301, 0xFF);
	pia_write_register(0xD303, 0x3C);
	ASSERT_TRUE(holds(0xA000, mem_basic_rom, 0x2000, MEM_ATTR_ROM));
	cart_in();
	mem_disable_cart_a000();
	EXPECT_TRUE(holds(0xA000, mem_basic_rom, 0x2000, MEM_ATTR_ROM));
	// The RAM bytes must have survived two cartridge visits and the time under BASIC.
	portb(0xFF);
	EXPECT_TRUE(holds_fill(0xA000, 0xA3, 0x2000, MEM_ATTR_RAM));
}

TEST(CartridgeArea, RebuildForgetsAMappedCartridge)
{
	start_unpatched(MACHINE_TYPE_XLXE, 64);
	cart_in();
	mem_enable_cart_8000();
	mem_init_machine();
	EXPECT_EQ(mem_cart_a0bf_enabled, 0);
	EXPECT_EQ(mem_cart_8000_enabled, 0);
	// Written after the rebuild, so the next enable must save these bytes and the disable must
	// return them. The two values differ to catch the areas being mixed up.
	mem_ram[0xA000] = 0x5A;
	mem_ram[0x8000] = 0x58;
	mem_enable_cart_a000();
	mem_enable_cart_8000();
	EXPECT_EQ(mem_attrib[0xA000], MEM_ATTR_ROM);
	EXPECT_EQ(mem_attrib[0x8000], MEM_ATTR_ROM);
	mem_disable_cart_a000();
	mem_disable_cart_8000();
	EXPECT_EQ(mem_ram[0xA000], 0x5A);
	EXPECT_EQ(mem_ram[0x8000], 0x58);
}

TEST(CartridgeArea, By400800RamSize)
{
	// With 16 KB both areas are unpopulated and go back to 0xFF with the ROM attribute; with 48 or
	// 52 KB they go back to RAM with its old byte.
	struct Case {
		int ram_kb;
		bool ram_8000, ram_a000;
	} cases[] = {{16, false, false}, {48, true, true}, {52, true, true}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.ram_kb);
		start_unpatched(MACHINE_TYPE_OSB, c.ram_kb);
		gtia_trig[3] = 0;
		if (c.ram_8000)
			mem_ram[0x8000] = 0x80;
		if (c.ram_a000)
			mem_ram[0xA000] = 0xA0;
		mem_enable_cart_8000();
		cart_in();
		// Writing to mem_ram directly bypasses the attribute, so the byte lands although the area
		// is marked as ROM.
		mem_ram[0x8000] = 0xC8;
		EXPECT_EQ(mem_attrib[0x8000], MEM_ATTR_ROM);
		EXPECT_EQ(gtia_trig[3], 0) << "TRIG3 is the XL/XE's cartridge line";
		mem_disable_cart_8000();
		mem_disable_cart_a000();
		EXPECT_EQ(mem_ram[0x8000], c.ram_8000 ? 0x80 : 0xFF);
		EXPECT_EQ(mem_ram[0xA000], c.ram_a000 ? 0xA0 : 0xFF);
		EXPECT_EQ(mem_attrib[0xA000], c.ram_a000 ? MEM_ATTR_RAM : MEM_ATTR_ROM);
	}
}

TEST(CartridgeArea, TriggerLatchClearedWhenLatching)
{
	start_unpatched(MACHINE_TYPE_XLXE, 64);
	// Bit 2 of GRACTL turns on trigger latching. Removing the cartridge drops TRIG3 to 0, and the
	// latch, preset to 1, has to follow.
	gtia_gractl = 0x04;
	gtia_trig_latch[3] = 1;
	cart_in();
	mem_disable_cart_a000();
	EXPECT_EQ(gtia_trig_latch[3], 0);
	// The register is a global that outlives the test, so latching is switched off again.
	gtia_gractl = 0;
}

// Real 6502 code from here on.
TEST(MemoryProgram, BankCountingRoutine)
{
	// From 128 KB up the count is (ram_kb - 64) / 16, so 192 gives 8, and 321 counts like 320.
	// With 64 KB the routine reports 1, the plain memory at the window.
	struct Case {
		int ram_kb;
		int banks;
	} cases[] = {{64, 1}, {128, 4}, {192, 8}, {320, 16}, {321, 16}, {576, 32}, {1088, 64}};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.ram_kb) + " KB");
		fixture::start_machine(MACHINE_TYPE_XLXE, c.ram_kb);
		fixture::load_program("bank_count", 0x0000, 0x2000);
		fixture::run_frames(10);
		// The program sets this byte when it is done; the results mean nothing until then, so the
		// test stops if it is missing.
		ASSERT_EQ(mem_ram[0x0602], 1) << "the routine did not finish";
		EXPECT_EQ(mem_ram[0x0600], c.banks);
		if (c.ram_kb > 64) {
			EXPECT_EQ(mem_ram[0x0601], 0xA5) << "main memory was never selected";
		}
	}
}

TEST(MemoryProgram, SeparateAnticAccessOn130XE)
{
	fixture::start_machine(MACHINE_TYPE_XLXE, 128);
	fixture::load_program("xe_antic", 0x0000, 0x2000);
	fixture::run_frames(2);
	ASSERT_EQ(mem_ram[0x0602], 1);
	// The program's own result and the window seen through mem_ram below must agree on 0x22, the
	// processor's side, while ANTIC's pointer leads to 0x11.
	EXPECT_EQ(mem_ram[0x0600], 0x22);
	ASSERT_NE(antic_xe_bank, nullptr);
	EXPECT_EQ(antic_xe_bank[0], 0x11) << "ANTIC sees bank 1";
	EXPECT_EQ(mem_ram[0x4000], 0x22);
}

} // namespace

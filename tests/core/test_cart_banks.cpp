// Cartridge types: the power-up mapping and the bank switching of all 42 types, checked
// through images whose every 4 KB block holds its own number.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/cart.h"
#include "core/machine.h"
#include "core/memory.h"
#include "display/gtia.h"
#include "io/rtime.h"
#include "tests/support/cart_images.h"
#include "tests/support/headless_machine.h"

namespace {

// These three are negative so that they cannot be mistaken for a block number, which runs from 0
// to 255 in a 1 MB image.
const int RAM = -1;  // the RAM under the cartridge, with its own marks
const int U = -2;    // 5200: left as it was
const int Z = -3;    // 5200: cleared to 0

// RAM marks of the four 4 KB windows from 8000; a block of a 1 MB image can hold the
// same byte, but never with the RAM attribute.
const uint8_t RAM_MARK[4] = {0xC8, 0xC9, 0xCA, 0xCB};

// 'S' insert the type's image (a CART file) and start it; 'R' read and 'W' write the
// address as the processor does; 'C' cold start; 'N' remove the cartridge and cold start.
struct Step {
	// Used for the insertion by 'S' alone. In the other rows it names the cartridge that is
	// already in, for the messages and for the check of the window switches.
	int type;
	char op;
	uint16_t address;
	// Matters for 'W' only. Types that switch by address ignore it, as the type 5 write of 0 to
	// D503 shows: it selects bank 3.
	uint8_t value;
	int window[4];  // expected at 8000, 9000, A000, B000: block number or RAM
};

// The rows form one long run: each starts from the map that the row before left, so a row moved or
// removed changes what the next ones test. Type 8 takes the bank from the low three address bits,
// D507 giving blocks 14 and 15, and bit 3 switches it off. Type 9 counts the other way: D570 gives
// the last bank, and D572 gives bank 5, blocks 10 and 11. The 5200 types 4, 6, 7, 16, 19 and 20
// must leave the computer's RAM alone.
const Step COMPUTER_STEPS[] = {
	{0, 'S', 0, 0, {RAM, RAM, RAM, RAM}},
	{1, 'S', 0, 0, {RAM, RAM, 0, 1}},
	{1, 'R', 0xD500, 0, {RAM, RAM, 0, 1}},
	{1, 'W', 0xA000, 0x55, {RAM, RAM, 0, 1}},
	{2, 'S', 0, 0, {0, 1, 2, 3}},
	{2, 'W', 0xD500, 1, {0, 1, 2, 3}},
	{3, 'S', 0, 0, {RAM, RAM, 0, 3}},
	{3, 'R', 0xD502, 0, {RAM, RAM, 0, 3}},
	{3, 'R', 0xD508, 0, {RAM, RAM, RAM, RAM}},
	{3, 'R', 0xD503, 0, {RAM, RAM, 1, 3}},
	{3, 'W', 0xD504, 0, {RAM, RAM, 2, 3}},
	{3, 'R', 0xD500, 0, {RAM, RAM, 0, 3}},
	{3, 'R', 0xD507, 0, {RAM, RAM, 1, 3}},
	{3, 'R', 0xD506, 0, {RAM, RAM, 1, 3}},
	{4, 'S', 0, 0, {RAM, RAM, RAM, RAM}},
	{5, 'S', 0, 0, {0, 1, 6, 7}},
	{5, 'R', 0xD501, 0, {2, 3, 6, 7}},
	{5, 'W', 0xD503, 0, {6, 7, 6, 7}},
	{5, 'R', 0xD5F2, 0, {4, 5, 6, 7}},
	{6, 'S', 0, 0, {RAM, RAM, RAM, RAM}},
	{7, 'S', 0, 0, {RAM, RAM, RAM, RAM}},
	{8, 'S', 0, 0, {RAM, RAM, 0, 1}},
	{8, 'R', 0xD501, 0, {RAM, RAM, 2, 3}},
	{8, 'R', 0xD501, 0, {RAM, RAM, 2, 3}},
	{8, 'R', 0xD509, 0, {RAM, RAM, RAM, RAM}},
	{8, 'R', 0xD501, 0, {RAM, RAM, 2, 3}},
	{8, 'W', 0xD507, 0, {RAM, RAM, 14, 15}},
	{8, 'R', 0xD5F8, 0, {RAM, RAM, RAM, RAM}},
	{8, 'R', 0xD5F0, 0, {RAM, RAM, 0, 1}},
	{9, 'S', 0, 0, {RAM, RAM, 0, 1}},
	{9, 'R', 0xD570, 0, {RAM, RAM, 14, 15}},
	{9, 'R', 0xD560, 0, {RAM, RAM, 14, 15}},
	{9, 'R', 0xD578, 0, {RAM, RAM, RAM, RAM}},
	{9, 'R', 0xD572, 0, {RAM, RAM, 10, 11}},
	{10, 'S', 0, 0, {RAM, RAM, 0, 1}},
	{10, 'R', 0xD5D0, 0, {RAM, RAM, 14, 15}},
	{10, 'R', 0xD570, 0, {RAM, RAM, 14, 15}},
	{10, 'R', 0xD5D8, 0, {RAM, RAM, RAM, RAM}},
	{10, 'R', 0xD5D5, 0, {RAM, RAM, 4, 5}},
	{11, 'S', 0, 0, {RAM, RAM, 0, 1}},
	{11, 'R', 0xD5E0, 0, {RAM, RAM, 14, 15}},
	{11, 'R', 0xD5E8, 0, {RAM, RAM, RAM, RAM}},
	{11, 'R', 0xD5E1, 0, {RAM, RAM, 12, 13}},
	{11, 'W', 0xD5E7, 0, {RAM, RAM, 0, 1}},
	{12, 'S', 0, 0, {0, 1, 6, 7}},
	{12, 'R', 0xD505, 0, {0, 1, 6, 7}},
	{12, 'W', 0xD500, 5, {2, 3, 6, 7}},
	{12, 'W', 0xD5FF, 0x80, {0, 1, 6, 7}},
	{12, 'W', 0xD500, 3, {6, 7, 6, 7}},
	{13, 'S', 0, 0, {0, 1, 14, 15}},
	{13, 'W', 0xD500, 7, {14, 15, 14, 15}},
	{13, 'W', 0xD500, 0xF9, {2, 3, 14, 15}},
	{14, 'S', 0, 0, {0, 1, 30, 31}},
	{14, 'W', 0xD500, 0x0F, {30, 31, 30, 31}},
	{14, 'W', 0xD500, 0x13, {6, 7, 30, 31}},
	{15, 'S', 0, 0, {RAM, RAM, 1, 0}},
	{15, 'R', 0xD500, 0, {RAM, RAM, 1, 0}},
	{15, 'R', 0xD501, 0, {RAM, RAM, 3, 0}},
	{15, 'R', 0xD509, 0, {RAM, RAM, 2, 0}},
	{15, 'R', 0xD508, 0, {RAM, RAM, RAM, RAM}},
	{15, 'R', 0xD501, 0, {RAM, RAM, 3, 0}},
	{15, 'R', 0xD5F6, 0, {RAM, RAM, 1, 0}},
	{16, 'S', 0, 0, {RAM, RAM, RAM, RAM}},
	{17, 'S', 0, 0, {RAM, RAM, 0, 1}},
	{17, 'W', 0xD500, 5, {RAM, RAM, 10, 11}},
	{17, 'R', 0xD580, 0, {RAM, RAM, 10, 11}},
	{17, 'W', 0xD500, 0x80, {RAM, RAM, RAM, RAM}},
	{17, 'W', 0xD500, 0x85, {RAM, RAM, RAM, RAM}},
	{17, 'W', 0xD5AB, 3, {RAM, RAM, 6, 7}},
	{17, 'W', 0xD500, 0x1F, {RAM, RAM, 30, 31}},
	{18, 'S', 0, 0, {0, 4, 8, 9}},
	{18, 'R', 0x8FF7, 0, {1, 4, 8, 9}},
	{18, 'R', 0x9FF9, 0, {1, 7, 8, 9}},
	{18, 'W', 0x8FF6, 0x33, {0, 7, 8, 9}},
	{18, 'W', 0x9FF6, 0, {0, 4, 8, 9}},
	{18, 'R', 0x8FF5, 0, {0, 4, 8, 9}},
	{18, 'R', 0x9FFA, 0, {0, 4, 8, 9}},
	{18, 'R', 0x8FF9, 0, {3, 4, 8, 9}},
	{18, 'C', 0, 0, {0, 4, 8, 9}},
	// the switch addresses are plain cartridge memory again for the next type
	{2, 'S', 0, 0, {0, 1, 2, 3}},
	{2, 'W', 0x8FF7, 0x44, {0, 1, 2, 3}},
	{19, 'S', 0, 0, {RAM, RAM, RAM, RAM}},
	{20, 'S', 0, 0, {RAM, RAM, RAM, RAM}},
	{21, 'S', 0, 0, {RAM, RAM, RAM, RAM}},
	{22, 'S', 0, 0, {RAM, RAM, 0, 1}},
	{22, 'R', 0xD503, 0, {RAM, RAM, 6, 7}},
	{22, 'R', 0xD507, 0, {RAM, RAM, 6, 7}},
	{22, 'R', 0xD50C, 0, {RAM, RAM, RAM, RAM}},
	{22, 'R', 0xD501, 0, {RAM, RAM, 2, 3}},
	{23, 'S', 0, 0, {0, 1, 62, 63}},
	{23, 'W', 0xD500, 0x1F, {62, 63, 62, 63}},
	{23, 'W', 0xD500, 0x20, {0, 1, 62, 63}},
	{24, 'S', 0, 0, {0, 1, 126, 127}},
	{24, 'W', 0xD500, 0x3F, {126, 127, 126, 127}},
	{24, 'W', 0xD500, 0xC1, {2, 3, 126, 127}},
	{25, 'S', 0, 0, {0, 1, 254, 255}},
	{25, 'W', 0xD500, 0x7F, {254, 255, 254, 255}},
	{25, 'W', 0xD500, 0x80, {0, 1, 254, 255}},
	{26, 'S', 0, 0, {0, 1, 2, 3}},
	{26, 'W', 0xD500, 5, {0, 1, 2, 3}},
	{26, 'W', 0xD500, 0x80, {RAM, RAM, RAM, RAM}},
	{26, 'W', 0xD500, 0x7F, {0, 1, 2, 3}},
	{27, 'S', 0, 0, {0, 1, 2, 3}},
	{27, 'W', 0xD500, 1, {4, 5, 6, 7}},
	{27, 'W', 0xD500, 0x81, {RAM, RAM, RAM, RAM}},
	{28, 'S', 0, 0, {0, 1, 2, 3}},
	{28, 'W', 0xD500, 3, {12, 13, 14, 15}},
	{29, 'S', 0, 0, {0, 1, 2, 3}},
	{29, 'W', 0xD500, 7, {28, 29, 30, 31}},
	{30, 'S', 0, 0, {0, 1, 2, 3}},
	{30, 'W', 0xD500, 0x0F, {60, 61, 62, 63}},
	{31, 'S', 0, 0, {0, 1, 2, 3}},
	{31, 'W', 0xD500, 0x1F, {124, 125, 126, 127}},
	{32, 'S', 0, 0, {0, 1, 2, 3}},
	{32, 'W', 0xD500, 0x3F, {252, 253, 254, 255}},
	{32, 'W', 0xD500, 0x40, {0, 1, 2, 3}},
	{32, 'W', 0xD500, 0xFF, {RAM, RAM, RAM, RAM}},
	{32, 'W', 0xD500, 0x01, {4, 5, 6, 7}},
	{33, 'S', 0, 0, {0, 1, 6, 7}},
	{33, 'W', 0xD500, 0x80, {RAM, RAM, RAM, RAM}},
	{33, 'W', 0xD500, 2, {4, 5, 6, 7}},
	{33, 'W', 0xD500, 0x87, {RAM, RAM, RAM, RAM}},
	{34, 'S', 0, 0, {0, 1, 14, 15}},
	{34, 'W', 0xD500, 0x80, {RAM, RAM, RAM, RAM}},
	{34, 'W', 0xD500, 2, {4, 5, 14, 15}},
	{35, 'S', 0, 0, {0, 1, 30, 31}},
	{35, 'W', 0xD500, 0x8F, {RAM, RAM, RAM, RAM}},
	{35, 'W', 0xD500, 0x0F, {30, 31, 30, 31}},
	{36, 'S', 0, 0, {0, 1, 62, 63}},
	{36, 'W', 0xD500, 0x1F, {62, 63, 62, 63}},
	{37, 'S', 0, 0, {0, 1, 126, 127}},
	{37, 'W', 0xD500, 0x3F, {126, 127, 126, 127}},
	{37, 'W', 0xD500, 0x40, {0, 1, 126, 127}},
	{38, 'S', 0, 0, {0, 1, 254, 255}},
	{38, 'W', 0xD500, 0x7F, {254, 255, 254, 255}},
	{38, 'W', 0xD500, 0x80, {RAM, RAM, RAM, RAM}},
	{38, 'W', 0xD500, 0xFF, {RAM, RAM, RAM, RAM}},
	{38, 'W', 0xD500, 1, {2, 3, 254, 255}},
	{39, 'S', 0, 0, {RAM, RAM, 0, 1}},
	{39, 'R', 0xD500, 0, {RAM, RAM, RAM, RAM}},
	{39, 'W', 0xD5FF, 0, {RAM, RAM, RAM, RAM}},
	{39, 'C', 0, 0, {RAM, RAM, 0, 1}},
	{40, 'S', 0, 0, {0, 1, 2, 3}},
	{40, 'W', 0xD5FF, 0, {RAM, RAM, RAM, RAM}},
	{41, 'S', 0, 0, {RAM, RAM, 0, 1}},
	{41, 'R', 0xD501, 0, {RAM, RAM, 2, 3}},
	{41, 'R', 0xD510, 0, {RAM, RAM, RAM, RAM}},
	{41, 'R', 0xD520, 0, {RAM, RAM, RAM, RAM}},
	{41, 'R', 0xD50F, 0, {RAM, RAM, 30, 31}},
	{41, 'R', 0xD53F, 0, {RAM, RAM, 30, 31}},
	{42, 'S', 0, 0, {RAM, RAM, 254, 255}},
	{42, 'R', 0xD57F, 0, {RAM, RAM, 254, 255}},
	{42, 'R', 0xD580, 0, {RAM, RAM, RAM, RAM}},
	{42, 'R', 0xD500, 0, {RAM, RAM, 0, 1}},
	{42, 'W', 0xD57E, 0, {RAM, RAM, 252, 253}},
	{42, 'R', 0xD5FF, 0, {RAM, RAM, RAM, RAM}},
	{42, 'C', 0, 0, {RAM, RAM, 254, 255}},
	{42, 'N', 0, 0, {RAM, RAM, RAM, RAM}},
};

// The processor's data access: the attribute decides.
void access(char op, uint16_t address, uint8_t value)
{
	// Taken once, before the access, because the access itself may switch banks and change the
	// attributes.
	bool hardware = mem_attrib[address] == MEM_ATTR_HARDWARE;
	if (op == 'W') {
		// A write goes to the hardware handler or into RAM. At an address with the ROM attribute
		// it is dropped, which is how the rows that write into a cartridge find it unchanged.
		if (hardware)
			machine_write_hardware(address, value);
		else if (mem_attrib[address] == MEM_ATTR_RAM)
			mem_ram[address] = value;
		return;
	}
	uint8_t got = hardware ? machine_read_hardware(address) : mem_ram[address];
	// With the clock enabled, D5B8 and D5B9 answer with the clock's own data, so no fixed value
	// can be expected from them.
	bool clock = rtime_enabled && (address == 0xD5B8 || address == 0xD5B9);
	// The cartridges switch on a read of this page but put no data there, so it reads FF whatever
	// bank was selected.
	if ((address >> 8) == 0xD5) {
		if (!clock) {
			EXPECT_EQ(got, 0xFF) << "a read of page D5";
		}
	} else if (hardware) {
		// The switch addresses inside the windows of types 7 and 18 are hardware as well; reading
		// one returns 0, not the byte of the block shown around it.
		EXPECT_EQ(got, 0) << "a read of a window switch";
	}
}

void insert(const fixture::TempDir &dir, int type)
{
	// Type 0 has no image to write. Starting with no cartridge in gives the map without one at
	// once, with no cold start.
	if (type == 0) {
		cart_remove();
		cart_start();
		return;
	}
	// The CART header carries the type, so even sizes shared by many types start at once and
	// return 0.
	std::string path = dir.write("c" + std::to_string(type) + ".car",
	                             fixture::cart_file(type, fixture::numbered_cart_image(cart_type_kb[type])));
	// A fatal failure leaves this helper, not the test that called it; the test goes on and its
	// window checks fail too.
	ASSERT_EQ(cart_insert(path.c_str()), 0);
	ASSERT_EQ(cart_type, type);
}

// Carries out one row and checks no windows itself; that is left to the caller, which compares
// them afterwards.
void step(const fixture::TempDir &dir, const Step &s)
{
	switch (s.op) {
	case 'S':
		insert(dir, s.type);
		break;
	case 'C':
		machine_cold_start();
		break;
	// The cold start is needed because removal alone leaves the old contents in the map.
	case 'N':
		cart_remove();
		machine_cold_start();
		break;
	default:
		access(s.op, s.address, s.value);
		break;
	}
}

// What a window shows: "block n", "RAM" or a description of anything else.
std::string window_content(uint16_t start, uint8_t ram_mark, int expected)
{
	// Looking at both ends of the 4 KB is enough, since a block is filled with one number: a copy
	// that stops early or starts late makes them differ.
	uint8_t first = mem_ram[start], last = mem_ram[start + 0xFFF];
	// For the 5200 the contents alone count: 0 for a cleared window, or the 77 that the test
	// filled in beforehand for one left alone.
	if (expected == U || expected == Z)
		return first == last && first == (expected == Z ? 0 : 0x77) ? "as expected" : "other";
	// The attribute is asked first because the byte alone is ambiguous: block 200 of a 1 MB image
	// holds C8, the same as the RAM mark at 8000.
	if (mem_attrib[start] == MEM_ATTR_RAM)
		return first == ram_mark && last == ram_mark ? "RAM" : "RAM holding " + std::to_string(first);
	// Reached when a bank was copied only in part; both numbers go into the message to show which
	// blocks met.
	if (first != last)
		return "mixed " + std::to_string(first) + "/" + std::to_string(last);
	return "block " + std::to_string(first);
}

// Words the expectation just as window_content() words what it finds, so the two strings can be
// compared and a failure prints both in plain terms.
std::string expected_content(int expected)
{
	if (expected == U || expected == Z)
		return "as expected";
	return expected == RAM ? "RAM" : "block " + std::to_string(expected);
}

std::string describe(const Step &s)
{
	char text[64];
	// A row becomes a label such as "type 8, W D507 00", which finds it in the table when a check
	// fails.
	snprintf(text, sizeof text, "type %d, %c %04X %02X", s.type, s.op, s.address, s.value);
	return text;
}

// Walks through COMPUTER_STEPS on one machine, and after each row checks the four windows, the
// window switch addresses and the cartridge flag. The machine is not restarted between types, so
// what one type leaves behind would spoil the rows of the next.
TEST(CartridgeBanks, EveryComputerTypeMapsAndSwitchesItsBanks)
{
	fixture::TempDir dir;
	fixture::start_machine(MACHINE_TYPE_XLXE, 64);
	// Leaves page D5 to the cartridges, so that reads there can be held to FF. The setting is
	// global and is put back at the end for later tests.
	rtime_enabled = 0;
	// The marks are written once, before the first cartridge. Each later "RAM" result therefore
	// depends on the cartridge code having kept and returned what it covered, through cold starts
	// as well.
	for (int w = 0; w < 4; w++)
		memset(&mem_ram[0x8000 + w * 0x1000], RAM_MARK[w], 0x1000);
	std::vector<bool> covered(CART_TYPE_COUNT);
	for (const Step &s : COMPUTER_STEPS) {
		SCOPED_TRACE(describe(s));
		step(dir, s);
		// Notes which types have rows, so that a type added to the core without any here fails
		// after the loop.
		covered[s.type] = true;
		for (int w = 0; w < 4; w++) {
			uint16_t start = (uint16_t)(0x8000 + w * 0x1000);
			EXPECT_EQ(window_content(start, RAM_MARK[w], s.window[w]), expected_content(s.window[w]))
			    << "at " << std::hex << start;
		}
		// Only type 18 has switch addresses in the computer's windows, and it keeps them through a
		// cold start. For the others FF6 and FF9 must have the same attribute as FF5 beside them.
		bool windows = s.type == 18 && s.op != 'N';
		EXPECT_EQ(mem_attrib[0x8FF6], windows ? (uint8_t)MEM_ATTR_HARDWARE : mem_attrib[0x8FF5]);
		EXPECT_EQ(mem_attrib[0x9FF9], windows ? (uint8_t)MEM_ATTR_HARDWARE : mem_attrib[0x9FF5]);
		// the input unit gives it to TRIG3 every frame: the cartridge-present line
		EXPECT_EQ(mem_cart_a0bf_enabled, s.window[2] != RAM ? 1 : 0);
	}
	for (int t = 0; t < CART_TYPE_COUNT; t++)
		EXPECT_TRUE(covered[t]) << "type " << t << " has no rows";
	// the window switches act for their own type only, however they are reached
	insert(dir, 2);
	// Calls the switching code directly, past the attribute check. If it did not look at the type,
	// blocks 1 and 7 would replace blocks 0 and 1 of this type 2 cartridge.
	cart_switch_bank_8000(0x8FF7);
	cart_switch_bank_9000(0x9FF9);
	EXPECT_EQ(window_content(0x8000, 0, 0), "block 0");
	EXPECT_EQ(window_content(0x9000, 0, 1), "block 1");
	rtime_enabled = 1;
}

TEST(CartridgeBanks, RTimeAddressesNeverSwitchWhileTheClockIsThere)
{
	fixture::TempDir dir;
	fixture::start_machine(MACHINE_TYPE_XLXE, 64);
	insert(dir, 8);  // Williams 64 KB: any address with bit 3 set switches it off
	for (uint16_t address : {0xD5B8, 0xD5B9}) {
		// With the clock on, neither the read nor the write may reach the cartridge. Both
		// addresses have bit 3 set, so either access would switch it off.
		rtime_enabled = 1;
		access('R', address, 0);
		access('W', address, 0x05);
		EXPECT_EQ(mem_cart_a0bf_enabled, 1) << std::hex << address;
		rtime_enabled = 0;
		// The same read with the clock off does switch, which proves that the clock held it back
		// before and not something in the cartridge.
		access('R', address, 0);
		EXPECT_EQ(mem_cart_a0bf_enabled, 0) << std::hex << address;
		// Brings bank 0 back, so that the second address also starts with the cartridge on.
		access('R', 0xD500, 0);
	}
	rtime_enabled = 1;
}

// RAM written while the cartridge is off is what comes back after it was on again.
TEST(CartridgeBanks, RamUnderASwitchedCartridgeIsKept)
{
	struct Case {
		int machine, ram_kb, type;
		uint8_t off, on;  // values written to D500
		uint16_t probe;
	};
	// The probes lie where the type really switches: type 17 covers A000 to BFFF only, so it is
	// probed at B456 and A001, while 34 and 26 also cover 8000. With the cartridge on they read a
	// small block number, such as 4 at 8123, which cannot be confused with 5A.
	const Case cases[] = {
		{MACHINE_TYPE_XLXE, 64, 34, 0x80, 2, 0x8123},
		{MACHINE_TYPE_XLXE, 64, 17, 0x80, 2, 0xB456},
		{MACHINE_TYPE_OSB, 48, 26, 0x80, 0, 0x9ABC},
		{MACHINE_TYPE_OSB, 48, 17, 0x80, 2, 0xA001},
	};
	fixture::TempDir dir;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.type);
		fixture::start_machine(c.machine, c.ram_kb);
		insert(dir, c.type);
		access('W', 0xD500, c.off);
		// Written after the switch-off, so this byte was not there at the insertion. A copy of the
		// RAM taken only once, at the start, would lose it.
		access('W', c.probe, 0x5A);
		access('W', 0xD500, c.on);
		EXPECT_NE(mem_ram[c.probe], 0x5A);
		// access() stores nothing unless the attribute is RAM, so this shows that switching on
		// also restored the ROM attribute.
		access('W', c.probe, 0x11);
		EXPECT_NE(mem_ram[c.probe], 0x11) << "the cartridge is read-only";
		// Had the 11 gone into the covered RAM, it would come back here in place of 5A.
		access('W', 0xD500, c.off);
		EXPECT_EQ(mem_ram[c.probe], 0x5A);
		EXPECT_EQ(mem_attrib[c.probe], MEM_ATTR_RAM);
	}
}

TEST(CartridgeBanks, The400800MapsBasicWhereNoCartridgeIs)
{
	fixture::TempDir dir;
	std::string basic = fixture::testdata_path("roms/ataribas.rom");
	std::vector<unsigned char> rom = fixture::read_file(basic);
	// Asks for the ROM attribute and for all 8 KB to match the file, so RAM that happens to hold
	// the same bytes does not count as BASIC.
	auto shows_basic = [&] {
		return mem_attrib[0xA000] == MEM_ATTR_ROM && memcmp(&mem_ram[0xA000], rom.data(), 0x2000) == 0;
	};
	for (bool enabled : {false, true}) {
		SCOPED_TRACE(enabled ? "BASIC enabled" : "BASIC disabled");
		fixture::HeadlessMachine m({MACHINE_TYPE_OSB, 48, TV_MODE_NTSC, true, enabled, {}});
		EXPECT_EQ(shows_basic(), enabled);
		insert(dir, 21);  // the right slot: 8000 only, A000 stays BASIC's
		EXPECT_EQ(mem_attrib[0x8000], MEM_ATTR_ROM);
		EXPECT_EQ(mem_ram[0x9FFF], 1);
		EXPECT_EQ(shows_basic(), enabled);
		// A cartridge at A000 takes the place of BASIC, and 8000, where type 21 was, has to become
		// RAM again.
		insert(dir, 1);
		EXPECT_EQ(mem_ram[0xA000], 0);
		EXPECT_EQ(mem_attrib[0x8000], MEM_ATTR_RAM);
		// BASIC returns only with the cold start, since the removal does not touch the map.
		cart_remove();
		machine_cold_start();
		EXPECT_EQ(shows_basic(), enabled);
		if (enabled) {
			// The comparison shows that the ROM is mapped; the greeting shows that the machine
			// also runs it after the cartridges have come and gone.
			EXPECT_TRUE(m.run_until([&] { return m.screen_contains("Ready"); }, 300))
			    << "BASIC does not greet";
		}
	}
}

// A type chosen for a raw image of another size: a type larger than its image is refused
// (it would map past the image's end); a larger image maps the part the type covers, and
// the type's switching stays inside that part.
TEST(CartridgeBanks, ATypeChosenForAnImageOfAnotherSize)
{
	// One row is a raw image, the type forced on it and the map expected before and after a write
	// to D500. In the 64 KB image run as type 12, the value 0F must select bank 3, blocks 6 and 7:
	// the 32 KB type has four banks, however long the image is.
	const struct Case {
		int machine, ram_kb, image_kb, type;
		int start[4];  // 8000, 9000, A000, B000 after the start
		uint8_t write;  // then written to D500
		int after[4];
	} cases[] = {
		{MACHINE_TYPE_XLXE, 64, 8, 25, {RAM, RAM, RAM, RAM}, 0, {RAM, RAM, RAM, RAM}},  // 1 MB from 8 KB
		{MACHINE_TYPE_5200, 16, 16, 7, {Z, Z, Z, Z}, 0, {Z, Z, Z, Z}},                  // 40 KB from 16 KB
		{MACHINE_TYPE_XLXE, 64, 16, 1, {RAM, RAM, 0, 1}, 0, {RAM, RAM, 0, 1}},
		// the fixed bank is the type's last 8 KB, not the image's
		{MACHINE_TYPE_XLXE, 64, 64, 12, {0, 1, 6, 7}, 0x0F, {6, 7, 6, 7}},
		{MACHINE_TYPE_XLXE, 64, 1024, 26, {0, 1, 2, 3}, 0x7F, {0, 1, 2, 3}},
		{MACHINE_TYPE_5200, 16, 64, 4, {4, 5, 6, 7}, 0, {4, 5, 6, 7}},
		{MACHINE_TYPE_5200, 16, 1024, 4, {4, 5, 6, 7}, 0, {4, 5, 6, 7}},
		{MACHINE_TYPE_5200, 16, 64, 7, {8, 9, 8, 9}, 0, {8, 9, 8, 9}},
	};
	fixture::TempDir dir;
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.image_kb) + " KB as type " + std::to_string(c.type));
		fixture::start_machine(c.machine, c.ram_kb);
		rtime_enabled = 0;
		// Only a type larger than its image is refused: type 25 needs 1024 KB and gets 8. With 64
		// KB for the 32 KB type 4 the rest of the image goes unused.
		bool refused = cart_type_kb[c.type] > c.image_kb;
		// Gives the windows known contents for the refused types, which must show them again: the
		// RAM marks on the computer and 0 on the 5200.
		for (int w = 0; w < 4; w++)
			memset(&mem_ram[0x8000 + w * 0x1000], c.machine == MACHINE_TYPE_5200 ? 0 : RAM_MARK[w], 0x1000);
		std::string path = dir.write("raw.rom", fixture::numbered_cart_image(c.image_kb));
		// A positive result means that the image is loaded but not started, the one state in which
		// a caller may still set the type.
		ASSERT_GT(cart_insert(path.c_str()), 0) << "a size several types share";
		// Opened after the insertion, so the message looked for below can come only from
		// cart_start().
		fixture::LogCapture log;
		cart_type = c.type;
		cart_start();
		// A refusal does not just skip the start but takes the cartridge out, so the type goes
		// back to 0 and the image pointer to null.
		EXPECT_EQ(cart_type, refused ? 0 : c.type);
		EXPECT_EQ(cart_image == nullptr, refused);
		char removed[96];
		snprintf(removed, sizeof removed, "Cartridge type %d does not fit the %d KB image: cartridge removed", c.type,
		         c.image_kb);
		EXPECT_EQ(log.contains(removed), refused);
		// The first pass looks at the map just started, the second at the map after the write. For
		// a refused type both must be the same, as there is nothing left to switch.
		for (int pass = 0; pass < 2; pass++) {
			if (pass == 1)
				access('W', 0xD500, c.write);
			const int *expected = pass == 0 ? c.start : c.after;
			for (int w = 0; w < 4; w++) {
				uint16_t start = (uint16_t)(0x8000 + w * 0x1000);
				EXPECT_EQ(window_content(start, RAM_MARK[w], expected[w]), expected_content(expected[w]))
				    << "at " << std::hex << start << (pass ? " after the write" : "");
			}
		}
		// Type 4 fills 4000 to BFFF with its 32 KB, so the four windows checked above show blocks
		// 4 to 7; the beginning of the image is at 4000.
		if (c.machine == MACHINE_TYPE_5200 && c.type == 4) {
			EXPECT_EQ(window_content(0x4000, 0, 0), "block 0");
		}
		cart_remove();
	}
	rtime_enabled = 1;
}

// The 5200 from 4000 to BFFF in eight 4 KB windows; U: left as it was (0x77), Z: 0.
struct Step5200 {
	// There is no value here as there is in Step, because the 5200 type that switches goes by the
	// address; the writes store 0.
	int type;
	char op;
	uint16_t address;
	int window[8];
};

// Smaller cartridges repeat: type 19 shows its 8 KB twice from 8000 and type 20 its 4 KB four
// times, while type 6 shows each half of its 16 KB twice. Type 7 reacts at 4FF6 to 4FF9 and 5FF6
// to 5FF9, so 8FF7, a switch of type 18 on the computers, does nothing. With no cartridge or a
// computer type, the whole area is cleared to 0.
const Step5200 STEPS_5200[] = {
	{0, 'S', 0, {Z, Z, Z, Z, Z, Z, Z, Z}},
	{4, 'S', 0, {0, 1, 2, 3, 4, 5, 6, 7}},
	{6, 'S', 0, {0, 1, 0, 1, 2, 3, 2, 3}},
	{7, 'S', 0, {0, 4, U, U, 8, 9, 8, 9}},
	{7, 'R', 0x4FF7, {1, 4, U, U, 8, 9, 8, 9}},
	{7, 'R', 0x5FF9, {1, 7, U, U, 8, 9, 8, 9}},
	{7, 'W', 0x4FF6, {0, 7, U, U, 8, 9, 8, 9}},
	{7, 'R', 0x4FFA, {0, 7, U, U, 8, 9, 8, 9}},
	{7, 'R', 0x8FF7, {0, 7, U, U, 8, 9, 8, 9}},
	{16, 'S', 0, {U, U, U, U, 0, 1, 2, 3}},
	{19, 'S', 0, {U, U, U, U, 0, 1, 0, 1}},
	{20, 'S', 0, {U, U, U, U, 0, 0, 0, 0}},
	{1, 'S', 0, {Z, Z, Z, Z, Z, Z, Z, Z}},
	{12, 'S', 0, {Z, Z, Z, Z, Z, Z, Z, Z}},
	{12, 'W', 0xD500, {Z, Z, Z, Z, Z, Z, Z, Z}},
};

TEST(CartridgeBanks, The5200TypesMapFrom4000)
{
	fixture::TempDir dir;
	fixture::start_machine(MACHINE_TYPE_5200, 16);
	for (const Step5200 &s : STEPS_5200) {
		SCOPED_TRACE(describe({s.type, s.op, s.address, 0, {}}));
		if (s.op == 'S') {
			// Filled anew before each insertion, so that a window the type leaves alone (77) can
			// be told from one it clears (0).
			memset(&mem_ram[0x4000], 0x77, 0x8000);
			insert(dir, s.type);
		} else
			access(s.op, s.address, 0);
		for (int w = 0; w < 8; w++) {
			uint16_t start = (uint16_t)(0x4000 + w * 0x1000);
			// The area is ROM in all rows, with no cartridge too, so a program cannot write there
			// whatever is in the slot.
			EXPECT_EQ(mem_attrib[start], MEM_ATTR_ROM) << "at " << std::hex << start;
			EXPECT_EQ(window_content(start, 0, s.window[w]), expected_content(s.window[w]))
			    << "at " << std::hex << start;
		}
		// Only type 7 turns these addresses into switches. The types inserted after it must get
		// plain ROM back there.
		uint8_t switches = s.type == 7 ? MEM_ATTR_HARDWARE : MEM_ATTR_ROM;
		EXPECT_EQ(mem_attrib[0x4FF6], switches);
		EXPECT_EQ(mem_attrib[0x5FF9], switches);
	}
}

} // namespace

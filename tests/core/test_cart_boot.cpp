// Real cartridges (tests/asm/cart_*.s) opened as files and booted by the free OS of the
// XL/XE and the free 5200 console ROM: each leaves its marks in RAM.
#include <gtest/gtest.h>

#include <string>

#include "core/cart.h"
#include "core/machine.h"
#include "tests/support/cart_images.h"
#include "tests/support/headless_machine.h"

namespace {

std::string program(const std::string &name)
{
	std::vector<unsigned char> bin = fixture::read_file(fixture::asm_path(name));
	return std::string(bin.begin(), bin.end());
}

struct Boot {
	const char *name;
	int machine, ram_kb;
	int type;             // CART header type; 0: the raw image
	int file_type;        // what opening it detects
	uint16_t marker;
	uint8_t marker_value;
	std::vector<std::pair<uint16_t, uint8_t>> marks;
};

TEST(CartridgeBoot, CartridgesBootOnTheFreeRoms)
{
	const Boot boots[] = {
		{"cart_8k", MACHINE_TYPE_XLXE, 64, 1, FILE_TYPE_CART, 0x0600, 0xC8,
		 {{0x0601, 1}, {0x0602, 0x1A}}},  // TRIG3 says a cartridge is there; INIT ran
		{"cart_xegs", MACHINE_TYPE_XLXE, 64, 12, FILE_TYPE_CART, 0x0600, 0xC8,
		 {{0x0610, 0xB0}, {0x0611, 0xB1}, {0x0612, 0xB2}, {0x0613, 0xB3}}},
		{"cart_5200_4k", MACHINE_TYPE_5200, 16, 0, FILE_TYPE_ROM, 0x3F00, 0x52,
		 {{0x3F01, 0xAD}}},  // the first mirror holds the entry's first opcode
		{"cart_5200_32k", MACHINE_TYPE_5200, 16, 4, FILE_TYPE_CART, 0x3F00, 0x53,
		 {{0x3F01, 0x40}, {0x1050, 0x2B}}},  // the title went to the console's screen
	};
	for (const Boot &b : boots) {
		SCOPED_TRACE(b.name);
		fixture::HeadlessMachine m({b.machine, b.ram_kb, TV_MODE_NTSC, true, false, {}});
		std::string image = program(b.name);
		std::string path = m.home().write(b.name, b.type ? fixture::cart_file(b.type, image) : image);
		ASSERT_EQ(machine_open_file(path.c_str(), 1, 1, 0), b.file_type);
		EXPECT_TRUE(m.run_until([&] { return m.peek(b.marker) == b.marker_value; }, 600))
		    << "the cartridge did not run";
		for (auto [address, value] : b.marks)
			EXPECT_EQ(m.peek(address), value) << std::hex << address;
	}
}

} // namespace

// The PIA's registers: ports, direction registers, control registers, mirrors, reset.
#include <gtest/gtest.h>

#include "core/machine.h"
#include "core/memory.h"
#include "io/pia.h"
#include "tests/support/headless_machine.h"

namespace {

TEST(Pia, RegisterReads)
{
	// Bit 2 of a control register chooses what the port address reaches: 0x38 selects the
	// direction register, 0x3C the port itself. In the "latch AND lines" case the low four bits
	// are outputs, so 0x05 AND 0x0E gives 4, while the input bits pass 0xE0 from the lines: 0xE4.
	struct Case {
		const char *name;
		int type;
		// writes in order: (address, value)
		std::vector<std::pair<uint16_t, uint8_t>> writes;
		uint8_t porta_input, portb_input;
		uint16_t address;
		uint8_t expect;
	} cases[] = {
		{"power-on PORTA reads the lines", MACHINE_TYPE_OSB, {}, 0x5A, 0xFF, 0xD300, 0x5A},
		{"direction register reads as written", MACHINE_TYPE_OSB, {{0xD302, 0x38}, {0xD300, 0x3C}}, 0xFF, 0xFF,
		 0xD300, 0x3C},
		{"output lines read latch AND lines", MACHINE_TYPE_OSB,
		 {{0xD302, 0x38}, {0xD300, 0x0F}, {0xD302, 0x3C}, {0xD300, 0x05}}, 0xEE, 0xFF, 0xD300, 0xE4},
		{"PACTL keeps only bits 0-5 on reading", MACHINE_TYPE_OSB, {{0xD302, 0xFF}}, 0xFF, 0xFF, 0xD302, 0x3F},
		{"PBCTL keeps only bits 0-5 on reading", MACHINE_TYPE_OSB, {{0xD303, 0xC4}}, 0xFF, 0xFF, 0xD303, 0x04},
		{"400/800 PORTB shows stick 2 up", MACHINE_TYPE_OSB, {}, 0xFF, 0xFE, 0xD301, 0xFE},
		{"XL/XE PORTB ignores the lines", MACHINE_TYPE_XLXE, {}, 0xFF, 0xFE, 0xD301, 0xFF},
		{"XL/XE PORTB direction register", MACHINE_TYPE_XLXE, {{0xD303, 0x38}, {0xD301, 0xFF}}, 0xFF, 0x00,
		 0xD301, 0xFF},
		{"XL/XE PORTB latch on outputs", MACHINE_TYPE_XLXE,
		 {{0xD303, 0x38}, {0xD301, 0xF0}, {0xD303, 0x3C}, {0xD301, 0x03}}, 0xFF, 0x00, 0xD301, 0x0F},
		{"$D304 mirrors PORTA", MACHINE_TYPE_OSB, {}, 0x77, 0xFF, 0xD304, 0x77},
		{"$D308 mirrors PORTA", MACHINE_TYPE_OSB, {}, 0x76, 0xFF, 0xD308, 0x76},
		{"$D3FC mirrors PORTA", MACHINE_TYPE_OSB, {}, 0x75, 0xFF, 0xD3FC, 0x75},
		{"$D3FF mirrors PBCTL", MACHINE_TYPE_OSB, {{0xD303, 0x34}}, 0xFF, 0xFF, 0xD3FF, 0x34},
		{"writes reach mirrors too", MACHINE_TYPE_OSB, {{0xD3F6, 0x30}}, 0xFF, 0xFF, 0xD302, 0x30},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Every case starts a fresh machine, so directions and latches written by the one before
		// can't affect the reading.
		fixture::start_machine(c.type, c.type == MACHINE_TYPE_XLXE ? 64 : 48);
		pia_porta_input = c.porta_input;
		pia_portb_input = c.portb_input;
		for (const auto &w : c.writes)
			pia_write_register(w.first, w.second);
		EXPECT_EQ(pia_read_register(c.address), c.expect);
	}
}

TEST(Pia, DirectionRegisterIsStoredComplemented)
{
	fixture::start_machine(MACHINE_TYPE_OSB, 48);
	pia_write_register(0xD302, 0x38);
	pia_write_register(0xD300, 0x3C);
	// A 1 in the mask marks an input line, the reverse of what was written: 0x3C is stored as
	// 0xC3.
	EXPECT_EQ(pia_porta_mask, 0xC3);
	pia_write_register(0xD302, 0x3C);
	pia_write_register(0xD300, 0x12);
	EXPECT_EQ(pia_porta, 0x12);
	EXPECT_EQ(pia_porta_mask, 0xC3);
}

TEST(Pia, ResetSetsLatchesAndKeepsTheRest)
{
	fixture::start_machine(MACHINE_TYPE_XLXE, 64);
	pia_write_register(0xD303, 0x38);
	pia_write_register(0xD301, 0xFF);
	pia_write_register(0xD303, 0x3C);
	pia_write_register(0xD301, 0xFE);  // OS off
	pia_write_register(0xD300, 0x12);
	// RAM must be visible at $C000 first, otherwise finding ROM there after the reset would prove
	// nothing.
	ASSERT_EQ(mem_attrib[0xC000], MEM_ATTR_RAM);
	pia_reset();
	EXPECT_EQ(pia_porta, 0xFF);
	EXPECT_EQ(pia_portb, 0xFF);
	// The mask of 0 is the 0xFF written above, complemented, so all lines are still outputs after
	// the reset. The latch of 0xFF therefore drives bit 0 high.
	EXPECT_EQ(pia_portb_mask, 0x00);
	EXPECT_EQ(pia_pbctl, 0x3C);
	EXPECT_EQ(mem_attrib[0xC000], MEM_ATTR_ROM) << "reset puts the OS back";
}

TEST(Pia, PortbOnOtherMachinesLeavesTheMemoryAlone)
{
	for (int type : {MACHINE_TYPE_OSB, MACHINE_TYPE_5200}) {
		SCOPED_TRACE(type);
		fixture::start_machine(type, type == MACHINE_TYPE_OSB ? 48 : 16);
		// A copy of the attributes of all 64K addresses. The writes below make every line of port
		// B an output and pull it low, which on an XL/XE would switch the OS ROM out; here only
		// the latch may change.
		std::vector<uint8_t> attrib(mem_attrib, mem_attrib + 65536);
		pia_write_register(0xD303, 0x38);
		pia_write_register(0xD301, 0xFF);
		pia_write_register(0xD303, 0x3C);
		pia_write_register(0xD301, 0x00);
		EXPECT_EQ(pia_portb, 0x00);
		EXPECT_TRUE(std::equal(attrib.begin(), attrib.end(), mem_attrib));
	}
}

} // namespace

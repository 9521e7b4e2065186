// R-Time 8: the nibble protocol over BCD registers with a fixed clock, and a 6502
// program reading it through the cartridge area.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cpu.h"
#include "io/rtime.h"
#include "tests/support/headless_machine.h"

namespace {

time_t fixed_time;
time_t fixed_clock(void)
{
	return fixed_time;
}

class RTime : public ::testing::Test {
protected:
	void SetUp() override
	{
		rtime_clock = fixed_clock;
		rtime_state = 0;
	}
	void TearDown() override { rtime_clock = saved; }
	time_t (*saved)(void) = rtime_clock;
	static int read_register(int reg)
	{
		rtime_write_register((uint8_t)reg);
		int hi = rtime_read_register();
		int lo = rtime_read_register();
		return hi << 4 | lo;
	}
};

TEST_F(RTime, ClockRegistersAreBcdOfTheLocalTime)
{
	fixed_time = fixture::local_time(2026, 3, 27, 14, 5, 59);  // a Friday
	EXPECT_EQ(read_register(0), 0x59);
	EXPECT_EQ(read_register(1), 0x05);
	EXPECT_EQ(read_register(2), 0x14);
	EXPECT_EQ(read_register(3), 0x27);
	EXPECT_EQ(read_register(4), 0x03);
	EXPECT_EQ(read_register(5), 0x26);
	EXPECT_EQ(read_register(6), 1);
	struct { int day, weekday; } week[] = {{28, 2}, {29, 3}, {30, 4}, {31, 5}, {1, 6}, {2, 7}};
	for (auto w : week) {
		fixed_time = fixture::local_time(2026, w.day == 1 || w.day == 2 ? 4 : 3, w.day, 12, 0, 0);
		EXPECT_EQ(read_register(6), w.weekday) << "day " << w.day;
	}
	EXPECT_EQ(rtime_read_clock(7), 0);
}

TEST_F(RTime, NibbleProtocolSelectsThenReadsHighThenLow)
{
	fixed_time = fixture::local_time(2026, 12, 26, 14, 5, 0);
	rtime_write_register(2);
	EXPECT_EQ(rtime_read_register(), 1);
	EXPECT_EQ(rtime_read_register(), 4);
	EXPECT_EQ(rtime_read_register(), 0) << "no register selected";
	EXPECT_EQ(rtime_state, 0);

	rtime_write_register(9);
	rtime_write_register(0x35);
	rtime_write_register(0x3A);
	EXPECT_EQ(rtime_registers[9], 0x5A);
	EXPECT_EQ(read_register(9), 0x5A);

	// clock registers store writes but read the clock
	rtime_write_register(0x11);  // register 1; the high bits are not part of the number
	rtime_write_register(0x0);
	rtime_write_register(0x0);
	EXPECT_EQ(rtime_registers[1], 0);
	EXPECT_EQ(read_register(1), 0x05);

	// a write and a read share one protocol: high nibble written, low nibble read
	rtime_write_register(9);
	rtime_write_register(7);
	EXPECT_EQ(rtime_read_register(), 0x0A);
	EXPECT_EQ(rtime_state, 0);
}

// A 6502 program under the free OS reads the clock through the cartridge area.
std::vector<uint8_t> program_reads(const std::vector<std::string> &args)
{
	fixture::MachineSetup setup = fixture::xl_with_free_roms(false);
	setup.args = args;
	fixture::HeadlessMachine m(setup);
	m.run_frames(10);
	std::vector<unsigned char> image = fixture::read_file(fixture::asm_path("rtime_read"));
	EXPECT_GT(image.size(), 0x2000u);
	m.load(0x2000, std::vector<uint8_t>(image.begin() + 0x2000, image.end()));
	cpu_reg_pc = 0x2000;
	m.run_frames(2);
	EXPECT_EQ(m.peek(0x0620), 0xFF) << "the program did not finish";
	std::vector<uint8_t> reads;
	for (uint16_t a = 0x0600; a < 0x0613; a++)
		if (a < 0x060E || a >= 0x0610)
			reads.push_back(m.peek(a));
	return reads;
}

TEST_F(RTime, ProgramReadsTheClockThroughTheCartridgeArea)
{
	fixed_time = fixture::local_time(2026, 3, 29, 21, 47, 8);  // a Sunday
	// seconds 08, minutes 47, hours 21, day 29, month 03, year 26, weekday 3; then
	// register 9 as written, and nothing without a register selected
	const std::vector<uint8_t> want = {0, 8, 4, 7, 2, 1, 2, 9, 0, 3, 2, 6, 0, 3, 5, 0x0A, 0};
	EXPECT_EQ(program_reads({}), want);
	EXPECT_EQ(program_reads({"-nortime"}), std::vector<uint8_t>(17, 0xFF)) << "the cartridge area answers";
}

} // namespace

// The cassette: raw and CAS records, the gap rule of whole-record reads, playback on
// the tape clock and the serial input line, recording into new CAS files, the options.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/cpu.h"
#include "io/cassette.h"
#include "io/sio.h"
#include "tests/support/disk_images.h"
#include "tests/support/machine_fixture.h"

using fixture::Bytes;

namespace {

// Builds one CAS chunk: four identifier characters, the data length and the aux word, both low
// byte first, then the data. With aux 5000 (0x1388) and 10 data bytes the name is followed by 0A
// 00 88 13. A length above 65535 would lose its high bits.
Bytes chunk(const char *id, unsigned aux, const Bytes &data)
{
	Bytes c = {(uint8_t)id[0], (uint8_t)id[1], (uint8_t)id[2], (uint8_t)id[3], (uint8_t)data.size(),
	           (uint8_t)(data.size() >> 8), (uint8_t)aux, (uint8_t)(aux >> 8)};
	c.insert(c.end(), data.begin(), data.end());
	return c;
}

Bytes text(const std::string &s)
{
	return Bytes(s.begin(), s.end());
}

// The step of 7 shares no factor with 256, so the bytes repeat only after 256. Neighbouring
// 128-byte blocks differ at every position, and a record taken from the wrong block is noticed.
Bytes pattern(size_t n, uint8_t seed)
{
	Bytes b(n);
	for (size_t i = 0; i < n; i++)
		b[i] = (uint8_t)(seed + i * 7);
	return b;
}

Bytes cas(std::initializer_list<Bytes> chunks)
{
	Bytes all;
	for (const Bytes &c : chunks)
		all.insert(all.end(), c.begin(), c.end());
	return all;
}

// The tape state is global, so it is initialised before each test without options. TearDown takes
// the tape out before the members, and with them the temporary directory, are destroyed.
class Cassette : public ::testing::Test {
protected:
	void SetUp() override { cassette_init(&argc, argv); }
	void TearDown() override { cassette_insert("None"); }
	std::string tape(const std::string &name, const Bytes &bytes) const
	{
		return fixture::write_bytes(dir.file(name), bytes);
	}
	fixture::TempDir dir;
	int argc = 1;
	char prog[9] = "korbelin";
	char *argv[2] = {prog, nullptr};
};

// A raw file is wrapped into records of 132 bytes: two 0x55, a block type, 128 data bytes and a
// checksum. 300 bytes give two full 0xFC blocks, a 0xFA block with the remaining 44 and a 0xFE
// block of zeros. 256 bytes divide evenly, so no 0xFA block appears.
TEST_F(Cassette, RawTapeRecords)
{
	struct Case {
		size_t length;
		std::vector<std::pair<uint8_t, int>> records;  // block type, valid bytes
	};
	const Case cases[] = {
		{300, {{0xFC, 128}, {0xFC, 128}, {0xFA, 44}, {0xFE, 0}}},
		{0, {{0xFE, 0}}},
		{256, {{0xFC, 128}, {0xFC, 128}, {0xFE, 0}}},
		{1, {{0xFA, 1}, {0xFE, 0}}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.length);
		Bytes data = pattern(c.length, 3);
		ASSERT_EQ(cassette_insert(tape("t.raw", data).c_str()), 1);
		EXPECT_EQ(cassette_is_cas, 0);
		EXPECT_EQ(cassette_block_count, (int)c.records.size());
		for (size_t r = 0; r < c.records.size(); r++) {
			ASSERT_EQ(cassette_read_record(), 132) << r;
			Bytes expect(132, 0);
			expect[0] = expect[1] = 0x55;
			expect[2] = c.records[r].first;
			int valid = c.records[r].second;
			if (valid > 0)
				memcpy(expect.data() + 3, data.data() + r * 128, (size_t)valid);
			// A partial block keeps its count in the last data byte, offset 130, which is free
			// because at most 127 bytes are valid. It must be set before the checksum, which
			// covers it.
			if (expect[2] == 0xFA)
				expect[3 + 127] = (uint8_t)valid;
			expect[131] = sio_compute_checksum(expect.data(), 131);
			EXPECT_EQ(Bytes(cassette_buffer, cassette_buffer + 132), expect) << r;
		}
		EXPECT_EQ(cassette_read_record(), -1);
	}
}

// Data chunks alone count as blocks: the first file has six chunks but three records. A null
// description stands for the long text, of which 255 characters are kept.
TEST_F(Cassette, CasRecordsAndDescription)
{
	Bytes r1 = pattern(132, 1), r2 = pattern(40, 2), r3 = pattern(1, 3);
	std::string long_text(300, 'd');
	struct Case {
		const char *what;
		Bytes file;
		const char *description;
		std::vector<Bytes> records;
	};
	const Case cases[] = {
		{"FUJI, baud, three data chunks, an unknown chunk",
		 cas({chunk("FUJI", 0, text("My tape")), chunk("baud", 300, {}), chunk("data", 100, r1),
		      chunk("pwms", 0, pattern(9, 0)), chunk("data", 200, r2), chunk("data", 300, r3)}),
		 "My tape", {r1, r2, r3}},
		{"a description over 255 bytes", cas({chunk("FUJI", 0, text(long_text)), chunk("data", 5, r2)}),
		 nullptr, {r2}},
		{"FUJI alone", cas({chunk("FUJI", 0, {})}), "", {}},
		{"a chunk cut short", cas({chunk("FUJI", 0, {}), chunk("data", 0, r1)}), "", {}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Bytes file = c.file;
		// Without its last 10 bytes the file holds 122 of the 132 that the chunk header promises,
		// so the block is found but cannot be read.
		if (strstr(c.what, "cut") != nullptr)
			file.resize(file.size() - 10);
		ASSERT_EQ(cassette_insert(tape("t.cas", file).c_str()), 1);
		EXPECT_EQ(cassette_is_cas, 1);
		if (c.description != nullptr) {
			EXPECT_STREQ(cassette_description, c.description);
		} else {
			EXPECT_EQ(std::string(cassette_description), long_text.substr(0, 255));
		}
		if (strstr(c.what, "cut") != nullptr) {
			// indexed, but its record cannot be read whole
			EXPECT_EQ(cassette_block_count, 1);
			EXPECT_EQ(cassette_read_record(), -1);
			continue;
		}
		EXPECT_EQ(cassette_block_count, (int)c.records.size());
		for (const Bytes &r : c.records) {
			ASSERT_EQ(cassette_read_record(), (int)r.size());
			EXPECT_EQ(Bytes(cassette_buffer, cassette_buffer + r.size()), r);
		}
		EXPECT_EQ(cassette_read_record(), -1);
	}
}

TEST_F(Cassette, WholeRecordReadsSkipWhatPassedDuringTheGap)
{
	// gaps plus durations (length x 1000 / 60 ms): 5166, 6333, 600: sums 5166, 11499, 12099
	Bytes file = cas({chunk("FUJI", 0, {}), chunk("data", 5000, pattern(10, 1)),
	                  chunk("data", 6000, pattern(20, 2)), chunk("data", 100, pattern(30, 3)),
	                  chunk("data", 50, pattern(40, 4))});
	struct Case {
		int gap;
		int length;  // of the record returned
		int next_block;
	};
	// A block is passed over once the gap reaches the running sum: 5165 still returns the first
	// record, 5166 the second, and 11600 lies between 11499 and 12099, so the third. Blocks count
	// from 1, and the current block afterwards is the one after the record read.
	const Case cases[] = {
		{0, 10, 2}, {5165, 10, 2}, {5166, 20, 3}, {11600, 30, 4}, {12099, 40, 5}, {20000, 65535, 5},
	};
	std::string path = tape("gap.cas", file);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.gap);
		ASSERT_EQ(cassette_insert(path.c_str()), 1);
		cassette_gap_ms = 0;
		cassette_add_gap(c.gap);
		EXPECT_EQ(cassette_read_record(), c.length);
		EXPECT_EQ(cassette_current_block, c.next_block);
		EXPECT_EQ(cassette_gap_ms, 0);
	}
	cassette_add_gap(-50);
	EXPECT_EQ(cassette_gap_ms, 0);
}

// The computer waited past the end of one tape; the next tape is read from its first
// record, not from wherever that wait would have taken it.
TEST_F(Cassette, AnotherTapeStartsWithoutTheGapOfTheLast)
{
	// The record lasts 250 + 132 * 1000 / 60 = 2450 ms, so a wait of 2000 still delivers it. If
	// the earlier wait were carried over to the second tape, the total of 4000 would pass its
	// first record and pattern(132, 3) would come back.
	Bytes first = cas({chunk("FUJI", 0, {}), chunk("data", 250, pattern(132, 1))});
	Bytes second = cas({chunk("FUJI", 0, {}), chunk("data", 250, pattern(132, 2)), chunk("data", 250, pattern(132, 3))});
	ASSERT_EQ(cassette_insert(tape("first.cas", first).c_str()), 1);
	cassette_add_gap(2000);
	ASSERT_EQ(cassette_read_record(), 132);
	cassette_add_gap(2000);
	EXPECT_EQ(cassette_read_record(), -1) << "past its end";
	ASSERT_EQ(cassette_insert(tape("second.cas", second).c_str()), 1);
	cassette_add_gap(2000);
	ASSERT_EQ(cassette_read_record(), 132);
	EXPECT_EQ(Bytes(cassette_buffer, cassette_buffer + 132), pattern(132, 2));
}

TEST_F(Cassette, RecordsLargerThanTheBufferAreRefused)
{
	// The largest record is 4096 bytes. A longer one is still indexed, so the count is 2, but it
	// can be neither read nor played, and a write of that length is refused too.
	Bytes file = cas({chunk("FUJI", 0, {}), chunk("data", 0, pattern(4097, 1)), chunk("data", 0, pattern(50, 2))});
	std::string path = tape("big.cas", file);
	ASSERT_EQ(cassette_insert(path.c_str()), 1);
	ASSERT_EQ(cassette_block_count, 2);
	EXPECT_EQ(cassette_read_record(), -1);

	// playback stops at the record instead of overrunning the buffer
	ASSERT_EQ(cassette_insert(path.c_str()), 1);
	cassette_set_motor(1);
	EXPECT_EQ(cassette_get_input_delay(), 0);
	EXPECT_EQ(cassette_at_end, 1);
	cassette_set_motor(0);

	Bytes exact = cas({chunk("FUJI", 0, {}), chunk("data", 0, pattern(4096, 1))});
	ASSERT_EQ(cassette_insert(tape("exact.cas", exact).c_str()), 1);
	EXPECT_EQ(cassette_read_record(), 4096);
	EXPECT_EQ(cassette_write_record(4097), -1);
}

TEST_F(Cassette, AtMost2048ChunksAreIndexed)
{
	// Two chunks more than the index takes. Record i holds the low byte of i, which shows that the
	// first 2048 are kept, in file order.
	Bytes file = chunk("FUJI", 0, {});
	for (int i = 0; i < 2050; i++) {
		Bytes c = chunk("data", 0, {(uint8_t)i});
		file.insert(file.end(), c.begin(), c.end());
	}
	ASSERT_EQ(cassette_insert(tape("many.cas", file).c_str()), 1);
	EXPECT_EQ(cassette_block_count, 2048);
	for (int i = 0; i < 2048; i++) {
		ASSERT_EQ(cassette_read_record(), 1);
		ASSERT_EQ(cassette_buffer[0], (uint8_t)i);
	}
	EXPECT_EQ(cassette_read_record(), -1);
	// the clock path runs past the table's end the same way
	ASSERT_EQ(cassette_insert(tape("many.cas", file).c_str()), 1);
	cassette_current_block = 2049;
	cassette_set_motor(1);
	EXPECT_EQ(cassette_get_input_delay(), 0);
	EXPECT_EQ(cassette_at_end, 1);
}

TEST_F(Cassette, SerialInputBitAroundAByte)
{
	// 0xA5 = 1010 0101, least significant bit first
	const int T = 5000;
	struct Case {
		int time;
		int bit;
	};
	// cassette_byte_time is the moment the byte ends, and its ten bits of about 26 ticks lie
	// before it: the start bit begins at T - 258, bit 0 at T - 233, the stop bit at T - 25. Times
	// on both sides of an edge catch a shift of one tick.
	const Case cases[] = {
		{T - 300, 1}, {T - 259, 1}, {T - 258, 0}, {T - 234, 0},  // mark, then the start bit
		{T - 233, 1}, {T - 208, 1},                              // bit 0
		{T - 207, 0}, {T - 182, 0},                              // bit 1
		{T - 181, 1}, {T - 155, 0}, {T - 129, 0}, {T - 103, 1}, {T - 77, 0},
		{T - 51, 1},  {T - 26, 1},                               // bit 7
		{T - 25, 1},  {T, 1},                                    // stop bit
	};
	ASSERT_EQ(cassette_insert(tape("t.raw", Bytes(10, 0)).c_str()), 1);
	cassette_set_motor(1);
	cassette_buffer[0] = 0xA5;
	cassette_record_pos = 0;
	cassette_byte_time = T;
	for (const Case &c : cases) {
		cassette_time = c.time;
		EXPECT_EQ(cassette_get_input_bit(), c.bit) << "T" << c.time - T;
	}
	cassette_set_motor(0);
	// This time lies inside the start bit, which reads 0 while the motor runs; with the motor off
	// the line rests at 1.
	cassette_time = T - 240;
	EXPECT_EQ(cassette_get_input_bit(), 1);
}

// Take bytes as POKEY does: wait the delay the tape asks for, one scan line at a time.
struct Received {
	int line;
	int byte;
};

std::vector<Received> play(int lines)
{
	// The delay counts down after the tape has advanced by a line, and the byte is taken on the
	// line where it reaches 0, so the first byte's line equals the initial delay. A delay of 0
	// means that nothing more is coming: the remaining lines run without adding a byte.
	std::vector<Received> got;
	int delay = cassette_get_input_delay();
	for (int line = 1; line <= lines; line++) {
		cassette_run_scanline();
		if (delay > 0 && --delay == 0) {
			got.push_back({line, cassette_get_byte()});
			delay = cassette_get_input_delay();
		}
	}
	return got;
}

TEST_F(Cassette, PlaybackOnTheTapeClock)
{
	Bytes data = pattern(200, 9);
	ASSERT_EQ(cassette_insert(tape("t.raw", data).c_str()), 1);
	cassette_set_motor(1);
	// At 15600 lines a second, 16 ms for a byte are 249 lines after truncation, 19216 ms are
	// 299769 and 276 ms are 4305. The run lasts one byte time longer than the 135 bytes need.
	std::vector<Received> got = play(299769 + 132 * 249 + 4305 + 2 * 249);
	ASSERT_GE(got.size(), 135u);
	// record 1 after the 19.216 s leader, bytes 249 lines apart; record 2 after 276 ms
	EXPECT_EQ(got[0].line, 299769);
	for (size_t i = 1; i < 132; i++)
		EXPECT_EQ(got[i].line - got[i - 1].line, 249) << i;
	EXPECT_EQ(got[132].line - got[131].line, 4305);
	EXPECT_EQ(got[133].line - got[132].line, 249);
	Bytes expect = {0x55, 0x55, 0xFC};
	expect.insert(expect.end(), data.begin(), data.begin() + 128);
	for (size_t i = 0; i < expect.size(); i++)
		ASSERT_EQ(got[i].byte, expect[i]) << i;
	EXPECT_EQ(got[132].byte, 0x55);
	EXPECT_EQ(got[134].byte, 0xFA);
}

TEST_F(Cassette, CasPlaybackUsesTheChunkGaps)
{
	Bytes file = cas({chunk("FUJI", 0, {}), chunk("data", 1000, {1, 2, 3}), chunk("data", 500, {4, 5})});
	ASSERT_EQ(cassette_insert(tape("t.cas", file).c_str()), 1);
	cassette_set_motor(1);
	std::vector<Received> got = play(20000 + 10000);
	ASSERT_EQ(got.size(), 5u);
	// The 16 ms of a byte are added to the chunk's gap: 1016 ms make 15849 lines and 516 ms make
	// 8049.
	EXPECT_EQ(got[0].line, 1016 * 15600 / 1000);
	EXPECT_EQ(got[2].line - got[0].line, 2 * 249);
	EXPECT_EQ(got[3].line - got[2].line, 516 * 15600 / 1000);
	for (int i = 0; i < 5; i++)
		EXPECT_EQ(got[(size_t)i].byte, i + 1);
	EXPECT_EQ(cassette_at_end, 1);
	// the clock stops at the end
	int t = cassette_time;
	cassette_run_scanline();
	EXPECT_EQ(cassette_time, t);
}

TEST_F(Cassette, UntakenBytesAreLost)
{
	Bytes file = cas({chunk("FUJI", 0, {}), chunk("data", 0, {1, 2, 3, 4})});
	ASSERT_EQ(cassette_insert(tape("t.cas", file).c_str()), 1);
	cassette_set_motor(1);
	int delay = cassette_get_input_delay();
	// The clock alone moves the position here. The first byte is due after delay lines and the
	// third 2 * 249 lines later, at index 2.
	for (int i = 0; i < delay + 2 * 249 + 1; i++)
		cassette_run_scanline();
	// the tape went on without the computer: the third byte is playing now
	EXPECT_EQ(cassette_record_pos, 2);
	EXPECT_EQ(cassette_get_byte(), 3);
}

TEST_F(Cassette, RecordingCreatesACasFile)
{
	std::string path = dir.file("new.cas");
	// A missing file returns 0, yet its name is kept and the tape can be recorded.
	ASSERT_EQ(cassette_insert(path.c_str()), 0);
	EXPECT_STREQ(cassette_file_name, path.c_str());
	EXPECT_EQ(cassette_read_record(), -1);
	Bytes r1 = pattern(132, 4), r2 = pattern(3, 5);
	memcpy(cassette_buffer, r1.data(), r1.size());
	cassette_add_gap(3000);
	EXPECT_EQ(cassette_write_record(132), 132);
	memcpy(cassette_buffer, r2.data(), r2.size());
	// A record is stored with the gap gathered since the one before. If writing did not clear it,
	// the second chunk would carry 3260.
	cassette_add_gap(260);
	EXPECT_EQ(cassette_write_record(3), 3);
	EXPECT_EQ(cassette_written, 1);
	EXPECT_EQ(cassette_read_record(), -1);
	cassette_insert("None");
	Bytes expect = cas({chunk("FUJI", 0, {}), chunk("baud", 600, {}), chunk("data", 3000, r1), chunk("data", 260, r2)});
	EXPECT_EQ(fixture::read_file(path), expect);

	// the new file plays back
	ASSERT_EQ(cassette_insert(path.c_str()), 1);
	EXPECT_EQ(cassette_block_count, 2);
	ASSERT_EQ(cassette_read_record(), 132);
	EXPECT_EQ(Bytes(cassette_buffer, cassette_buffer + 132), r1);
}

TEST_F(Cassette, TapesThatCannotRecord)
{
	cassette_insert("None");
	EXPECT_EQ(cassette_write_record(10), -1);
	Bytes raw = pattern(300, 1);
	std::string path = tape("t.raw", raw);
	ASSERT_EQ(cassette_insert(path.c_str()), 1);
	EXPECT_EQ(cassette_write_record(10), -1);
	// an existing CAS is open for reading only: the append falls short
	Bytes file = cas({chunk("FUJI", 0, {}), chunk("data", 0, {1})});
	std::string cas_path = tape("t.cas", file);
	ASSERT_EQ(cassette_insert(cas_path.c_str()), 1);
	EXPECT_NE(cassette_write_record(10), 10);
	cassette_insert("None");
	EXPECT_EQ(fixture::read_file(path), raw);
	EXPECT_EQ(fixture::read_file(cas_path), file);
	// an empty file is a new tape
	std::string empty = tape("empty.cas", {});
	// The result is 1 because the file exists, unlike the 0 for a missing name.
	ASSERT_EQ(cassette_insert(empty.c_str()), 1);
	EXPECT_EQ(cassette_write_record(1), 1);
}

TEST_F(Cassette, Options)
{
	std::string path = tape("opt.cas", cas({chunk("FUJI", 0, text("x")), chunk("data", 0, {1})}));
	struct Case {
		std::vector<std::string> args;
		std::vector<std::string> left;
		const char *name;
		int hold;
	};
	// cassette_init takes its own options and their file names out of the arguments and lowers the
	// count, while -x and -help stay. The hold flag is set only if the tape to boot could be
	// inserted, so the missing file leaves 0. A null name is not compared.
	const Case cases[] = {
		{{"-tape", path, "-x"}, {"-x"}, path.c_str(), 0},
		{{"-boottape", path}, {}, path.c_str(), 1},
		{{"-boottape", dir.file("missing.cas")}, {}, nullptr, 0},
		{{"-help"}, {"-help"}, "None", 0},
		{{"-tape"}, {}, "None", 0},
	};
	for (const Case &c : cases) {
		cassette_hold_start = 0;
		std::vector<std::string> args = {"korbelin"};
		args.insert(args.end(), c.args.begin(), c.args.end());
		std::vector<char *> v;
		for (std::string &a : args)
			v.push_back(a.data());
		v.push_back(nullptr);
		int n = (int)args.size();
		fixture::LogCapture log;
		cassette_init(&n, v.data());
		std::vector<std::string> left;
		for (int i = 1; i < n; i++)
			left.push_back(v[(size_t)i]);
		EXPECT_EQ(left, c.left);
		if (c.name != nullptr) {
			EXPECT_STREQ(cassette_file_name, c.name);
		}
		EXPECT_EQ(cassette_hold_start, c.hold);
		if (c.args[0] == "-help") {
			EXPECT_TRUE(log.contains("\t-boottape <file> Insert cassette image and boot it"));
		}
	}
	cassette_hold_start = 0;
}

TEST_F(Cassette, LeaderEscapes)
{
	// The registers start at 0xEE, so 3, 0 and 5 must come from the handler. The gap is global and
	// is cleared at the end.
	cpu_reg_a = cpu_reg_x = cpu_reg_y = 0xEE;
	cassette_handle_load_leader();
	EXPECT_EQ(cpu_reg_a, 3);
	EXPECT_EQ(cpu_reg_x, 0);
	EXPECT_EQ(cpu_reg_y, 5);
	EXPECT_EQ(cassette_gap_ms, 9600);
	cassette_handle_save_leader();
	EXPECT_EQ(cassette_gap_ms, 19200);
	cassette_gap_ms = 0;
}

} // namespace

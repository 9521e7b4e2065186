// The serial bus byte by byte with its delays, and the SIOV replacement: statuses
// across drives and byte counts, the boot delay, sectors written in place, tape records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/cpu.h"
#include "core/memory.h"
#include "display/antic.h"
#include "io/cassette.h"
#include "io/pokey.h"
#include "io/sio.h"
#include "tests/support/disk_images.h"
#include "tests/support/machine_fixture.h"

using fixture::Bytes;

namespace {

// SD lets sector offsets be worked out simply, while DD has its boot sectors in 256-byte slots, so
// the two also differ in layout.
const fixture::DiskGeometry SD = {true, 128, 720, SIO_BOOT_LAYOUT_PACKED, false};
const fixture::DiskGeometry DD = {true, 256, 720, SIO_BOOT_LAYOUT_SLOTS, false};

// Plays the part of the computer on the serial bus. Drive 1 holds a 128-byte disk, and a test
// sends a command frame, then fetches the answer byte by byte together with the delays set for
// POKEY.
class Bus : public ::testing::Test {
protected:
	void SetUp() override
	{
		sio_init(nullptr, nullptr);
		saved_patch = sio_patch_enabled;
		// Index 2 is AUDF3, which sets the time between data bytes. 40 gives the 8 scan lines most
		// checks here rely on.
		pokey_audf[2] = 40;
		pokey_serin_delay = 0;
		sd = fixture::make_disk(SD);
		d1 = fixture::write_bytes(dir.file("d1.atr"), sd);
		ASSERT_EQ(sio_mount(1, d1.c_str(), 0), 1);
	}
	void TearDown() override
	{
		sio_exit();
		sio_patch_enabled = saved_patch;
		cassette_insert("None");
	}
	// command line down, the five bytes, command line up
	void command(int device, int cmd, int sector)
	{
		// Device, command and the sector with its low byte first; the checksum covers these four
		// bytes.
		uint8_t frame[5] = {(uint8_t)device, (uint8_t)cmd, (uint8_t)sector, (uint8_t)(sector >> 8), 0};
		frame[4] = sio_compute_checksum(frame, 4);
		sio_set_command_line(1);
		for (uint8_t b : frame)
			sio_put_byte(b);
		sio_set_command_line(0);
	}
	// fetch as POKEY does; each byte with the delay set for the next one
	struct Got {
		int byte, delay;
	};
	std::vector<Got> fetch(int n)
	{
		std::vector<Got> got;
		for (int i = 0; i < n; i++) {
			// -1 is a mark: if it is still there after the fetch, the drive has set no delay and
			// no byte follows.
			pokey_serin_delay = -1;
			int b = sio_get_byte();
			got.push_back({b, pokey_serin_delay});
		}
		return got;
	}
	void send_frame(const Bytes &data, bool good_checksum = true)
	{
		for (uint8_t b : data)
			sio_put_byte(b);
		uint8_t sum = sio_compute_checksum(data.data(), (int)data.size());
		// Flipping one bit is enough for a checksum that cannot match.
		sio_put_byte(good_checksum ? sum : sum ^ 1);
	}
	fixture::TempDir dir;
	Bytes sd;
	std::string d1;
	int saved_patch = 1;
};

// A full read answer has 131 bytes: 'A', the completion byte, 128 data bytes and their checksum.
// The delay stored with a byte is the wait for the one after it.
TEST_F(Bus, SectorReadExchangeAndBootDelay)
{
	command(0x31, 0x52, 1);
	EXPECT_EQ(sio_bus_state, SIO_BUS_EXECUTE);
	EXPECT_EQ(pokey_serin_delay, 44);
	EXPECT_EQ(pokey_serout_delay, 8);
	std::vector<Got> got = fetch(131);
	EXPECT_EQ(got[0].byte, 'A');
	EXPECT_EQ(got[0].delay, 32);
	EXPECT_EQ(got[1].byte, 'C');
	EXPECT_EQ(got[1].delay, 8);
	Bytes sector1 = fixture::numbered_sector(1, 128);
	for (int i = 0; i < 128; i++) {
		EXPECT_EQ(got[(size_t)i + 2].byte, sector1[(size_t)i]) << i;
		// The wait between the last data byte and the checksum is left unchecked.
		if (i < 127) {
			EXPECT_EQ(got[(size_t)i + 2].delay, 8) << i;
		}
	}
	EXPECT_EQ(got[130].byte, sio_compute_checksum(sector1.data(), 128));
	EXPECT_EQ(got[130].delay, -1);  // nothing follows
	EXPECT_EQ(sio_bus_state, SIO_BUS_IDLE);
	EXPECT_EQ(sio_led_frames, 10);
	EXPECT_EQ(sio_led_drive, 1);

	// a second read of sector 1 waits 3200 lines more; sector 2 in between removes the wait
	struct Case {
		int sector, ack_delay;
	};
	// 3232 is the usual 32 lines plus 3200. The exchange above already read sector 1, so the first
	// row waits. After sector 2 the next read of sector 1 is quick, and the one after that waits
	// again.
	const Case cases[] = {{1, 3232}, {1, 3232}, {2, 32}, {1, 32}, {1, 3232}};
	for (const Case &c : cases) {
		command(0x31, 0x52, c.sector);
		got = fetch(1);
		EXPECT_EQ(got[0].byte, 'A');
		EXPECT_EQ(got[0].delay, c.ack_delay) << c.sector;
		// Fetching the other 130 bytes ends the exchange, so the next command finds an idle bus.
		fetch(130);
	}
}

TEST_F(Bus, DataByteIntervalFollowsAudf3)
{
	struct Case {
		int audf3, lines;
	};
	// The rows fit AUDF3 / 5 rounded up, with at least one line: 8 / 5 = 1.6 gives 2, 16 / 5 = 3.2
	// gives 4, and 0 gives 1.
	const Case cases[] = {{40, 8}, {8, 2}, {16, 4}, {10, 2}, {0, 1}, {255, 51}};
	for (const Case &c : cases) {
		pokey_audf[2] = (uint8_t)c.audf3;
		// Sector 9 keeps the extra wait of sector 1 out of the picture.
		command(0x31, 0x52, 9);
		std::vector<Got> got = fetch(4);
		EXPECT_EQ(got[1].delay, 8);  // completion byte to the first data byte
		EXPECT_EQ(got[2].delay, c.lines) << c.audf3;
		EXPECT_EQ(got[3].delay, c.lines) << c.audf3;
		fetch(127);
		EXPECT_EQ(sio_bus_state, SIO_BUS_IDLE);
	}
}

// The drive acknowledges twice, first the command and then the data frame, before it sends 'C'. By
// that time the sector is in the file.
TEST_F(Bus, SectorWriteExchange)
{
	Bytes data(128, 0x5C);
	command(0x31, 0x57, 10);
	std::vector<Got> got = fetch(1);
	EXPECT_EQ(got[0].byte, 'A');
	EXPECT_EQ(sio_bus_state, SIO_BUS_RECEIVE_FRAME);
	EXPECT_EQ(sio_led_frames, 10);
	EXPECT_EQ(sio_led_writing, 1);
	send_frame(data);
	EXPECT_EQ(sio_bus_state, SIO_BUS_SEND_REPLY);
	EXPECT_EQ(pokey_serin_delay, 44);
	got = fetch(2);
	EXPECT_EQ(got[0].byte, 'A');
	EXPECT_EQ(got[0].delay, 8);
	EXPECT_EQ(got[1].byte, 'C');
	EXPECT_EQ(sio_bus_state, SIO_BUS_IDLE);
	Bytes expect = sd;
	memcpy(expect.data() + fixture::sector_offset(SD, 10), data.data(), 128);
	EXPECT_EQ(fixture::read_file(d1), expect);

	// a wrong checksum gets 'E' alone and writes nothing
	command(0x31, 0x50, 11);
	fetch(1);
	send_frame(Bytes(128, 0x77), false);
	got = fetch(1);
	EXPECT_EQ(got[0].byte, 'E');
	EXPECT_EQ(sio_bus_state, SIO_BUS_IDLE);
	EXPECT_EQ(fixture::read_file(d1), expect);
}

TEST_F(Bus, OtherAnswers)
{
	// Drive 1 holds the 128-byte disk, drive 4 the 256-byte one, drive 2 is empty, and drives 3
	// and 5 stay off.
	std::string dd = fixture::write_bytes(dir.file("dd.atr"), fixture::make_disk(DD));
	ASSERT_EQ(sio_mount(4, dd.c_str(), 0), 1);
	sio_mount(2, d1.c_str(), 1);
	sio_dismount(2);
	uint8_t status[4] = {0x10, 0xFF, 0x01, 0x00};
	uint8_t empty_status[4] = {0x10, 0x7F, 0x01, 0x00};
	struct Case {
		const char *what;
		int device, cmd, sector;
		Bytes expect;  // every byte the drive sends
	};
	// The checksum covers the data only, not the 'A' and the result byte before it.
	auto frame = [](std::initializer_list<int> head, const Bytes &data) {
		Bytes b;
		for (int h : head)
			b.push_back((uint8_t)h);
		b.insert(b.end(), data.begin(), data.end());
		b.push_back(sio_compute_checksum(data.data(), (int)data.size()));
		return b;
	};
	// A failed read still sends a full data frame, filled with zeros, while an unknown command
	// gets a lone 'E'. The status rows come before the failed reads of the same drives, which
	// would add 0x04 to the first status byte.
	const Case cases[] = {
		{"status", 0x31, 0x53, 0, frame({'A', 'C'}, Bytes(status, status + 4))},
		{"status of an empty drive", 0x32, 0x53, 0, frame({'A', 'C'}, Bytes(empty_status, empty_status + 4))},
		{"read from an empty drive: no stale bytes", 0x32, 0x52, 5, frame({'A', 'N'}, Bytes(128, 0))},
		{"read past the end", 0x31, 0x52, 721, frame({'A', 'E'}, Bytes(128, 0))},
		{"PERCOM read", 0x34, 0x4E, 0, frame({'A', 'C'}, {40, 1, 0, 18, 0, 4, 1, 0, 1, 0xC0, 0, 0})},
		{"256-byte sector", 0x34, 0xD2, 300, frame({'A', 'C'}, fixture::numbered_sector(300, 256))},
		{"unknown command", 0x31, 0x99, 0, {'E'}},
		{"another device", 0x40, 0x52, 1, {}},
		{"an off drive does not answer", 0x33, 0x52, 1, {}},
		{"an off drive does not answer a status request", 0x35, 0x53, 0, {}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// Set to 0 so that a silent device can be recognised: the delay must still be 0
		// afterwards, as no byte was announced.
		pokey_serin_delay = 0;
		command(c.device, c.cmd, c.sector);
		if (c.expect.empty()) {
			EXPECT_EQ(sio_bus_state, SIO_BUS_IDLE);
			EXPECT_EQ(pokey_serin_delay, 0);
			continue;
		}
		std::vector<Got> got = fetch((int)c.expect.size());
		for (size_t i = 0; i < c.expect.size(); i++)
			EXPECT_EQ(got[i].byte, c.expect[i]) << i;
		EXPECT_EQ(sio_bus_state, SIO_BUS_IDLE);
	}
}

// The PERCOM block changes only the configured geometry, 40 x 26 = 1040 sectors. The format
// command then builds the image from it, and only after that does the sector count of the image
// follow.
TEST_F(Bus, FormatAndPercomWrite)
{
	command(0x31, 0x4F, 0);
	EXPECT_EQ(fetch(1)[0].byte, 'A');
	send_frame({40, 1, 0, 26, 0, 4, 0, 128, 1, 0xC0, 0, 0});
	std::vector<Got> got = fetch(2);
	EXPECT_EQ(got[0].byte, 'A');
	EXPECT_EQ(got[1].byte, 'C');
	EXPECT_EQ(sio_percom_sector_count[0], 1040);

	command(0x31, 0x21, 0);
	got = fetch(2);
	EXPECT_EQ(got[0].byte, 'A');
	EXPECT_EQ(got[0].delay, 8);
	EXPECT_EQ(got[1].byte, 'C');
	got = fetch(129);
	for (int i = 0; i < 128; i++)
		EXPECT_EQ(got[(size_t)i].byte, 0xFF);
	EXPECT_EQ(got[128].byte, sio_compute_checksum(Bytes(128, 0xFF).data(), 128));
	EXPECT_EQ(sio_bus_state, SIO_BUS_IDLE);
	// 1040 x 128 = 133120 bytes are 0x2080 paragraphs, stored low byte first.
	Bytes blank(16 + 1040 * 128, 0);
	memcpy(blank.data(), "\x96\x02\x80\x20\x80\x00", 6);
	EXPECT_EQ(fixture::read_file(d1), blank);
	EXPECT_EQ(sio_sector_count[0], 1040);
}

// Lowering and raising the line without a byte is no error and logs nothing. Raising it after two
// of the five bytes drops the frame, and lowering it during an answer breaks that answer off and
// begins a new command.
TEST_F(Bus, CommandLineStates)
{
	fixture::LogCapture log;
	sio_set_command_line(1);
	sio_set_command_line(0);
	EXPECT_EQ(sio_bus_state, SIO_BUS_IDLE);
	EXPECT_TRUE(log.lines().empty());

	sio_set_command_line(1);
	sio_put_byte(0x31);
	sio_put_byte(0x52);
	sio_set_command_line(0);
	EXPECT_TRUE(log.contains("Command frame 02 unfinished."));
	EXPECT_EQ(sio_bus_state, SIO_BUS_IDLE);

	command(0x31, 0x52, 3);
	// Three of the 131 bytes are taken, so the drive is still sending when the line goes down.
	fetch(3);
	sio_set_command_line(1);
	EXPECT_TRUE(log.contains("Unexpected command frame at state 3."));
	EXPECT_EQ(sio_bus_state, SIO_BUS_COMMAND);
	sio_set_command_line(0);

	// bytes outside an exchange are ignored
	sio_put_byte(0x31);
	EXPECT_EQ(sio_bus_state, SIO_BUS_IDLE);
	EXPECT_EQ(sio_get_byte(), 0);
}

// With the patch on, the motor line does nothing on the bus. With it off, the motor starts the
// tape and the bus takes its bytes from there.
TEST_F(Bus, TapeMotorFeedsTheTape)
{
	fixture::Bytes file = {'F', 'U', 'J', 'I', 0, 0, 0, 0, 'd', 'a', 't', 'a', 2, 0, 0, 0, 0x55, 0x66};
	ASSERT_EQ(cassette_insert(fixture::write_bytes(dir.file("t.cas"), file).c_str()), 1);
	sio_patch_enabled = 1;
	sio_set_tape_motor(1);
	EXPECT_EQ(sio_bus_state, SIO_BUS_IDLE);
	EXPECT_EQ(cassette_motor, 0);

	sio_patch_enabled = 0;
	sio_set_tape_motor(1);
	EXPECT_EQ(sio_bus_state, SIO_BUS_TAPE);
	EXPECT_EQ(cassette_motor, 1);
	// 16 ms at 15600 lines a second are 249.6 lines, cut to 249 by the integer division.
	EXPECT_EQ(pokey_serin_delay, 16 * 15600 / 1000);
	// Moves the tape clock to the moment the byte is due, which would otherwise need the emulation
	// to run.
	cassette_time = cassette_byte_time;
	EXPECT_EQ(sio_get_byte(), 0x55);
	EXPECT_EQ(pokey_serin_delay, 249);
	cassette_time = cassette_byte_time;
	EXPECT_EQ(sio_get_byte(), 0x66);
	sio_set_tape_motor(0);
	EXPECT_EQ(sio_bus_state, SIO_BUS_IDLE);
	EXPECT_EQ(cassette_motor, 0);
	EXPECT_EQ(pokey_serin_delay, 0);
}

// --- SIOV ---

const uint16_t BUF = 0x4000;

// Calls the SIOV replacement directly, without an OS. Added to drive 1 are an empty drive 2, a
// 256-byte disk in drive 4 and a protected one in drive 5, while drive 3 stays off.
class Siov : public Bus {
protected:
	void SetUp() override
	{
		Bus::SetUp();
		// Marks 0x3000 to 0x5FFF as plain RAM, so that data sent to BUF at 0x4000 arrives in
		// mem_ram.
		memset(mem_attrib + 0x3000, MEM_ATTR_RAM, 0x3000);
		memset(mem_ram + BUF, 0xAA, 0x1000);
		// The delay is global and may be left over from an earlier read of sector 1.
		sio_boot_delay = 0;
		dd = fixture::make_disk(DD);
		d4 = fixture::write_bytes(dir.file("d4.atr"), dd);
		ASSERT_EQ(sio_mount(4, d4.c_str(), 0), 1);
		std::string ro = fixture::write_bytes(dir.file("ro.atr"), fixture::make_disk({true, 128, 720, 0, true}));
		ASSERT_EQ(sio_mount(5, ro.c_str(), 0), 1);
		sio_mount(2, d1.c_str(), 1);
		sio_dismount(2);
	}
	// Fills the OS's device control block at 0x300 as a program would and returns the Y register,
	// where SIOV leaves its status. Tape calls need their own second aux byte; with -1 that byte
	// is the high half of the sector number.
	int call(int device, int unit, int cmd, int count, int sector, int aux2 = -1)
	{
		mem_ram[0x300] = (uint8_t)device;
		mem_ram[0x301] = (uint8_t)unit;
		mem_ram[0x302] = (uint8_t)cmd;
		mem_ram[0x303] = 0;
		mem_ram[0x304] = (uint8_t)BUF;
		mem_ram[0x305] = (uint8_t)(BUF >> 8);
		mem_ram[0x308] = (uint8_t)count;
		mem_ram[0x309] = (uint8_t)(count >> 8);
		mem_ram[0x30A] = (uint8_t)sector;
		mem_ram[0x30B] = (uint8_t)(aux2 >= 0 ? aux2 : sector >> 8);
		// CRITIC, A and P start with values the call has to change, so that leaving them alone
		// would be noticed.
		mem_ram[0x42] = 1;
		// The address right behind the escape at 0xE459. A finished call leaves it there, and a
		// call that must wait sets it back to run the escape again.
		cpu_reg_pc = 0xE45B;
		cpu_reg_a = 0x77;
		cpu_reg_p = 0x00;
		sio_handle_siov();
		return cpu_reg_y;
	}
	Bytes buffer(int n) const { return Bytes(mem_ram + BUF, mem_ram + BUF + n); }
	Bytes dd;
	std::string d4;
};

TEST_F(Siov, StatusesAcrossDrivesAndByteCounts)
{
	uint8_t st[4] = {0x10, 0xFF, 0x01, 0x00};
	struct Case {
		const char *what;
		int device, unit, cmd, count, sector;
		int status;
		Bytes buffer;  // expected at BUF (empty: left as it was)
	};
	// An empty drive gives 144, an absent or off one 138, and a refused sector or wrong byte count
	// 146. The rows are in order: the status that expects 0x14 relies on the failed requests to
	// drive 1 before it.
	const Case cases[] = {
		{"read", 0x31, 1, 0x52, 128, 5, 1, fixture::numbered_sector(5, 128)},
		{"read, high speed command", 0x31, 1, 0xD2, 128, 720, 1, fixture::numbered_sector(720, 128)},
		{"status", 0x31, 1, 0x53, 4, 0, 1, Bytes(st, st + 4)},
		{"read a boot sector of a 256 disk", 0x31, 4, 0x52, 128, 3, 1, fixture::numbered_sector(3, 128)},
		{"read a 256-byte sector", 0x31, 4, 0x52, 256, 4, 1, fixture::numbered_sector(4, 256)},
		{"wrong byte count", 0x31, 4, 0x52, 128, 4, 146, {}},
		{"empty drive", 0x31, 2, 0x52, 128, 5, 144, {}},
		{"off drive", 0x31, 3, 0x52, 128, 5, 138, {}},
		{"sector 0", 0x31, 1, 0x52, 128, 0, 146, {}},
		{"sector 721", 0x31, 1, 0x52, 128, 721, 146, {}},
		{"write-protected", 0x31, 5, 0x57, 128, 5, 146, {}},
		{"status with DBYT 3", 0x31, 1, 0x53, 3, 0, 146, {}},
		{"status after a failed request", 0x31, 1, 0x53, 4, 0, 1, {0x14, 0xFF, 0x01, 0x00}},
		{"status of an off drive: no stale bytes", 0x31, 3, 0x53, 4, 0, 138, Bytes(4, 0)},
		{"PERCOM", 0x31, 4, 0x4E, 12, 0, 1, {40, 1, 0, 18, 0, 4, 1, 0, 1, 0xC0, 0, 0}},
		{"PERCOM with DBYT 11", 0x31, 4, 0x4E, 11, 0, 146, {}},
		{"PERCOM of an off drive", 0x31, 3, 0x4E, 12, 0, 138, {}},
		{"unknown command", 0x31, 1, 0x99, 128, 1, 144, {}},
		{"unit 0", 0x31, 0, 0x52, 128, 1, 138, {}},
		{"unit 9", 0x31, 9, 0x52, 128, 1, 138, {}},
		{"another device", 0x40, 1, 0x52, 128, 1, 138, {}},
		{"tape, unknown command", 0x60, 1, 0x53, 4, 0, 144, {}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		memset(mem_ram + BUF, 0xAA, 0x1000);
		int status = call(c.device, c.unit, c.cmd, c.count, c.sector);
		EXPECT_EQ(status, c.status);
		EXPECT_EQ(mem_ram[0x303], c.status);
		// The negative flag follows bit 7 of the status, so a caller can branch on an error at
		// once: 138 and above set it, 1 does not.
		EXPECT_EQ((cpu_reg_p & 0x80) != 0, c.status >= 128);
		EXPECT_EQ(cpu_reg_p & 0x01, 0x01);
		EXPECT_EQ(cpu_reg_a, 0);
		EXPECT_EQ(mem_ram[0x42], 0);
		EXPECT_EQ(cpu_reg_pc, 0xE45B);
		if (c.buffer.empty()) {
			EXPECT_EQ(buffer(256), Bytes(256, 0xAA));
		} else {
			EXPECT_EQ(buffer((int)c.buffer.size()), c.buffer);
		}
	}
}

// The replacement does not block while it waits: it returns with the program counter on the
// escape, so the CPU comes back and the machine runs on meanwhile.
TEST_F(Siov, BootSectorReadsAre3200LinesApart)
{
	EXPECT_EQ(call(0x31, 1, 0x52, 128, 1), 1);
	EXPECT_EQ(sio_boot_delay, 3200);
	int polls = 0;
	mem_ram[0x303] = 0x55;
	for (;;) {
		// The wait is counted in scan lines, so the line has to change with each poll for the
		// count to go down.
		antic_ypos = (polls + 1) % 312;
		cpu_reg_y = 0x99;
		call(0x31, 1, 0x52, 128, 1);
		if (cpu_reg_pc != 0xE459)
			break;
		// waiting touches nothing else
		EXPECT_EQ(cpu_reg_y, 0x99);
		EXPECT_EQ(cpu_reg_a, 0x77);
		polls++;
		// Stops the loop if the wait never ends.
		ASSERT_LT(polls, 10000);
	}
	EXPECT_EQ(polls, 3200);
	EXPECT_EQ(cpu_reg_y, 1);
	// a poll on the same scan line does not count
	antic_ypos = 7;
	// The read that ended the loop started a new wait of 3200. The first call here is on a new
	// line and takes one off, the second is on the same line and takes none.
	call(0x31, 1, 0x52, 128, 1);
	call(0x31, 1, 0x52, 128, 1);
	EXPECT_EQ(sio_boot_delay, 3199);
	// reading another sector removes the wait
	EXPECT_EQ(call(0x31, 1, 0x52, 128, 2), 1);
	EXPECT_EQ(call(0x31, 1, 0x52, 128, 1), 1);
	// the bookkeeping comes before the byte count is checked
	EXPECT_EQ(call(0x31, 1, 0x52, 100, 2), 146);
	// Reading sector 2 clears the wait although the call fails with 146, and in the same way the
	// failed read of sector 1 starts it.
	EXPECT_EQ(sio_boot_delay, 0);
	EXPECT_EQ(call(0x31, 1, 0x52, 100, 1), 146);
	EXPECT_EQ(sio_boot_delay, 3200);
}

TEST_F(Siov, WritesChangeExactlyTheSector)
{
	for (int i = 0; i < 256; i++)
		mem_ram[BUF + i] = (uint8_t)(i * 3);
	// 0x57 and 0x50 both write, and the byte count has to match the sector: 128 bytes for a sector
	// of drive 4 that holds 256 are refused.
	EXPECT_EQ(call(0x31, 1, 0x57, 128, 33), 1);
	EXPECT_EQ(call(0x31, 4, 0x50, 256, 600), 1);
	EXPECT_EQ(call(0x31, 4, 0x50, 128, 600), 146);
	Bytes expect1 = sd;
	memcpy(expect1.data() + fixture::sector_offset(SD, 33), mem_ram + BUF, 128);
	Bytes expect4 = dd;
	memcpy(expect4.data() + fixture::sector_offset(DD, 600), mem_ram + BUF, 256);
	EXPECT_EQ(fixture::read_file(d1), expect1);
	EXPECT_EQ(fixture::read_file(d4), expect4);
}

TEST_F(Siov, FormatsAndPercomWrite)
{
	// DBYT 128 on a drive configured for 256: the format runs and reports 146
	EXPECT_EQ(call(0x31, 4, 0x21, 128, 0), 146);
	// The image has been rebuilt, but with the wrong byte count the sector of 0xFF is not handed
	// over.
	EXPECT_EQ(buffer(256), Bytes(256, 0xAA));
	Bytes blank(16 + 720 * 256, 0);
	memcpy(blank.data(), "\x96\x02\x00\x2d\x00\x01", 6);
	EXPECT_EQ(fixture::read_file(d4), blank);
	EXPECT_EQ(call(0x31, 4, 0x21, 256, 0), 1);
	EXPECT_EQ(buffer(256), Bytes(256, 0xFF));

	// PERCOM write then the configured format
	const uint8_t block[12] = {40, 1, 0, 26, 0, 4, 0, 128, 1, 0xC0, 0, 0};
	memcpy(mem_ram + BUF, block, 12);
	EXPECT_EQ(call(0x31, 1, 0x4F, 12, 0), 1);
	EXPECT_EQ(call(0x31, 3, 0x4F, 12, 0), 138);
	EXPECT_EQ(call(0x31, 1, 0x4F, 13, 0), 146);
	// 0xA1 is the format command 0x21 with the high speed bit, and it uses the geometry written
	// above: 40 x 26 = 1040 sectors.
	EXPECT_EQ(call(0x31, 1, 0xA1, 128, 0), 1);
	EXPECT_EQ(fixture::read_file(d1).size(), 16u + 1040 * 128);
	EXPECT_EQ(call(0x31, 1, 0x22, 128, 0), 1);
	EXPECT_EQ(call(0x31, 5, 0x22, 128, 0), 146);
	EXPECT_EQ(call(0x31, 2, 0x22, 128, 0), 144);
}

TEST_F(Siov, TapeRecords)
{
	// 131 bytes and their checksum, the length a cassette record has.
	Bytes record(132);
	for (int i = 0; i < 131; i++)
		record[(size_t)i] = (uint8_t)(i + 1);
	record[131] = sio_compute_checksum(record.data(), 131);
	Bytes bad = record;
	bad[131] ^= 1;
	Bytes file = {'F', 'U', 'J', 'I', 0, 0, 0, 0};
	// Two good records and one whose checksum is off by a bit, each with a gap of 0x00FA = 250 ms.
	for (const Bytes &r : {record, record, bad}) {
		Bytes head = {'d', 'a', 't', 'a', 132, 0, 0xFA, 0x00};
		file.insert(file.end(), head.begin(), head.end());
		file.insert(file.end(), r.begin(), r.end());
	}
	ASSERT_EQ(cassette_insert(fixture::write_bytes(dir.file("t.cas"), file).c_str()), 1);
	EXPECT_EQ(call(0x60, 1, 0x52, 131, 0, 1), 1);
	EXPECT_EQ(buffer(131), Bytes(record.begin(), record.begin() + 131));
	EXPECT_EQ(cassette_gap_ms, 0);
	memset(mem_ram + BUF, 0xAA, 256);
	// A failed read uses up its record: this call takes the second one and the next call the bad
	// third one, so the one after that is past the end. The buffer stays as it was throughout.
	EXPECT_EQ(call(0x60, 1, 0x52, 130, 0, 1), 146);  // wrong DBYT
	EXPECT_EQ(call(0x60, 1, 0x52, 131, 0, 1), 146);  // bad checksum
	EXPECT_EQ(buffer(131), Bytes(131, 0xAA));
	EXPECT_EQ(call(0x60, 1, 0x52, 131, 0, 1), 146);  // past the end
	EXPECT_EQ(call(0x60, 1, 0x52, 4096, 0, 1), 146); // does not fit with its checksum

	// a chunk larger than the record buffer is refused, and the tape goes on after it
	Bytes big = {'F', 'U', 'J', 'I', 0, 0, 0, 0, 'd', 'a', 't', 'a', 0x01, 0x10, 0xFA, 0x00};
	big.resize(big.size() + 4097, 0x55);
	Bytes head = {'d', 'a', 't', 'a', 132, 0, 0xFA, 0x00};
	big.insert(big.end(), head.begin(), head.end());
	big.insert(big.end(), record.begin(), record.end());
	ASSERT_EQ(cassette_insert(fixture::write_bytes(dir.file("big.cas"), big).c_str()), 1);
	EXPECT_EQ(call(0x60, 1, 0x52, 131, 0, 1), 146);
	EXPECT_EQ(call(0x60, 1, 0x52, 131, 0, 1), 1);
	EXPECT_EQ(buffer(131), Bytes(record.begin(), record.begin() + 131));

	std::string out = dir.file("new.cas");
	cassette_insert(out.c_str());
	for (int i = 0; i < 200; i++)
		mem_ram[BUF + i] = (uint8_t)(0x40 + i);
	// The last argument picks the gap written before the record: 0 gives 0x0BB8 = 3000 ms and 1
	// gives 0x0104 = 260 ms.
	EXPECT_EQ(call(0x60, 1, 0x57, 131, 0, 0), 1);
	EXPECT_EQ(call(0x60, 1, 0x57, 4096, 0, 0), 146);
	EXPECT_EQ(call(0x60, 1, 0x57, 2, 0, 1), 1);
	// Taking the tape out closes the file, so it is complete when read back. The refused write of
	// 4096 bytes must have left nothing in it.
	cassette_insert("None");
	Bytes w1(mem_ram + BUF, mem_ram + BUF + 131);
	w1.push_back(sio_compute_checksum(w1.data(), 131));
	Bytes w2(mem_ram + BUF, mem_ram + BUF + 2);
	w2.push_back(sio_compute_checksum(w2.data(), 2));
	Bytes expect = {'F', 'U', 'J', 'I', 0, 0, 0, 0, 'b', 'a', 'u', 'd', 0, 0, 0x58, 0x02,
	                'd', 'a', 't', 'a', 132, 0, 0xB8, 0x0B};
	expect.insert(expect.end(), w1.begin(), w1.end());
	Bytes head2 = {'d', 'a', 't', 'a', 3, 0, 0x04, 0x01};
	expect.insert(expect.end(), head2.begin(), head2.end());
	expect.insert(expect.end(), w2.begin(), w2.end());
	EXPECT_EQ(fixture::read_file(out), expect);
}

} // namespace

// The free XL/XE OS boots disk images and tapes whose boot code (tests/asm) leaves a
// marker: through the SIOV escape, and with the patch off through the OS's own serial
// routine on the emulated bus.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/machine.h"
#include "core/memory.h"
#include "display/gtia.h"
#include "io/cassette.h"
#include "io/sio.h"
#include "tests/support/disk_images.h"
#include "tests/support/headless_machine.h"

using fixture::Bytes;

namespace {

// An upper limit only: run_until stops as soon as the marker appears, so the full count is spent
// only by a boot that fails.
const int BOOT_FRAMES = 1500;

// The program file is exactly three boot sectors long, and they stay at 128 bytes each even when
// the disk has 256-byte sectors. The size check is an EXPECT because ASSERT cannot be used in a
// function that returns a value.
Bytes boot_disk(const char *program, int sector_size)
{
	Bytes boot = fixture::read_file(fixture::asm_path(program));
	EXPECT_EQ(boot.size(), 384u);
	fixture::DiskGeometry disk = {true, sector_size, 720, SIO_BOOT_LAYOUT_PACKED, false};
	std::map<int, Bytes> sectors;
	// Sector 1 takes bytes 0 to 127, sector 2 bytes 128 to 255 and sector 3 bytes 256 to 383.
	for (int s = 1; s <= 3; s++)
		sectors[s] = Bytes(boot.begin() + (s - 1) * 128, boot.begin() + s * 128);
	for (int s = 4; s <= 720; s++)
		sectors[s] = fixture::numbered_sector(s, sector_size);
	return fixture::make_disk(disk, sectors);
}

// Every sector coded whole, one chain in one pass (density 0).
Bytes as_dcm(const Bytes &atr)
{
	// The sectors follow one another from 1 without a gap, so no sector number stands between
	// them: each is the byte 0xC7 and its 128 bytes, and 0x45 ends the pass.
	Bytes dcm = {0xFA, 0x81, 0x01, 0x00};
	for (int s = 1; s <= 720; s++) {
		dcm.push_back(0xC7);
		// Sector 4 starts at 16 + 384 = 400. Each sector is taken as 128 bytes, so only a 128-byte
		// ATR may be passed in.
		long at = 16 + (s <= 3 ? (s - 1) * 128 : 384 + (long)(s - 4) * 128);
		dcm.insert(dcm.end(), atr.begin() + at, atr.begin() + at + 128);
	}
	dcm.push_back(0x45);
	return dcm;
}

// what becomes part of the test name, so it must be unique and made of letters, digits and
// underscores.
struct BootCase {
	const char *what;
	const char *program;
	int sector_size;
	const char *file_kind;  // "atr", "gz" or "dcm"
	int patch;
};

class DiskBoot : public ::testing::TestWithParam<BootCase> {};

// The boot code reads sector 4 through SIOV and leaves its findings from 0x601 on, with 0xA5 at
// 0x600 as the sign that it ran. The container and the transfer path vary, and the findings have
// to be the same.
TEST_P(DiskBoot, BootSectorRunsAndReadsSector4)
{
	const BootCase &c = GetParam();
	fixture::HeadlessMachine machine(fixture::xl_with_free_roms(false));
	Bytes atr = boot_disk(c.program, c.sector_size);
	Bytes file = atr;
	if (strcmp(c.file_kind, "gz") == 0)
		file = fixture::gzip_bytes(atr);
	else if (strcmp(c.file_kind, "dcm") == 0)
		file = as_dcm(atr);
	std::string path = fixture::write_bytes(machine.home().file(std::string("boot.") + c.file_kind), file);

	sio_patch_enabled = c.patch;
	ASSERT_EQ(machine_setup(), 1);
	ASSERT_EQ(sio_mount(1, path.c_str(), 0), 1);
	machine_cold_start();

	bool booted = machine.run_until([&] { return machine.peek(0x600) == 0xA5; }, BOOT_FRAMES);
	// The switch is a global that later tests share, so it is set back before the ASSERT, which
	// may leave the test.
	sio_patch_enabled = 1;
	ASSERT_TRUE(booted) << "no marker; bus state " << sio_bus_state;
	EXPECT_EQ(machine.peek(0x601), 1);  // SIOV status of the sector-4 read
	EXPECT_EQ(machine.peek(0x602), 4);
	// This is the one finding that depends on the sector size: 4 on the 256-byte disk, 0xEE on the
	// 128-byte one.
	EXPECT_EQ(machine.peek(0x603), c.sector_size == 256 ? 4 : 0xEE);
	EXPECT_EQ(machine.peek(0x604), 0x33);
	EXPECT_EQ(machine.peek(0x605), 3);
	sio_exit();
	// Booting must leave the file as it was, also when it is a packed one that had to be expanded
	// for the mount.
	EXPECT_EQ(fixture::read_file(path), file);
}

// Four images, each booted once with the patch and once over the bus.
INSTANTIATE_TEST_SUITE_P(
    FreeXlOs, DiskBoot,
    ::testing::Values(BootCase{"sd_patch", "boot_sd", 128, "atr", 1}, BootCase{"dd_patch", "boot_dd", 256, "atr", 1},
                      BootCase{"gz_patch", "boot_sd", 128, "gz", 1}, BootCase{"dcm_patch", "boot_sd", 128, "dcm", 1},
                      BootCase{"sd_bus", "boot_sd", 128, "atr", 0}, BootCase{"dd_bus", "boot_dd", 256, "atr", 0},
                      BootCase{"gz_bus", "boot_sd", 128, "gz", 0}, BootCase{"dcm_bus", "boot_sd", 128, "dcm", 0}),
    [](const ::testing::TestParamInfo<BootCase> &info) { return std::string(info.param.what); });

class SiovWrite : public ::testing::TestWithParam<int> {};

// The program writes sectors 5 and 700 of drive 1 and then tries the protected drive 2. The
// parameter is the patch switch, so both paths must leave the same files and differ only in the
// error status.
TEST_P(SiovWrite, ProgramWritesSectorsInPlace)
{
	fixture::HeadlessMachine machine(fixture::xl_with_free_roms(false));
	Bytes boot = fixture::read_file(fixture::asm_path("boot_write"));
	ASSERT_EQ(boot.size(), 384u);
	fixture::DiskGeometry disk = {true, 128, 720, SIO_BOOT_LAYOUT_PACKED, false};
	Bytes d1 = fixture::make_disk(disk);
	// The three packed boot sectors lie directly behind the 16-byte header.
	std::copy(boot.begin(), boot.end(), d1.begin() + 16);
	fixture::DiskGeometry protect = disk;
	protect.write_protected = true;
	Bytes d2 = fixture::make_disk(protect);
	std::string p1 = fixture::write_bytes(machine.home().file("d1.atr"), d1);
	std::string p2 = fixture::write_bytes(machine.home().file("d2.atr"), d2);

	sio_patch_enabled = GetParam();
	ASSERT_EQ(machine_setup(), 1);
	ASSERT_EQ(sio_mount(1, p1.c_str(), 0), 1);
	ASSERT_EQ(sio_mount(2, p2.c_str(), 0), 1);
	machine_cold_start();
	bool done = machine.run_until([&] { return machine.peek(0x600) == 0xA5; }, BOOT_FRAMES);
	sio_patch_enabled = 1;
	ASSERT_TRUE(done);
	EXPECT_EQ(machine.peek(0x601), 1);
	EXPECT_EQ(machine.peek(0x602), 1);
	// the drive's 'E': the SIOV replacement reports 146, the OS's own routine its device error 144
	EXPECT_EQ(machine.peek(0x603), GetParam() ? 146 : 144);
	sio_exit();

	Bytes pattern(128);
	// The same bytes the boot program sends; the test builds them again to know what the file must
	// hold.
	for (int i = 0; i < 128; i++)
		pattern[(size_t)i] = (uint8_t)(i ^ 0x5A);
	Bytes expect = d1;
	std::copy(pattern.begin(), pattern.end(), expect.begin() + fixture::sector_offset(disk, 5));
	std::copy(pattern.begin(), pattern.end(), expect.begin() + fixture::sector_offset(disk, 700));
	EXPECT_EQ(fixture::read_file(p1), expect);
	// The refused write must leave the protected image unchanged.
	EXPECT_EQ(fixture::read_file(p2), d2);
}

INSTANTIATE_TEST_SUITE_P(FreeXlOs, SiovWrite, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<int> &info) {
	                         return std::string(info.param ? "patch" : "bus");
                         });

// GTIA hands the end of the START hold to the keyboard as one SPACE press.
bool console_hold_presses_space()
{
	// The hold asked for by -boottape is still needed by the boot that follows, so it is saved
	// here and put back. A countdown of 1 makes the next read of the console register, 0xD01F, the
	// one that ends the hold.
	int hold = cassette_hold_start;
	cassette_hold_start = 1;
	cassette_press_space = 0;
	gtia_consol_countdown = 1;
	machine_read_hardware(0xD01F);
	bool pressed = cassette_press_space == 1;
	cassette_hold_start = hold;
	cassette_press_space = 0;
	return pressed;
}

// A chunk is four id characters, the data length and a second 16-bit value, both low byte first,
// and then the data. 600 is stored as 0x58, 0x02.
Bytes cas_chunk(const char *id, unsigned aux, const Bytes &data)
{
	Bytes c = {(uint8_t)id[0], (uint8_t)id[1], (uint8_t)id[2], (uint8_t)id[3], (uint8_t)data.size(),
	           (uint8_t)(data.size() >> 8), (uint8_t)aux, (uint8_t)(aux >> 8)};
	c.insert(c.end(), data.begin(), data.end());
	return c;
}

// A record is 132 bytes: two 0x55, the type, 128 data bytes and a checksum over the 131 before it.
// Shorter data is filled up with zeros, and data beyond 128 bytes would be cut off.
Bytes tape_record(uint8_t type, const Bytes &data)
{
	Bytes r = {0x55, 0x55, type};
	r.insert(r.end(), data.begin(), data.end());
	r.resize(131, 0);
	r.push_back(sio_compute_checksum(r.data(), 131));
	return r;
}

class TapeBoot : public ::testing::TestWithParam<int> {};

// The tape holds a single boot record and an end record of type 0xFE. The machine gets it through
// the command line, so the option, the START hold and the SPACE press are tested along with the
// boot.
TEST_P(TapeBoot, BootTapeOptionBootsTheRecord)
{
	fixture::TempDir dir;
	Bytes boot = fixture::read_file(fixture::asm_path("boot_tape"));
	ASSERT_EQ(boot.size(), 128u);
	Bytes cas = cas_chunk("FUJI", 0, {});
	for (const Bytes &c : {cas_chunk("baud", 600, {}), cas_chunk("data", 20000, tape_record(0xFC, boot)),
	                       cas_chunk("data", 250, tape_record(0xFE, {}))})
		cas.insert(cas.end(), c.begin(), c.end());
	std::string path = fixture::write_bytes(dir.file("boot.cas"), cas);

	fixture::MachineSetup setup = fixture::xl_with_free_roms(false);
	setup.args = {"-boottape", path};
	fixture::HeadlessMachine machine(setup);
	EXPECT_STREQ(cassette_file_name, path.c_str());
	EXPECT_TRUE(console_hold_presses_space());
	sio_patch_enabled = GetParam();
	ASSERT_EQ(machine_setup(), 1);
	// The check above must not have used up the hold, or the cold boot would not turn to the tape.
	ASSERT_EQ(cassette_hold_start, 1);
	bool done = machine.run_until([&] { return machine.peek(0x600) == 0xA5; }, 3000);
	sio_patch_enabled = 1;
	EXPECT_TRUE(done) << "block " << cassette_current_block << " motor " << cassette_motor;
	// The cassette state is global and outlives the machine, so it is reset for the tests that
	// follow.
	cassette_hold_start = 0;
	cassette_insert("None");
}

// A program that writes "C:" through CIO onto a new tape: the OS's cassette handler asks
// SIOV to put each record (DCOMND 'P', DSTATS 0x80), and the tape file records them.
TEST(TapeThroughCio, ProgramSavesOntoANewTapeAndLoadsItBack)
{
	fixture::HeadlessMachine machine(fixture::xl_with_free_roms(false));
	Bytes program = fixture::read_file(fixture::asm_path("boot_tape_cio"));
	ASSERT_EQ(program.size(), 384u);
	std::string tape = machine.home().file("new.cas");  // does not exist yet
	// 300 bytes are 2 x 128 + 44, which makes the tape hold two full blocks and a short one.
	Bytes pattern(300);
	for (int i = 0; i < 300; i++)
		pattern[(size_t)i] = (uint8_t)(i * 7 + 3);

	// mode 0 saves, 1 loads (byte 9 of the boot record)
	auto run = [&](uint8_t mode) {
		// The mode byte is changed in the shared copy of the program and the disk is built anew,
		// so one program serves both runs.
		program[9] = mode;
		fixture::DiskGeometry geometry = {true, 128, 720, SIO_BOOT_LAYOUT_PACKED, false};
		Bytes disk = fixture::make_disk(geometry);
		std::copy(program.begin(), program.end(), disk.begin() + 16);
		std::string path = fixture::write_bytes(machine.home().file("boot.atr"), disk);
		EXPECT_EQ(sio_mount(1, path.c_str(), 0), 1);
		cassette_insert(tape.c_str());
		machine_cold_start();
		// the OS beeps and waits for a key before the tape moves: RETURN every other frame
		int frame = 0;
		bool done = machine.run_until([&] {
			// The key is passed on calls 0, 8, 16 and so on and let go on the seven between, so
			// the OS sees separate presses.
			machine.frame_with_key(frame++ % 8 == 0 ? 0x0C : MACHINE_KEY_NONE);
			return machine.peek(0x600) == 0xA5;
		}, 6000);
		EXPECT_TRUE(done) << (mode ? "load" : "save") << ": block " << cassette_current_block;
		for (uint16_t a = 0x601; a <= 0x603; a++)
			EXPECT_EQ(machine.peek(a), 1) << (mode ? "load" : "save") << " status " << std::hex << a;
	};
	// The save is meant to go through the SIOV replacement, so the patch has to be on.
	ASSERT_EQ(sio_patch_enabled, 1);
	run(0);
	cassette_insert("None");  // closes the tape

	// FUJI, baud 600, then data records of 0x55 0x55, a block type, 128 bytes, a checksum
	Bytes cas = fixture::read_file(tape);
	ASSERT_GE(cas.size(), 16u);
	EXPECT_EQ(Bytes(cas.begin(), cas.begin() + 4), Bytes({'F', 'U', 'J', 'I'}));
	// Skips the FUJI chunk by its own length, since a description may stand in it.
	size_t at = 8 + (cas[4] | cas[5] << 8);
	ASSERT_LE(at + 8, cas.size());
	EXPECT_EQ(Bytes(cas.begin() + (long)at, cas.begin() + (long)at + 8), Bytes({'b', 'a', 'u', 'd', 0, 0, 0x58, 0x02}));
	at += 8;
	Bytes data;
	int records = 0;
	while (at + 8 <= cas.size()) {
		ASSERT_EQ(Bytes(cas.begin() + (long)at, cas.begin() + (long)at + 4), Bytes({'d', 'a', 't', 'a'}));
		size_t length = cas[at + 4] | cas[at + 5] << 8;
		ASSERT_EQ(length, 132u) << "record " << records;
		ASSERT_LE(at + 8 + length, cas.size());
		Bytes record(cas.begin() + (long)at + 8, cas.begin() + (long)(at + 8 + length));
		EXPECT_EQ(record[0], 0x55);
		EXPECT_EQ(record[1], 0x55);
		EXPECT_EQ(record[131], sio_compute_checksum(record.data(), 131)) << "record " << records;
		// A short block says in its last data byte, record[130], how many bytes count, here 44.
		// Other types add no data but are still counted as records.
		if (record[2] == 0xFC)
			data.insert(data.end(), record.begin() + 3, record.begin() + 131);
		else if (record[2] == 0xFA)  // the short last block: its count in the last data byte
			data.insert(data.end(), record.begin() + 3, record.begin() + 3 + record[130]);
		records++;
		at += 8 + length;
	}
	EXPECT_EQ(at, cas.size());
	EXPECT_EQ(data, pattern);
	EXPECT_EQ(records, 4) << "two full blocks, a short one and the end-of-file record";

	// The cold start and the second run read back what the first one put on tape; the loaded bytes
	// are expected at 0x4000.
	run(1);
	EXPECT_EQ(Bytes(mem_ram + 0x4000, mem_ram + 0x4000 + 300), pattern);
	cassette_insert("None");
	sio_exit();
}

INSTANTIATE_TEST_SUITE_P(FreeXlOs, TapeBoot, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<int> &info) {
	                         return std::string(info.param ? "patch" : "bus");
                         });

} // namespace

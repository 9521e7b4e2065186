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

const int BOOT_FRAMES = 1500;

// The PIA's command line and motor lines reach the bus only once the PIA is built.
bool pia_drives_the_bus()
{
	sio_set_command_line(0);
	machine_write_hardware(0xD303, 0x34);
	bool asserted = sio_bus_state == SIO_BUS_COMMAND;
	machine_write_hardware(0xD303, 0x3C);
	sio_set_command_line(0);
	return asserted;
}

Bytes boot_disk(const char *program, int sector_size)
{
	Bytes boot = fixture::read_file(fixture::asm_path(program));
	EXPECT_EQ(boot.size(), 384u);
	fixture::DiskGeometry disk = {true, sector_size, 720, SIO_BOOT_LAYOUT_PACKED, false};
	std::map<int, Bytes> sectors;
	for (int s = 1; s <= 3; s++)
		sectors[s] = Bytes(boot.begin() + (s - 1) * 128, boot.begin() + s * 128);
	for (int s = 4; s <= 720; s++)
		sectors[s] = fixture::numbered_sector(s, sector_size);
	return fixture::make_disk(disk, sectors);
}

// Every sector coded whole, one chain in one pass (density 0).
Bytes as_dcm(const Bytes &atr)
{
	Bytes dcm = {0xFA, 0x81, 0x01, 0x00};
	for (int s = 1; s <= 720; s++) {
		dcm.push_back(0xC7);
		long at = 16 + (s <= 3 ? (s - 1) * 128 : 384 + (long)(s - 4) * 128);
		dcm.insert(dcm.end(), atr.begin() + at, atr.begin() + at + 128);
	}
	dcm.push_back(0x45);
	return dcm;
}

struct BootCase {
	const char *what;
	const char *program;
	int sector_size;
	const char *file_kind;  // "atr", "gz" or "dcm"
	int patch;
};

class DiskBoot : public ::testing::TestWithParam<BootCase> {};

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
	if (!c.patch && !pia_drives_the_bus())
		GTEST_SKIP() << "the PIA does not drive the SIO command line yet";
	ASSERT_EQ(sio_mount(1, path.c_str(), 0), 1);
	machine_cold_start();

	bool booted = machine.run_until([&] { return machine.peek(0x600) == 0xA5; }, BOOT_FRAMES);
	sio_patch_enabled = 1;
	ASSERT_TRUE(booted) << "no marker; bus state " << sio_bus_state;
	EXPECT_EQ(machine.peek(0x601), 1);  // SIOV status of the sector-4 read
	EXPECT_EQ(machine.peek(0x602), 4);
	EXPECT_EQ(machine.peek(0x603), c.sector_size == 256 ? 4 : 0xEE);
	EXPECT_EQ(machine.peek(0x604), 0x33);
	EXPECT_EQ(machine.peek(0x605), 3);
	sio_exit();
	EXPECT_EQ(fixture::read_file(path), file);
}

INSTANTIATE_TEST_SUITE_P(
    FreeXlOs, DiskBoot,
    ::testing::Values(BootCase{"sd_patch", "boot_sd", 128, "atr", 1}, BootCase{"dd_patch", "boot_dd", 256, "atr", 1},
                      BootCase{"gz_patch", "boot_sd", 128, "gz", 1}, BootCase{"dcm_patch", "boot_sd", 128, "dcm", 1},
                      BootCase{"sd_bus", "boot_sd", 128, "atr", 0}, BootCase{"dd_bus", "boot_dd", 256, "atr", 0},
                      BootCase{"gz_bus", "boot_sd", 128, "gz", 0}, BootCase{"dcm_bus", "boot_sd", 128, "dcm", 0}),
    [](const ::testing::TestParamInfo<BootCase> &info) { return std::string(info.param.what); });

class SiovWrite : public ::testing::TestWithParam<int> {};

TEST_P(SiovWrite, ProgramWritesSectorsInPlace)
{
	fixture::HeadlessMachine machine(fixture::xl_with_free_roms(false));
	Bytes boot = fixture::read_file(fixture::asm_path("boot_write"));
	ASSERT_EQ(boot.size(), 384u);
	fixture::DiskGeometry disk = {true, 128, 720, SIO_BOOT_LAYOUT_PACKED, false};
	Bytes d1 = fixture::make_disk(disk);
	std::copy(boot.begin(), boot.end(), d1.begin() + 16);
	fixture::DiskGeometry protect = disk;
	protect.write_protected = true;
	Bytes d2 = fixture::make_disk(protect);
	std::string p1 = fixture::write_bytes(machine.home().file("d1.atr"), d1);
	std::string p2 = fixture::write_bytes(machine.home().file("d2.atr"), d2);

	sio_patch_enabled = GetParam();
	ASSERT_EQ(machine_setup(), 1);
	if (!GetParam() && !pia_drives_the_bus())
		GTEST_SKIP() << "the PIA does not drive the SIO command line yet";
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
	for (int i = 0; i < 128; i++)
		pattern[(size_t)i] = (uint8_t)(i ^ 0x5A);
	Bytes expect = d1;
	std::copy(pattern.begin(), pattern.end(), expect.begin() + fixture::sector_offset(disk, 5));
	std::copy(pattern.begin(), pattern.end(), expect.begin() + fixture::sector_offset(disk, 700));
	EXPECT_EQ(fixture::read_file(p1), expect);
	EXPECT_EQ(fixture::read_file(p2), d2);
}

INSTANTIATE_TEST_SUITE_P(FreeXlOs, SiovWrite, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<int> &info) {
	                         return std::string(info.param ? "patch" : "bus");
                         });

// GTIA hands the end of the START hold to the keyboard as one SPACE press.
bool console_hold_presses_space()
{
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

Bytes cas_chunk(const char *id, unsigned aux, const Bytes &data)
{
	Bytes c = {(uint8_t)id[0], (uint8_t)id[1], (uint8_t)id[2], (uint8_t)id[3], (uint8_t)data.size(),
	           (uint8_t)(data.size() >> 8), (uint8_t)aux, (uint8_t)(aux >> 8)};
	c.insert(c.end(), data.begin(), data.end());
	return c;
}

Bytes tape_record(uint8_t type, const Bytes &data)
{
	Bytes r = {0x55, 0x55, type};
	r.insert(r.end(), data.begin(), data.end());
	r.resize(131, 0);
	r.push_back(sio_compute_checksum(r.data(), 131));
	return r;
}

class TapeBoot : public ::testing::TestWithParam<int> {};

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
	if (!console_hold_presses_space())
		GTEST_SKIP() << "GTIA does not turn the START hold into a SPACE press yet";
	sio_patch_enabled = GetParam();
	ASSERT_EQ(machine_setup(), 1);
	ASSERT_EQ(cassette_hold_start, 1);
	bool done = machine.run_until([&] { return machine.peek(0x600) == 0xA5; }, 3000);
	sio_patch_enabled = 1;
	EXPECT_TRUE(done) << "block " << cassette_current_block << " motor " << cassette_motor;
	cassette_hold_start = 0;
	cassette_insert("None");
}

INSTANTIATE_TEST_SUITE_P(FreeXlOs, TapeBoot, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<int> &info) {
	                         return std::string(info.param ? "patch" : "bus");
                         });

} // namespace

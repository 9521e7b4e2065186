// The free XL/XE OS boots disk images and tapes whose boot code (tests/asm) leaves a
// marker: through the SIOV escape, and with the patch off through the OS's own serial
// routine on the emulated bus.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/machine.h"
#include "core/memory.h"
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
	fixture::DiskSpec spec = {true, sector_size, 720, SIO_BOOT_LAYOUT_PACKED, false};
	std::map<int, Bytes> sectors;
	for (int s = 1; s <= 3; s++)
		sectors[s] = Bytes(boot.begin() + (s - 1) * 128, boot.begin() + s * 128);
	for (int s = 4; s <= 720; s++)
		sectors[s] = fixture::numbered_sector(s, sector_size);
	return fixture::make_disk(spec, sectors);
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

} // namespace

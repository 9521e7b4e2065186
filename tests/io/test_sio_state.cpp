// The drives' state section: every stored state comes back, off and empty included,
// and a missing image leaves its drive answering 'N'.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/machine.h"
#include "core/state.h"
#include "io/sio.h"
#include "tests/support/disk_images.h"
#include "tests/support/headless_machine.h"

namespace {

TEST(SioState, DrivesComeBackAsStored)
{
	fixture::HeadlessMachine machine(fixture::xl_with_free_roms(false));
	const fixture::TempDir &home = machine.home();
	fixture::Bytes disk = fixture::make_disk({true, 128, 720, SIO_BOOT_LAYOUT_PACKED, false});
	std::string a = fixture::write_bytes(home.file("a.atr"), disk);
	std::string b = fixture::write_bytes(home.file("b.atr"), disk);
	std::string c = fixture::write_bytes(home.file("c.atr"), disk);
	std::string gone = fixture::write_bytes(home.file("gone.atr"), disk);
	// D1 read-write, D2 read-only, D3 empty, D4 off, D5 an image that will vanish
	ASSERT_EQ(sio_mount(1, a.c_str(), 0), 1);
	ASSERT_EQ(sio_mount(2, b.c_str(), 1), 1);
	ASSERT_EQ(sio_mount(3, c.c_str(), 0), 1);
	sio_dismount(3);
	sio_disable_drive(4);
	ASSERT_EQ(sio_mount(5, gone.c_str(), 0), 1);
	std::string state = home.file("s.a8s");
	ASSERT_EQ(state_save_file(state.c_str(), "wb", 1), 1);

	// everything different now; names come back relative to the current directory
	sio_disable_drive(1);
	ASSERT_EQ(sio_mount(2, a.c_str(), 0), 1);
	ASSERT_EQ(sio_mount(3, b.c_str(), 0), 1);
	ASSERT_EQ(sio_mount(4, c.c_str(), 0), 1);
	sio_dismount(5);
	std::filesystem::remove(gone);

	ASSERT_EQ(state_load_file(state.c_str(), "rb"), 1);
	struct Expect {
		int status;
		std::string name;
		bool open;
	};
	const Expect expect[] = {
		{SIO_DRIVE_READ_WRITE, "a.atr", true}, {SIO_DRIVE_READ_ONLY, "b.atr", true},
		{SIO_DRIVE_NO_DISK, "Empty", false},   {SIO_DRIVE_OFF, "Off", false},
		{SIO_DRIVE_READ_WRITE, "gone.atr", false}, {SIO_DRIVE_OFF, "Off", false},
	};
	for (int unit = 0; unit < 6; unit++) {
		SCOPED_TRACE(unit + 1);
		EXPECT_EQ(sio_drive_status[unit], expect[unit].status);
		EXPECT_EQ(std::string(sio_drive_names[unit]), expect[unit].name);
		EXPECT_EQ(sio_drive_files[unit] != nullptr, expect[unit].open);
	}
	uint8_t buffer[128];
	EXPECT_EQ(sio_read_sector(0, 9, buffer), 'C');
	EXPECT_EQ(sio_read_sector(4, 9, buffer), 'N');
	EXPECT_EQ(sio_read_sector(3, 9, buffer), 0);
	sio_exit();
}

TEST(SioState, AnUnknownDriveStatusRefusesTheFile)
{
	fixture::HeadlessMachine machine(fixture::xl_with_free_roms(false));
	fixture::Bytes disk = fixture::make_disk({true, 128, 720, SIO_BOOT_LAYOUT_PACKED, false});
	std::string a = fixture::write_bytes(machine.home().file("a.atr"), disk);
	ASSERT_EQ(sio_mount(1, a.c_str(), 0), 1);
	std::string path = machine.home().file("s.a8s");
	ASSERT_EQ(state_save_file(path.c_str(), "wb", 1), 1);
	std::string content = fixture::gunzip(path);
	// header 10 bytes, machine record 18, cartridge 4: drive 1's status INT follows
	ASSERT_EQ(content[32], SIO_DRIVE_READ_WRITE);
	content[32] = 7;
	fixture::write_gzip(path, content);
	sio_disable_drive(2);
	sio_mount(3, a.c_str(), 1);
	EXPECT_EQ(state_load_file(path.c_str(), "rb"), 0);
	EXPECT_EQ(sio_drive_status[0], SIO_DRIVE_READ_WRITE);
	EXPECT_EQ(sio_drive_status[2], SIO_DRIVE_READ_ONLY);
	sio_exit();
}

} // namespace

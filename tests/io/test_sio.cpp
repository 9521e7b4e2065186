// The drives: mounting and locating sectors in generated images, the result codes,
// status frames, PERCOM blocks, formatting, writing in place, rotation.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "io/sio.h"
#include "tests/support/disk_images.h"
#include "tests/support/machine_fixture.h"

using fixture::Bytes;
using fixture::DiskGeometry;

namespace {

// The drive state sits in sio_* globals, so SetUp starts each test with sio_init and TearDown puts
// the images away with sio_exit. The directory is a member and so is destroyed only after
// TearDown, when the images in it are already closed.
class Drives : public ::testing::Test {
protected:
	void SetUp() override { sio_init(nullptr, nullptr); }
	void TearDown() override { sio_exit(); }
	// Returns the full path, which is what sio_mount takes and what sio_drive_names must show
	// afterwards. The loops below pass the same name in each case, so a case replaces the file of
	// the case before it.
	std::string image(const std::string &name, const Bytes &bytes) const
	{
		return fixture::write_bytes(dir.file(name), bytes);
	}
	fixture::TempDir dir;
};

// Read a sector and compare it with what the generator put there.
void expect_sector(int unit, int sector, const Bytes &expect)
{
	// 256 bytes hold the largest sector these images use. A 128-byte sector fills only half, so
	// the comparison runs over the length of the expected bytes.
	uint8_t buffer[256];
	// A failed ASSERT leaves this helper only, not the test that called it, so the caller carries
	// on with its next sector. The sector number in the message tells which read went wrong.
	ASSERT_EQ(sio_read_sector(unit, sector, buffer), 'C') << "sector " << sector;
	ASSERT_EQ(0, memcmp(buffer, expect.data(), expect.size())) << "sector " << sector;
}

// Two numberings meet here: sio_mount counts drives from 1, while the state arrays and the sector
// calls count units from 0. Drive 2 is therefore unit 1 throughout this test.
TEST_F(Drives, MountAndLocateGeneratedImages)
{
	// The generator builds the image from disk, and layout states separately what the mount has to
	// find out from the file alone.
	struct Case {
		const char *what;
		DiskGeometry disk;
		int layout;  // what the mount must detect
	};
	// A 720 x 256 image with packed boot sectors holds 3 x 128 + 717 x 256 = 183936 bytes, or 1437
	// units of 128, an odd number. Slots and padded both hold 720 x 256 = 184320 bytes, or 1440
	// units, so the size cannot tell these two apart and the mount has to look at the contents.
	const Case cases[] = {
		{"ATR 720 x 128", {true, 128, 720, SIO_BOOT_LAYOUT_PACKED, false}, SIO_BOOT_LAYOUT_PACKED},
		{"ATR 1040 x 128", {true, 128, 1040, SIO_BOOT_LAYOUT_PACKED, false}, SIO_BOOT_LAYOUT_PACKED},
		{"ATR 256 packed (odd units)", {true, 256, 720, SIO_BOOT_LAYOUT_PACKED, false}, SIO_BOOT_LAYOUT_PACKED},
		{"ATR 256 padded", {true, 256, 720, SIO_BOOT_LAYOUT_PADDED, false}, SIO_BOOT_LAYOUT_PADDED},
		{"ATR 256 slots", {true, 256, 720, SIO_BOOT_LAYOUT_SLOTS, false}, SIO_BOOT_LAYOUT_SLOTS},
		// 65600 paragraphs: the size needs header byte 6
		{"ATR 8200 x 128", {true, 128, 8200, SIO_BOOT_LAYOUT_PACKED, false}, SIO_BOOT_LAYOUT_PACKED},
		{"XFD 720 x 128", {false, 128, 720, SIO_BOOT_LAYOUT_PACKED, false}, SIO_BOOT_LAYOUT_PACKED},
		{"XFD 1040 x 128 (133120 bytes)", {false, 128, 1040, SIO_BOOT_LAYOUT_PACKED, false},
		 SIO_BOOT_LAYOUT_PACKED},
		{"XFD 256 slots", {false, 256, 720, SIO_BOOT_LAYOUT_SLOTS, false}, SIO_BOOT_LAYOUT_SLOTS},
		{"XFD 256 packed", {false, 256, 720, SIO_BOOT_LAYOUT_PACKED, false}, SIO_BOOT_LAYOUT_PACKED},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		std::string path = image("disk.img", fixture::make_disk(c.disk));
		// The same drive is mounted again in each case, so whatever the mount does not set anew
		// would show up as a value of the preceding image.
		ASSERT_EQ(sio_mount(2, path.c_str(), 0), 1);
		EXPECT_EQ(sio_drive_status[1], SIO_DRIVE_READ_WRITE);
		EXPECT_STREQ(sio_drive_names[1], path.c_str());
		EXPECT_EQ(sio_sector_count[1], c.disk.sector_count);
		EXPECT_EQ(sio_sector_size[1], c.disk.sector_size);
		EXPECT_EQ(sio_boot_layout[1], c.layout);
		// The configured PERCOM geometry starts out equal to that of the image. The two part only
		// when a PERCOM block is written.
		EXPECT_EQ(sio_percom_sector_count[1], c.disk.sector_count);
		EXPECT_EQ(sio_percom_sector_size[1], c.disk.sector_size);
		// Sectors 1 to 3 are the boot sectors, 4 and 5 the first ones of full size, then come one
		// from the middle and the last. The last must stay at the end of the list, because the LED
		// checks after the loop expect it as the latest read.
		for (int s : {1, 2, 3, 4, 5, c.disk.sector_count / 2, c.disk.sector_count}) {
			int size = 0;
			// No sector lies at offset -1, so a call that leaves the outputs alone fails the
			// checks.
			long offset = -1;
			sio_locate_sector(1, s, &size, &offset);
			// Boot sectors have 128 bytes on a 256-byte disk too, whatever space the layout gives
			// them in the file.
			EXPECT_EQ(size, s <= 3 ? 128 : c.disk.sector_size) << s;
			EXPECT_EQ(offset, fixture::sector_offset(c.disk, s)) << s;
			expect_sector(1, s, fixture::numbered_sector(s, size));
		}
		// The LED shows the drive number counted from 1, so unit 1 appears as 2.
		EXPECT_EQ(sio_led_drive, 2);
		EXPECT_EQ(sio_led_sector, c.disk.sector_count);
		EXPECT_EQ(sio_led_writing, 0);
	}
}

// A raw file has no header, so its length alone gives the sector size: up to 133120 bytes (1040 x
// 128) means 128-byte sectors, anything longer 256.
TEST_F(Drives, RawSizeRules)
{
	struct Case {
		long length;
		int size, count, layout;
	};
	// 133121 bytes are not a multiple of 256, so the boot sectors count as packed: 133121 - 384 =
	// 132737 holds 518 whole sectors, and 3 + 518 = 521. 133632 bytes divide evenly into 522
	// slots. 16 bytes are still accepted, as a disk with no whole sector.
	const Case cases[] = {
		{92160, 128, 720, SIO_BOOT_LAYOUT_PACKED},
		{92200, 128, 720, SIO_BOOT_LAYOUT_PACKED},  // a partial last sector is ignored
		{133120, 128, 1040, SIO_BOOT_LAYOUT_PACKED},
		{133121, 256, 521, SIO_BOOT_LAYOUT_PACKED},
		{133120 + 256 * 2, 256, 522, SIO_BOOT_LAYOUT_SLOTS},
		{16, 128, 0, SIO_BOOT_LAYOUT_PACKED},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.length);
		std::string path = dir.write("raw.xfd", (size_t)c.length, 0x11);
		ASSERT_EQ(sio_mount(1, path.c_str(), 0), 1);
		EXPECT_EQ(sio_header_size[0], 0);
		EXPECT_EQ(sio_sector_size[0], c.size);
		EXPECT_EQ(sio_sector_count[0], c.count);
		EXPECT_EQ(sio_boot_layout[0], c.layout);
	}
}

// Each bad file goes into a drive that holds a good image, which shows that a refused mount still
// throws out the old image instead of keeping it.
TEST_F(Drives, RefusedImagesLeaveTheDriveEmpty)
{
	Bytes atr = fixture::make_disk({true, 128, 720, 0, false});
	Bytes bad_size = atr;
	bad_size[4] = 0x00;
	bad_size[5] = 0x02;  // 512-byte sectors
	// 256-byte sectors with an even unit count but too short for the 384 probe bytes at 400
	Bytes short_probe = fixture::atr_header(256, 512 / 16);
	// The file ends at byte 528, while the probe would need bytes 400 to 783.
	short_probe.resize(16 + 512, 0);
	Bytes dcm_bad = {0xFA, 0x02, 0x01, 0x00, 0x47};
	// With 64 bytes the file is well over the 16 that a raw image may have, so its length is no
	// ground for refusing it.
	dcm_bad.resize(64, 0);
	Bytes gz = fixture::gzip_bytes(atr);
	// The first half keeps the gzip header intact, so the file is still recognised and fails only
	// while it is unpacked.
	Bytes gz_cut(gz.begin(), gz.begin() + (long)gz.size() / 2);
	Bytes gz_crc = gz;
	// A gzip file ends in four CRC bytes and four length bytes. The sixth byte from the end lies
	// among the CRC bytes, so the data and the length stay correct.
	gz_crc[gz_crc.size() - 6] ^= 0x55;  // the stored CRC no longer matches
	struct Case {
		const char *what;
		Bytes bytes;
	};
	const Case cases[] = {
		{"15 bytes", Bytes(15, 0x96)},
		{"empty file", Bytes()},
		{"ATR with 512-byte sectors", bad_size},
		{"short probe", short_probe},
		{"DCM for pass 2 first", dcm_bad},
		{"truncated gzip", gz_cut},
		{"gzip with a bad CRC", gz_crc},
	};
	std::string good = image("good.atr", atr);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// Mounting the good image again in each round keeps the cases independent: the drive is
		// known to be full before the bad file arrives.
		ASSERT_EQ(sio_mount(3, good.c_str(), 0), 1);
		std::string path = image("bad.img", c.bytes);
		EXPECT_EQ(sio_mount(3, path.c_str(), 0), 0);
		// the image mounted before is gone
		EXPECT_EQ(sio_drive_status[2], SIO_DRIVE_NO_DISK);
		EXPECT_STREQ(sio_drive_names[2], "Empty");
		EXPECT_EQ(sio_drive_files[2], nullptr);
		uint8_t buffer[256];
		// 'N' is the answer of a drive that is on but has no disk, unlike the 0 of a drive that is
		// off.
		EXPECT_EQ(sio_read_sector(2, 1, buffer), 'N');
	}
	EXPECT_EQ(sio_mount(3, dir.file("missing.atr").c_str(), 0), 0);
	std::string long_path(SIO_NAME_SIZE, 'x');
	EXPECT_EQ(sio_mount(3, long_path.c_str(), 0), 0);
	// Drive numbers start at 1, so 0 is refused, and 9 is past the last drive. The file itself is
	// good, which leaves the number as the only reason.
	EXPECT_EQ(sio_mount(0, good.c_str(), 0), 0);
	EXPECT_EQ(sio_mount(9, good.c_str(), 0), 0);
}

// The header gives the image size in 16-byte paragraphs, low half in bytes 2 and 3, high half in
// bytes 6 and 7. These values claim about 64 GB, far more than 16-bit sector numbers can address,
// and the size in bytes does not fit 32 bits either.
TEST_F(Drives, HeadersClaimingMoreThan65535SectorsAreCut)
{
	struct Case {
		uint8_t p0, p1, p6, p7, size_hi;
	};
	// A 128-byte unit is 8 paragraphs. 0xFFFFFFFF / 8 gives 536870911 whole units, an odd number,
	// and 0xFFFFFFF0 / 8 gives 536870910, an even one, so both ways of counting 256-byte sectors
	// are taken.
	const Case cases[] = {
		{0xFF, 0xFF, 0xFF, 0xFF, 0},  // 128-byte sectors
		{0xFF, 0xFF, 0xFF, 0xFF, 1},  // 256, odd units
		{0xF0, 0xFF, 0xFF, 0xFF, 1},  // 256, even units
	};
	for (const Case &c : cases) {
		Bytes atr = fixture::make_disk({true, 128, 8, 0, false});
		atr[2] = c.p0, atr[3] = c.p1, atr[6] = c.p6, atr[7] = c.p7;
		// Bytes 4 and 5 are the sector size, low byte first: 128, 0 for 128 and 0, 1 for 256.
		atr[4] = c.size_hi ? 0 : 128, atr[5] = c.size_hi;
		// 1024 bytes cover the probe range that ends at byte 783, so the even case is not refused
		// for being too short.
		atr.resize(1024, 0);
		std::string path = image("huge.atr", atr);
		ASSERT_EQ(sio_mount(1, path.c_str(), 1), 1);
		EXPECT_EQ(sio_sector_count[0], 65535);
		uint8_t buffer[256];
		// Sector 65535 is within the count but far behind the end of the file, and 65536 is
		// outside the count. Both read as 'E'.
		EXPECT_EQ(sio_read_sector(0, 65535, buffer), 'E');
		EXPECT_EQ(sio_read_sector(0, 65536, buffer), 'E');
		uint8_t block[12];
		EXPECT_EQ(sio_get_percom_block(0, block), 'C');
		// A count with no usual disk shape is given as one track. Its sectors per track are a
		// 16-bit value, high byte first, which 65535 just fits.
		EXPECT_EQ(block[0], 1);
		EXPECT_EQ((block[2] << 8) | block[3], 65535);
	}
}

// One table holds the answers of four drive states for sectors inside and outside the disk. An off
// drive gives 0 and an empty one 'N' whatever the sector, so the drive state is looked at before
// the sector number.
TEST_F(Drives, ResultCodesAcrossDriveStatesAndSectorBounds)
{
	std::string rw = image("rw.atr", fixture::make_disk({true, 128, 720, 0, false}));
	std::string ro = image("ro.atr", fixture::make_disk({true, 128, 720, 0, true}));
	// units: 0 off, 1 empty, 2 read-only (protected header, asked for read-write), 3 read-write
	sio_mount(2, rw.c_str(), 0);
	// Mounting and then dismounting is what turns an off drive into an empty one. Drive 1 is left
	// untouched and stays off.
	sio_dismount(2);
	ASSERT_EQ(sio_mount(3, ro.c_str(), 0), 1);
	ASSERT_EQ(sio_mount(4, rw.c_str(), 0), 1);
	EXPECT_EQ(sio_drive_status[2], SIO_DRIVE_READ_ONLY);

	struct Case {
		int sector;
		int read[4];
		int write[4];
	};
	const Case cases[] = {
		{0, {0, 'N', 'E', 'E'}, {0, 'N', 'E', 'E'}},
		{1, {0, 'N', 'C', 'C'}, {0, 'N', 'E', 'C'}},
		{720, {0, 'N', 'C', 'C'}, {0, 'N', 'E', 'C'}},
		{721, {0, 'N', 'E', 'E'}, {0, 'N', 'E', 'E'}},
		{-1, {0, 'N', 'E', 'E'}, {0, 'N', 'E', 'E'}},
	};
	uint8_t buffer[256] = {};
	for (const Case &c : cases)
		for (int unit = 0; unit < 4; unit++) {
			// The read comes first on purpose: on the read-write unit the write then puts back the
			// bytes just read, so the image keeps its contents from case to case.
			EXPECT_EQ(sio_read_sector(unit, c.sector, buffer), c.read[unit]) << unit << " " << c.sector;
			EXPECT_EQ(sio_write_sector(unit, c.sector, buffer), c.write[unit]) << unit << " " << c.sector;
		}
	// Formatting follows the same order of states: 0 when off, 'N' when empty, 'E' when read-only.
	EXPECT_EQ(sio_format_disk(0, buffer, 128, 720), 0);
	EXPECT_EQ(sio_format_disk(1, buffer, 128, 720), 'N');
	EXPECT_EQ(sio_format_disk(2, buffer, 128, 720), 'E');
	// Unit numbers outside the drives answer like an off drive.
	EXPECT_EQ(sio_read_sector(8, 1, buffer), 0);
	EXPECT_EQ(sio_read_sector(-1, 1, buffer), 0);
}

// Against the plain 0x10 the first byte gains 0x08 for a protected disk, 0x20 for 256-byte
// sectors, 0x80 for 1040 sectors and 0x04 after a failed request. The second byte falls from 0xFF
// to 0x7F when the drive is empty.
TEST_F(Drives, StatusFrames)
{
	std::string rw = image("rw.atr", fixture::make_disk({true, 128, 720, 0, false}));
	std::string ro = image("ro.atr", fixture::make_disk({true, 128, 720, 0, true}));
	std::string dd = image("dd.atr", fixture::make_disk({true, 256, 720, SIO_BOOT_LAYOUT_PACKED, false}));
	std::string ed = image("ed.atr", fixture::make_disk({true, 128, 1040, 0, false}));
	struct Case {
		const char *what;
		const char *path;  // null: empty drive (after an unprotected 720 x 128 image)
		int failed_sector;  // a read of this sector first (0: none)
		uint8_t frame[4];
	};
	// The order counts: the row after the failed read mounts a new image and must find the 0x04
	// bit gone. Sector 999 fails because the disk has only 720.
	const Case cases[] = {
		{"read-write", rw.c_str(), 0, {0x10, 0xFF, 0x01, 0x00}},
		{"write-protected", ro.c_str(), 0, {0x18, 0xFF, 0x01, 0x00}},
		{"double density", dd.c_str(), 0, {0x30, 0xFF, 0x01, 0x00}},
		{"enhanced density", ed.c_str(), 0, {0x90, 0xFF, 0x01, 0x00}},
		{"empty", nullptr, 0, {0x10, 0x7F, 0x01, 0x00}},
		{"after a failed read", rw.c_str(), 999, {0x14, 0xFF, 0x01, 0x00}},
		{"a new image clears the failure", rw.c_str(), 0, {0x10, 0xFF, 0x01, 0x00}},
		{"empty drive after a request", nullptr, 1, {0x14, 0x7F, 0x01, 0x00}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// an empty drive keeps the geometry of its last image
		ASSERT_EQ(sio_mount(1, c.path != nullptr ? c.path : rw.c_str(), 0), 1);
		if (c.path == nullptr)
			sio_dismount(1);
		uint8_t buffer[256];
		if (c.failed_sector != 0)
			sio_read_sector(0, c.failed_sector, buffer);
		// The filler shows a byte that the call leaves out.
		uint8_t frame[4] = {0xAA, 0xAA, 0xAA, 0xAA};
		// The status request itself succeeds even on an empty drive. The trouble is told in the
		// frame, not in the result code.
		EXPECT_EQ(sio_get_drive_status(0, frame), 'C');
		EXPECT_EQ(0, memcmp(frame, c.frame, 4))
		    << std::hex << (int)frame[0] << " " << (int)frame[1] << " " << (int)frame[2] << " " << (int)frame[3];
	}
	uint8_t frame[4] = {0xAA, 0xAA, 0xAA, 0xAA};
	EXPECT_EQ(sio_get_drive_status(5, frame), 0);
	EXPECT_EQ(frame[0], 0xAA);
}

// The block is made from the sector count as tracks x sectors per track x sides, with the sides
// stored less one in byte 4 and the two-byte values high byte first. 1440 becomes 40 x 18 x 2 and
// 2880 becomes 80 x 18 x 2. 700 does not divide by 40, so it becomes one track of 0x02BC sectors.
TEST_F(Drives, PercomBlocks)
{
	struct Case {
		int size, count;
		uint8_t block[12];
	};
	const Case cases[] = {
		{128, 720, {40, 1, 0, 18, 0, 0, 0, 128, 1, 0xC0, 0, 0}},
		{128, 1040, {40, 1, 0, 26, 0, 4, 0, 128, 1, 0xC0, 0, 0}},
		{256, 720, {40, 1, 0, 18, 0, 4, 1, 0, 1, 0xC0, 0, 0}},
		{128, 1440, {40, 1, 0, 18, 1, 4, 0, 128, 1, 0xC0, 0, 0}},
		{256, 2880, {80, 1, 0, 18, 1, 4, 1, 0, 1, 0xC0, 0, 0}},
		{128, 700, {1, 1, 0x02, 0xBC, 0, 0, 0, 128, 1, 0xC0, 0, 0}},
		{128, 1080, {40, 1, 0, 27, 0, 4, 0, 128, 1, 0xC0, 0, 0}},  // 27 is odd: one side
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.count);
		std::string path = dir.write("p.xfd", (size_t)c.count * c.size + (c.size == 256 ? 0 : 0), 0);
		if (c.size == 128 && c.count > 1040) {
			// raw files this large hold 256-byte sectors: use an ATR
			path = image("p.atr", fixture::make_disk({true, 128, c.count, 0, false}));
		}
		ASSERT_EQ(sio_mount(1, path.c_str(), 0), 1);
		// The block depends on the mounted geometry, so a wrong count ends the test here, before
		// it shows up as twelve puzzling bytes.
		ASSERT_EQ(sio_sector_count[0], c.count);
		uint8_t block[12];
		memset(block, 0xAA, sizeof block);
		EXPECT_EQ(sio_get_percom_block(0, block), 'C');
		for (int i = 0; i < 12; i++)
			EXPECT_EQ(block[i], c.block[i]) << "byte " << i;
	}
	uint8_t block[12];
	EXPECT_EQ(sio_get_percom_block(4, block), 0);
}

// The drive multiplies tracks, sectors per track and sides into a sector count. A product of 0 or
// above 65535 is replaced by 720, and a sector size other than 256 is taken as 128 here. The
// answer is 'C' even then.
TEST_F(Drives, PercomWriteSetsTheConfiguredGeometry)
{
	std::string path = image("p.atr", fixture::make_disk({true, 128, 720, 0, false}));
	ASSERT_EQ(sio_mount(1, path.c_str(), 0), 1);
	struct Case {
		uint8_t tracks, spt_hi, spt_lo, sides_minus_1, size_hi, size_lo;
		int count, size;
	};
	// 40 x 18 x 2 sides gives 1440. 1 x 65535 is the largest product that is kept, while 2 x
	// 0x8000 = 65536 is one too many and falls to 720. In the third row 720 cannot be a leftover,
	// as the row before it set 1040.
	const Case cases[] = {
		{40, 0, 18, 1, 1, 0, 1440, 256},
		{40, 0, 26, 0, 0, 128, 1040, 128},
		{0, 0, 18, 0, 2, 0, 720, 128},           // no tracks: 720; a 512 size is not taken
		{255, 0xFF, 0xFF, 255, 1, 0, 720, 256},  // 255 x 256 x 65535 does not fit 32 signed bits
		{1, 0xFF, 0xFF, 0, 0, 128, 65535, 128},
		{2, 0x80, 0x00, 0, 0, 128, 720, 128},    // 65536
	};
	for (const Case &c : cases) {
		const uint8_t block[12] = {c.tracks, 1, c.spt_hi, c.spt_lo, c.sides_minus_1, 4, c.size_hi, c.size_lo};
		EXPECT_EQ(sio_set_percom_block(0, block), 'C');
		EXPECT_EQ(sio_percom_sector_count[0], c.count);
		EXPECT_EQ(sio_percom_sector_size[0], c.size);
	}
	// the image geometry used for addressing does not change
	EXPECT_EQ(sio_sector_count[0], 720);
	uint8_t block[12] = {40, 1, 0, 18};
	EXPECT_EQ(sio_set_percom_block(6, block), 0);
}

// Formatting writes a new file for the geometry passed in, which need not be the one the image
// had. An ATR stays an ATR and a raw file stays raw.
TEST_F(Drives, FormatRebuildsTheImageByteForByte)
{
	struct Case {
		const char *what;
		DiskGeometry before;
		int size, count;
		Bytes expect;
		int layout;
	};
	// 16 header bytes and 720 x 128. The header says 0x1680 = 5760 paragraphs of 16 bytes, which
	// is 92160, and sector size 0x0080. The copy length is written out because the literals
	// contain zero bytes.
	Bytes atr720(92176, 0);
	memcpy(atr720.data(), "\x96\x02\x80\x16\x80\x00", 6);
	// 720 x 256 = 184320 bytes, or 0x2D00 paragraphs. Blank images with slots and with padding are
	// the same byte for byte, so the padded case can tell them apart only by sio_boot_layout.
	Bytes slots(16 + 720 * 256, 0);
	memcpy(slots.data(), "\x96\x02\x00\x2d\x00\x01", 6);
	// 3 x 128 + 717 x 256 = 183936 bytes, or 0x2CE8 paragraphs.
	Bytes packed(16 + 183936, 0);
	memcpy(packed.data(), "\x96\x02\xe8\x2c\x00\x01", 6);
	const Case cases[] = {
		{"ATR 720 x 128", {true, 128, 720, 0, false}, 128, 720, atr720, SIO_BOOT_LAYOUT_PACKED},
		{"ATR 1040 x 128 reformatted to 720", {true, 128, 1040, 0, false}, 128, 720, atr720,
		 SIO_BOOT_LAYOUT_PACKED},
		{"ATR slots", {true, 256, 720, SIO_BOOT_LAYOUT_SLOTS, false}, 256, 720, slots, SIO_BOOT_LAYOUT_SLOTS},
		{"ATR padded keeps padded", {true, 256, 720, SIO_BOOT_LAYOUT_PADDED, false}, 256, 720, slots,
		 SIO_BOOT_LAYOUT_PADDED},
		{"ATR 128 to 256 packed", {true, 128, 720, 0, false}, 256, 720, packed, SIO_BOOT_LAYOUT_PACKED},
		{"XFD 720 x 128", {false, 128, 720, 0, false}, 128, 720, Bytes(92160, 0), SIO_BOOT_LAYOUT_PACKED},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		std::string path = image("f.img", fixture::make_disk(c.before));
		ASSERT_EQ(sio_mount(1, path.c_str(), 0), 1);
		uint8_t buffer[256] = {};
		EXPECT_EQ(sio_format_disk(0, buffer, c.size, c.count), 'C');
		// The drive answers a format with one sector of 0xFF, as long as the new sector size.
		for (int i = 0; i < c.size; i++)
			ASSERT_EQ(buffer[i], 0xFF) << i;
		EXPECT_EQ(fixture::read_file(path), c.expect);
		EXPECT_EQ(sio_drive_status[0], SIO_DRIVE_READ_WRITE);
		EXPECT_EQ(sio_sector_count[0], c.count);
		EXPECT_EQ(sio_boot_layout[0], c.layout);
		EXPECT_EQ(sio_op_failed[0], 0);
	}
}

// Formatting opens the image again by its path, which fails once the directory is gone. The old
// image is not brought back: the drive ends up empty and later reads get 'N'.
TEST_F(Drives, FormatThatCannotCreateItsFileLeavesTheDriveEmpty)
{
	fixture::TempDir gone;
	std::string path = fixture::write_bytes(gone.file("d.atr"), fixture::make_disk({true, 128, 720, 0, false}));
	ASSERT_EQ(sio_mount(1, path.c_str(), 0), 1);
	std::filesystem::remove_all(gone.path());
	// Created after the mount, so the capture holds only what the format logs.
	fixture::LogCapture log;
	uint8_t buffer[256] = {};
	EXPECT_EQ(sio_format_disk(0, buffer, 128, 720), 'E');
	EXPECT_TRUE(log.contains("FormatDisk: failed to open " + path + " for writing"));
	EXPECT_EQ(sio_drive_status[0], SIO_DRIVE_NO_DISK);
	EXPECT_EQ(sio_read_sector(0, 1, buffer), 'N');
}

// The expected file is the old image with the bytes of one sector replaced, so a write that spills
// over, lands at a wrong offset or touches the header shows up. The cases cover the last boot
// sector in slots and the first sector behind the padding.
TEST_F(Drives, WritesChangeExactlyTheirSector)
{
	struct Case {
		DiskGeometry disk;
		int sector;
	};
	const Case cases[] = {
		{{true, 128, 720, 0, false}, 1},   {{true, 128, 720, 0, false}, 720},
		{{true, 256, 720, SIO_BOOT_LAYOUT_SLOTS, false}, 3},
		{{true, 256, 720, SIO_BOOT_LAYOUT_PADDED, false}, 4},
		{{false, 256, 720, SIO_BOOT_LAYOUT_PACKED, false}, 100},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.sector);
		Bytes before = fixture::make_disk(c.disk);
		std::string path = image("w.img", before);
		ASSERT_EQ(sio_mount(1, path.c_str(), 0), 1);
		int size = c.sector <= 3 ? 128 : c.disk.sector_size;
		Bytes data((size_t)size);
		for (int i = 0; i < size; i++)
			data[(size_t)i] = (uint8_t)(0xA0 ^ i);
		EXPECT_EQ(sio_write_sector(0, c.sector, data.data()), 'C');
		EXPECT_EQ(sio_led_writing, 1);
		// flushed before the answer: another reader sees it now
		Bytes after = fixture::read_file(path);
		Bytes expect = before;
		memcpy(expect.data() + fixture::sector_offset(c.disk, c.sector), data.data(), (size_t)size);
		EXPECT_EQ(after, expect);
		expect_sector(0, c.sector, data);
	}
}

// An image becomes read-only in two ways: by the flag in its header, though the mount asks for
// read-write, or by the last argument of the mount for a plain image.
TEST_F(Drives, ReadOnlyOpensAndProtectedImagesAreNotWritten)
{
	Bytes protect = fixture::make_disk({true, 128, 720, 0, true});
	Bytes plain = fixture::make_disk({true, 128, 720, 0, false});
	std::string p1 = image("p.atr", protect);
	std::string p2 = image("plain.atr", plain);
	ASSERT_EQ(sio_mount(1, p1.c_str(), 0), 1);
	ASSERT_EQ(sio_mount(2, p2.c_str(), 1), 1);
	EXPECT_EQ(sio_drive_status[0], SIO_DRIVE_READ_ONLY);
	EXPECT_EQ(sio_drive_status[1], SIO_DRIVE_READ_ONLY);
	uint8_t data[128] = {1, 2, 3};
	EXPECT_EQ(sio_write_sector(0, 5, data), 'E');
	EXPECT_EQ(sio_write_sector(1, 5, data), 'E');
	// Closing first makes sure that anything still buffered would reach the files before they are
	// compared. TearDown calls sio_exit again, so it has to bear a second call.
	sio_exit();
	EXPECT_EQ(fixture::read_file(p1), protect);
	EXPECT_EQ(fixture::read_file(p2), plain);
}

TEST_F(Drives, TruncatedImageReadsZerosAndReportsTheError)
{
	Bytes atr = fixture::make_disk({true, 128, 720, 0, false});
	// The file ends 40 bytes into sector 11: ten whole sectors, then 40 bytes.
	atr.resize(16 + 10 * 128 + 40);  // header still claims 720 sectors
	std::string path = image("cut.atr", atr);
	ASSERT_EQ(sio_mount(1, path.c_str(), 0), 1);
	uint8_t buffer[128];
	memset(buffer, 0xAA, sizeof buffer);
	// A partly present sector still reports 'E', but the bytes that exist are delivered and the
	// rest is zeroed, so no filler is left in the buffer.
	EXPECT_EQ(sio_read_sector(0, 11, buffer), 'E');
	Bytes expect = fixture::numbered_sector(11, 128);
	std::fill(expect.begin() + 40, expect.end(), 0);
	EXPECT_EQ(Bytes(buffer, buffer + 128), expect);
	memset(buffer, 0xAA, sizeof buffer);
	EXPECT_EQ(sio_read_sector(0, 500, buffer), 'E');
	EXPECT_EQ(Bytes(buffer, buffer + 128), Bytes(128, 0));
	uint8_t frame[4];
	sio_get_drive_status(0, frame);
	// 0x04 is set because the latest read failed. The good read of sector 10 below clears it again
	// without a new mount.
	EXPECT_EQ(frame[0], 0x14);
	expect_sector(0, 10, fixture::numbered_sector(10, 128));
	sio_get_drive_status(0, frame);
	EXPECT_EQ(frame[0], 0x10);

	// bytes beyond what the header claims are not part of the disk
	Bytes longer = fixture::make_disk({true, 128, 720, 0, false});
	longer.resize(longer.size() + 1000, 0x77);
	ASSERT_EQ(sio_mount(1, image("long.atr", longer).c_str(), 0), 1);
	EXPECT_EQ(sio_sector_count[0], 720);
	expect_sector(0, 720, fixture::numbered_sector(720, 128));
	EXPECT_EQ(sio_read_sector(0, 721, buffer), 'E');
}

// Each image moves to the drive one lower, and that of drive 1 goes to the highest drive holding
// an image, here 4. Gaps move along too: the empty drive 3 leaves drive 2 empty. Drive 5 is off
// and stays so.
TEST_F(Drives, RotateMovesImagesDown)
{
	std::string a = image("a.atr", fixture::make_disk({true, 128, 720, 0, false}));
	std::string b = image("b.atr", fixture::make_disk({true, 128, 720, 0, false}));
	std::string d = image("d.atr", fixture::make_disk({true, 128, 720, 0, false}));
	ASSERT_EQ(sio_mount(1, a.c_str(), 0), 1);
	ASSERT_EQ(sio_mount(2, b.c_str(), 0), 1);
	ASSERT_EQ(sio_mount(4, d.c_str(), 0), 1);
	EXPECT_EQ(sio_rotate_disks(), 1);
	EXPECT_STREQ(sio_drive_names[0], b.c_str());
	EXPECT_STREQ(sio_drive_names[1], "Empty");
	EXPECT_STREQ(sio_drive_names[2], d.c_str());
	EXPECT_STREQ(sio_drive_names[3], a.c_str());
	EXPECT_EQ(sio_drive_status[4], SIO_DRIVE_OFF);

	// one image in D1 alone comes back to D1; a vanished image makes the result 0
	sio_exit();
	ASSERT_EQ(sio_mount(1, a.c_str(), 0), 1);
	EXPECT_EQ(sio_rotate_disks(), 1);
	EXPECT_STREQ(sio_drive_names[0], a.c_str());
	ASSERT_EQ(sio_mount(2, b.c_str(), 0), 1);
	std::filesystem::remove(b);
	// The 0 reports that b could not be opened again, but the rotation is still carried out: a has
	// moved on to drive 2.
	EXPECT_EQ(sio_rotate_disks(), 0);
	EXPECT_STREQ(sio_drive_names[1], a.c_str());
}

// sio_exit empties a mounted drive but leaves a switched-off one off. Disabling a drive that holds
// an image also closes its file, and the name becomes "Off" instead of "Empty".
TEST_F(Drives, ExitClosesImagesAndDisableSwitchesOff)
{
	std::string a = image("a.atr", fixture::make_disk({true, 128, 720, 0, false}));
	ASSERT_EQ(sio_mount(1, a.c_str(), 0), 1);
	sio_disable_drive(2);
	sio_exit();
	EXPECT_EQ(sio_drive_status[0], SIO_DRIVE_NO_DISK);
	EXPECT_STREQ(sio_drive_names[0], "Empty");
	EXPECT_EQ(sio_drive_files[0], nullptr);
	EXPECT_EQ(sio_drive_status[1], SIO_DRIVE_OFF);
	ASSERT_EQ(sio_mount(1, a.c_str(), 0), 1);
	sio_disable_drive(1);
	EXPECT_EQ(sio_drive_status[0], SIO_DRIVE_OFF);
	EXPECT_STREQ(sio_drive_names[0], "Off");
	EXPECT_EQ(sio_drive_files[0], nullptr);
}

// A carry out of the eight bits is added back at the bottom. That is why 0xFF changes nothing once
// the sum is above zero, and 128 bytes of 0xFF still give 0xFF. No data at all gives 0.
TEST(SioChecksum, EndAroundCarry)
{
	struct Case {
		Bytes data;
		uint8_t sum;
	};
	const Case cases[] = {
		{{}, 0},
		{{0x01, 0x02}, 0x03},
		{{0xFF, 0x01}, 0x01},        // 0x100 -> 0x00 + 1
		{{0xFF, 0xFF}, 0xFF},        // 0x1FE -> 0xFE + 1
		{{0x80, 0x80, 0x80}, 0x81},  // 0x100 -> 1, + 0x80
		{Bytes(128, 0xFF), 0xFF},
	};
	for (const Case &c : cases)
		EXPECT_EQ(sio_compute_checksum(c.data.data(), (int)c.data.size()), c.sum);
}

} // namespace

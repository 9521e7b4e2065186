// gzip and DCM images: every DCM coding type from hand-built bytes, the archive's
// structure errors, gzip streams cut short, and mounting both kinds read-only.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "io/compfile.h"
#include "io/sio.h"
#include "tests/support/disk_images.h"
#include "tests/support/machine_fixture.h"

using fixture::Bytes;

namespace {

// Decode an archive held in memory; the ATR image or nothing.
bool decode(const Bytes &dcm, Bytes *atr)
{
	// The decoder works on streams, so the archive and the image both go through temporary files.
	FILE *in = tmpfile();
	FILE *out = tmpfile();
	// An empty vector may have a null data pointer, which must not reach fwrite.
	if (!dcm.empty())
		fwrite(dcm.data(), 1, dcm.size(), in);
	rewind(in);
	bool ok = compfile_dcm_to_atr(in, out) == 1;
	fseek(out, 0, SEEK_END);
	long n = ftell(out);
	// The image is returned even when decoding fails, so it may be partial; callers go by the
	// result first.
	atr->assign((size_t)n, 0);
	rewind(out);
	if (n > 0 && fread(atr->data(), 1, (size_t)n, out) != (size_t)n)
		ok = false;
	fclose(in);
	fclose(out);
	return ok;
}

// An ATR has a 16-byte header and stores sectors 1 to 3 as 128 bytes at any sector size. With
// 256-byte sectors, sector 4 starts at 16 + 384 = 400 and sector 5 at 656.
Bytes sector_of(const Bytes &atr, int sector, int size)
{
	long at = 16 + (sector <= 3 ? (sector - 1) * 128 : 384 + (long)(sector - 4) * size);
	int n = sector <= 3 ? 128 : size;
	// A sector outside the image comes back empty, so a comparison fails and nothing is read past
	// the end.
	if (at + n > (long)atr.size())
		return Bytes();
	return Bytes(atr.begin() + at, atr.begin() + at + n);
}

Bytes cat(std::initializer_list<Bytes> parts)
{
	Bytes all;
	for (const Bytes &p : parts)
		all.insert(all.end(), p.begin(), p.end());
	return all;
}

Bytes filled(int n, uint8_t v)
{
	return Bytes((size_t)n, v);
}

TEST(Dcm, CodingTypes)
{
	Bytes ramp(128);
	for (int i = 0; i < 128; i++)
		ramp[(size_t)i] = (uint8_t)i;
	Bytes type42 = filled(128, 7);
	// Type 0x42 gives the last five bytes, and the first of these also fills the 123 bytes before
	// them. That is why the fill is 7.
	type42[123] = 7, type42[124] = 8, type42[125] = 9, type42[126] = 10, type42[127] = 11;
	Bytes type41 = filled(128, 0);
	// Type 0x41 writes backwards from its offset: x at 2, y at 1, z at 0. The bytes above keep the
	// previous sector's contents, zero at the start of a pass.
	type41[0] = 'z', type41[1] = 'y', type41[2] = 'x';
	// 0x43: literal 0..2 "abc", fill 3..9 with 5, literal 10..11, fill to the end with 0xEE
	Bytes type43 = filled(128, 0xEE);
	memcpy(type43.data(), "abc", 3);
	memset(type43.data() + 3, 5, 7);
	type43[10] = 'q', type43[11] = 'r';
	// Type 0x44 replaces the bytes from its offset to the end, here 28 from offset 100, and keeps
	// the first 100 of the previous sector.
	Bytes type44 = ramp;
	memset(type44.data() + 100, 0x33, 28);
	struct Case {
		const char *what;
		// A group is a sector number, low byte first, then a coding byte and its data. With bit 7
		// set, the next coding byte follows at once for the next sector; otherwise a new sector
		// number comes. 0x45 in place of a coding byte ends the pass, whatever number came before
		// it.
		Bytes pass;     // groups after the pass byte, up to and with the end byte
		int sector;
		Bytes expect;
	};
	const Case cases[] = {
		{"0x47 whole sector", cat({{0x05, 0x00, 0xC7}, ramp, {0x45}}), 5, ramp},
		{"0x41 offset 2, bytes x y z", {0x05, 0x00, 0xC1, 0x02, 'x', 'y', 'z', 0x45}, 5, type41},
		{"0x42 five bytes", {0x05, 0x00, 0xC2, 7, 8, 9, 10, 11, 0x45}, 5, type42},
		{"0x43 runs", {0x05, 0x00, 0xC3, 3, 'a', 'b', 'c', 10, 5, 12, 'q', 'r', 128, 0xEE, 0x45}, 5, type43},
		{"0x43 end offset 0 after a run means 256", {0x05, 0x00, 0xC3, 2, 1, 2, 0, 9, 0x45}, 5,
		 cat({{1, 2}, filled(126, 9)})},
		{"0x44 tail over the previous sector",
		 cat({{0x04, 0x00, 0xC7}, ramp, {0xC4, 100}, filled(28, 0x33), {0x45}}), 5, type44},
		{"0x46 repeats the previous sector", cat({{0x04, 0x00, 0xC7}, ramp, {0xC6, 0x45}}), 5, ramp},
		{"0x46 at the start of a pass is zero", {0x05, 0x00, 0xC6, 0x45}, 5, filled(128, 0)},
		{"bit 7 chains sectors", cat({{0x02, 0x00, 0xC7}, ramp, {0xC6, 0xC6, 0xC6, 0x45}}), 5, ramp},
		{"end byte in a group's place", cat({{0x05, 0x00, 0x47}, ramp, {0x99, 0x99, 0x45}}), 5, ramp},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Bytes atr;
		// 0xFA opens the archive. Pass byte 0x81 is pass 1 in its low bits, density 0 in bits 5
		// and 6, and the last pass by bit 7.
		ASSERT_TRUE(decode(cat({{0xFA, 0x81}, c.pass}), &atr));
		// 16 + 720 * 128: the image has its full size although few sectors were coded. Those not
		// coded must read as zero, as the neighbour and sector 1 show.
		ASSERT_EQ(atr.size(), 92176u);
		EXPECT_EQ(sector_of(atr, c.sector, 128), c.expect);
		EXPECT_EQ(sector_of(atr, c.sector + 1, 128), filled(128, 0));
		EXPECT_EQ(sector_of(atr, 1, 128), filled(128, 0));
	}
}

TEST(Dcm, GeometryFromDensityAndSectorsReached)
{
	struct Case {
		const char *what;
		Bytes dcm;
		size_t size;
		// The image size without its header, in units of 16 bytes: 92160 / 16 = 5760. For 800
		// sectors of 256 bytes, 24 is taken off because the first three are 128 bytes shorter
		// each, 384 in all.
		int paragraphs, sector_size;
	};
	// Sector 1 is coded whole and the nine 0xC6 bytes repeat it through sector 10.
	Bytes ten = {0xFA, 0x81, 0x01, 0x00, 0xC7};
	Bytes s(128, 0x5A);
	ten.insert(ten.end(), s.begin(), s.end());
	for (int i = 0; i < 9; i++)
		ten.push_back(0xC6);
	ten.push_back(0x45);
	const Case cases[] = {
		{"density 0, sectors 1 to 10", ten, 92176, 5760, 128},
		{"density 1", {0xFA, 0xA1, 0x05, 0x00, 0xC6, 0x45}, 16 + 183936, 11496, 256},
		{"density 2", {0xFA, 0xC1, 0x05, 0x00, 0xC6, 0x45}, 16 + 1040 * 128, 8320, 128},
		{"density 2 up to sector 1100", {0xFA, 0xC1, 0x4C, 0x04, 0xC6, 0x45}, 16 + 1100 * 128, 8800, 128},
		{"density 1 up to sector 800", {0xFA, 0xA1, 0x20, 0x03, 0xC6, 0x45}, 16 + 384 + 797 * 256,
		 16 * 800 - 24, 256},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Bytes atr;
		ASSERT_TRUE(decode(c.dcm, &atr));
		EXPECT_EQ(atr.size(), c.size);
		EXPECT_EQ(atr[0], 0x96);
		EXPECT_EQ(atr[1], 0x02);
		// The count is split in the header: its low 16 bits are in bytes 2 and 3, the next 8 in
		// byte 6.
		EXPECT_EQ(atr[2] | (atr[3] << 8) | (atr[6] << 16), c.paragraphs);
		EXPECT_EQ(atr[4] | (atr[5] << 8), c.sector_size);
		EXPECT_EQ(Bytes(atr.begin() + 8, atr.begin() + 16), filled(8, 0));
	}
	Bytes atr;
	ASSERT_TRUE(decode(ten, &atr));
	for (int sector = 1; sector <= 10; sector++)
		EXPECT_EQ(sector_of(atr, sector, 128), s) << sector;
}

TEST(Dcm, MultiplePasses)
{
	Bytes a(128, 0xA1), b(128, 0xB2);
	// The first pass byte, 0x01, has bit 7 clear, so another pass must follow; 0x82 is pass 2 and
	// the last. Each pass has its own archive byte and its own 0x45.
	Bytes dcm = cat({{0xFA, 0x01, 0x02, 0x00, 0xC7}, a, {0x45}, {0xFA, 0x82, 0x07, 0x00, 0xC7}, b, {0x45}});
	Bytes atr;
	ASSERT_TRUE(decode(dcm, &atr));
	EXPECT_EQ(sector_of(atr, 2, 128), a);
	EXPECT_EQ(sector_of(atr, 7, 128), b);
	EXPECT_EQ(sector_of(atr, 6, 128), filled(128, 0));
	EXPECT_EQ(atr.size(), 92176u);
}

TEST(Dcm, StructureErrors)
{
	Bytes full(128, 1);
	struct Case {
		const char *what;
		Bytes dcm;
		const char *message;  // null: no particular message
	};
	// Each archive is kept right up to the fault it is named for. In "sector going back", sector 5
	// is written and the position moves to 6, so a group for 3 is refused. In the 0x43 case the
	// first run ends at 10 and the next claims to end at 5.
	const Case cases[] = {
		{"not a DCM", {0x96, 0x02}, "This is not a DCM image"},
		{"empty", {}, "This is not a DCM image"},
		{"pass 2 first", {0xFA, 0x02}, "Expected pass one first"},
		{"multi-file pass 2 first", {0xF9, 0x02}, "combined in wrong order"},
		{"density 3", {0xFA, 0xE1}, "Unrecognized density"},
		{"sector going back", {0xFA, 0x81, 0x05, 0x00, 0x46, 0x03, 0x00, 0x46, 0x45},
		 "Error: current sector is 6, next sector group at 3"},
		{"unknown coding type", {0xFA, 0x81, 0x01, 0x00, 0x48}, "Unrecognized sector coding type 0x48"},
		{"unknown chained type", {0xFA, 0x81, 0x01, 0x00, 0xC6, 0xCA}, "Unrecognized sector coding type 0xCA"},
		{"ends inside a sector", {0xFA, 0x81, 0x01, 0x00, 0x47, 1, 2, 3}, nullptr},
		{"ends inside 0x41", {0xFA, 0x81, 0x01, 0x00, 0x41, 0x7F, 1}, nullptr},
		{"ends before the end byte", {0xFA, 0x81, 0x01, 0x00, 0x46}, nullptr},
		{"0x44 offset at the sector size", {0xFA, 0x81, 0x01, 0x00, 0x44, 0x80}, nullptr},
		{"0x43 end offset going back", {0xFA, 0x81, 0x01, 0x00, 0x43, 10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 5, 0},
		 nullptr},
		{"density change", cat({{0xFA, 0x01, 0x01, 0x00, 0xC6, 0x45, 0xFA, 0xC2}}), "Density changed"},
		{"another archive type", cat({{0xFA, 0x01, 0x01, 0x00, 0xC6, 0x45, 0xF9, 0x82}}), nullptr},
		{"multi-part archive cut", {0xF9, 0x01, 0x01, 0x00, 0xC6, 0x45}, "Multi-part archive error."},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		fixture::LogCapture log;
		Bytes atr;
		EXPECT_FALSE(decode(c.dcm, &atr));
		if (c.message != nullptr) {
			EXPECT_TRUE(log.contains(c.message));
		}
	}
}

class Compressed : public ::testing::Test {
protected:
	void SetUp() override { sio_init(nullptr, nullptr); }
	// Lets go of the mounted images before dir removes the files under them.
	void TearDown() override { sio_exit(); }
	fixture::TempDir dir;
};

TEST_F(Compressed, GzipAndDcmImagesMountReadOnly)
{
	fixture::DiskGeometry disk = {true, 128, 720, 0, false};
	Bytes atr = fixture::make_disk(disk);
	Bytes sector9 = fixture::numbered_sector(9, 128);
	// Only sector 9 is coded, since that is the one the DCM case reads back.
	Bytes dcm = cat({{0xFA, 0x81, 0x09, 0x00, 0xC7}, sector9, {0x45}});
	Bytes raw = fixture::make_disk({false, 256, 720, SIO_BOOT_LAYOUT_SLOTS, false});
	struct Case {
		const char *what;
		Bytes file;
		int sector_size;
		int sector;
		Bytes expect;
	};
	const Case cases[] = {
		{"ATR in gzip", fixture::gzip_bytes(atr), 128, 700, fixture::numbered_sector(700, 128)},
		{"XFD in gzip", fixture::gzip_bytes(raw), 256, 300, fixture::numbered_sector(300, 256)},
		{"DCM", dcm, 128, 9, sector9},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		std::string path = fixture::write_bytes(dir.file("c.img"), c.file);
		ASSERT_EQ(sio_mount(1, path.c_str(), 0), 1);
		// The mount does not ask for read-only; the status follows from the image being
		// compressed. The drive must also show the name of the compressed file and not that of an
		// unpacked copy.
		EXPECT_EQ(sio_drive_status[0], SIO_DRIVE_READ_ONLY);
		EXPECT_STREQ(sio_drive_names[0], path.c_str());
		EXPECT_EQ(sio_sector_size[0], c.sector_size);
		uint8_t buffer[256];
		// Sector calls count drives from 0 while sio_mount counts from 1, so both mean D1: here.
		// The buffer has room for the larger sector size.
		ASSERT_EQ(sio_read_sector(0, c.sector, buffer), 'C');
		EXPECT_EQ(Bytes(buffer, buffer + c.expect.size()), c.expect);
		EXPECT_EQ(sio_write_sector(0, c.sector, buffer), 'E');
		EXPECT_EQ(fixture::read_file(path), c.file);
	}
}

TEST_F(Compressed, GzipReaderCopiesAnUncompressedFile)
{
	Bytes atr = fixture::make_disk({true, 128, 720, 0, false});
	std::string path = fixture::write_bytes(dir.file("plain.atr"), atr);
	FILE *out = tmpfile();
	ASSERT_EQ(compfile_inflate_to_file(path.c_str(), out), 1);
	// The output stream is left at its end, so a reader has to rewind it first.
	EXPECT_EQ(ftell(out), (long)atr.size());
	Bytes back(atr.size());
	rewind(out);
	ASSERT_EQ(fread(back.data(), 1, back.size(), out), back.size());
	EXPECT_EQ(back, atr);
	fclose(out);
	fixture::LogCapture log;
	out = tmpfile();
	EXPECT_EQ(compfile_inflate_to_file(dir.file("none.gz").c_str(), out), 0);
	EXPECT_TRUE(log.contains("ZLIB could not open file"));
	fclose(out);
}

TEST_F(Compressed, DamagedGzipStreamsFail)
{
	Bytes atr = fixture::make_disk({true, 128, 720, 0, false});
	Bytes gz = fixture::gzip_bytes(atr);
	Bytes bad_data = gz;
	bad_data[gz.size() / 2] ^= 0xFF;
	// A gzip stream ends in 8 bytes, the CRC and then the unpacked length, four bytes each.
	Bytes no_trailer(gz.begin(), gz.end() - 8);
	Bytes bad_size = gz;
	// The last byte is the top of the length, so the data and CRC stay good and only the size
	// check can fail.
	bad_size[gz.size() - 1] ^= 0x01;
	const Bytes cases[] = {Bytes(gz.begin(), gz.begin() + 100), no_trailer, bad_data, bad_size};
	for (const Bytes &c : cases) {
		std::string path = fixture::write_bytes(dir.file("d.gz"), c);
		FILE *out = tmpfile();
		EXPECT_EQ(compfile_inflate_to_file(path.c_str(), out), 0) << c.size();
		fclose(out);
		// A failed unpack must also fail the mount and leave no open file behind on the drive.
		EXPECT_EQ(sio_mount(1, path.c_str(), 0), 0);
		EXPECT_EQ(sio_drive_files[0], nullptr);
	}
}

} // namespace

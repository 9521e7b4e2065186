// File types by content, at every boundary of the tests, and opening each kind in the
// unit that takes it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/cart.h"
#include "core/machine.h"
#include "core/memory.h"
#include "core/state.h"
#include "display/gtia.h"
#include "io/binload.h"
#include "io/cassette.h"
#include "io/sio.h"
#include "tests/support/cart_images.h"
#include "tests/support/disk_images.h"
#include "tests/support/headless_machine.h"

namespace {

// Goes through iterators both ways, so zero bytes in the content survive; an empty string still
// gives a whole gzip stream that unpacks to nothing.
std::string gz(const std::string &content)
{
	fixture::Bytes packed = fixture::gzip_bytes(fixture::Bytes(content.begin(), content.end()));
	return std::string(packed.begin(), packed.end());
}

// size bytes beginning with head, the rest 0x55 (a byte that matches no header).
std::string file_of(const std::string &head, size_t size)
{
	// Padding is added only when the head is shorter than the size, which keeps the subtraction
	// from wrapping; the cut below handles a head that is too long. A two-byte head and size 384
	// give 382 filler bytes. The filler also keeps byte 1 x 128 at 85 x 128 = 10880, a length none
	// of the cases has, so filler alone cannot look like a boot tape.
	std::string s = head + std::string(size > head.size() ? size - head.size() : 0, '\x55');
	return s.substr(0, size);
}

// The same bytes serve plain, gzipped and cut short, so those cases differ only in their packing.
std::string atr_image(void)
{
	fixture::Bytes b = fixture::make_disk({true, 128, 720, 0, false});
	return std::string(b.begin(), b.end());
}

// Reads a really assembled program instead of faking a header, because the loader test has to load
// it as well as detect it.
std::string executable(void)
{
	std::vector<unsigned char> bin = fixture::read_file(fixture::asm_path("detect_xex"));
	return std::string(bin.begin(), bin.end());
}

TEST(FileType, DetectedByHeaderThenSize)
{
	// The magic and two more bytes are enough for detection; nothing here has to be a state that
	// would load.
	const std::string state_head = std::string(STATE_MAGIC) + "\x04\x01";
	struct Case {
		const char *what;
		std::string bytes;
		int type;
	};
	// Neighbouring rows sit on either side of a rule. A size that is a multiple of 128 falls back
	// to XFD unless it is a cartridge size: 41088 = 321 x 128 is XFD, while 40960 is ROM. The boot
	// tape test comes after the ROM sizes (0x20 x 128 = 4096 stays ROM) but before the XFD
	// fallback (384 = 3 x 128 is a tape). A gzip that holds neither an ATR nor a state is taken
	// for an XFD, even if an executable is inside.
	const Case cases[] = {
		{"3 bytes", "\x96\x02\x00", FILE_TYPE_UNKNOWN},
		{"ATR", atr_image(), FILE_TYPE_ATR},
		{"92160 bytes without header", file_of("", 92160), FILE_TYPE_XFD},
		{"2048 bytes", file_of("", 2048), FILE_TYPE_XFD},
		{"4096 bytes", file_of("", 4096), FILE_TYPE_ROM},
		{"40960 bytes", file_of("", 40960), FILE_TYPE_ROM},
		{"40960 + 128 bytes", file_of("", 41088), FILE_TYPE_XFD},
		{"1 MB", file_of("", 1048576), FILE_TYPE_ROM},
		{"2 MB", file_of("", 2097152), FILE_TYPE_XFD},
		{"100 bytes", file_of("", 100), FILE_TYPE_UNKNOWN},
		{"4096 bytes, byte 1 x 128 = 4096", file_of("\x55\x20", 4096), FILE_TYPE_ROM},
		{"384 bytes, byte 1 x 128 = 384", file_of("\x55\x03", 384), FILE_TYPE_BOOT_TAPE},
		{"385 bytes, byte 1 x 128 = 384", file_of("\x55\x03", 385), FILE_TYPE_UNKNOWN},
		{"16384 bytes from FF FF 00 20", file_of("\xFF\xFF\x00\x20", 16384), FILE_TYPE_XEX},
		{"8192 bytes from FF FF FF FF", file_of("\xFF\xFF\xFF\xFF", 8192), FILE_TYPE_ROM},
		{"100 bytes from FF FF FF FF", file_of("\xFF\xFF\xFF\xFF", 100), FILE_TYPE_UNKNOWN},
		{"a ca65-built executable", executable(), FILE_TYPE_XEX},
		{"BASIC 00 00 01 00", file_of(std::string("\0\0\x01\0", 4), 300), FILE_TYPE_BAS},
		{"BASIC 00 00 00 01", file_of(std::string("\0\0\0\x01", 4), 300), FILE_TYPE_BAS},
		{"00 00 00 00, 1000 bytes", file_of(std::string(4, '\0'), 1000), FILE_TYPE_UNKNOWN},
		{"00 00 00 00, 1024 bytes", file_of(std::string(4, '\0'), 1024), FILE_TYPE_XFD},
		{"listing 10 PRINT", "10 PRINT \"HI\"\n", FILE_TYPE_LST},
		{"listing 1 ", "1 REM\n", FILE_TYPE_LST},
		{"1A, 1024 bytes", file_of("1A", 1024), FILE_TYPE_XFD},
		{"CART", fixture::cart_file(1, std::string(8192, '\0')), FILE_TYPE_CART},
		{"CARX, 640 bytes", file_of("CARX", 640), FILE_TYPE_XFD},
		{"FUJI", "FUJI\x04\x00\x00\x00test", FILE_TYPE_CAS},
		{"state magic", state_head + "rest", FILE_TYPE_STATE},
		{"KORX", file_of("KORX", 100), FILE_TYPE_UNKNOWN},
		{"DCM F9", file_of("\xF9", 100), FILE_TYPE_DCM},
		{"DCM FA", file_of("\xFA", 100), FILE_TYPE_DCM},
		{"gzip of an ATR", gz(atr_image()), FILE_TYPE_ATR_GZ},
		{"gzip of a state", gz(state_head), FILE_TYPE_STATE_GZ},
		{"gzip of an executable", gz(executable()), FILE_TYPE_XFD_GZ},
		{"gzip of 2 bytes", gz("\x96\x02"), FILE_TYPE_UNKNOWN},
		{"gzip of nothing", gz(""), FILE_TYPE_UNKNOWN},
		{"gzip cut after its header", gz(atr_image()).substr(0, 12), FILE_TYPE_UNKNOWN},
	};
	fixture::TempDir dir;
	for (const Case &c : cases) {
		// Every case reuses one name without an extension, so only the bytes can decide the type.
		std::string path = dir.write("f", c.bytes);
		EXPECT_EQ(machine_detect_file_type(path.c_str()), c.type) << c.what;
	}
	// Paths that cannot be read as a file give the unknown type, the same answer as unrecognised
	// content.
	EXPECT_EQ(machine_detect_file_type(dir.file("missing").c_str()), FILE_TYPE_UNKNOWN);
	EXPECT_EQ(machine_detect_file_type(dir.path().c_str()), FILE_TYPE_UNKNOWN) << "a directory";

	// Saving needs a running machine, unlike the table above. The result ties the detector to what
	// the saver really writes, which is gzipped.
	fixture::start_machine(MACHINE_TYPE_XLXE, 64);
	std::string saved = dir.file("saved.a8s");
	ASSERT_EQ(state_save_file(saved.c_str(), "wb", 1), 1);
	EXPECT_EQ(machine_detect_file_type(saved.c_str()), FILE_TYPE_STATE_GZ) << "a saved state";
}

// Each test gets a new object, hence a freshly started machine and its own directory. The
// directory is a member, so mounted files stay on disk until the test body has ended.
class OpenFile : public ::testing::Test {
protected:
	void SetUp() override { fixture::start_machine(MACHINE_TYPE_XLXE, 64); }
	// opened with a cold start and without: the type, and whether the machine was started
	void open_both_ways(const std::string &path, int drive, int type)
	{
		for (int reboot : {0, 1}) {
			// Cleared on each pass, since a 1 left by an earlier start would pass for a cold start
			// when reboot is 0.
			mem_ram[0x244] = 0;  // COLDST: a cold start sets it
			EXPECT_EQ(machine_open_file(path.c_str(), reboot, drive, 0), type) << path;
			// The flag ends up equal to reboot: 0 stays as cleared, 1 was written by the start.
			EXPECT_EQ(mem_ram[0x244], reboot) << "cold start";
		}
	}
	fixture::TempDir dir;
};

TEST_F(OpenFile, DisksGoToTheDrive)
{
	std::string atr = dir.write("d.atr", atr_image());
	open_both_ways(atr, 2, FILE_TYPE_ATR);
	// Drive numbers count from 1 but the arrays from 0, so drive 2 is index 1 and drive 3 below is
	// index 2.
	EXPECT_EQ(sio_drive_status[1], SIO_DRIVE_READ_WRITE);
	EXPECT_EQ(std::string(sio_drive_names[1]), atr);
	std::string atr_gz = dir.write("d.atr.gz", gz(atr_image()));
	open_both_ways(atr_gz, 3, FILE_TYPE_ATR_GZ);
	EXPECT_EQ(sio_drive_status[2], SIO_DRIVE_READ_ONLY) << "an unpacked image is read-only";
	EXPECT_EQ(machine_open_file(atr.c_str(), 1, 9, 0), FILE_TYPE_UNKNOWN) << "no drive 9";
}

TEST_F(OpenFile, CartridgesAreInsertedAndStarted)
{
	std::string car = dir.write("c.car", fixture::cart_file(2, fixture::numbered_cart_image(16)));
	open_both_ways(car, 1, FILE_TYPE_CART);
	EXPECT_EQ(cart_type, 2);
	// The 16 KB image fills 0x8000-0xBFFF and carries block numbers: (0xB000 - 0x8000) / 0x1000 =
	// 3, the last 4 KB block.
	EXPECT_EQ(mem_ram[0xB000], 3);

	// a bad checksum is inserted and started, with a warning
	std::string data = fixture::numbered_cart_image(8);
	// The third argument replaces the computed checksum with one that does not match the data.
	std::string bad = dir.write("bad.car", fixture::cart_file(1, data, 12345));
	// Capture has to begin before the open, as the warning is logged during it.
	fixture::LogCapture log;
	EXPECT_EQ(machine_open_file(bad.c_str(), 1, 1, 0), FILE_TYPE_CART);
	EXPECT_EQ(cart_type, 1);
	EXPECT_TRUE(log.contains("Warning: bad CART checksum"));

	std::string raw4 = dir.write("r.a52", fixture::numbered_cart_image(4));
	// A raw image has no header to name its type; 4 KB leaves a single candidate, so it goes in
	// without a question.
	EXPECT_EQ(machine_open_file(raw4.c_str(), 0, 1, 0), FILE_TYPE_ROM);
	EXPECT_EQ(cart_type, 20);
	// a raw image that fits several types is refused, and the cartridge in stays
	std::string raw8 = dir.write("r.rom", fixture::numbered_cart_image(8));
	EXPECT_EQ(machine_open_file(raw8.c_str(), 1, 1, 0), FILE_TYPE_UNKNOWN);
	// Type and file name are both checked, because a refusal that came after the old cartridge was
	// removed would lose them.
	EXPECT_EQ(cart_type, 20);
	EXPECT_EQ(std::string(cart_file_name), raw4);
}

TEST_F(OpenFile, TapesAreInsertedAndBootWithStartHeld)
{
	std::string cas = dir.write("t.cas", "FUJI\x00\x00\x00\x00" "data\x02\x00\x00\x00\x55\x55");
	EXPECT_EQ(machine_open_file(cas.c_str(), 0, 1, 0), FILE_TYPE_CAS);
	EXPECT_EQ(std::string(cassette_file_name), cas);
	// The hold follows the reboot argument: 0 here, and 1 for the boot tape below.
	EXPECT_EQ(cassette_hold_start, 0);
	std::string raw = dir.write("t.raw", file_of("\x55\x03", 384));
	EXPECT_EQ(machine_open_file(raw.c_str(), 1, 1, 0), FILE_TYPE_BOOT_TAPE);
	EXPECT_EQ(std::string(cassette_file_name), raw);
	EXPECT_EQ(cassette_hold_start, 1);
	// Console key bits are low while pressed, so a clear bit 0 means START is down.
	EXPECT_EQ(gtia_consol_table[2] & 1, 0) << "START held at the cold start";
	// The flag is global and would hold START in the cold starts of later tests.
	cassette_hold_start = 0;
}

TEST_F(OpenFile, StatesLoadWithoutAColdStart)
{
	mem_ram[0x3000] = 0xA5;
	// Set before the save because loading restores RAM: the loaded state brings back 0, and only a
	// cold start afterwards could turn it into 1.
	mem_ram[0x244] = 0;
	std::string state = dir.file("s.a8s");
	ASSERT_EQ(state_save_file(state.c_str(), "wb", 1), 1);
	mem_ram[0x3000] = 0;
	// 0x0B has bit 2 low, a console key held down; loading must release it, giving 0x0F.
	gtia_consol_table[1] = gtia_consol_table[2] = 0x0B;
	EXPECT_EQ(machine_open_file(state.c_str(), 1, 1, 0), FILE_TYPE_STATE_GZ);
	EXPECT_EQ(mem_ram[0x3000], 0xA5);
	EXPECT_EQ(mem_ram[0x244], 0) << "no cold start";
	EXPECT_EQ(gtia_consol_table[1], 0x0F);
	EXPECT_EQ(gtia_consol_table[2], 0x0F);
	// Unpacked before cutting, so the file is a plain state with its head intact and its data
	// missing: the load itself must fail.
	std::string truncated = dir.write("cut.a8s", fixture::gunzip(state).substr(0, 100));
	EXPECT_EQ(machine_open_file(truncated.c_str(), 1, 1, 0), FILE_TYPE_UNKNOWN);
}

// A file that its unit would refuse is refused by the check, and opening it changes
// nothing: the disk in drive 1, the cartridge and the running machine stay as they were.
TEST_F(OpenFile, RefusedFilesLeaveTheDrivesAndTheCartridge)
{
	std::string atr = dir.write("d.atr", atr_image());
	std::string car = dir.write("c.car", fixture::cart_file(2, fixture::numbered_cart_image(16)));
	// The header's claimed size, in 16-byte paragraphs, is independent of the real file size. 720
	// * 32 paragraphs are 368640 bytes, or 720 sectors of 512. The 300-byte file leaves 284 bytes
	// after the header, less than the 384 that three 128-byte boot sectors take.
	auto atr_of = [](int sector_size, unsigned long paragraphs, size_t size) {
		fixture::Bytes h = fixture::atr_header(sector_size, paragraphs);
		return file_of(std::string(h.begin(), h.end()), size);
	};
	const struct Case {
		const char *what;
		std::string bytes;
		int detected;
	} cases[] = {
		{"an ATR of 512-byte sectors", atr_of(512, 720 * 32, 16 + 720 * 512), FILE_TYPE_ATR},
		{"an ATR of 256-byte sectors cut before its boot sectors", atr_of(256, 720 * 16, 300), FILE_TYPE_ATR},
		{"a gzip whose disk is shorter than a header", gz("12345"), FILE_TYPE_XFD_GZ},
		{"a DCM whose first pass is missing", file_of("\xFA\x02", 64), FILE_TYPE_DCM},
		{"a CART of an unknown type", fixture::cart_file(43, std::string(8192, 'x')), FILE_TYPE_CART},
		{"a raw ROM that fits several types", fixture::numbered_cart_image(16), FILE_TYPE_ROM},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// Disk and cartridge are put in again for each case, so damage done by one refused file
		// cannot show up as a failure of the next.
		ASSERT_EQ(machine_open_file(atr.c_str(), 0, 1, 0), FILE_TYPE_ATR);
		ASSERT_EQ(machine_open_file(car.c_str(), 0, 1, 0), FILE_TYPE_CART);
		std::string path = dir.write("refused", c.bytes);
		// Detection looks only at the head and size and still names a type; the check below goes
		// further and refuses the file.
		EXPECT_EQ(machine_detect_file_type(path.c_str()), c.detected);
		EXPECT_EQ(machine_check_file(path.c_str()), FILE_TYPE_UNKNOWN);
		mem_ram[0x244] = 0;
		// Opened with reboot set, so that a machine started despite the refusal would show in
		// COLDST.
		EXPECT_EQ(machine_open_file(path.c_str(), 1, 1, 0), FILE_TYPE_UNKNOWN);
		EXPECT_EQ(mem_ram[0x244], 0) << "no cold start";
		EXPECT_EQ(std::string(sio_drive_names[0]), atr);
		EXPECT_EQ(sio_drive_status[0], SIO_DRIVE_READ_WRITE);
		EXPECT_EQ(cart_type, 2);
		EXPECT_EQ(std::string(cart_file_name), car);
	}
	// The check must also accept good files, or one that refused everything would pass the loop.
	EXPECT_EQ(machine_check_file(atr.c_str()), FILE_TYPE_ATR);
	EXPECT_EQ(machine_check_file(car.c_str()), FILE_TYPE_CART);
	sio_dismount(1);
}

// Programs go to the loader, which starts them itself; nothing else takes them.
TEST_F(OpenFile, ProgramsGoToTheLoader)
{
	const std::pair<std::string, int> programs[] = {
		{executable(), FILE_TYPE_XEX},
		{file_of(std::string("\0\0\x01\0", 4), 300), FILE_TYPE_BAS},
		{"10 PRINT 1\n", FILE_TYPE_LST},
		{file_of("", 100), FILE_TYPE_UNKNOWN},
	};
	for (const auto &[bytes, type] : programs) {
		SCOPED_TRACE(type);
		std::string path = dir.write("p" + std::to_string(type), bytes);
		// The loader is asked directly first, and its answer becomes the expectation. The unknown
		// type never reaches it, because && stops at the first operand.
		int accepted = type != FILE_TYPE_UNKNOWN && binload_load_file(path.c_str());
		// Restarted to drop what the direct load did; the drive status is read only after this, as
		// the baseline for the open.
		fixture::start_machine(MACHINE_TYPE_XLXE, 64);
		int drive = sio_drive_status[0];
		EXPECT_EQ(machine_open_file(path.c_str(), 1, 1, 0), accepted ? type : FILE_TYPE_UNKNOWN);
		EXPECT_EQ(sio_drive_status[0], drive);
		EXPECT_EQ(cart_type, 0);
		EXPECT_EQ(std::string(cassette_file_name), "None");
	}
}

} // namespace

// The program loader under the free OS and BASIC: C programs built with cc65,
// executables made byte by byte, BASIC listings and tokenised programs started through
// the E: injection, LPRINT reaching the print command, and files it must refuse or survive.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "core/cart.h"
#include "core/cpu.h"
#include "core/escape.h"
#include "core/log.h"
#include "core/machine.h"
#include "core/memory.h"
#include "core/state.h"
#include "io/binload.h"
#include "io/edev.h"
#include "io/pdev.h"
#include "io/pokey.h"
#include "io/sio.h"
#include "tests/support/cpu_fixture.h"
#include "tests/support/disk_images.h"
#include "tests/support/headless_machine.h"

namespace {

using fixture::Bytes;

// An executable: 0xFF 0xFF, then each segment's start, end and data.
struct Exe {
	// The load header is there from the start, so each seg call only has to add its own address
	// pair and data.
	Bytes bytes{0xFF, 0xFF};
	// The data must not be empty: the end address is inclusive, so no bytes would give an end one
	// below the start. COUNTER at 0x2000 has 6 bytes and gets the header 00 20 05 20.
	Exe &seg(uint16_t start, const Bytes &data)
	{
		uint16_t end = (uint16_t)(start + data.size() - 1);
		raw({(uint8_t)start, (uint8_t)(start >> 8), (uint8_t)end, (uint8_t)(end >> 8)});
		return raw(data);
	}
	Exe &word(uint16_t at, uint16_t value) { return seg(at, {(uint8_t)value, (uint8_t)(value >> 8)}); }
	// Appends bytes without an address header, which lets a test repeat the 0xFF 0xFF mark between
	// segments or promise more data than follows.
	Exe &raw(const Bytes &data)
	{
		bytes.insert(bytes.end(), data.begin(), data.end());
		return *this;
	}
	// Built from a range and not from a C string, so the zero bytes in addresses and data survive.
	std::string text() const { return std::string(bytes.begin(), bytes.end()); }
};

// INC $0600; JMP $2000: a program whose run shows in the marker byte
const Bytes COUNTER = {0xEE, 0x00, 0x06, 0x4C, 0x00, 0x20};

// Adds a host directory as H1: with write access, because one BASIC case saves its own program
// there and a later case loads it. The assignment replaces any arguments the setup already held.
fixture::MachineSetup xl_with_host_dir(const std::string &dir)
{
	fixture::MachineSetup setup = fixture::xl_with_free_roms(true);
	setup.args = {"-H1", dir, "-hreadwrite"};
	return setup;
}

// The editor's entries hold the OS's own bytes and no injection code is registered.
void expect_editor_restored(void)
{
	unsigned os_base = machine_type == MACHINE_TYPE_XLXE ? 0xC000 : 0xD800;
	for (uint16_t at : {edev_open_addr, edev_close_addr, edev_get_addr, edev_put_addr})
		EXPECT_EQ(memcmp(&mem_ram[at], &mem_os_rom[at - os_base], 3), 0) << std::hex << at;
	for (int code = EDEV_ESCAPE_OPEN; code <= EDEV_ESCAPE_PUT; code++)
		EXPECT_EQ(esc_handlers[code], nullptr) << code;
}

TEST(Binload, CProgramsRunUnderTheFreeOs)
{
	struct Case {
		const char *program;
		const char *screen;
	} cases[] = {
		{"print_hello", "HELLO FROM C 42"},
		// the INITAD routine ran before the main segment was in memory
		{"init_segment", "INIT 5A SAW 00"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.program);
		// Both programs finish by setting 0x600 to 0x5A, so each gets a machine of its own; a
		// reused one could meet the second wait with the first program's marker.
		fixture::HeadlessMachine m(fixture::xl_with_free_roms(false));
		ASSERT_TRUE(binload_load_file(fixture::c_program_path(c.program).c_str()));
		ASSERT_TRUE(m.run_until([&] { return m.peek(0x600) == 0x5A; }, 600));
		EXPECT_TRUE(m.screen_contains(c.screen));
		EXPECT_EQ(binload_loading, 0);
		EXPECT_EQ(binload_file, nullptr);
	}
}

// machine_open_file must both report the type and start the program, so each case checks the
// result and then the marker. 1536 in the listing is 0x600, the byte the C program also sets.
TEST(Binload, ProgramsOpenThroughFileOpening)
{
	fixture::HeadlessMachine m(fixture::xl_with_free_roms(false));
	struct Case {
		std::string path;
		int type;
		uint8_t marker;
	} cases[] = {
		{fixture::c_program_path("print_hello"), FILE_TYPE_XEX, 0x5A},
		{m.home().write("p.lst", "10 POKE 1536,17\n"), FILE_TYPE_LST, 17},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		m.poke(0x600, 0);
		ASSERT_EQ(machine_open_file(c.path.c_str(), 0, 1, 0), c.type);
		EXPECT_TRUE(m.run_until([&] { return m.peek(0x600) == c.marker; }, 900));
	}
}

// Segments take effect in file order, so each INITAD word sits directly behind the routine it
// names. Three words are written but two calls are expected, because 0xD780 is skipped. The
// routines store the stack pointer in 0x601 and 0x602, the program stores it in 0x603, and 0x604
// counts the calls.
TEST(Binload, SegmentsCallInitRoutinesAndEndAtRunad)
{
	fixture::HeadlessMachine m(fixture::xl_with_free_roms(false));
	// Taken before the load, so the segment aimed at ROM can be checked against what was there.
	Bytes rom_before(&mem_ram[0xE000], &mem_ram[0xE002]);
	// each routine: TSX; STX $06xx; INC $0604; RTS
	Exe e;
	e.seg(0x3000, {0xBA, 0x8E, 0x01, 0x06, 0xEE, 0x04, 0x06, 0x60}).word(BINLOAD_INITAD, 0x3000);
	// The 0xFF 0xFF in front of the second INITAD word must be skipped as a repeated header and
	// not be read as a start address.
	e.seg(0x3010, {0xBA, 0x8E, 0x02, 0x06, 0xEE, 0x04, 0x06, 0x60}).raw({0xFF, 0xFF}).word(BINLOAD_INITAD, 0x3010);
	e.word(BINLOAD_INITAD, 0xD780);  // high byte 0xD7: no routine
	e.seg(0xE000, {0x12, 0x34});     // ROM: dropped
	e.seg(0xD200, {0x77});           // AUDF1 through the hardware dispatch
	// TSX; STX $0603; LDA #$5A; STA $0600; JMP *
	e.seg(0x3020, {0xBA, 0x8E, 0x03, 0x06, 0xA9, 0x5A, 0x8D, 0x00, 0x06, 0x4C, 0x29, 0x30});
	// The program's final jump sits 9 bytes in, at 0x3029, and targets itself, so the results hold
	// still while they are read. It sets the marker after storing 0x603, which makes that byte
	// valid once the wait ends.
	e.word(BINLOAD_RUNAD, 0x3020);
	std::string path = m.home().write("segments.xex", e.text());
	ASSERT_TRUE(binload_load_file(path.c_str()));
	ASSERT_TRUE(m.run_until([&] { return m.peek(0x600) == 0x5A; }, 600));
	EXPECT_EQ(m.peek(0x604), 2) << "routines called";
	// both routines saw the same stack, 4 below the loader's, which the program gets back
	EXPECT_EQ(m.peek(0x601), m.peek(0x602));
	// The cast keeps the sum in one byte, as the stack pointer wraps: 0xFD plus 4 is 0x01.
	EXPECT_EQ(m.peek(0x603), (uint8_t)(m.peek(0x601) + 4));
	EXPECT_EQ(Bytes(&mem_ram[0xE000], &mem_ram[0xE002]), rom_before);
	EXPECT_EQ(pokey_audf[0], 0x77);
}

TEST(Binload, FirstSegmentRunsWhateverDriveOneHolds)
{
	for (bool mounted : {false, true}) {
		SCOPED_TRACE(mounted ? "disk in D1:" : "D1: empty");
		fixture::HeadlessMachine m(fixture::xl_with_free_roms(false));
		std::string disk = fixture::write_bytes(m.home().file("d.atr"),
		                                        fixture::make_disk({true, 128, 720, 0, false}));
		ASSERT_TRUE(sio_mount(1, disk.c_str(), 0));
		// The empty case mounts the disk and takes it out again, so D1: has been in use before the
		// load.
		if (!mounted)
			sio_dismount(1);
		std::string path = m.home().write("one.xex", Exe().seg(0x2000, COUNTER).text());
		ASSERT_TRUE(binload_load_file(path.c_str()));
		EXPECT_TRUE(m.run_until([&] { return m.peek(0x600) != 0; }, 600));
		// The loader starts the program through a boot, yet drive 1 must come out of it as it went
		// in: still mounted and writable, or still off.
		EXPECT_EQ(sio_drive_status[0], mounted ? SIO_DRIVE_READ_WRITE : SIO_DRIVE_OFF);
		if (mounted) {
			EXPECT_EQ(std::string(sio_drive_names[0]), disk);
		}
	}
}

// A standard 8 KB cartridge that does not let the OS boot the disk and counts in 0x602.
std::string no_boot_cartridge(const fixture::TempDir &dir)
{
	// Offset 0 is address 0xA000, so the trailer at offset 0x1FFA lands at 0xBFFA, where the OS
	// looks for it.
	Bytes image(0x2000, 0);
	const Bytes code = {0xEE, 0x02, 0x06, 0x4C, 0x00, 0xA0};
	std::copy(code.begin(), code.end(), image.begin());
	image[0x10] = 0x60;  // the init routine: RTS
	// Option byte 0x04 has the OS start the cartridge and leaves bit 0, the disk boot, clear. That
	// is what keeps a waiting executable from being loaded.
	const Bytes trailer = {0x00, 0xA0, 0x00, 0x04, 0x10, 0xA0};  // start, present, run only, init
	std::copy(trailer.begin(), trailer.end(), image.begin() + 0x1FFA);
	// The checksum covers the finished image, so it is computed after the code and trailer are in
	// place. The CART header stores it, like type number 1, high byte first.
	uint32_t sum = cart_checksum(image.data(), (int)image.size());
	Bytes file = {'C', 'A', 'R', 'T', 0, 0, 0, 1,
	              (uint8_t)(sum >> 24), (uint8_t)(sum >> 16), (uint8_t)(sum >> 8), (uint8_t)sum, 0, 0, 0, 0};
	file.insert(file.end(), image.begin(), image.end());
	return fixture::write_bytes(dir.file("noboot.car"), file);
}

// The cartridge holds off the boot, so the executable is accepted but stays waiting. Removing the
// cartridge and starting again must then boot the disk and drop the executable. Marker 0x600
// belongs to the executable, 0x601 to the disk and 0x602 to the cartridge.
TEST(Binload, ExecutableNeverBootedGivesWayToTheNextStart)
{
	for (bool open_disk : {false, true}) {
		SCOPED_TRACE(open_disk ? "a disk opened" : "a cold start");
		fixture::HeadlessMachine m(fixture::xl_with_free_roms(false));
		// the disk's boot sector marks 0x601 and waits
		Bytes boot = {0x00, 0x01, 0x00, 0x07, 0x40, 0x07, 0xA9, 0x55, 0x8D, 0x01, 0x06, 0x4C, 0x0B, 0x07};
		// Six header bytes (flag 0, one sector, load address 0x0700, init address 0x0740) come
		// before the code at 0x0706, which ends in a jump to itself at 0x070B.
		boot.resize(128, 0);
		std::string disk = fixture::write_bytes(m.home().file("d.atr"),
		                                        fixture::make_disk({true, 128, 720, 0, false}, {{1, boot}}));
		// In the other case D1: stays empty here, so the disk can only come from the later
		// machine_open_file.
		if (!open_disk) {
			ASSERT_TRUE(sio_mount(1, disk.c_str(), 0));
		}
		ASSERT_EQ(cart_insert(no_boot_cartridge(m.home()).c_str()), 0);
		std::string path = m.home().write("one.xex", Exe().seg(0x2000, COUNTER).text());
		ASSERT_TRUE(binload_load_file(path.c_str()));
		ASSERT_TRUE(m.run_until([&] { return m.peek(0x602) > 10; }, 300)) << "the cartridge runs";
		// With the cartridge still in, the next start would skip the disk boot again.
		cart_remove();
		if (open_disk) {
			ASSERT_EQ(machine_open_file(disk.c_str(), 0, 1, 0), FILE_TYPE_ATR);
			// Opening the disk must cancel the waiting load at once, before the cold start below.
			EXPECT_EQ(binload_loading, 0);
		}
		machine_cold_start();
		EXPECT_TRUE(m.run_until([&] { return m.peek(0x601) == 0x55; }, 600)) << "the disk boots";
		EXPECT_EQ(m.peek(0x600), 0) << "the executable stays unloaded";
		EXPECT_EQ(binload_file, nullptr);
	}
}

TEST(Binload, BadFilesAreRefusedOrEndCleanly)
{
	// seg and raw change the object they are called on, so the table extends copies, Exe(counter),
	// and this one stays whole.
	const Exe counter = Exe().seg(0x2000, COUNTER);
	struct Case {
		const char *what;
		std::string bytes;
		// The result of binload_load_file. It can be true for a file that later proves to hold no
		// usable segment.
		bool accepted;
		const char *log;
		bool runs;
		// Counts runs of the routine at 0x3000, INC $0601; RTS. In the last case the segment
		// promises 0x2E2 to 0x2E5 but only 00 30 follows: INITAD becomes 0x3000 and the routine
		// must run exactly once.
		uint8_t init_marker;
	} cases[] = {
		{"empty", "", false, "not recognized as a DOS or BASIC program", false, 0},
		{"one byte", "\xFF", false, "not recognized as a DOS or BASIC program", false, 0},
		{"a letter first", "A=1\n", false, "not recognized as a DOS or BASIC program", false, 0},
		{"0xFF only", std::string(64, '\xFF'), true, "binload: not valid BIN file", false, 0},
		{"the header only", "\xFF\xFF", true, "binload: not valid BIN file", false, 0},
		{"cut in a segment header", "\xFF\xFF\x00\x20\x05", true, "binload: not valid BIN file", false, 0},
		{"cut in segment data", Exe(counter).raw({0x00, 0x40, 0xFF, 0x40, 1, 2, 3}).text(), true, "", true, 0},
		{"cut at a header after segments", Exe(counter).raw({0x00, 0x40, 0xFF}).text(), true, "", true, 0},
		// INITAD set by the cut segment: the routine runs, then returns into the program
		{"cut after setting INITAD",
		 Exe(counter).seg(0x3000, {0xEE, 0x01, 0x06, 0x60}).raw({0xE2, 0x02, 0xE5, 0x02, 0x00, 0x30}).text(), true,
		 "", true, 1},
	};
	// One machine serves the whole table, so each bad file must also leave it fit to load the
	// next.
	fixture::HeadlessMachine m(fixture::xl_with_free_roms(false));
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		m.poke(0x600, 0);
		m.poke(0x601, 0);
		// A fresh capture for each case, so a message from an earlier file cannot satisfy the
		// check.
		fixture::LogCapture log;
		std::string path = m.home().write("bad.xex", c.bytes);
		ASSERT_EQ(binload_load_file(path.c_str()), c.accepted);
		// A refused file starts nothing, so there is no wait. Cases that should not run use up
		// their whole limit, which is therefore shorter.
		if (c.accepted)
			m.run_until([&] { return m.peek(0x600) != 0; }, c.runs ? 600 : 200);
		if (c.log[0] != '\0') {
			EXPECT_TRUE(log.contains(c.log));
		}
		// The counter wraps through 0 every 256 rounds, so it is read straight after the wait that
		// stopped on a nonzero value.
		EXPECT_EQ(m.peek(0x600) != 0, c.runs);
		EXPECT_EQ(m.peek(0x601), c.init_marker);
		EXPECT_EQ(binload_loading, 0);
		EXPECT_EQ(binload_file, nullptr);
	}
	fixture::LogCapture log;
	EXPECT_FALSE(binload_load_file(m.home().file("missing.xex").c_str()));
	EXPECT_TRUE(log.contains("binload: can't open"));
	// the machine still boots disks normally
	EXPECT_EQ(binload_loading, 0);
}

TEST(Binload, RefusedOnThe5200)
{
	fixture::HeadlessMachine m({MACHINE_TYPE_5200, 16, TV_MODE_NTSC, true, false, {}});
	fixture::LogCapture log;
	// The executable is a good one, so only the machine type can be the reason for the refusal.
	std::string path = m.home().write("one.xex", Exe().seg(0x2000, COUNTER).text());
	EXPECT_FALSE(binload_load_file(path.c_str()));
	EXPECT_TRUE(log.contains("binload: can't run Atari programs directly on the 5200"));
}

TEST(Binload, BootRecordAndInitCallsStayInTheStackPage)
{
	fixture::cpu_flat_machine(BINLOAD_BOOT_CODE);
	uint8_t sector[128];
	// Filled with a nonzero value, so a byte that the function fails to write shows up in the
	// comparisons.
	memset(sector, 0xAA, sizeof sector);
	EXPECT_EQ(binload_make_boot_sector(sector), 'C');
	// Flag 0, one sector, load address 0x0700 and init address 0xE477, the OS cold start vector;
	// the last two bytes are the code that lands at 0x0706.
	const Bytes record = {0x00, 0x01, 0x00, 0x07, 0x77, 0xE4, 0xF2, 0x0D};
	EXPECT_EQ(Bytes(sector, sector + 8), record);
	EXPECT_EQ(Bytes(sector + 8, sector + 128), Bytes(120, 0));
	EXPECT_EQ(esc_addresses[BINLOAD_ESCAPE], BINLOAD_BOOT_CODE);

	// a nearly full stack: the return into the loader wraps inside page 1
	fixture::TempDir dir;
	std::string path = dir.write("init.xex", Exe().seg(0x3000, {0x60}).word(BINLOAD_INITAD, 0x3000).text());
	binload_file = fopen(path.c_str(), "rb");
	ASSERT_NE(binload_file, nullptr);
	// The test sets the loader's state by hand, so it also has to step over the 0xFF 0xFF header.
	fseek(binload_file, 2, SEEK_SET);
	binload_loading = 1;
	// Calling a routine takes four stack bytes, and from 0x01 those are 0x101, 0x100, 0x1FF and
	// 0x1FE. The values at 0xFD to 0xFF lie where pushes would land if they ran on below page 1.
	cpu_reg_s = 0x01;
	fixture::cpu_poke(0x00FD, {0x11, 0x22, 0x33});
	for (int i = 0; i < 3; i++)  // the escape, the routine's RTS, the planted escape
		fixture::cpu_step();
	// The file sets no RUNAD, so at its end the program starts at the first segment, which here is
	// the routine's own address.
	EXPECT_EQ(cpu_reg_pc, 0x3000);
	EXPECT_EQ(cpu_reg_s, 0x01);
	EXPECT_EQ(Bytes(&mem_ram[0xFD], &mem_ram[0x100]), (Bytes{0x11, 0x22, 0x33}));
	EXPECT_EQ(binload_file, nullptr);
	EXPECT_EQ(binload_loading, 0);
}

// The order of the cases matters: the CR LF listing saves itself as PROG.BAS, and the last case
// loads that file, hence the same marker 12.
TEST(Binload, BasicProgramsStartThroughTheEditor)
{
	fixture::TempDir host;
	fixture::HeadlessMachine m(xl_with_host_dir(host.path()));
	struct Case {
		const char *what;
		std::string path;
		const char *content;  // null: made by an earlier case
		uint8_t marker;
	} cases[] = {
		{"listed, LF", m.home().file("lf.lst"), "10 POKE 1536,11\n", 11},
		// the free BASIC saves itself: the tokenised fixture
		{"listed, CR LF", m.home().file("crlf.lst"), "10 SAVE \"H1:PROG.BAS\"\r\n20 POKE 1536,12\r\n", 12},
		{"listed, CR", m.home().file("cr.lst"), "10 POKE 1536,13\r20 POKE 1537,1\r", 13},
		{"listed, ATASCII", m.home().file("eol.lst"), "10 POKE 1536,14\x9B", 14},
		{"tokenised", host.file("PROG.BAS"), nullptr, 12},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		if (c.content != nullptr)
			m.home().write(std::filesystem::path(c.path).filename().string(), c.content);
		m.poke(0x600, 0);
		ASSERT_TRUE(binload_load_file(c.path.c_str()));
		ASSERT_TRUE(m.run_until([&] { return m.peek(0x600) == c.marker; }, 900));
		// The POKE can take effect before the loader has finished with the editor, so the checks
		// wait a few frames.
		m.run_frames(5);
		EXPECT_EQ(binload_basic_type, BINLOAD_BASIC_NONE);
		EXPECT_EQ(binload_file, nullptr);
		expect_editor_restored();
	}
	std::vector<unsigned char> saved = fixture::read_file(host.file("PROG.BAS"));
	ASSERT_GE(saved.size(), 2u);
	EXPECT_EQ(saved[0] | saved[1], 0) << "a tokenised program";

	// a rebuild cold-starts BASIC, whose first prompt is shown: nothing is typed again
	ASSERT_TRUE(machine_setup());
	EXPECT_TRUE(m.run_until([&] { return m.screen_contains("Ready"); }, 300));
	// Some frames past the prompt, so that typing which wrongly began again would have time to
	// show.
	m.run_frames(30);
	EXPECT_EQ(binload_basic_type, BINLOAD_BASIC_NONE);
	expect_editor_restored();
}

TEST(Binload, BasicListingWithABinaryTail)
{
	fixture::HeadlessMachine m(fixture::xl_with_free_roms(false));
	std::string tail;
	// 37 is odd, so the low byte goes through all 256 values before repeating. The 600 bytes hold
	// each value at least twice, line ends and zeros included.
	for (int i = 0; i < 600; i++)
		tail += (char)((i * 37 + 11) & 0xFF);
	std::string path = m.home().write("tail.lst", "10 POKE 1536,15\n" + tail);
	ASSERT_TRUE(binload_load_file(path.c_str()));
	// BASIC reports the lines it cannot read and still runs the good one
	EXPECT_TRUE(m.run_until([&] { return m.peek(0x600) == 15; }, 900));
	// The marker does not show that the loader is done, so its end is waited for separately.
	EXPECT_TRUE(m.run_until([&] { return binload_basic_type == BINLOAD_BASIC_NONE; }, 300));
	EXPECT_EQ(binload_file, nullptr);
	expect_editor_restored();
}

TEST(Binload, BasicProgramsStartWithBasicSwitchedOff)
{
	for (int type : {MACHINE_TYPE_OSB, MACHINE_TYPE_XLXE}) {
		SCOPED_TRACE(type);
		fixture::HeadlessMachine m({type, 64, TV_MODE_NTSC, true, false, {}});
		std::string path = m.home().write("on.lst", "10 POKE 1536,17\n");
		ASSERT_TRUE(binload_load_file(path.c_str()));
		EXPECT_TRUE(m.run_until([&] { return m.peek(0x600) == 17; }, 900));
		// the next cold start without a program leaves BASIC off again
		m.run_frames(5);
		machine_cold_start();
		m.run_frames(120);
		// Both spellings are looked for because the prompt depends on which BASIC is present; RAM
		// at 0xA000 then shows that no BASIC ROM is mapped in.
		EXPECT_FALSE(m.screen_contains("READY") || m.screen_contains("Ready"));
		EXPECT_EQ(mem_attrib[0xA000], MEM_ATTR_RAM);
	}
}

// A listing accepted and, before BASIC has typed it in, something else: a bootable disk
// opened, a cartridge inserted, the machine rebuilt or a saved state loaded. The listing goes; BASIC stays off
// as DISABLE_BASIC says and nothing is typed at a later prompt.
TEST(Binload, AWaitingBasicProgramGivesWayToWhatComesNext)
{
	enum Next { DISK, CARTRIDGE, REBUILD, STATE };
	const struct Case {
		const char *what;
		int machine, ram_kb;
		Next next;
	} cases[] = {
		{"400/800, a disk opened", MACHINE_TYPE_OSB, 48, DISK},
		{"XL/XE, a disk opened", MACHINE_TYPE_XLXE, 64, DISK},
		{"400/800, a cartridge inserted", MACHINE_TYPE_OSB, 48, CARTRIDGE},
		{"XL/XE, a cartridge inserted", MACHINE_TYPE_XLXE, 64, CARTRIDGE},
		{"400/800, the machine rebuilt", MACHINE_TYPE_OSB, 48, REBUILD},
		{"XL/XE, the machine rebuilt", MACHINE_TYPE_XLXE, 64, REBUILD},
		{"400/800, a state loaded", MACHINE_TYPE_OSB, 48, STATE},
		{"XL/XE, a state loaded", MACHINE_TYPE_XLXE, 64, STATE},
	};
	const Bytes basic = fixture::read_file(fixture::testdata_path("roms/ataribas.rom"));
	ASSERT_EQ(basic.size(), 0x2000u);
	auto shows_basic = [&] {
		return mem_attrib[0xA000] == MEM_ATTR_ROM && memcmp(&mem_ram[0xA000], basic.data(), 0x2000) == 0;
	};
	// the disk's boot marks 0x601 and keeps the machine, as a game does
	Bytes boot = {0x00, 0x01, 0x00, 0x07, 0x40, 0x07, 0xA9, 0x55, 0x8D, 0x01, 0x06, 0x4C, 0x0B, 0x07};
	boot.resize(128, 0);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		fixture::HeadlessMachine m({c.machine, c.ram_kb, TV_MODE_NTSC, true, false, {}});
		std::string disk = fixture::write_bytes(m.home().file("boot.atr"),
		                                        fixture::make_disk({true, 128, 720, 0, false}, {{1, boot}}));
		std::string listing = m.home().write("old.lst", "10 POKE 1536,17\n");
		std::string state = m.home().file("game.sta");
		if (c.next == STATE) {
			// a game saved while it ran, loaded again once the listing waits
			ASSERT_EQ(machine_open_file(disk.c_str(), 1, 1, 0), FILE_TYPE_ATR);
			ASSERT_TRUE(m.run_until([&] { return m.peek(0x601) == 0x55; }, 300));
			ASSERT_EQ(state_save_file(state.c_str(), "wb", 1), 1);
		}
		ASSERT_TRUE(binload_load_file(listing.c_str()));
		ASSERT_EQ(binload_basic_type, BINLOAD_BASIC_LISTED);
		switch (c.next) {
		case DISK:
			ASSERT_EQ(machine_open_file(disk.c_str(), 1, 1, 0), FILE_TYPE_ATR);
			EXPECT_TRUE(m.run_until([&] { return m.peek(0x601) == 0x55; }, 300)) << "the disk boots";
			break;
		case CARTRIDGE:
			ASSERT_EQ(cart_insert(no_boot_cartridge(m.home()).c_str()), 0);
			machine_cold_start();
			EXPECT_TRUE(m.run_until([&] { return m.peek(0x602) > 10; }, 300)) << "the cartridge runs";
			break;
		case REBUILD:
			ASSERT_TRUE(machine_setup());
			break;
		case STATE:
			ASSERT_EQ(state_load_file(state.c_str(), "rb"), 1);
			break;
		}
		EXPECT_EQ(binload_basic_type, BINLOAD_BASIC_NONE);
		EXPECT_EQ(binload_file, nullptr);
		EXPECT_EQ(edev_expected, nullptr) << "no prompt is watched";
		expect_editor_restored();
		EXPECT_FALSE(m.run_until([&] { return m.peek(0x600) == 17; }, 400)) << "the old listing was typed and run";
		EXPECT_FALSE(shows_basic());
		EXPECT_FALSE(m.screen_contains("READY") || m.screen_contains("Ready"));
	}
	// the front end chooses the next machine before it rebuilds: the editor's entries still
	// get the bytes of the OS they belong to
	fixture::HeadlessMachine m({MACHINE_TYPE_OSB, 48, TV_MODE_NTSC, true, false, {}});
	ASSERT_TRUE(binload_load_file(m.home().write("old.lst", "10 POKE 1536,17\n").c_str()));
	machine_type = MACHINE_TYPE_XLXE;
	binload_cancel_program();
	machine_type = MACHINE_TYPE_OSB;
	expect_editor_restored();
}

TEST(Binload, LprintReachesThePrintCommand)
{
	fixture::TempDir out;
	fixture::HeadlessMachine m(fixture::xl_with_free_roms(false));
	// The command receives the spool file's name in place of %s, so cp leaves a copy the test can
	// read.
	ASSERT_TRUE(pdev_set_print_command(("cp %s " + out.file("out")).c_str()));
	std::string path = m.home().write("print.lst", "10 LPRINT \"HI\"\n20 POKE 1536,16\n");
	ASSERT_TRUE(binload_load_file(path.c_str()));
	ASSERT_TRUE(m.run_until([&] { return m.peek(0x600) == 16; }, 900));
	std::vector<unsigned char> printed = fixture::read_file(out.file("out"));
	EXPECT_EQ(std::string(printed.begin(), printed.end()), "HI\n");
	for (const auto &entry : std::filesystem::directory_iterator(m.home().path()))
		EXPECT_NE(entry.path().filename().string().substr(0, 2), "a8") << "spool file left behind";
}

} // namespace

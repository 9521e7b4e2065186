// The device options, the OS device table patch, the P: printer's spool and print
// command, and the E: injection's prompt watch, typing and line-end translation, with
// the handlers called as the OS calls them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "core/cpu.h"
#include "core/escape.h"
#include "core/machine.h"
#include "core/memory.h"
#include "io/binload.h"
#include "io/devices.h"
#include "io/edev.h"
#include "io/hdev.h"
#include "io/pdev.h"
#include "tests/support/cpu_fixture.h"
#include "tests/support/machine_fixture.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
constexpr uint8_t EOL = 0x9B;

// The two-part options take the word after them: "-H2" swallows "/x" and "-Hpath" swallows
// "H1:>BIN". The closing "-H4" has no word left, so it is reported, yet it is still removed from
// the list.
TEST(DeviceOptions, AreConsumedWithTheirValues)
{
	// Created before devices_init so that the messages checked below are caught.
	fixture::LogCapture log;
	std::vector<std::string> args = {"korbelin", "-H2", "/x", "-Hpath", "H1:>BIN", "-hreadwrite", "-devbug",
	                                 "-other", "-H4"};
	// The pointers lead into the strings of args, so args must not grow or change from here on.
	// The closing null copies main's convention and is not part of argc.
	std::vector<char *> argv;
	for (std::string &a : args)
		argv.push_back(a.data());
	argv.push_back(nullptr);
	int argc = (int)args.size();
	// A leftover directory for H2:, put there so the check below can show that devices_init clears
	// it.
	hdev_current_dirs[1][0] = 'X';
	devices_init(&argc, argv.data());
	// Of nine words, the program name and "-other" remain.
	EXPECT_EQ(argc, 2);
	EXPECT_STREQ(argv[1], "-other");
	EXPECT_STREQ(hdev_dirs[1], "/x");
	EXPECT_STREQ(hdev_exe_path, "H1:>BIN");
	EXPECT_EQ(hdev_read_only, 0);
	EXPECT_EQ(devices_debug, 1);
	EXPECT_TRUE(log.contains("Missing argument for '-H4'"));
	EXPECT_TRUE(log.contains("HHINIT"));
	EXPECT_STREQ(hdev_current_dirs[1], "");
	// The options live in globals, which would otherwise carry over into later tests.
	fixture::reset_settings();
}

// A flat machine holding an OS device table at `table` whose P: and E: handler tables
// point at routines in the OS image.
struct OsTables : testing::Test {
	// A handler table is six two-byte vectors (open, close, get, put, status, special) followed at
	// offset 12 by a JMP for INIT, which takes 15 bytes in all.
	static constexpr uint16_t E_TABLE = 0xE400, P_TABLE = 0xE430;
	// The E: routines, 16 bytes apart in vector order, so (entry - OPEN) / 0x10 gives a routine's
	// number.
	static constexpr uint16_t OPEN = 0xF000, CLOSE = 0xF010, GET = 0xF020, PUT = 0xF030;

	// The patch test calls this again for each of its cases, so it has to rebuild the whole OS
	// image, including the routines that an earlier patch overwrote.
	void SetUp() override
	{
		fixture::cpu_flat_machine();
		machine_type = MACHINE_TYPE_XLXE;
		binload_basic_type = BINLOAD_BASIC_NONE;
		memset(mem_os_rom, 0, sizeof mem_os_rom);
		// The address wraps from 0xFFFF to 0, which ends the loop. The patch refuses a device
		// table that does not lie in ROM, hence the marking.
		for (uint16_t at = 0xC000; at != 0; at++)
			mem_attrib[at] = MEM_ATTR_ROM;
		for (uint16_t table : {E_TABLE, P_TABLE}) {
			uint16_t base = table == E_TABLE ? 0xF000 : 0xF100;
			for (int i = 0; i < 6; i++) {
				uint16_t routine = (uint16_t)(base + 0x10 * i);
				// The vectors hold the routine's address less one, because the OS pushes them and
				// enters by RTS, which adds one. P:'s GET at 0xF120 is stored as 0x1F, 0xF1.
				os_byte((uint16_t)(table + 2 * i), (uint8_t)(routine - 1));
				os_byte((uint16_t)(table + 2 * i + 1), (uint8_t)((routine - 1) >> 8));
				// each routine: LDA #i; RTS
				os_byte(routine, 0xA9);
				// The number loaded tells the routines apart, so own(i) can recognise one that is
				// unpatched or restored.
				os_byte((uint16_t)(routine + 1), (uint8_t)i);
				os_byte((uint16_t)(routine + 2), 0x60);
			}
			os_byte((uint16_t)(table + 12), 0x4C);
		}
	}
	void TearDown() override
	{
		// A test that stops halfway may leave E: patched and the program file open; both are
		// undone here so the next test starts with neither.
		edev_disarm();
		binload_basic_type = BINLOAD_BASIC_NONE;
		if (binload_file != nullptr) {
			fclose(binload_file);
			binload_file = nullptr;
		}
		fixture::reset_settings();
	}
	// Writes memory and the ROM image alike, so the two agree on what the OS holds. The address
	// must be 0xC000 or above, as the image index is taken from there.
	static void os_byte(uint16_t at, uint8_t value)
	{
		mem_ram[at] = value;
		mem_os_rom[at - 0xC000] = value;
	}
	// The OS's list of devices: five entries of a letter and a handler table address, low byte
	// first, 15 bytes in all. The patch looks for this to find P: and E:.
	static void device_table(uint16_t at)
	{
		const uint8_t table[15] = {'P', P_TABLE & 0xFF, P_TABLE >> 8, 'C', 0x40, 0xE4, 'E', E_TABLE & 0xFF,
		                           E_TABLE >> 8, 'S', 0x10, 0xE4, 'K', 0x20, 0xE4};
		for (int i = 0; i < 15; i++)
			os_byte((uint16_t)(at + i), table[i]);
	}
	static Bytes at(uint16_t address) { return Bytes(&mem_ram[address], &mem_ram[address + 3]); }
	// A patched routine: the escape opcode 0xF2, the code that selects the handler, and RTS.
	static Bytes escape(uint8_t code) { return {0xF2, code, 0x60}; }
	static Bytes own(int i) { return {0xA9, (uint8_t)i, 0x60}; }
	// A handler entered as from its escape: the program counter past the code byte.
	static void enter(EscapeHook handler, uint16_t entry, uint8_t a = 0)
	{
		// A handler that takes the call leaves the counter here, at the RTS. One that hands the
		// call to the OS moves it back to the entry, and the tests tell the two apart by that.
		cpu_reg_pc = (uint16_t)(entry + 2);
		cpu_reg_a = a;
		// Cleared so that a status of 1 seen afterwards must come from the handler.
		cpu_reg_y = 0;
		handler();
	}
	// Plays the part of the processor reaching the routine's RTS. The hook is cleared before it
	// runs, so one that the hook itself installs is kept.
	static void run_rts_hook(void)
	{
		CpuRtsHook hook = cpu_rts_hook;
		cpu_rts_hook = nullptr;
		if (hook != nullptr)
			hook();
	}
};

TEST_F(OsTables, PatchFindsTheDeviceTable)
{
	struct Case {
		const char *what;
		int type;
		// The address where the case puts the device table. 0xEEA9 stands for an OS that keeps it
		// at neither usual place.
		uint16_t table;  // 0: none
		bool found;
	} cases[] = {
		{"XL/XE at its address", MACHINE_TYPE_XLXE, 0xC42E, true},
		{"400/800 at its address", MACHINE_TYPE_OSB, 0xF0E3, true},
		{"an OS with the table elsewhere", MACHINE_TYPE_XLXE, 0xEEA9, true},
		{"no table", MACHINE_TYPE_XLXE, 0, false},
		{"the 5200", MACHINE_TYPE_5200, 0xC42E, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// Starts from an unpatched image; otherwise the escapes of the previous case would still
		// be in the routines.
		SetUp();
		machine_type = c.type;
		if (c.table != 0)
			device_table(c.table);
		EXPECT_EQ(devices_patch_rom_handlers(), c.found ? 1 : 0);
		EXPECT_EQ(at(0xF100), c.found ? escape(PDEV_ESCAPE_OPEN) : own(0));
		EXPECT_EQ(at(0xF110), c.found ? escape(PDEV_ESCAPE_CLOSE) : own(1));
		EXPECT_EQ(at(0xF120), own(2)) << "P: has no GET";
		EXPECT_EQ(at(0xF130), c.found ? escape(PDEV_ESCAPE_PUT) : own(3));
		EXPECT_EQ(at(0xF140), c.found ? escape(PDEV_ESCAPE_STATUS) : own(4));
		EXPECT_EQ(mem_ram[P_TABLE + 12], c.found ? 0xD2 : 0x4C) << "INIT as escape and return";
		EXPECT_EQ(at(PUT), own(3)) << "no BASIC program waits: E: stays";
	}
	// RAM in place of the OS (switched out) is never patched
	SetUp();
	device_table(0xC42E);
	mem_attrib[0xC42E] = MEM_ATTR_RAM;
	EXPECT_EQ(devices_patch_rom_handlers(), 0);
	// with the patch off the escapes are unregistered
	mem_attrib[0xC42E] = MEM_ATTR_ROM;
	// Patches once more so that there are registered escapes for the next call to remove.
	ASSERT_EQ(devices_patch_rom_handlers(), 1);
	pdev_patch_enabled = 0;
	EXPECT_EQ(devices_patch_rom_handlers(), 0);
	for (int code : {0xB0, 0xB1, 0xB3, 0xB4, 0xB6})
		EXPECT_EQ(esc_handlers[code], nullptr) << code;
	// a waiting BASIC program arms the watch on E:'s PUT
	binload_basic_type = BINLOAD_BASIC_LISTED;
	// The P: patch is still off here, so the 1 comes from E: alone.
	EXPECT_EQ(devices_patch_rom_handlers(), 1);
	EXPECT_EQ(at(PUT), escape(EDEV_ESCAPE_PUT));
}

TEST_F(OsTables, InjectionWatchesTypesServesAndDisarms)
{
	device_table(0xC42E);
	binload_basic_type = BINLOAD_BASIC_LISTED;
	fixture::TempDir dir;
	// The line ends in LF on the host; BASIC must receive it as 0x9B, which is checked when the
	// file is served.
	binload_file = fopen(dir.write("p.lst", "10 X\n").c_str(), "rb");
	ASSERT_TRUE(devices_patch_rom_handlers());
	ASSERT_EQ(at(PUT), escape(EDEV_ESCAPE_PUT));

	// EOL and R are taken as the prompt's start; X breaks it and goes to the OS
	enter(edev_watch_put, PUT, EOL);
	enter(edev_watch_put, PUT, 'R');
	EXPECT_EQ(cpu_reg_y, 1);
	EXPECT_EQ(cpu_reg_pc, PUT + 2) << "consumed";
	// The watch restores the original PUT and moves the counter back to its entry so the OS prints
	// X. The hook then puts the watch back once that routine returns.
	enter(edev_watch_put, PUT, 'X');
	EXPECT_EQ(cpu_reg_pc, PUT) << "printed by the OS";
	EXPECT_EQ(at(PUT), own(3));
	EXPECT_EQ(cpu_rts_hook, edev_hook_put);
	run_rts_hook();
	EXPECT_EQ(at(PUT), escape(EDEV_ESCAPE_PUT));

	// the free BASIC's prompt: the editor's PUT comes back after the RTS, GET types
	for (uint8_t c : {EOL, (uint8_t)'R', (uint8_t)'e', (uint8_t)'a', (uint8_t)'d', (uint8_t)'y', EOL})
		enter(edev_watch_put, PUT, c);
	EXPECT_EQ(cpu_reg_pc, PUT + 2);
	run_rts_hook();
	EXPECT_EQ(at(PUT), own(3));
	EXPECT_EQ(at(GET), escape(EDEV_ESCAPE_GET));
	std::string typed;
	// Eleven characters are expected, EOL included; the limit of 20 ends the loop if EOL never
	// comes.
	do {
		enter(edev_type_command, GET);
		typed += (char)cpu_reg_a;
	} while (cpu_reg_a != EOL && typed.size() < 20);
	EXPECT_EQ(typed, "ENTER \"E:\"\x9B");
	run_rts_hook();
	EXPECT_EQ(at(GET), own(2));
	EXPECT_EQ(at(OPEN), escape(EDEV_ESCAPE_OPEN));

	// BASIC opens E:, reads the file, closes: the watch for RUN starts
	enter(edev_open_file, OPEN);
	run_rts_hook();
	EXPECT_EQ(at(OPEN), own(0));
	EXPECT_EQ(at(GET), escape(EDEV_ESCAPE_GET));
	EXPECT_EQ(at(CLOSE), escape(EDEV_ESCAPE_CLOSE));
	std::string served;
	for (;;) {
		enter(edev_read_file, GET);
		if (cpu_reg_y != 1)
			break;
		served += (char)cpu_reg_a;
	}
	// 136 is the end-of-file status; the loop ends on whatever status is not 1, so it is checked
	// here.
	EXPECT_EQ(cpu_reg_y, 136);
	EXPECT_EQ(served, "10 X\x9B");
	enter(edev_close_file, CLOSE);
	run_rts_hook();
	EXPECT_EQ(binload_file, nullptr);
	// Closing also closes the program file and moves on to the RUN stage, where PUT is watched for
	// a second prompt.
	EXPECT_EQ(binload_basic_type, BINLOAD_BASIC_RUN);
	EXPECT_EQ(at(CLOSE), own(1));
	EXPECT_EQ(at(GET), own(2));
	EXPECT_EQ(at(PUT), escape(EDEV_ESCAPE_PUT));

	// anything but the prompt before RUN: nothing is typed and E: is left alone
	enter(edev_watch_put, PUT, 'E');
	EXPECT_EQ(binload_basic_type, BINLOAD_BASIC_NONE);
	run_rts_hook();
	for (uint16_t entry : {OPEN, CLOSE, GET, PUT})
		EXPECT_EQ(at(entry), own((entry - OPEN) / 0x10)) << std::hex << entry;
	for (int code = EDEV_ESCAPE_OPEN; code <= EDEV_ESCAPE_PUT; code++)
		EXPECT_EQ(esc_handlers[code], nullptr);
	EXPECT_EQ(devices_patch_rom_handlers(), 1) << "P: only";
	EXPECT_EQ(at(PUT), own(3));
}

TEST_F(OsTables, ProgramFilesReachBasicWithAtariLineEnds)
{
	// Before reading, kind says what sort of program waits. For a listing, the first line end
	// settles the translation for the rest of the file, and final_kind is the state reached.
	struct Case {
		const char *what;
		int kind;
		// Literals such as "1\x9B" "2" are split because a hex escape would take the following
		// digit as its own. The tokenised strings carry a length because they contain zero bytes.
		std::string file, served;
		int final_kind;
	} cases[] = {
		{"LF", BINLOAD_BASIC_LISTED, "1\n2\n", "1\x9B" "2\x9B", BINLOAD_BASIC_LISTED_LF},
		{"CR LF", BINLOAD_BASIC_LISTED, "1\r\n2\r\n", "1\x9B" "2\x9B", BINLOAD_BASIC_LISTED_CRLF},
		{"CR", BINLOAD_BASIC_LISTED, "1\r2\r", "1\x9B" "2\x9B", BINLOAD_BASIC_LISTED_CR},
		{"ATASCII", BINLOAD_BASIC_LISTED, "1\x9B" "2\r\n", "1\x9B" "2\r\n", BINLOAD_BASIC_LISTED_ATASCII},
		{"CR, then LF as a byte", BINLOAD_BASIC_LISTED, "1\r2\n", "1\x9B" "2\n", BINLOAD_BASIC_LISTED_CR},
		{"CR at the very end", BINLOAD_BASIC_LISTED, "1\r", "1\x9B", BINLOAD_BASIC_LISTED_CR_SEEN},
		{"tokenised", BINLOAD_BASIC_TOKENISED, std::string("\0\0\r\n\x9B", 5), std::string("\0\0\r\n\x9B", 5),
		 BINLOAD_BASIC_TOKENISED},
	};
	fixture::TempDir dir;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		binload_basic_type = c.kind;
		binload_file = fopen(dir.write("p", c.file).c_str(), "rb");
		std::string served;
		// The bound keeps a handler that never reports the end of the file from hanging the test.
		for (int i = 0; i < 100; i++) {
			enter(edev_read_file, GET);
			if (cpu_reg_y != 1)
				break;
			served += (char)cpu_reg_a;
		}
		EXPECT_EQ(cpu_reg_y, 136);
		EXPECT_EQ(served, c.served);
		// A CR as the last byte stays at CR_SEEN, as no byte follows to tell CR from CR LF. In
		// "1\r2\n" the 2 decides for CR, and the later LF passes unchanged.
		EXPECT_EQ(binload_basic_type, c.final_kind);
		fclose(binload_file);
		// Nulled so that TearDown does not close the file a second time.
		binload_file = nullptr;
	}
}

struct Printer : testing::Test {
	fixture::TempDir dir;
	// Kept apart from the spool directory, so the printed copy is never counted or mistaken for a
	// spool file.
	fixture::TempDir out;
	fixture::ChangeDir cd{dir.path()};  // the spool file is made in the current directory

	void SetUp() override
	{
		fixture::cpu_flat_machine();
		// Printing is a plain copy into the out directory, which lets the tests compare what a
		// printer would have received.
		ASSERT_TRUE(pdev_set_print_command(("cp %s " + out.file("printed")).c_str()));
	}
	void TearDown() override
	{
		// Drops a spool file that a test left open, without printing it.
		pdev_init();
		fixture::reset_settings();
	}
	int call(EscapeHook handler, uint8_t a = 0)
	{
		cpu_reg_a = a;
		// A value that is no handler status, so a handler that leaves Y alone can be recognised.
		cpu_reg_y = 0x55;
		handler();
		return cpu_reg_y;
	}
	std::string printed() const
	{
		std::vector<unsigned char> b = fixture::read_file(out.file("printed"));
		return std::string(b.begin(), b.end());
	}
	int spool_files() const
	{
		int n = 0;
		for (const auto &e : fs::directory_iterator(dir.path()))
			n += e.path().filename().string().substr(0, 2) == "a8";
		return n;
	}
};

// One %s at most, %% for a percent sign, and no other conversion. In "x%s%%s" the %% yields a
// plain percent, so the s after it is ordinary text and not a second name.
TEST(PrintCommand, AcceptsOneNameAndSubstitutesByHand)
{
	struct Case {
		std::string command;
		bool accepted;
		const char *formatted;
	} cases[] = {
		{"lpr %s", true, "lpr a8abcdef"},
		{"cat %% %s", true, "cat % a8abcdef"},
		{"echo done", true, "echo done"},
		{"x%s%%s", true, "xa8abcdef%s"},
		{"lpr %s %s", false, nullptr},
		{"lpr %d", false, nullptr},
		{"lpr %s %", false, nullptr},
		{"lpr %n", false, nullptr},
		{std::string(255, 'x'), true, nullptr},
		{std::string(256, 'x'), false, nullptr},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.command);
		// A known command before each case, to show that a refused one leaves the old one in
		// force.
		pdev_set_print_command("lpr %s");
		EXPECT_EQ(pdev_set_print_command(c.command.c_str()) != 0, c.accepted);
		EXPECT_EQ(std::string(pdev_print_command), c.accepted ? c.command : "lpr %s");
		if (c.formatted != nullptr) {
			EXPECT_EQ(pdev_format_command("a8abcdef"), c.formatted);
		}
	}
	fixture::reset_settings();
}

TEST_F(Printer, PrintsOnCloseAndRemovesTheSpool)
{
	EXPECT_EQ(call(pdev_write, 'Z'), 135) << "no spool file: nothing written";
	EXPECT_EQ(spool_files(), 0);
	EXPECT_EQ(call(pdev_open), 1);
	EXPECT_EQ(spool_files(), 1);
	// EOL reaches the printer as a newline; the other bytes pass as they are.
	for (uint8_t c : {(uint8_t)'H', (uint8_t)'I', EOL})
		EXPECT_EQ(call(pdev_write, c), 1);
	EXPECT_EQ(call(pdev_status), 0x55) << "STATUS leaves the status alone";
	EXPECT_EQ(call(pdev_close), 1);
	EXPECT_EQ(printed(), "HI\n");
	EXPECT_EQ(spool_files(), 0);
	// Closing with nothing spooled is no error.
	EXPECT_EQ(call(pdev_close), 1);

	// a second OPEN prints what the first one spooled; INIT drops without printing
	call(pdev_open);
	call(pdev_write, 'A');
	call(pdev_open);
	EXPECT_EQ(printed(), "A");
	call(pdev_write, 'B');
	// Had INIT printed, the copy would now hold B in place of A.
	EXPECT_EQ(call(pdev_init), 1);
	EXPECT_EQ(printed(), "A");
	EXPECT_EQ(spool_files(), 0);
}

TEST_F(Printer, SpoolThatCannotBeMadeIsAnError)
{
	fixture::TempDir gone;
	// The current directory is removed while in use, so no file can be created in it, whatever the
	// user's rights.
	fixture::ChangeDir into(gone.path());
	fs::remove_all(gone.path());
	EXPECT_EQ(call(pdev_open), 144);
	EXPECT_EQ(pdev_spool_file, nullptr);
	EXPECT_EQ(call(pdev_write, 'A'), 135);
}

} // namespace

// The H: device: handlers called as CIO calls them (registers and the zero-page IOCB)
// for the name mapping, line ends, open modes, listings, wildcards and every special
// command; LOAD run by the processor; and a cc65 program using H1: through the OS.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include "core/cpu.h"
#include "core/escape.h"
#include "core/machine.h"
#include "core/memory.h"
#include "core/util.h"
#include "io/binload.h"
#include "io/devices.h"
#include "io/hdev.h"
#include "tests/support/cio_program.h"
#include "tests/support/cpu_fixture.h"
#include "tests/support/headless_machine.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// DEST starts 128 bytes above SPEC, so a longer spec runs over it. The cases with names of
// thousands of characters resolve or open a file and do not look at DEST.
constexpr uint16_t SPEC = 0x0500;  // where the calls keep the file spec
constexpr uint16_t DEST = 0x0580;  // destination of the commands that write memory
constexpr char EOL = '\x9B';

// The handlers are called directly, without the OS: a test fills the registers and the zero-page
// IOCB, calls a hook and reads the status from Y. Open files and current directories are globals,
// so TearDown clears them, and it does so before the temporary directories are destroyed.
struct HDevice : testing::Test {
	fixture::TempDir dir;  // H1:
	fixture::TempDir dir2; // H2:

	void SetUp() override
	{
		fixture::cpu_flat_machine();
		fixture::reset_settings();
		machine_type = MACHINE_TYPE_XLXE;
		util_strlcpy(hdev_dirs[0], dir.path().c_str(), HDEV_PATH_SIZE);
		util_strlcpy(hdev_dirs[1], dir2.path().c_str(), HDEV_PATH_SIZE);
		hdev_read_only = 0;
		memset(hdev_current_dirs, 0, sizeof hdev_current_dirs);
		hdev_install();
	}
	void TearDown() override
	{
		hdev_close_all();
		memset(hdev_current_dirs, 0, sizeof hdev_current_dirs);
		fixture::reset_settings();
	}

	// Registers and IOCB as CIO sets them: the unit digit into ICDNOZ, the spec
	// ending in EOL.
	void prepare(int iocb, const std::string &spec, int command, int aux1, int aux2)
	{
		cpu_reg_x = (uint8_t)(iocb * 16);
		size_t colon = spec.find(':');
		// The unit is taken from a digit directly before the colon: "H6:R" gives 6. Other specs,
		// such as the empty one used for closing, give unit 1, so "H\x01:X" is refused for its
		// name and not for its unit.
		bool digit = colon == 2 && spec[1] >= '0' && spec[1] <= '9';
		mem_ram[HDEV_ICDNOZ] = digit ? (uint8_t)(spec[1] - '0') : 1;
		mem_ram[HDEV_ICCOMZ] = (uint8_t)command;
		mem_ram[HDEV_ICBALZ] = SPEC & 0xFF;
		mem_ram[HDEV_ICBALZ + 1] = SPEC >> 8;
		mem_ram[HDEV_ICBLLZ] = DEST & 0xFF;
		mem_ram[HDEV_ICBLLZ + 1] = DEST >> 8;
		mem_ram[HDEV_ICAX1Z] = (uint8_t)aux1;
		mem_ram[HDEV_ICAX2Z] = (uint8_t)aux2;
		std::string s = spec + EOL;
		memcpy(&mem_ram[SPEC], s.data(), s.size());
	}
	// The status of one handler call; N follows it.
	int call(EscapeHook handler, int iocb, const std::string &spec = "", int command = 0, int aux1 = 0, int aux2 = 0)
	{
		prepare(iocb, spec, command, aux1, aux2);
		// With Y cleared first, a status of 1 or more has to come from the handler. N must agree
		// with bit 7 of the status, as Atari programs branch on it after a CIO call: 1 leaves N
		// clear, 170 sets it.
		cpu_reg_y = 0;
		handler();
		EXPECT_EQ((cpu_reg_p & 0x80) != 0, cpu_reg_y >= 128) << "N flag";
		return cpu_reg_y;
	}
	int open(int iocb, const std::string &spec, int mode, int aux2 = 0)
	{
		return call(hdev_open, iocb, spec, 3, mode, aux2);
	}
	int special(int command, const std::string &spec, int aux1 = 0, int aux2 = 0, int iocb = 1)
	{
		return call(hdev_special, iocb, spec, command, aux1, aux2);
	}
	int put(int iocb, uint8_t byte)
	{
		cpu_reg_x = (uint8_t)(iocb * 16);
		cpu_reg_a = byte;
		hdev_write();
		return cpu_reg_y;
	}
	// Every byte GET delivers, up to the first status other than 1 (which must be 136).
	std::string read_all(int iocb)
	{
		std::string out;
		for (;;) {
			cpu_reg_x = (uint8_t)(iocb * 16);
			hdev_read();
			if (cpu_reg_y != 1)
				break;
			out += (char)cpu_reg_a;
		}
		EXPECT_EQ(cpu_reg_y, HDEV_EOF);
		return out;
	}
	std::string host(const std::string &name) const
	{
		std::vector<unsigned char> b = fixture::read_file(dir.file(name));
		return std::string(b.begin(), b.end());
	}
	// n counts from 1: aux(2, 1) is offset 10 of IOCB 2, and 3 to 5 are the offsets 0x0C to 0x0E,
	// which hold file positions and lengths.
	uint8_t aux(int iocb, int n) const { return mem_ram[HDEV_IOCB + 16 * iocb + 9 + n]; }
};

TEST_F(HDevice, NamesMapIntoTheUnitsDirectory)
{
	// The current directory goes before a name unless the name begins with a separator: in
	// "UTIL/", COPY.COM becomes UTIL/COPY.COM but >ABS stays ABS. Both < and .. go up one level,
	// so "..>C" in "A/B/" gives A/C. A step above the unit's directory gives 150, and an empty
	// folder name as in A>>B gives 165.
	struct Case {
		const char *cwd, *spec;
		int status;
		const char *relative;
	} cases[] = {
		{"", "H1:GAME.XEX", 1, "GAME.XEX"},
		{"", "H1:Game.Xex", 1, "Game.Xex"},  // case is kept
		{"", "H1:A.B.C", 1, "A.B.C"},
		{"", "H1:A,B", 1, "A"},  // the first character that names cannot hold ends it
		{"", "H1:A B", 1, "A"},
		{"", "H1:A%B", 1, "A"},
		{"", "H1:A\"B", 1, "A"},
		{"", "H1:>UTIL>COPY.COM", 1, "UTIL/COPY.COM"},
		{"", "H1:SUB\\X", 1, "SUB/X"},
		{"", "H1:SUB:X", 1, "SUB/X"},
		{"", "H1:SUB/X", 1, "SUB/X"},
		{"", "H1:SUB>", 1, "SUB"},
		{"", "H1:", 1, ""},
		{"UTIL/", "H1:<README", 1, "README"},
		{"UTIL/", "H1:COPY.COM", 1, "UTIL/COPY.COM"},
		{"UTIL/", "H1:>ABS", 1, "ABS"},
		{"A/B/", "H1:..>C", 1, "A/C"},
		{"", "H1:A>>B", 165, nullptr},
		{"UTIL/", "H1:<>X", 165, nullptr},
		{"", "H\x01:X", 165, nullptr},
		// nothing leaves the unit's directory
		{"", "H1:<", 150, nullptr},
		{"", "H1:..", 150, nullptr},
		{"UTIL/", "H1:..>..>X", 150, nullptr},
		{"", "H1:../../etc/passwd", 150, nullptr},
		{"", "H1:/etc/passwd", 1, "etc/passwd"},
		{"", "H1:\\..\\X", 150, nullptr},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.spec);
		util_strlcpy(hdev_current_dirs[0], c.cwd, HDEV_PATH_SIZE);
		prepare(0, c.spec, 3, 4, 0);
		int ok = hdev_resolve_iocb_path(0);
		EXPECT_EQ(ok ? 1 : cpu_reg_y, c.status);
		if (ok) {
			EXPECT_STREQ(hdev_relative_path, c.relative);
			std::string expect = dir.path() + "/" + c.relative;
			EXPECT_EQ(hdev_host_path, expect);
		}
	}
}

TEST_F(HDevice, LongNamesAndBadUnitsAreRefused)
{
	// The limit of 4093 counts the path as written, not the result: 2000 + 4 + 2089 characters are
	// accepted and one more is refused, though the ".." removes the first 2000 again.
	struct Case {
		const char *what;
		std::string spec;
		int x, unit, status;
	} cases[] = {
		{"4092 characters", "H1:" + std::string(4092, 'A'), 0x10, 1, 1},
		{"4093 characters", "H1:" + std::string(4093, 'A'), 0x10, 1, 1},
		{"4094 characters", "H1:" + std::string(4094, 'A'), 0x10, 1, 165},
		{"a path of 4093 characters", "H1:" + std::string(2000, 'A') + ">" + std::string(2092, 'B'), 0x10, 1, 1},
		{"a path of 4094 characters", "H1:" + std::string(2000, 'A') + ">" + std::string(2093, 'B'), 0x10, 1, 165},
		{"4093 characters that come back short", "H1:" + std::string(2000, 'A') + ">..>" + std::string(2089, 'B'),
		 0x10, 1, 1},
		{"4094 characters that come back short", "H1:" + std::string(2000, 'A') + ">..>" + std::string(2090, 'B'),
		 0x10, 1, 165},
		{"a path that grows too long", "H1:" + std::string(2000, 'A') + ">" + std::string(2000, 'B') + ">" +
		                                   std::string(200, 'C'), 0x10, 1, 165},
		{"unit 0", "H0:A", 0x10, 0, 160},
		{"unit 5", "H5:A", 0x10, 5, 160},
		{"unit 10", "H1:A", 0x10, 10, 160},
		{"X not an IOCB", "H1:A", 0x11, 1, 134},
		{"X of 128", "H1:A", 0x80, 1, 134},
	};
	hdev_dirs[0][0] = '\0';  // names alone, without a directory before them
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		prepare(0, c.spec, 3, 4, 0);
		// X and the unit are set after prepare, because the spec cannot express these values: 0x11
		// is no multiple of 16, 0x80 would be a ninth IOCB, and unit 10 has two digits.
		cpu_reg_x = (uint8_t)c.x;
		mem_ram[HDEV_ICDNOZ] = (uint8_t)c.unit;
		int ok = hdev_resolve_iocb_path(0);
		EXPECT_EQ(ok ? 1 : cpu_reg_y, c.status);
	}
	// a joined host path of 4094 characters or more is refused, never cut short; one of 4093
	// is looked for (and not found)
	std::string deep(4000, 'd');
	// The directory has 4001 characters with its slash. A further slash and 91 letters make 4093,
	// while 92 make 4094.
	util_strlcpy(hdev_dirs[0], ("/" + deep).c_str(), HDEV_PATH_SIZE);
	EXPECT_EQ(open(1, "H1:" + std::string(91, 'N'), 4), HDEV_NOT_FOUND);
	EXPECT_EQ(open(1, "H1:" + std::string(92, 'N'), 4), HDEV_BAD_NAME);
	EXPECT_EQ(open(1, "H1:" + std::string(200, 'N'), 4), HDEV_BAD_NAME);
}

TEST_F(HDevice, LineEndsTranslateOnUnitsSixToNine)
{
	// Reading on H6: turns CR LF, a lone CR or a lone LF into one EOL, so "A\r\n\nB" yields two.
	// Writing turns EOL into LF alone. H1: passes the bytes unchanged. The literals are split
	// after \x9B because a following B would be taken as another hex digit.
	struct Case {
		const char *spec;
		std::string host, atari;
	} reads[] = {
		{"H6:R", "A\r\nB\n", "A\x9B" "B\x9B"},
		{"H6:R", "X\r\n", "X\x9B"},
		{"H6:R", "A\r\rB", "A\x9B\x9B" "B"},
		{"H6:R", "A\n\nB", "A\x9B\x9B" "B"},
		{"H6:R", "A\r\n\nB", "A\x9B\x9B" "B"},
		{"H9:R", "\x9B", "\x9B"},
		{"H1:R", "A\r\n", "A\r\n"},
	};
	// H6: reads from the directory of H1:, and H9: in the same way from that of H4:, the entry
	// with index 3.
	util_strlcpy(hdev_dirs[3], dir.path().c_str(), HDEV_PATH_SIZE);
	for (const Case &c : reads) {
		SCOPED_TRACE(c.host);
		dir.write("R", c.host);
		// The rows open IOCB 1 again without closing it, so an open has to replace the file that
		// the IOCB still holds.
		ASSERT_EQ(open(1, c.spec, 4), 1);
		EXPECT_EQ(read_all(1), c.atari);
	}
	Case writes[] = {{"H6:W", "A\n", "A\x9B"}, {"H1:W", "A\x9B", "A\x9B"}};
	for (const Case &c : writes) {
		SCOPED_TRACE(c.spec);
		ASSERT_EQ(open(2, c.spec, 8), 1);
		for (char ch : c.atari)
			EXPECT_EQ(put(2, (uint8_t)ch), 1);
		EXPECT_EQ(call(hdev_close, 2), 1);
		EXPECT_EQ(host("W"), c.host);
	}
}

TEST_F(HDevice, OpenModesInNormalAndReadOnlyMode)
{
	// The status tells the cause: 170 for no file, 163 for read-only mode, 144 for a locked file,
	// 168 for an unknown mode. Modes 9 and 13 write at the end of the file; mode 12 writes from
	// the start without cutting the file, so "xy" over "ABCD" gives "xyCD".
	struct Case {
		const char *what;
		int mode;
		const char *before;  // null: no file
		bool read_only;
		int status;
		const char *after;  // after writing "xy" (null: nothing written)
		bool locked = false;  // the host file's owner may not write it
	} cases[] = {
		{"read, no file", 4, nullptr, false, 170, nullptr},
		{"read", 4, "ABCD", false, 1, nullptr},
		{"read, read-only", 4, "ABCD", true, 1, nullptr},
		{"write", 8, "ABCD", false, 1, "xy"},
		{"write, read-only", 8, "ABCD", true, 163, nullptr},
		{"append", 9, "ABCD", false, 1, "ABCDxy"},
		{"update", 12, "ABCD", false, 1, "xyCD"},
		{"update creates", 12, nullptr, false, 1, "xy"},
		{"append-update", 13, "ABCD", false, 1, "ABCDxy"},
		{"append-update, read-only", 13, "ABCD", true, 163, nullptr},
		{"mode 5", 5, "ABCD", false, 168, nullptr},
		// locked as the listings show it, also for a user the host lets write anything
		{"read, locked", 4, "ABCD", false, 1, nullptr, true},
		{"write, locked", 8, "ABCD", false, 144, nullptr, true},
		{"append, locked", 9, "ABCD", false, 144, nullptr, true},
		{"update, locked", 12, "ABCD", false, 144, nullptr, true},
		{"append-update, locked", 13, "ABCD", false, 144, nullptr, true},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// The file is removed rather than overwritten, because an ordinary user could not write to
		// a locked one left by the previous row. Without a file the chmod below fails, and its
		// result is ignored.
		fs::remove(dir.file("F"));
		if (c.before != nullptr)
			dir.write("F", c.before);
		chmod(dir.file("F").c_str(), c.locked ? 0444 : 0644);
		hdev_read_only = c.read_only;
		EXPECT_EQ(open(1, "H1:F", c.mode), c.status);
		EXPECT_EQ(hdev_files[1] != nullptr, c.status == 1);
		if (c.after != nullptr) {
			put(1, 'x');
			put(1, 'y');
			EXPECT_EQ(call(hdev_close, 1), 1);
			EXPECT_EQ(host("F"), c.after);
		}
		call(hdev_close, 1);
		if (c.locked) {
			EXPECT_EQ(host("F"), c.before);
		}
	}
	hdev_read_only = 0;
	// GET then PUT on an update stream: the write lands after the byte read
	chmod(dir.file("F").c_str(), 0644);
	dir.write("F", "ABCD");
	ASSERT_EQ(open(1, "H1:F", 12), 1);
	// In C an update stream has to be repositioned between a read and a following write. The read
	// may have buffered the whole file, yet the x must land at offset 1.
	cpu_reg_x = 0x10;
	hdev_read();
	EXPECT_EQ(cpu_reg_a, 'A');
	put(1, 'x');
	call(hdev_close, 1);
	EXPECT_EQ(host("F"), "AxCD");
	// no file: PUT 135, GET 136, CLOSE 1, STATUS 146
	EXPECT_EQ(put(3, 'x'), HDEV_NOT_OUTPUT);
	EXPECT_EQ(read_all(3), "");
	EXPECT_EQ(call(hdev_close, 3), 1);
	EXPECT_EQ(call(hdev_status, 3), HDEV_NOT_IMPLEMENTED);
	fs::create_directory(dir.file("D"));
	EXPECT_EQ(open(1, "H1:D", 4), HDEV_NOT_FOUND);
}

TEST_F(HDevice, HostWriteFailuresAreErrors)
{
	// A file-size limit makes the disk look full, even to root; done in a child process.
	auto write_to_a_full_disk = [&] {
		// By default this signal would end the process at the first write past the limit. When it
		// is ignored, the write fails with an error that the handler can report.
		signal(SIGXFSZ, SIG_IGN);
		struct rlimit limit = {0, 0};
		setrlimit(RLIMIT_FSIZE, &limit);
		bool ok = open(1, "H1:FULL", 8) == 1 && put(1, 'x') == 1;  // still in the stream's buffer
		// The first byte waits in the buffer, so its loss shows at the close. After reopening,
		// 20000 bytes are more than the buffer holds, and some PUT has to report the error itself.
		ok = ok && call(hdev_close, 1) == HDEV_ERROR && open(1, "H1:FULL", 8) == 1;
		int failed = 0;
		for (int i = 0; i < 20000; i++)
			failed += put(1, 'x') == HDEV_ERROR;
		// The exit code carries the outcome to the parent process, where a failed expectation
		// recorded in the child would not be seen.
		std::_Exit(ok && failed > 0 ? 0 : 1);
	};
	EXPECT_EXIT(write_to_a_full_disk(), testing::ExitedWithCode(0), "");
}

// The other end of a pipe never comes and a device is no file: neither is opened. The
// test holds the pipe open with two bytes in it, so that an open or a read that should
// have been refused returns instead of waiting.
TEST_F(HDevice, PipesAndDevicesAreNotOpened)
{
	ASSERT_EQ(mkfifo(dir.file("PIPE").c_str(), 0644), 0);
	// Opening a pipe with O_RDWR keeps Linux from waiting for a partner. The :: is needed because
	// open names a member of the fixture here.
	int held = ::open(dir.file("PIPE").c_str(), O_RDWR | O_NONBLOCK);
	ASSERT_GE(held, 0);
	ASSERT_EQ(write(held, "no", 2), 2);
	// An executable with one segment, the byte 0x60 at 0x0600. The length is given because the
	// data contains zero bytes, which would end the string early.
	dir.write("GAME.XEX", std::string("\xFF\xFF\x00\x06\x00\x06\x60", 7));
	struct Case {
		const char *what;
		const char *dir;  // null: the test's own
		const char *spec;
		int mode;  // 0: LOAD
		int status;
	} cases[] = {
		{"read a pipe", nullptr, "H1:PIPE", 4, HDEV_NOT_FOUND},
		{"write a pipe", nullptr, "H1:PIPE", 8, HDEV_ERROR},
		{"append to a pipe", nullptr, "H1:PIPE", 9, HDEV_ERROR},
		{"update a pipe", nullptr, "H1:PIPE", 12, HDEV_ERROR},
		{"append-update a pipe", nullptr, "H1:PIPE", 13, HDEV_ERROR},
		{"load a pipe", nullptr, "H1:PIPE", 0, HDEV_NOT_FOUND},
		{"read a device", "/dev", "H1:null", 4, HDEV_NOT_FOUND},
		{"write a device", "/dev", "H1:null", 8, HDEV_ERROR},
		{"a file still opens", nullptr, "H1:GAME.XEX", 4, HDEV_OK},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		util_strlcpy(hdev_dirs[0], c.dir != nullptr ? c.dir : dir.path().c_str(), HDEV_PATH_SIZE);
		int status = c.mode != 0 ? open(1, c.spec, c.mode) : special(0x28, c.spec, 0, 0x80);
		EXPECT_EQ(status, c.status);
		// A refused open must leave the IOCB without a file, and a refused load must not leave its
		// file behind either.
		EXPECT_EQ(hdev_files[1] != nullptr, c.status == HDEV_OK);
		EXPECT_EQ(hdev_load_file, nullptr);
		call(hdev_close, 1);
	}
	close(held);
	// a listing still shows the pipe
	util_strlcpy(hdev_dirs[0], dir.path().c_str(), HDEV_PATH_SIZE);
	ASSERT_EQ(open(1, "H1:*.*", 6), HDEV_OK);
	EXPECT_NE(read_all(1).find("PIPE"), std::string::npos);
}

void set_time(const std::string &path, int year, int month, int day, int hour, int minute)
{
	time_t when = fixture::local_time(year, month, day, hour, minute);
	// The time is built from local time because the listings are compared with local hours, so the
	// expected text holds in any time zone.
	struct utimbuf t = {when, when};
	ASSERT_EQ(utime(path.c_str(), &t), 0);
}

std::vector<std::string> lines_of(const std::string &atari)
{
	std::vector<std::string> lines;
	size_t start = 0;
	// Text after the last EOL would be dropped by this loop. The check on start finds it, since
	// start reaches the size of a text only when its last byte is EOL.
	for (size_t eol; (eol = atari.find(EOL, start)) != std::string::npos; start = eol + 1)
		lines.push_back(atari.substr(start, eol - start));
	EXPECT_EQ(start, atari.size()) << "the listing ends in EOL";
	return lines;
}

TEST_F(HDevice, DirectoryListingsInBothFormats)
{
	dir.write("LONGNAME1.TEXT", 300, 'x');
	chmod(dir.file("LONGNAME1.TEXT").c_str(), 0444);
	dir.write("GAME.XEX", 1000, 'x');
	dir.write(".hidden", "x");
	dir.write("SUB/INNER.DAT", "x");
	// Creating INNER.DAT changes the modification time of SUB, so the times are set after the
	// files are written.
	set_time(dir.file("LONGNAME1.TEXT"), 2021, 3, 4, 15, 7);
	set_time(dir.file("GAME.XEX"), 2021, 12, 25, 0, 5);
	set_time(dir.file("SUB"), 2021, 3, 4, 9, 30);

	auto listing = [&](const std::string &spec, int aux2) {
		EXPECT_EQ(open(1, spec, 6, aux2), 1);
		std::vector<std::string> lines = lines_of(read_all(1));
		call(hdev_close, 1);
		return lines;
	};
	// entries come in the host's order: compare them sorted
	auto entries = [](std::vector<std::string> lines, size_t head) {
		std::vector<std::string> e(lines.begin() + (long)head, lines.end() - 1);
		std::sort(e.begin(), e.end());
		return e;
	};
	std::vector<std::string> shortlist = listing("H1:*.*", 0);
	ASSERT_EQ(shortlist.size(), 4u);
	std::vector<std::string> e = entries(shortlist, 0);
	// A + marks a cut name or extension, so LONGNAME1.TEXT becomes LONGNAM+ and TE+. The star
	// marks the file without write permission; it sorts after a blank, which puts that line last.
	// A folder's extension is DIR with the high bit set in each letter. 1000 bytes show as 004 and
	// 300 as 002, which fits 256-byte sectors with a part counted as one.
	EXPECT_EQ(e[0], "  GAME    XEX 004");
	EXPECT_EQ(e[1].substr(0, 14), "  SUB     \xC4\xC9\xD2 ");
	EXPECT_EQ(e[2], "* LONGNAM+TE+ 002");
	EXPECT_EQ(shortlist.back(), "999 FREE SECTORS");
	EXPECT_EQ(listing("H1:", 0), shortlist) << "the unit alone lists everything";

	// With 'M' in this byte a folder is marked by a colon before its name instead of the DIR
	// extension.
	mem_ram[HDEV_DOS_FLAG] = 'M';
	EXPECT_EQ(entries(listing("H1:S*", 0), 0)[0].substr(0, 14), " :SUB         ");
	mem_ram[HDEV_DOS_FLAG] = 0;

	std::vector<std::string> longlist = listing("H1:*.*", 0x80);
	ASSERT_EQ(longlist.size(), 8u);
	EXPECT_EQ(std::vector<std::string>(longlist.begin(), longlist.begin() + 4),
	          (std::vector<std::string>{"", "Volume:    HDISK1", "Directory: MAIN", ""}));
	e = entries(longlist, 4);
	// Hours are in 12-hour form: 0:05 prints as 12:05a and 15:07 as 3:07p.
	EXPECT_EQ(e[0], "GAME     XEX   1000 12-25-21 12:05a");
	EXPECT_EQ(e[1], "LONGNAM+ TE+    300  3-04-21  3:07p");
	EXPECT_EQ(e[2], "SUB          <DIR>   3-04-21  9:30a");
	EXPECT_EQ(longlist.back(), "   999 FREE SECTORS");

	for (const char *spec : {"H1:>SUB>*.*", "H1:SUB>"}) {
		std::vector<std::string> sub = listing(spec, 0x80);
		EXPECT_EQ(sub[2], "Directory: SUB") << spec;
		EXPECT_EQ(sub[4].substr(0, 13), "INNER    DAT ") << spec;
	}
	util_strlcpy(hdev_current_dirs[0], "SUB/", HDEV_PATH_SIZE);
	EXPECT_EQ(listing("H1:", 0x80)[4].substr(0, 13), "INNER    DAT ") << "the current directory";
	hdev_current_dirs[0][0] = '\0';
	EXPECT_EQ(listing("H1:.*", 0).size(), 2u) << ".hidden only with a pattern starting with '.'";
	EXPECT_EQ(open(1, "H1:NODIR>*.*", 6), HDEV_ERROR);
}

TEST(HDeviceWildcards, PatternsMatchWithoutRegardToCase)
{
	// "?" takes one character but not a dot, so GAME?XEX does not match GAME.XEX. "*" runs to the
	// first character that fits the next one in the pattern: for *X that is the X after the dot,
	// and EX is left over. "[" and "{" differ by 0x20 as the two cases of a letter do, but they
	// are no letters and must not match.
	struct Case {
		const char *pattern, *name;
		bool match;
	} cases[] = {
		{"*.*", "ANYTHING", true},     {"*.*", "noext", true},       {"*", "GAME.XEX", true},
		{"*.XEX", "game.xex", true},   {"*.XEX", "GAME.COM", false}, {"G?ME.*", "GAME.XEX", true},
		{"GAME?XEX", "GAME.XEX", false}, {"GAME.XE?", "GAME.XE", false}, {"?", "", false},
		{"*E.XEX", "GAME.XEX", true},  {"*X", "GAME.XEX", false},  // no backtracking
		{"GAME", "GAME.XEX", false},   {"GAME.XEX", "GAME", false},  {"[", "{", false},
	};
	for (const Case &c : cases)
		EXPECT_EQ(hdev_pattern_matches(c.pattern, c.name) != 0, c.match) << c.pattern << " " << c.name;
}

TEST_F(HDevice, SpecialCommandsInNormalAndReadOnlyMode)
{
	// Read-only mode refuses the commands that change files with 163 before it looks at the IOCB,
	// unit or path, as the last three rows show. In a new name ? keeps the old character and * the
	// rest, so ?X* makes GXME.XEX of GAME.XEX. Delete goes on past a locked match: A.TMP and B.TMP
	// go, C.TMP stays, and the status is 167.
	struct Case {
		const char *what;
		int command;
		std::string spec;
		int status, read_only_status;
		std::vector<const char *> present, absent;  // after the command in normal mode
	} cases[] = {
		{"rename", 0x20, "H1:OLD.TXT,NEW.TXT", 1, 163, {"NEW.TXT"}, {"OLD.TXT"}},
		{"rename as cc65 writes it", 0x20, "H1:OLD.TXT H1:NEW.TXT", 1, 163, {"NEW.TXT"}, {"OLD.TXT"}},
		{"rename *.BAK", 0x20, "H1:*.XEX,*.BAK", 1, 163, {"GAME.BAK"}, {"GAME.XEX"}},
		{"rename ?X*", 0x20, "H1:GAME.XEX,?X*", 1, 163, {"GXME.XEX"}, {"GAME.XEX"}},
		{"rename nothing", 0x20, "H1:NONE.TXT,X.TXT", 170, 163, {}, {"X.TXT"}},
		{"rename onto a file", 0x20, "H1:OLD.TXT,GAME.XEX", 170, 163, {"OLD.TXT", "GAME.XEX"}, {}},
		{"rename onto a locked file", 0x20, "H1:OLD.TXT,LOCKED.TXT", 170, 163, {"OLD.TXT", "LOCKED.TXT"}, {}},
		{"rename to its own name", 0x20, "H1:GAME.XEX,*.XEX", 1, 163, {"GAME.XEX"}, {}},
		{"rename locked", 0x20, "H1:LOCKED.TXT,X.TXT", 167, 163, {"LOCKED.TXT"}, {"X.TXT"}},
		{"rename into a folder", 0x20, "H1:OLD.TXT,SUB>NEW.TXT", 165, 163, {"OLD.TXT"}, {"SUB/NEW.TXT"}},
		{"rename to ..", 0x20, "H1:OLD.TXT,..", 165, 163, {"OLD.TXT"}, {}},
		{"rename to another unit", 0x20, "H1:OLD.TXT,H2:NEW.TXT", 165, 163, {"OLD.TXT"}, {}},
		{"rename without a new name", 0x20, "H1:OLD.TXT", 165, 163, {"OLD.TXT"}, {}},
		{"delete", 0x21, "H1:OLD.TXT", 1, 163, {}, {"OLD.TXT"}},
		{"delete with a locked match", 0x21, "H1:*.TMP", 167, 163, {"C.TMP"}, {"A.TMP", "B.TMP"}},
		{"delete nothing", 0x21, "H1:NONE.*", 170, 163, {}, {}},
		{"mkdir", 0x22, "H1:NEWDIR", 1, 163, {"NEWDIR"}, {}},
		{"mkdir 0x2A", 0x2A, "H1:NEWDIR", 1, 163, {"NEWDIR"}, {}},
		{"mkdir existing", 0x22, "H1:SUB", 144, 163, {"SUB"}, {}},
		{"rmdir", 0x2B, "H1:SUB", 1, 163, {}, {"SUB"}},
		{"rmdir not empty", 0x2B, "H1:FULL", 167, 163, {"FULL/X"}, {}},
		{"rmdir missing", 0x2B, "H1:NONE", 150, 163, {}, {}},
		{"cd", 0x29, "H1:SUB", 1, 1, {}, {}},
		{"cd 0x2C", 0x2C, "H1:UTIL>SUB", 1, 1, {}, {}},
		{"cd above the root", 0x29, "H1:..", 150, 150, {}, {}},
		{"cd to a file", 0x29, "H1:OLD.TXT", 150, 150, {}, {}},
		{"disk information", 0x2F, "H2:", 1, 1, {}, {}},
		{"absolute path", 0x30, "H1:UTIL>SUB", 1, 1, {}, {}},
		{"absolute path of a file", 0x30, "H1:OLD.TXT", 150, 150, {}, {}},
		{"format", 0xFE, "H1:", 168, 168, {}, {}},
		{"lock", 0x23, "H1:OLD.TXT", 168, 168, {"OLD.TXT"}, {}},
		{"unlock", 0x24, "H1:OLD.TXT", 168, 168, {"OLD.TXT"}, {}},
		{"bad IOCB", 0x21, "H1:OLD.TXT", 134, 163, {"OLD.TXT"}, {}},
		{"bad unit", 0x21, "H5:OLD.TXT", 160, 163, {"OLD.TXT"}, {}},
		{"path above the root", 0x21, "H1:..>X", 150, 163, {}, {}},
	};
	for (bool read_only : {false, true}) {
		for (const Case &c : cases) {
			SCOPED_TRACE(std::string(c.what) + (read_only ? ", read-only" : ""));
			// The folder is built anew for each row, since a rename or delete would take away the
			// files that the next row expects.
			fs::remove_all(dir.path());
			fs::create_directory(dir.path());
			for (const char *name : {"OLD.TXT", "GAME.XEX", "A.TMP", "B.TMP", "C.TMP", "LOCKED.TXT", "FULL/X"})
				dir.write(name, "x");
			chmod(dir.file("C.TMP").c_str(), 0444);
			chmod(dir.file("LOCKED.TXT").c_str(), 0444);
			fs::create_directories(dir.file("SUB"));
			fs::create_directories(dir.file("UTIL/SUB"));
			memset(hdev_current_dirs, 0, sizeof hdev_current_dirs);
			memset(&mem_ram[DEST], 0xEE, 32);
			hdev_read_only = read_only;
			int iocb = std::string(c.what) == "bad IOCB" ? -1 : 1;
			prepare(1, c.spec, c.command, 0, 0);
			if (iocb < 0)
				cpu_reg_x = 0x13;
			hdev_special();
			EXPECT_EQ(cpu_reg_y, read_only ? c.read_only_status : c.status);
			EXPECT_EQ((cpu_reg_p & 0x80) != 0, cpu_reg_y >= 128);
			if (read_only)
				continue;
			for (const char *name : c.present)
				EXPECT_TRUE(fs::exists(dir.file(name))) << name;
			for (const char *name : c.absent)
				EXPECT_FALSE(fs::exists(dir.file(name))) << name;
		}
	}
	// what the successful CD, disk information and absolute path leave
	hdev_read_only = 0;
	memset(hdev_current_dirs, 0, sizeof hdev_current_dirs);
	// CD stores the folder with a trailing slash, ready to stand before a name. The absolute path
	// has a > before each level and ends in a zero. For the root it is empty, and since DEST still
	// begins with > from the call before, the 0 found there must have been written.
	ASSERT_EQ(special(0x29, "H1:UTIL"), 1);
	EXPECT_STREQ(hdev_current_dirs[0], "UTIL/");
	ASSERT_EQ(special(0x30, "H1:SUB"), 1);
	EXPECT_STREQ((const char *)&mem_ram[DEST], ">UTIL>SUB");
	ASSERT_EQ(special(0x29, "H1:>"), 1);
	EXPECT_STREQ(hdev_current_dirs[0], "");
	ASSERT_EQ(special(0x30, "H1:"), 1);
	EXPECT_EQ(mem_ram[DEST], 0);
	ASSERT_EQ(special(0x2F, "H2:"), 1);
	// Bytes 6 to 13 are the volume name, padded with blanks to eight, and its digit is the unit:
	// HDISK2 for H2:.
	const Bytes info = {0x20, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 'H', 'D', 'I', 'S', 'K', '2', ' ', ' ', 0x01, 0x02};
	EXPECT_EQ(Bytes(&mem_ram[DEST], &mem_ram[DEST + 16]), info);
}

TEST_F(HDevice, RenamingManyFilesToOneNameLosesNone)
{
	// Both files match ?.DAT. One becomes X.DAT, and the other then meets an existing name and is
	// refused. Which one comes first depends on the host's order, so the contents are compared and
	// not the names.
	dir.write("A.DAT", "first");
	dir.write("B.DAT", "second");
	EXPECT_EQ(special(0x20, "H1:?.DAT,X.DAT"), 170);
	std::vector<std::string> contents;
	for (const char *name : {"A.DAT", "B.DAT", "X.DAT"})
		if (fs::exists(dir.file(name)))
			contents.push_back(host(name));
	std::sort(contents.begin(), contents.end());
	EXPECT_EQ(contents, (std::vector<std::string>{"first", "second"}));
}

TEST_F(HDevice, NotePointAndLength)
{
	std::string data(70010, '\0');
	for (size_t i = 0; i < data.size(); i++)
		data[i] = (char)(i * 7);
	dir.write("BIG", data);
	ASSERT_EQ(open(2, "H1:BIG", 4), 1);
	for (int i = 0; i < 70000; i++) {
		cpu_reg_x = 0x20;
		hdev_read();
	}
	ASSERT_EQ(special(0x26, "H1:BIG", 0, 0, 2), 1);
	// NOTE splits the position 70000 = 0x011170 into the 256-byte sector 0x0111, low byte in aux 3
	// and high byte in aux 4, and the offset 0x70 in aux 5. The length command fills the same
	// three bytes with a plain 24-bit number, low byte first, so the two layouts must not be
	// mixed.
	EXPECT_EQ(aux(2, 4), 1);
	EXPECT_EQ(aux(2, 3), 0x11);
	EXPECT_EQ(aux(2, 5), 0x70);
	ASSERT_EQ(special(0x27, "H1:BIG", 0, 0, 2), 1);
	EXPECT_EQ(aux(2, 3), 0x7A);  // 70010 = 0x01117A
	EXPECT_EQ(aux(2, 4), 0x11);
	EXPECT_EQ(aux(2, 5), 1);
	// the length left the position alone; POINT comes back to the noted one
	EXPECT_EQ(read_all(2).size(), 10u);
	// The length command has overwritten the noted position with 7A 11 01, so it is put back here
	// before POINT.
	mem_ram[HDEV_IOCB + 32 + 0xC] = 0x11;
	mem_ram[HDEV_IOCB + 32 + 0xD] = 1;
	mem_ram[HDEV_IOCB + 32 + 0xE] = 0x70;
	ASSERT_EQ(special(0x25, "H1:BIG", 0, 0, 2), 1);
	EXPECT_EQ(read_all(2), data.substr(70000));
	EXPECT_EQ(special(0x26, "H1:BIG", 0, 0, 3), HDEV_NOT_OPEN);
	EXPECT_EQ(special(0x25, "H1:BIG", 0, 0, 3), HDEV_NOT_OPEN);
	// no file open: the length command loads the named executable instead
	EXPECT_EQ(special(0x27, "H1:BIG", 4, 0, 3), HDEV_NOT_EXECUTABLE);
}

// An executable: 0xFF 0xFF, then segments of start, end and data.
std::string exe(std::initializer_list<std::pair<uint16_t, Bytes>> segments)
{
	Bytes b = {0xFF, 0xFF};
	for (const auto &[start, data] : segments) {
		// The end address is inclusive: four bytes at 0x3000 end at 0x3003. A segment needs data,
		// as an empty one would get an end below its start.
		uint16_t end = (uint16_t)(start + data.size() - 1);
		b.insert(b.end(), {(uint8_t)start, (uint8_t)(start >> 8), (uint8_t)end, (uint8_t)(end >> 8)});
		b.insert(b.end(), data.begin(), data.end());
	}
	return std::string(b.begin(), b.end());
}

TEST_F(HDevice, LoadCallsInitAndRunsOrReturns)
{
	// INITAD: INC $0600; RTS. Program: LDA #$5A; STA $0601; JMP *.
	dir.write("PROG.XEX", exe({{0x3000, {0xEE, 0x00, 0x06, 0x60}},
	                           {BINLOAD_INITAD, {0x00, 0x30}},
	                           {0x3010, {0xA9, 0x5A, 0x8D, 0x01, 0x06, 0x4C, 0x15, 0x30}},
	                           {BINLOAD_RUNAD, {0x10, 0x30}}}));
	// INC counts the calls of the INITAD routine, so a second call would leave 2. For 0x28, an
	// aux2 of 0x80 loads without starting the program. For 0x27 on an IOCB without a file aux1
	// decides: 4 runs both, 5 leaves out the INITAD routine, 6 the program and 0 both.
	struct Case {
		int command, aux1, aux2;
		bool init, run;
	} cases[] = {
		{0x28, 0, 0x80, true, false}, {0x28, 0, 0, true, true}, {0x27, 4, 0, true, true},
		{0x27, 5, 0, false, true},    {0x27, 6, 0, true, false}, {0x27, 0, 0, false, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "command " << c.command << " aux1 " << c.aux1 << " aux2 " << c.aux2);
		memset(&mem_ram[0x0600], 0, 16);
		// the caller: JSR to the SPECIAL stub; STY $0602; JMP *
		fixture::cpu_poke(0x2000, {0x20, 0x5F, 0xD1, 0x8C, 0x02, 0x06, 0x4C, 0x06, 0x20});
		prepare(1, "H1:PROG.XEX", c.command, c.aux1, c.aux2);
		cpu_reg_pc = 0x2000;
		cpu_reg_s = 0xF0;
		// Two endless loops mark the end: 0x2006 in the caller once the command has returned,
		// 0x3015 in the program once it runs. The bound of 200 steps turns a processor that
		// reaches neither into a failed expectation instead of a test that hangs.
		for (int i = 0; i < 200 && cpu_reg_pc != 0x2006 && cpu_reg_pc != 0x3015; i++)
			fixture::cpu_step();
		EXPECT_EQ(mem_ram[0x0600], c.init ? 1 : 0) << "INITAD routine";
		EXPECT_EQ(mem_ram[0x0601], c.run ? 0x5A : 0) << "program";
		if (!c.run) {
			// On return the stack must be level again: the JSR to the stub and the call of the
			// INITAD routine push addresses, and a leftover would show as an S below 0xF0.
			EXPECT_EQ(cpu_reg_pc, 0x2006);
			EXPECT_EQ(mem_ram[0x0602], 1) << "status";
			EXPECT_EQ(cpu_reg_s, 0xF0);
		}
		EXPECT_EQ(binload_loading, 0);
		EXPECT_EQ(hdev_load_file, nullptr);
	}
	dir.write("BASIC.BAS", std::string("\0\0\1\2", 4));
	EXPECT_EQ(special(0x28, "H1:BASIC.BAS"), HDEV_NOT_EXECUTABLE);
	EXPECT_EQ(hdev_load_file, nullptr);
	dir.write("EMPTY.XEX", "\xFF\xFF");
	EXPECT_EQ(special(0x28, "H1:EMPTY.XEX", 0, 0x80), HDEV_NOT_EXECUTABLE);
	EXPECT_EQ(binload_loading, 0);
	EXPECT_EQ(special(0x28, "H1:NONE.XEX"), HDEV_NOT_FOUND);
	EXPECT_EQ(special(0x28, "H1:..>X.XEX"), HDEV_BAD_PATH);
}

TEST_F(HDevice, LoadFollowsTheSearchPath)
{
	// each writes its own mark at 0x0620
	dir.write("DOS/GAME.XEX", exe({{0x0620, {0x11}}}));
	dir2.write("DOS/GAME.XEX", exe({{0x0620, {0x22}}}));
	dir2.write("GAME.XEX", exe({{0x0620, {0x33}}}));
	// A relative name is tried in DOS on H1:, then in DOS on its own unit, then as given. Each
	// round loads the first copy still there and deletes it, which uncovers the next. mark / 0x11
	// - 1 is the index of the copy: 0x22 gives 1.
	const char *found[] = {"DOS/GAME.XEX", "DOS/GAME.XEX", "GAME.XEX"};
	const std::string *dirs[] = {&dir.path(), &dir2.path(), &dir2.path()};
	for (uint8_t mark : {0x11, 0x22, 0x33}) {
		mem_ram[0x0620] = 0;
		EXPECT_EQ(special(0x28, "H2:GAME.XEX", 0, 0x80), 1);
		EXPECT_EQ(mem_ram[0x0620], mark);
		int i = mark / 0x11 - 1;
		fs::remove(*dirs[i] + "/" + found[i]);
	}
	EXPECT_EQ(special(0x28, "H2:GAME.XEX", 0, 0x80), HDEV_NOT_FOUND);
}

TEST_F(HDevice, InstallationAndTheHatabsEntry)
{
	const uint8_t table[15] = {'P', 0x30, 0xE4, 'C', 0x40, 0xE4, 'E', 0x00, 0xE4, 'S', 0x10, 0xE4, 'K', 0x20, 0xE4};
	EXPECT_EQ(mem_attrib[HDEV_HANDLER_TABLE], MEM_ATTR_ROM);
	EXPECT_EQ(mem_ram[HDEV_HANDLER_TABLE], 0x4F);
	EXPECT_EQ(mem_ram[HDEV_HANDLER_TABLE + 11], 0xD1);
	EXPECT_EQ(esc_handlers[0xC5], hdev_special);
	devices_h_entry = 0;
	devices_run_frame();
	EXPECT_EQ(mem_ram[0x329], 0) << "the OS has not built its table yet";
	// Five entries of three bytes end just before 0x329, the sixth slot. An X there sends H: to
	// the next one at 0x32C. The two bytes after the letter are the handler table's address,
	// 0xD140, low byte first.
	memcpy(&mem_ram[HDEV_HATABS], table, sizeof table);
	mem_ram[0x329] = 'X';
	devices_run_frame();
	EXPECT_EQ(Bytes(&mem_ram[0x32C], &mem_ram[0x32F]), (Bytes{'H', 0x40, 0xD1}));
	// a program that rewrites HATABS without H: gets it back on the next frame
	memset(&mem_ram[0x329], 0, 18);
	devices_run_frame();
	EXPECT_EQ(Bytes(&mem_ram[0x329], &mem_ram[0x32C]), (Bytes{'H', 0x40, 0xD1}));
	for (int i = 0; i < 6; i++)
		mem_ram[0x329 + 3 * i] = (uint8_t)('Q' + i);
	devices_run_frame();
	EXPECT_EQ(mem_ram[0x329], 'Q') << "all six taken";
	// switching the patch off removes the entry, the table and the escapes
	memset(&mem_ram[0x329], 0, 18);
	// The entry is put back first, so that its removal can be seen. The extra frame at the end
	// shows that it does not return while the patch is off.
	devices_run_frame();
	hdev_patch_enabled = 0;
	devices_update_patches();
	EXPECT_EQ(mem_ram[0x329], 0);
	EXPECT_EQ(mem_ram[HDEV_HANDLER_TABLE], 0xFF);
	EXPECT_EQ(esc_handlers[0xC0], nullptr);
	devices_run_frame();
	EXPECT_EQ(mem_ram[0x329], 0);
}

TEST(HDeviceThroughCio, CProgramReadsWritesRenamesAndRemoves)
{
	fixture::TempDir host;
	host.write("IN.TXT", "HELLO HOST\x9B");
	host.write("GONE.TXT", "x");
	fixture::MachineSetup setup = fixture::xl_with_free_roms(false);
	setup.args = {"-H1", host.path(), "-hreadwrite"};
	fixture::HeadlessMachine m(setup);
	ASSERT_TRUE(binload_load_file(fixture::c_program_path("host_files").c_str()));
	// 0x5A at 0x600 says that the program has finished. The seven bytes after it hold 1 for each
	// step that succeeded, so a failure names its step.
	ASSERT_TRUE(m.run_until([&] { return m.peek(0x600) == 0x5A; }, 600));
	const char *steps[] = {"fopen w", "fputs", "fclose", "fopen r", "fgets", "rename", "remove"};
	for (int i = 0; i < 7; i++)
		EXPECT_EQ(m.peek((uint16_t)(0x601 + i)), 1) << steps[i];
	EXPECT_TRUE(m.screen_contains("READ HELLO HOST"));
	std::vector<unsigned char> written = fixture::read_file(host.file("NEW.TXT"));
	EXPECT_EQ(std::string(written.begin(), written.end()), "WRITTEN BY C\x9B");
	EXPECT_FALSE(fs::exists(host.file("OUT.TXT")));
	EXPECT_FALSE(fs::exists(host.file("GONE.TXT")));
}

// A file below the current directory (or below its folder `under` there) whose relative
// name has exactly `length` (more than 200) characters, in folders of 200: the host takes
// such a name only relative, so it is made and removed by relative names.
class DeepFile {
public:
	DeepFile(size_t length, const std::string &content, const std::string &under = "")
	{
		std::string path;
		if (!under.empty()) {
			EXPECT_EQ(mkdir(under.c_str(), 0755), 0);
			dirs_.push_back(under);
			path = under + "/";
		}
		// Two characters are held back for the slash and at least one letter of the file name:
		// with 201 left, the folder gets 199, the slash one and the file one. A length of 4093
		// gives 20 folders (20 * 201 = 4020) and a file name of 73.
		for (char letter = 'A'; length - path.size() > 200; letter++) {
			path += std::string(std::min<size_t>(200, length - path.size() - 2), letter);
			EXPECT_EQ(mkdir(path.c_str(), 0755), 0) << "level " << dirs_.size();
			dirs_.push_back(path);
			path += "/";
		}
		path += std::string(length - path.size(), 'F');
		file_ = path;
		FILE *f = fopen(path.c_str(), "wb");
		EXPECT_NE(f, nullptr);
		if (f != nullptr) {
			fwrite(content.data(), 1, content.size(), f);
			fclose(f);
		}
	}
	~DeepFile()
	{
		std::error_code ec;
		// A test may have renamed the file, so whatever lies in the deepest folder is removed. The
		// folders then go from the inside out, because rmdir takes only empty ones.
		for (const fs::directory_entry &e : fs::directory_iterator(dirs_.back(), ec))
			unlink(e.path().c_str());
		for (auto d = dirs_.rbegin(); d != dirs_.rend(); ++d)
			rmdir(d->c_str());
	}
	const std::string &host() const { return file_; }
	const std::string &folder() const { return dirs_.back(); }
	std::string atari() const
	{
		std::string name = file_;
		std::replace(name.begin(), name.end(), '/', '>');
		return name;
	}

private:
	std::vector<std::string> dirs_;
	std::string file_;
};

// Programs meet H: through the OS: CIO finds the handler in HATABS and hands it the
// IOCB. Each row runs its calls from a cc65 program and looks at the host afterwards.
TEST(HDeviceThroughCio, CommandsOfAProgramOnTheHost)
{
	using fixture::cio_close;
	using fixture::cio_get;
	using fixture::cio_open;
	using fixture::cio_xio;
	fixture::TempDir h1, h2;
	fixture::MachineSetup setup = fixture::xl_with_free_roms(false);
	setup.args = {"-H1", h1.path(), "-H2", h2.path(), "-hreadwrite"};  // H3: the current directory
	fixture::HeadlessMachine m(setup);
	fixture::CioProgram program(m);
	ASSERT_TRUE(program.ready());
	static constexpr uint16_t MARK = 0x06A0;  // each executable writes its own mark here
	auto marked = [](uint8_t mark) { return exe({{MARK, {mark}}}); };
	// The deep folders lie in the current directory, which the loop does not empty as it does H1:
	// and H2:. Resetting the pointer after each row removes them.
	std::unique_ptr<DeepFile> deep;
	const std::string long_new_name = std::string(4093, 'N');

	struct Case {
		const char *what;
		std::function<void()> arrange;
		std::function<std::vector<fixture::CioCall>()> calls;  // once arranged
		std::vector<int> statuses;
		std::function<void()> check;
	};
	// The mark tells which copy was loaded: 0x11 from DOS, 0x22 from the root of H1:, 0x33 from
	// H2:. A search path entry joined with a name may reach 4093 characters. At 4094 that entry is
	// passed over, and as the file lies only in DOS the status is 170. A name that already has
	// 4093 characters fits no join but still loads as given.
	const Case cases[] = {
		{"LOAD of an absolute name", [&] { h1.write("GAMES/OK.XEX", marked(0x47)); },
		 [] { return std::vector{cio_xio(1, 0x28, "H1:>GAMES>OK.XEX", 0, 0x80)}; }, {1},
		 [&] { EXPECT_EQ(m.peek(MARK), 0x47); }},
		{"an absolute name passes the search path by",
		 [&] {
			 h1.write("DOS/OK.XEX", marked(0x11));
			 h1.write("OK.XEX", marked(0x22));
			 h2.write("OK.XEX", marked(0x33));
			 util_strlcpy(hdev_exe_path, "H2:;H1:>DOS", HDEV_PATH_SIZE);
		 },
		 [] { return std::vector{cio_xio(1, 0x28, "H1:>OK.XEX", 0, 0x80)}; }, {1},
		 [&] { EXPECT_EQ(m.peek(MARK), 0x22); }},
		{"a relative name follows the search path",
		 [&] {
			 h1.write("DOS/OK.XEX", marked(0x11));
			 h1.write("OK.XEX", marked(0x22));
		 },
		 [] { return std::vector{cio_xio(1, 0x28, "H1:OK.XEX", 0, 0x80)}; }, {1},
		 [&] { EXPECT_EQ(m.peek(MARK), 0x11); }},
		{"LOAD of a name the search path makes too long",
		 [&] { deep = std::make_unique<DeepFile>(4093, marked(0x44)); },
		 [&] { return std::vector{cio_xio(1, 0x28, "H3:" + deep->atari(), 0, 0x80)}; }, {1},
		 [&] { EXPECT_EQ(m.peek(MARK), 0x44); }},
		// DOS>name joined by the search path's ">DOS" on H3:, which alone holds the file
		{"LOAD through a search path join of 4093 characters",
		 [&] { deep = std::make_unique<DeepFile>(4093, marked(0x55), "DOS"); },
		 [&] { return std::vector{cio_xio(1, 0x28, "H3:" + deep->atari().substr(4), 0, 0x80)}; }, {1},
		 [&] { EXPECT_EQ(m.peek(MARK), 0x55); }},
		{"LOAD through a search path join of 4094 characters",
		 [&] { deep = std::make_unique<DeepFile>(4094, marked(0x55), "DOS"); },
		 [&] { return std::vector{cio_xio(1, 0x28, "H3:" + deep->atari().substr(4), 0, 0x80)}; }, {170},
		 [&] { EXPECT_EQ(m.peek(MARK), 0); }},
		// the unit's own folder stays, as a locked file does
		{"RMDIR of the unit itself", [&] { fs::create_directory(h2.file("SUB")); },
		 [] {
			 // "SUB><" enters SUB and comes back up, and "<" after the CD to SUB does the same, so
			 // both name the unit's own folder.
			 return std::vector{cio_xio(1, 0x2B, "H1:"),      cio_xio(1, 0x2B, "H1:>"),  cio_xio(1, 0x2B, "H2:SUB><"),
			                    cio_xio(1, 0x29, "H2:SUB"),   cio_xio(1, 0x2B, "H2:<"),  cio_xio(1, 0x2B, "H3:")};
		 },
		 {167, 167, 167, 1, 167, 167},
		 [&] {
			 EXPECT_TRUE(fs::is_directory(h1.path()));
			 EXPECT_TRUE(fs::is_directory(h2.file("SUB")));
		 }},
		{"RMDIR of an empty folder", [&] { fs::create_directory(h1.file("SUB")); },
		 [] { return std::vector{cio_xio(1, 0x2B, "H1:SUB")}; }, {1},
		 [&] {
			 EXPECT_FALSE(fs::exists(h1.file("SUB")));
			 EXPECT_TRUE(fs::is_directory(h1.path()));
		 }},
		{"a name of 4093 characters", [&] { deep = std::make_unique<DeepFile>(4093, "DEEP"); },
		 [&] { return std::vector{cio_open(1, "H3:" + deep->atari(), 4), cio_get(1, 4), cio_close(1)}; }, {1, 1, 1},
		 [&] { EXPECT_EQ(program.buffer(1), "DEEP"); }},
		{"a name of 4094 characters", [&] { deep = std::make_unique<DeepFile>(4094, "DEEP"); },
		 [&] { return std::vector{cio_open(1, "H3:" + deep->atari(), 4)}; }, {165}, nullptr},
		{"RENAME of a name of 4093 characters", [&] { deep = std::make_unique<DeepFile>(4093, "DEEP"); },
		 [&] { return std::vector{cio_xio(1, 0x20, "H3:" + deep->atari() + ",NEW.TXT")}; }, {1},
		 [&] {
			 EXPECT_FALSE(fs::exists(deep->host()));
			 EXPECT_TRUE(fs::exists(deep->folder() + "/NEW.TXT"));
		 }},
		// taken as a name, which the host then cannot hold
		{"RENAME to a new name of 4093 characters", [&] { h1.write("OLD.TXT", "x"); },
		 [&] { return std::vector{cio_xio(1, 0x20, "H1:OLD.TXT," + long_new_name)}; }, {170},
		 [&] { EXPECT_TRUE(fs::exists(h1.file("OLD.TXT"))); }},
		{"RENAME to a new name of 4094 characters", [&] { h1.write("OLD.TXT", "x"); },
		 [&] { return std::vector{cio_xio(1, 0x20, "H1:OLD.TXT," + long_new_name + "N")}; }, {165},
		 [&] { EXPECT_TRUE(fs::exists(h1.file("OLD.TXT"))); }},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		for (const fixture::TempDir *d : {&h1, &h2}) {
			fs::remove_all(d->path());
			fs::create_directory(d->path());
		}
		memset(hdev_current_dirs, 0, sizeof hdev_current_dirs);
		// One row changes the search path and another a current directory. Both are globals, so
		// they are set back before each row.
		util_strlcpy(hdev_exe_path, "H1:>DOS;>DOS", HDEV_PATH_SIZE);
		m.poke(MARK, 0);
		c.arrange();
		std::vector<fixture::CioCall> calls = c.calls();
		EXPECT_EQ(program.run(calls), c.statuses);
		ASSERT_TRUE(program.ready());
		if (c.check)
			c.check();
		deep.reset();
	}
	memset(hdev_current_dirs, 0, sizeof hdev_current_dirs);
}

} // namespace

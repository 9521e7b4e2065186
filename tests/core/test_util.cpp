#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "core/machine.h"
#include "core/state.h"
#include "core/util.h"
#include "tests/support/headless_machine.h"

namespace {

ino_t inode_of(const std::string &path)
{
	struct stat st;
	return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

int files_in(const std::string &dir)
{
	int files = 0;
	for (const auto &e : std::filesystem::directory_iterator(dir))
		files += !e.is_directory();
	return files;
}

TEST(Util, ParsersTable)
{
	struct Case {
		const char *text;
		int dec, hex, boolean;
	};
	// -1 is the error answer of all three parsers. "80000000" is a valid decimal, but as hex it is
	// 2147483648, one more than an int holds. The boolean parser takes exactly "0" and "1", so
	// "007" fails there although it reads as 7.
	const Case cases[] = {
		{"", -1, -1, -1},        {"12a", -1, 0x12a, -1},  {"-1", -1, -1, -1},
		{"007", 7, 7, 1 - 2},    {"ff", -1, 255, -1},     {"FF", -1, 255, -1},
		{"0x10", -1, -1, -1},    {"0", 0, 0, 0},          {"1", 1, 1, 1},
		{"yes", -1, -1, -1},     {"10", 10, 16, -1},      {" 1", -1, -1, -1},
		{"2147483647", 2147483647, -1, -1},
		{"2147483648", -1, -1, -1},  // overflow is an error, not a wrapped value
		{"99999999999", -1, -1, -1}, {"7fffffff", -1, 0x7fffffff, -1},
		{"80000000", 80000000, -1, -1},
	};
	for (const Case &c : cases) {
		EXPECT_EQ(util_parse_dec(c.text), c.dec) << '"' << c.text << '"';
		EXPECT_EQ(util_parse_hex(c.text), c.hex) << '"' << c.text << '"';
		EXPECT_EQ(util_parse_bool(c.text), c.boolean) << '"' << c.text << '"';
	}
}

TEST(Util, JoinPath)
{
	struct Case {
		const char *dir, *name, *expect;
	} cases[] = {
		{"", "a.rom", "a.rom"},      {"dir", "a.rom", "dir/a.rom"}, {"dir/", "a.rom", "dir/a.rom"},
		{"dir", "/a.rom", "dir/a.rom"}, {"/", "x", "/x"},
	};
	char out[UTIL_PATH_MAX];
	for (const Case &c : cases) {
		util_join_path(out, c.dir, c.name);
		EXPECT_STREQ(out, c.expect);
	}
	// a small buffer and an over-long result are cut, never overrun
	char small[8];
	// Eight bytes hold seven characters and the terminator, so the result stops inside the folder
	// name.
	util_join_path(small, "directory", "name", sizeof small);
	EXPECT_STREQ(small, "directo");
	std::string long_dir(5000, 'd');
	util_join_path(out, long_dir.c_str(), "name");
	EXPECT_EQ(strlen(out), 4094u);
}

TEST(Util, SplitPath)
{
	// The split is at the last slash that has something before the end: "dir/sub/" gives "dir" and
	// "sub/". A root keeps its slash, as in "X:/", and a name without a slash gives an empty
	// folder.
	struct Case {
		const char *path, *dir, *file;
	} cases[] = {
		{"/os.rom", "/", "os.rom"}, {"X:/os.rom", "X:/", "os.rom"}, {"dir/sub/", "dir", "sub/"},
		{"os.rom", "", "os.rom"},   {"a", "", "a"},                 {"", "", ""},
		{"/usr/share/k/5200.rom", "/usr/share/k", "5200.rom"},
	};
	char dir[UTIL_PATH_MAX], file[UTIL_PATH_MAX];
	for (const Case &c : cases) {
		util_split_path(c.path, dir, file);
		EXPECT_STREQ(dir, c.dir) << c.path;
		EXPECT_STREQ(file, c.file) << c.path;
	}
	char small_dir[4], small_file[4];
	util_split_path("longdir/longfile", small_dir, small_file, sizeof small_dir, sizeof small_file);
	EXPECT_STREQ(small_dir, "lon");
	EXPECT_STREQ(small_file, "lon");
	// A caller that wants only one part may pass null for the other.
	util_split_path("a/b", nullptr, file);
	EXPECT_STREQ(file, "b");
}

TEST(Util, TextHelpers)
{
	struct Case {
		const char *in, *chomped, *trimmed;
	} cases[] = {
		{"a\r\n", "a", "a"}, {"a\n\r", "a\n", "a"}, {"", "", ""}, {" \t x y \r\n", " \t x y ", "x y"},
		{"\n", "", ""},
	};
	for (const Case &c : cases) {
		// util_chomp takes off one line ending: an LF, then a CR before it. In "a\n\r" the last
		// character is a CR, so only that goes and the LF stays.
		char buf[32];
		strcpy(buf, c.in);
		util_chomp(buf);
		EXPECT_STREQ(buf, c.chomped);
		strcpy(buf, c.in);
		util_trim(buf);
		EXPECT_STREQ(buf, c.trimmed);
	}
	EXPECT_EQ(util_char_equal_nocase('a', 'A'), 1);
	EXPECT_EQ(util_char_equal_nocase('z', 'Z'), 1);
	// These pairs differ by 0x20, just as upper and lower case letters do, so a comparison that
	// only ignored that bit would wrongly match them.
	EXPECT_EQ(util_char_equal_nocase('[', '{'), 0);
	EXPECT_EQ(util_char_equal_nocase('@', '`'), 0);
	char s[] = "abz[{";
	util_str_upper(s);
	EXPECT_STREQ(s, "ABZ[{");
	char d[4];
	util_strlcpy(d, "abcdef", sizeof d);
	EXPECT_STREQ(d, "abc");
}

TEST(Util, TempFileAndFiles)
{
	char name[16];
	FILE *f = util_open_temp_file(name, "w+b");
	ASSERT_NE(f, nullptr);
	EXPECT_EQ(strncmp(name, "a8", 2), 0);
	EXPECT_EQ(strlen(name), 8u);
	fwrite("12345", 1, 5, f);
	// Asked while the stream is open, when the five bytes may still sit in its buffer.
	EXPECT_EQ(util_file_length(f), 5);
	fclose(f);
	EXPECT_EQ(util_file_exists(name), 1);
	EXPECT_EQ(util_is_directory(name), 0);
	EXPECT_EQ(util_is_directory("."), 1);
	remove(name);
	EXPECT_EQ(util_file_exists(name), 0);
	EXPECT_EQ(util_is_directory("/nonexistent/dir"), 0);
}

TEST(Util, ReadLineEndsAtLfCrOrCrLf)
{
	FILE *f = tmpfile();
	ASSERT_NE(f, nullptr);
	// CR LF counts as one ending, so the LF after it makes an empty line. With the limit of 5,
	// "1234567" gives "12345" and the flag, and its rest is dropped instead of appearing as the
	// next line. "last" counts although no newline ends it.
	fputs("a\nbb\rccc\r\n\n1234567\nlast", f);
	rewind(f);
	std::vector<std::string> lines;
	std::vector<bool> cut;
	std::string line;
	bool too_long;
	while (util_read_line(f, line, 5, &too_long)) {
		lines.push_back(line);
		cut.push_back(too_long);
	}
	fclose(f);
	EXPECT_EQ(lines, (std::vector<std::string>{"a", "bb", "ccc", "", "12345", "last"}));
	EXPECT_EQ(cut, (std::vector<bool>{false, false, false, false, true, false}));
}

// The ways files are replaced: a state save, a block of bytes, a stream written by hand.
const std::function<bool(const std::string &)> writers[] = {
	[](const std::string &path) { return state_save_file(path.c_str(), "wb", 1) == 1; },
	[](const std::string &path) { return util_replace_file(path.c_str(), "new", 3) == 0; },
	[](const std::string &path) {
		UtilOutputFile out(path.c_str());
		return out.stream() != nullptr && fputs("new", out.stream()) >= 0 && out.commit() == 0;
	},
};

// Every writer that replaces a file (state saves, the monitor's memory dumps, the menus'
// images and disk sets, the configuration file): a link keeps linking and its target gets
// the new content; a file that may not be written keeps its own; nothing else is left.
TEST(Util, ReplacingAFileKeepsLinksAndWriteProtection)
{
	fixture::start_machine(MACHINE_TYPE_XLXE, 64);
	for (size_t w = 0; w < std::size(writers); w++) {
		for (int kind = 0; kind < 3; kind++) {
			// a link; a read-only file for an ordinary user and for one who may write anything
			bool link = kind == 0, ordinary = kind != 2;
			SCOPED_TRACE("writer " + std::to_string(w) + (link ? ", a link" : ", a read-only file") +
			             (ordinary ? "" : " as root"));
			fixture::TempDir tree;
			std::string file = tree.write("real/data", "old");
			std::string name = tree.file("home/data");
			std::filesystem::create_directories(tree.file("home"));
			if (link) {
				std::filesystem::create_symlink("../real/data", name);
			} else {
				std::filesystem::rename(file, name);
				file = name;
			}
			chmod(file.c_str(), link ? 0644 : 0444);
			bool written;
			if (ordinary) {
				fixture::AsOrdinaryUser user(tree.path());
				written = writers[w](name);
			} else {
				written = writers[w](name);
			}
			chmod(file.c_str(), 0644);
			std::vector<unsigned char> content = fixture::read_file(file);
			EXPECT_EQ(written, link);
			EXPECT_EQ(std::string(content.begin(), content.end()) == "old", !link);
			EXPECT_EQ(std::filesystem::is_symlink(name), link) << "a link stays a link";
			int entries = 0;
			for (const auto &e : std::filesystem::recursive_directory_iterator(tree.path()))
				entries += !e.is_directory();
			EXPECT_EQ(entries, link ? 2 : 1) << "no temporary or fresh file is left";
		}
	}
}

// The same writers on targets a rename would replace by a new file: another name of the
// file, a pipe being read, a terminal. Each keeps what it is (the file with two names gets
// the new bytes into its own inode); the bytes are those the writer puts into a plain file.
TEST(Util, TargetsThatAreNotPlainFilesOfTheirOwnAreWrittenInPlace)
{
	fixture::start_machine(MACHINE_TYPE_XLXE, 64);
	for (size_t w = 0; w < std::size(writers); w++) {
		SCOPED_TRACE("writer " + std::to_string(w));
		fixture::TempDir tree;
		ASSERT_TRUE(writers[w](tree.file("plain")));
		const std::vector<unsigned char> expected = fixture::read_file(tree.file("plain"));
		ASSERT_FALSE(expected.empty());
		// shorter and longer than the new content; and where the folder takes no new file
		for (int kind = 0; kind < 3; kind++) {
			bool closed_folder = kind == 2;
			std::string old = kind == 0 ? "o" : std::string(200000, 'o');
			SCOPED_TRACE("a file with two names of " + std::to_string(old.size()) + " bytes" +
			             (closed_folder ? " in a folder that takes no new file" : ""));
			fixture::TempDir pair;
			std::string a = pair.write("a", old), b = pair.file("b");
			std::filesystem::create_hard_link(a, b);
			const ino_t inode = inode_of(a);
			bool written;
			if (closed_folder) {
				chmod(pair.path().c_str(), 0555);
				fixture::AsOrdinaryUser user(pair.path());
				written = writers[w](b);
			} else {
				written = writers[w](b);
			}
			chmod(pair.path().c_str(), 0755);
			EXPECT_TRUE(written);
			EXPECT_EQ(fixture::read_file(a), expected);
			EXPECT_EQ(fixture::read_file(b), expected);
			EXPECT_EQ(std::filesystem::hard_link_count(a), 2u);
			EXPECT_EQ(inode_of(b), inode) << "the file itself gets the bytes";
			EXPECT_EQ(files_in(pair.path()), 2) << "no temporary file is left";
		}
		{
			SCOPED_TRACE("a write-protected file with two names, also as root");
			std::string a = tree.write("ra", "old"), b = tree.file("rb");
			std::filesystem::create_hard_link(a, b);
			chmod(a.c_str(), 0444);
			EXPECT_FALSE(writers[w](b));
			chmod(a.c_str(), 0644);
			EXPECT_EQ(fixture::read_file(a), (std::vector<unsigned char>{'o', 'l', 'd'}));
			EXPECT_EQ(std::filesystem::hard_link_count(a), 2u);
		}
		{
			SCOPED_TRACE("a named pipe with a reader");
			std::string path = tree.file("pipe");
			fixture::PipeReader reader(path);
			EXPECT_TRUE(writers[w](path));
			EXPECT_EQ(reader.bytes(), expected);
			EXPECT_TRUE(reader.writer_closed());
			EXPECT_TRUE(std::filesystem::is_fifo(path));
		}
		{
			SCOPED_TRACE("a terminal");
			int master = posix_openpt(O_RDWR | O_NOCTTY);
			ASSERT_GE(master, 0);
			ASSERT_TRUE(grantpt(master) == 0 && unlockpt(master) == 0);
			struct termios raw;
			ASSERT_EQ(tcgetattr(master, &raw), 0);
			cfmakeraw(&raw);  // bytes as written, no line-end translation
			ASSERT_EQ(tcsetattr(master, TCSANOW, &raw), 0);
			std::string path = ptsname(master);
			fixture::PipeReader reader(master, expected.size(), 5000);
			EXPECT_TRUE(writers[w](path));
			EXPECT_EQ(reader.bytes(), expected) << "the bytes reach the terminal's other side";
		}
		{
			SCOPED_TRACE("a pipe named by its descriptor, as /dev/stdout names standard output");
			int ends[2];
			ASSERT_EQ(pipe(ends), 0);
			fixture::PipeReader reader(ends[0], expected.size(), 5000);
			EXPECT_TRUE(writers[w]("/proc/self/fd/" + std::to_string(ends[1])));
			close(ends[1]);
			EXPECT_EQ(reader.bytes(), expected);
		}
		EXPECT_EQ(files_in(tree.path()), 3) << "no temporary file is left";
	}
}

// A file with other names keeps its old bytes under every name until the commit has copied
// every new one in: a writer that gives up (an unfinished picture, a cut archive), a write
// that fails on the way (a full disk), and a copy that cannot make the file longer.
TEST(Util, AFileWithOtherNamesKeepsItsBytesUntilTheCommit)
{
	enum Ending { GIVES_UP, WRITE_FAILS, COPY_FAILS };
	const struct {
		const char *what;
		Ending ending;
	} cases[] = {
		{"a writer that gives up", GIVES_UP},
		{"a write that fails half way", WRITE_FAILS},
		{"a copy that cannot grow the file", COPY_FAILS},
	};
	const std::string old(20000, 'o');
	const std::vector<char> content(100000, 'n');
	for (const auto &k : cases) {
		SCOPED_TRACE(k.what);
		fixture::TempDir pair;
		std::string a = pair.write("a", old), b = pair.file("b");
		std::filesystem::create_hard_link(a, b);
		const ino_t inode = inode_of(a);
		{
			std::optional<fixture::FileSizeLimit> limit;
			if (k.ending == WRITE_FAILS)
				limit.emplace(50000);
			UtilOutputFile out(b.c_str());
			bool wrote = out.write(content.data(), content.size());
			EXPECT_EQ(wrote, k.ending != WRITE_FAILS);
			if (k.ending == COPY_FAILS) {
				ASSERT_EQ(fflush(out.stream()), 0);  // every byte in the temporary file
				limit.emplace(50000);
			}
			if (k.ending != GIVES_UP) {
				EXPECT_EQ(out.commit(), EFBIG);
			}
		}
		const std::vector<unsigned char> expected(old.begin(), old.end());
		EXPECT_EQ(fixture::read_file(a), expected);
		EXPECT_EQ(fixture::read_file(b), expected);
		EXPECT_EQ(std::filesystem::hard_link_count(a), 2u);
		EXPECT_EQ(inode_of(b), inode);
		EXPECT_EQ(files_in(pair.path()), 2) << "no temporary file is left";
	}
}

// A pipe nobody reads is refused at once rather than waited for; a reader that goes away
// fails the write instead of ending the process.
TEST(Util, PipesWithoutAReaderFailTheWrite)
{
	fixture::TempDir tree;
	std::string path = tree.file("pipe");
	ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
	auto write_small = std::async(std::launch::async, [&] { return util_replace_file(path.c_str(), "new", 3); });
	if (write_small.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
		// a reader lets the waiting open go on, so that the test ends
		int release = open(path.c_str(), O_RDONLY | O_NONBLOCK);
		write_small.wait();
		close(release);
		FAIL() << "the write waited for a reader";
	}
	EXPECT_EQ(write_small.get(), ENXIO);
	EXPECT_TRUE(std::filesystem::is_fifo(path));
	unlink(path.c_str());

	std::vector<char> big(4 << 20, 'x');
	fixture::PipeReader reader(path, 1000);
	EXPECT_EQ(util_replace_file(path.c_str(), big.data(), big.size()), EPIPE);
	EXPECT_GE(reader.bytes().size(), 1000u);
	EXPECT_LT(reader.bytes().size(), big.size());
	EXPECT_TRUE(std::filesystem::is_fifo(path));
	// the held signal is gone with the writer
	sigset_t pending;
	sigpending(&pending);
	EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

TEST(Util, ScanOptionsClosesTheGap)
{
	// Static, so that the lambda can use it without a capture; only a lambda without captures
	// converts to a plain function pointer.
	static int seen_value;
	auto handler = [](const char *option, const char *value) -> int {
		if (strcmp(option, "-v") == 0) {
			seen_value = value ? atoi(value) : -100;
			return 2;
		}
		return strcmp(option, "-f") == 0 ? 1 : 0;
	};
	char a0[] = "prog", a1[] = "x", a2[] = "-v", a3[] = "7", a4[] = "-f", a5[] = "y", a6[] = "-v";
	char *argv[] = {a0, a1, a2, a3, a4, a5, a6, nullptr};
	int argc = 7;
	// The handler's result is the number of arguments to remove. "-v 7" and "-f" go, then the last
	// "-v", which answers 2 with only one argument left; "prog", "x" and "y" remain, so argc is 3.
	util_scan_options(&argc, argv, handler);
	ASSERT_EQ(argc, 3);
	EXPECT_STREQ(argv[1], "x");
	EXPECT_STREQ(argv[2], "y");
	EXPECT_EQ(argv[3], nullptr);
	// "-v" last: the handler sees no value and nothing past argv is read
	EXPECT_EQ(seen_value, -100);
}

} // namespace

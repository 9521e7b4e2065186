// State files: container, machine record, memory and PIA sections, refusal of bad files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/cpu.h"
#include "core/machine.h"
#include "core/memory.h"
#include "core/state.h"
#include "io/pia.h"
#include "tests/support/headless_machine.h"

namespace {

using fixture::MachineSnapshot;

// ram_kb is more than a size in KB: 320 and 321 are both 320 KB machines and differ in memory
// kind, so the value selects a variant as well.
struct MachineCase {
	const char *name;
	int type, ram_kb;
};

// Bit 2 of the control register at 0xD303 decides what 0xD301 reaches. 0x38 has it clear, so the
// 0xFF goes to the direction register and makes all eight lines outputs; 0x3C has it set, so later
// writes to 0xD301 reach port B itself. The order of the three writes matters.
void portb_outputs(void)
{
	pia_write_register(0xD303, 0x38);
	pia_write_register(0xD301, 0xFF);
	pia_write_register(0xD303, 0x3C);
}

// Leave marks everywhere a section stores: RAM, the save areas, extended banks, registers.
void scribble(uint8_t seed)
{
	// Only cells marked as RAM are written, so ROM and hardware registers keep their content. The
	// seed is added to each value, so two calls with different seeds differ in every byte they
	// both touch.
	for (int a = 0x0080; a < 0xC000; a += 7)
		if (mem_attrib[a] == MEM_ATTR_RAM)
			mem_ram[a] = (uint8_t)(a * 13 + seed);
	for (size_t i = 0; i < sizeof mem_under_os; i += 5)
		mem_under_os[i] = (uint8_t)(i + seed);
	for (size_t i = 0; i < sizeof mem_under_basic; i += 3)
		mem_under_basic[i] = (uint8_t)(i ^ seed);
	// A machine without extended memory has size 0 here and the loop does nothing.
	for (int i = 0; i < mem_ext_ram_size; i += 11)
		mem_ext_ram[i] = (uint8_t)(i * 3 + seed);
	cpu_reg_a = seed;
	cpu_reg_x = (uint8_t)(seed + 1);
	cpu_reg_y = (uint8_t)(seed + 2);
	cpu_reg_s = 0xE0;
	cpu_reg_p = 0xE5;  // N V I C set, Z clear
	// Has to follow the assignment to cpu_reg_p, since it works from the value just stored there.
	cpu_unpack_status();
	// The PC is only a mark: the tests that call scribble don't run the processor afterwards.
	cpu_reg_pc = (uint16_t)(0x2000 + seed);
	pia_porta = 0x5C;
	pia_pactl = 0x34;
}

// A machine in a state that uses what its type offers.
void prepare(const MachineCase &m, uint8_t seed)
{
	// Must come first, because scribble reads mem_attrib and mem_ext_ram_size of the machine now
	// running.
	fixture::start_machine(m.type, m.ram_kb);
	scribble(seed);
	if (m.type == MACHINE_TYPE_XLXE) {
		portb_outputs();
		// 130XE: processor on bank 1, ANTIC on main memory; other sizes: some bank, BASIC in
		pia_write_register(0xD301, m.ram_kb == 128 ? 0xE3 : 0x61);
		// The first call marked main memory before port B changed; this one marks what the windows
		// show after the switch. The other seed keeps the two apart, so a save that mixes up a
		// bank and the memory behind it is noticed.
		scribble((uint8_t)(seed + 1));
	}
}

const MachineCase ROUND_TRIPS[] = {
	{"400/800 48 KB", MACHINE_TYPE_OSB, 48}, {"800XL 64 KB", MACHINE_TYPE_XLXE, 64},
	{"130XE", MACHINE_TYPE_XLXE, 128},       {"320 KB RAMBO", MACHINE_TYPE_XLXE, 320},
	{"320 KB COMPY SHOP", MACHINE_TYPE_XLXE, 321}, {"192 KB", MACHINE_TYPE_XLXE, 192},
	{"1088 KB", MACHINE_TYPE_XLXE, 1088},    {"600XL 16 KB", MACHINE_TYPE_XLXE, 16},
	{"5200", MACHINE_TYPE_5200, 16},
};

TEST(StateFile, RoundTripThroughAnotherMachine)
{
	fixture::TempDir dir;
	for (const MachineCase &m : ROUND_TRIPS) {
		SCOPED_TRACE(m.name);
		prepare(m, 0x31);
		MachineSnapshot saved = fixture::snapshot();
		std::string path = dir.file("state.a8s");
		ASSERT_EQ(state_save_file(path.c_str(), "wb", 1), 1);

		// a different machine in between
		fixture::start_machine(m.ram_kb == 576 ? MACHINE_TYPE_OSB : MACHINE_TYPE_XLXE, 576);
		// Seed 0x77 differs from the 0x31 and 0x32 used by prepare, so marks the load fails to
		// replace show up in the comparison.
		scribble(0x77);
		fixture::LogCapture log;
		ASSERT_EQ(state_load_file(path.c_str(), "rb"), 1);
		EXPECT_EQ(fixture::compare(saved, fixture::snapshot()), "");
		// The message after << is evaluated only when the check fails, so lines()[0] is not
		// touched while the log is empty.
		EXPECT_TRUE(log.lines().empty()) << log.lines()[0];
	}
}

// Checks the container with an independent decompressor. The last comparison also shows that
// fixture::gunzip, on which other tests rely, returns the same bytes.
TEST(StateFile, SystemGzipReadsIt)
{
	fixture::TempDir dir;
	prepare({"130XE", MACHINE_TYPE_XLXE, 128}, 1);
	std::string path = dir.file("x.a8s");
	ASSERT_EQ(state_save_file(path.c_str(), "wb", 1), 1);
	std::string command = "gzip -dc '" + path + "'";
	FILE *p = popen(command.c_str(), "r");
	ASSERT_NE(p, nullptr);
	std::string content;
	char chunk[65536];
	size_t n;
	while ((n = fread(chunk, 1, sizeof chunk, p)) > 0)
		content.append(chunk, n);
	// pclose gives the exit status of gzip, which is not 0 for a damaged stream or a wrong
	// checksum, even if some output arrived.
	ASSERT_EQ(pclose(p), 0);
	// Stops the test before content[8] and content[9] are indexed in a string that is too short.
	ASSERT_GE(content.size(), 10u);
	EXPECT_EQ(content.substr(0, 8), "KORBELIN");
	EXPECT_EQ(content[8], 4);
	EXPECT_EQ(content[9], 1);
	EXPECT_EQ(content, fixture::gunzip(path));
}

TEST(StateFile, HundredTwentyEightIsPaddedToThreeHundredTwenty)
{
	fixture::TempDir dir;
	std::string content[2];
	const MachineCase machines[2] = {{"130XE", MACHINE_TYPE_XLXE, 128}, {"RAMBO", MACHINE_TYPE_XLXE, 320}};
	for (int i = 0; i < 2; i++) {
		prepare(machines[i], 2);
		std::string path = dir.file("s" + std::to_string(i));
		ASSERT_EQ(state_save_file(path.c_str(), "wb", 1), 1);
		content[i] = fixture::gunzip(path);
	}
	// Equal sizes are also what lets the offsets below be used on content[0]: last_save_sections
	// describes the latest save, which is the 320 KB one.
	EXPECT_EQ(content[0].size(), content[1].size());
	// the extended block of 81920 bytes is followed by 196608 zeros, then the PC
	size_t pad_end = fixture::last_save_sections()[STATE_SECTION_GTIA] - 2;
	std::string zeros(196608, '\0');
	// The PC takes the 2 bytes before the GTIA section, so the padding ends at that section's
	// offset minus 2 and starts 196608 bytes earlier.
	EXPECT_EQ(content[0].compare(pad_end - zeros.size(), zeros.size(), zeros), 0);
}

// The record takes bytes 10 to 27 of the content: two single bytes, then four 32-bit integers at
// 12, 16, 20 and 24. Each row is saved, checked byte by byte and loaded again.
TEST(StateFile, MachineRecord)
{
	struct Case {
		int type, ram_kb;
		uint8_t tv_byte, code;
		int32_t os_kind, default_tv, default_system;
		// Kept apart from type and ram_kb because not every size survives: 52 KB is written with
		// code 0, as 48 KB is, and comes back as 48. 320 and 321 share code 3 too, but return as
		// they were thanks to the PIA section.
		int loaded_type, loaded_ram;
	} cases[] = {
		{MACHINE_TYPE_OSB, 16, 1, 5, 2, 2, 2, MACHINE_TYPE_OSB, 16},
		{MACHINE_TYPE_OSB, 52, 1, 0, 2, 2, 2, MACHINE_TYPE_OSB, 48},
		{MACHINE_TYPE_OSA, 48, 0, 0, 1, 1, 1, MACHINE_TYPE_OSA, 48},
		{MACHINE_TYPE_XLXE, 16, 1, 6, 0, 2, 3, MACHINE_TYPE_XLXE, 16},
		{MACHINE_TYPE_XLXE, 64, 0, 1, 0, 1, 3, MACHINE_TYPE_XLXE, 64},
		{MACHINE_TYPE_XLXE, 128, 1, 2, 0, 2, 4, MACHINE_TYPE_XLXE, 128},
		{MACHINE_TYPE_XLXE, 192, 1, 9, 0, 2, 8, MACHINE_TYPE_XLXE, 192},
		{MACHINE_TYPE_XLXE, 320, 1, 3, 0, 2, 5, MACHINE_TYPE_XLXE, 320},  // the PIA's memory kind
		{MACHINE_TYPE_XLXE, 321, 1, 3, 0, 2, 5, MACHINE_TYPE_XLXE, 321},
		{MACHINE_TYPE_XLXE, 576, 1, 7, 0, 2, 6, MACHINE_TYPE_XLXE, 576},
		{MACHINE_TYPE_XLXE, 1088, 1, 8, 0, 2, 7, MACHINE_TYPE_XLXE, 1088},
		{MACHINE_TYPE_5200, 16, 1, 4, 0, 2, 6, MACHINE_TYPE_5200, 16},
	};
	fixture::TempDir dir;
	std::string path = dir.file("m.a8s");
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.ram_kb));
		fixture::start_machine(c.type, c.ram_kb, c.tv_byte == 0 ? TV_MODE_PAL : TV_MODE_NTSC);
		ASSERT_EQ(state_save_file(path.c_str(), "wb", 1), 1);
		std::string s = fixture::gunzip(path);
		// Reads four bytes, lowest first, and masks the sign bit out of the top one, so the result
		// is the magnitude alone. That is enough here, as the expected values are all zero or
		// more.
		auto int_at = [&](size_t at) {
			return (int32_t)((uint8_t)s[at] | (uint8_t)s[at + 1] << 8 | (uint8_t)s[at + 2] << 16 |
			                 (uint8_t)(s[at + 3] & 0x7F) << 24);
		};
		EXPECT_EQ((uint8_t)s[10], c.tv_byte);
		EXPECT_EQ((uint8_t)s[11], c.code);
		EXPECT_EQ(int_at(12), c.os_kind);
		EXPECT_EQ(int_at(16), 0);
		EXPECT_EQ(int_at(20), c.default_tv);
		EXPECT_EQ(int_at(24), c.default_system);
		fixture::start_machine(MACHINE_TYPE_XLXE, 64);
		ASSERT_EQ(state_load_file(path.c_str(), "rb"), 1);
		EXPECT_EQ(machine_type, c.loaded_type);
		EXPECT_EQ(machine_ram_kb, c.loaded_ram);
		EXPECT_EQ(machine_tv_mode, c.tv_byte == 0 ? TV_MODE_PAL : TV_MODE_NTSC);
	}
}

TEST(StateFile, UnknownMachineCodeDefaultsTo800XL)
{
	fixture::TempDir dir;
	prepare({"64", MACHINE_TYPE_XLXE, 64}, 3);
	std::string path = dir.file("m.a8s");
	ASSERT_EQ(state_save_file(path.c_str(), "wb", 1), 1);
	std::string s = fixture::gunzip(path);
	// Byte 11 is the machine code; 42 is none of the codes in the MachineRecord table. The rest of
	// the content still describes a 64 KB machine, so it fits the default the loader falls back
	// to.
	s[11] = 42;
	fixture::write_gzip(path, s);
	// Starting with 128 KB makes the final check meaningful: 64 can't be left over from the
	// machine that was running.
	fixture::start_machine(MACHINE_TYPE_XLXE, 128);
	fixture::LogCapture log;
	EXPECT_EQ(state_load_file(path.c_str(), "rb"), 1);
	EXPECT_TRUE(log.contains("Warning: Bad machine type read in from state save, defaulting to 800 XL"));
	EXPECT_EQ(machine_ram_kb, 64);
}

// A valid content for a machine, as state_save_file writes it before compression.
std::string content_of(const MachineCase &m, const fixture::TempDir &dir)
{
	// The prepared machine is still running when this function returns, and its save is the latest
	// one. Callers depend on both when they take a snapshot or ask for last_save_sections right
	// afterwards.
	prepare(m, 9);
	std::string path = dir.file("content.a8s");
	if (state_save_file(path.c_str(), "wb", 1) != 1)
		return "";
	return fixture::gunzip(path);
}

TEST(StateFile, UncompressedAndVersionThreeFilesLoad)
{
	fixture::TempDir dir;
	std::string s = content_of({"130XE", MACHINE_TYPE_XLXE, 128}, dir);
	MachineSnapshot saved = fixture::snapshot();
	std::string plain = dir.write("plain.a8s", s);
	// version 3 has no cartridge and no drives' section
	std::vector<size_t> sections = fixture::last_save_sections();
	// Drops the bytes from the start of the cartridge section up to the start of the ANTIC section
	// and joins what is left. Byte 8, the version, is then set to match.
	std::string v3 = s.substr(0, sections[STATE_SECTION_CART]) + s.substr(sections[STATE_SECTION_ANTIC]);
	v3[8] = 3;
	std::string old = dir.write("v3.a8s", v3);
	for (const std::string &path : {plain, old}) {
		SCOPED_TRACE(path);
		fixture::start_machine(MACHINE_TYPE_XLXE, 64);
		ASSERT_EQ(state_load_file(path.c_str(), "rb"), 1);
		EXPECT_EQ(fixture::compare(saved, fixture::snapshot()), "");
	}
}

TEST(StateFile, SignMagnitudeIntegersAsRead)
{
	// the bank field decoded from its bytes shows in the refusal
	struct Case {
		// Lowest byte first, with the sign in bit 7 of the last byte. 01 00 00 80 is magnitude 1
		// with the sign set, so -1, where two's complement would give -2147483647; 02 01 00 00 is
		// 2 + 256 = 258.
		uint8_t bytes[4];
		const char *report;  // null: accepted
	} cases[] = {
		{{0x01, 0x00, 0x00, 0x80}, "extended RAM bank: -1"},
		{{0x02, 0x01, 0x00, 0x00}, "extended RAM bank: 258"},
		{{0x00, 0x00, 0x00, 0x80}, nullptr},  // -0 reads as 0
		{{0x04, 0x00, 0x00, 0x00}, nullptr},
		{{0x00, 0x00, 0x00, 0x01}, "extended RAM bank: 16777216"},
	};
	fixture::TempDir dir;
	std::string s = content_of({"130XE", MACHINE_TYPE_XLXE, 128}, dir);
	// The bank number sits 4 bytes into the PIA section.
	size_t bank = fixture::last_save_sections()[STATE_SECTION_PIA] + 4;
	for (const Case &c : cases) {
		std::string t = s;
		memcpy(&t[bank], c.bytes, 4);
		std::string path = dir.write("int.a8s", t);
		fixture::start_machine(MACHINE_TYPE_XLXE, 64);
		fixture::LogCapture log;
		EXPECT_EQ(state_load_file(path.c_str(), "rb"), c.report == nullptr ? 1 : 0);
		if (c.report != nullptr) {
			EXPECT_TRUE(log.contains(c.report)) << c.report;
		}
	}
}

// A standard 8 KB cartridge at a path of exactly length characters below the current
// directory (folders of 250 characters, then the file).
std::string cartridge_at_path_of_length(size_t length)
{
	std::string path;
	// Each turn uses up 251 characters, a folder and its slash, until the rest fits in one file
	// name of at most 255. For length 600 the rest goes 600, 349, 98: two folders and a name of
	// 98. As a turn needs more than 255 left, at least 5 remain, so the subtraction can't wrap and
	// the name is not empty.
	while (length - path.size() > 255) {
		path += std::string(250, 'd');
		// An existing folder is not an error here, so a second call can reuse it.
		std::filesystem::create_directory(path);
		path += '/';
	}
	path += std::string(length - path.size(), 'c');
	// The explicit lengths are needed because the text contains zero bytes. The 16-byte header
	// holds the type, 1, with its highest byte first and then the checksum; 8192 zero bytes add up
	// to 0, so the zeros there are correct.
	std::string image = std::string("CART\0\0\0\x01", 8) + std::string(8, '\0') + std::string(8192, '\0');
	FILE *f = fopen(path.c_str(), "wb");
	// ASSERT_NE can't be used in a function that returns a value, hence the separate test for null
	// below.
	EXPECT_NE(f, nullptr);
	if (f != nullptr) {
		fwrite(image.data(), 1, image.size(), f);
		fclose(f);
	}
	return path;
}

TEST(StateFile, FileNamesUpToTheLimitAreConsumed)
{
	// a cartridge section naming a file: the following sections still read right
	fixture::TempDir dir;
	std::string s = content_of({"64", MACHINE_TYPE_XLXE, 64}, dir);
	MachineSnapshot saved = fixture::snapshot();
	for (int length : {0, 3, STATE_FNAME_MAX, STATE_FNAME_MAX + 1}) {
		SCOPED_TRACE(length);
		fixture::start_machine(MACHINE_TYPE_XLXE, 128);
		// This made-up name stays only for the empty and the over-long case. Accepted lengths
		// above 0 get a cartridge file that really exists.
		std::string name((size_t)length, 'd');
		if (length > 0 && length <= STATE_FNAME_MAX)
			name = cartridge_at_path_of_length((size_t)length);
		// Bytes 0 to 27 are the header and machine record; 28 to 31 hold the cartridge type. The
		// type is replaced by 1, followed by the name's length in two bytes, low one first (300
		// would be 2C 01), and the name; the original content continues at 32.
		std::string t = s.substr(0, 28);
		t += std::string("\x01\x00\x00\x00", 4);
		t += (char)(length & 0xFF);
		t += (char)(length >> 8);
		t += name;
		t += s.substr(32);
		std::string path = dir.write("name.a8s", t);
		fixture::LogCapture log;
		bool accepted = length <= STATE_FNAME_MAX;
		EXPECT_EQ(state_load_file(path.c_str(), "rb"), accepted ? 1 : 0);
		if (accepted) {
			EXPECT_EQ(fixture::compare(saved, fixture::snapshot()), "");
		} else {
			EXPECT_TRUE(log.contains("Filenames of 4095 characters not supported on this platform"));
		}
	}
}

// One failure is one report: a line, or a line with its explanation.
void expect_one_report(const fixture::LogCapture &log)
{
	const std::vector<std::string> &lines = log.lines();
	// A failed ASSERT leaves only this helper, so the caller's loop goes on with its next file.
	ASSERT_GE(lines.size(), 1u) << "no report";
	ASSERT_LE(lines.size(), 2u) << lines[0] << " / " << lines[1] << " / " << lines[2];
	if (lines.size() == 2) {
		EXPECT_TRUE(lines[1] == "State file I/O failed." ||
		            lines[0] == "The following general file I/O error occurred:")
		    << lines[0] << " / " << lines[1];
	}
}

TEST(StateFile, BadFilesLeaveTheMachineAsItWas)
{
	fixture::TempDir dir;
	std::string xl64 = content_of({"64", MACHINE_TYPE_XLXE, 64}, dir);
	// Fetched before the next content_of, whose save replaces the recorded offsets.
	std::vector<size_t> xl64_sections = fixture::last_save_sections();
	std::string xe130 = content_of({"130XE", MACHINE_TYPE_XLXE, 128}, dir);
	std::vector<size_t> xe130_sections = fixture::last_save_sections();
	ASSERT_FALSE(xl64.empty());
	ASSERT_FALSE(xe130.empty());
	// the running machine is a RAMBO 320 in mid-flight, unlike both files
	prepare({"RAMBO", MACHINE_TYPE_XLXE, 320}, 0x55);
	MachineSnapshot before = fixture::snapshot();
	for (const fixture::BadState &bad : fixture::bad_states(xl64, xl64_sections, xe130, xe130_sections)) {
		SCOPED_TRACE(bad.name);
		std::string path = dir.write("bad.a8s", bad.bytes);
		fixture::LogCapture log;
		EXPECT_EQ(state_load_file(path.c_str(), "rb"), 0);
		expect_one_report(log);
		// The snapshot is taken once, before the loop, and the machine is not restarted, so each
		// refusal is compared with the state before the first one.
		EXPECT_EQ(fixture::compare(before, fixture::snapshot()), "");
	}
	fixture::LogCapture log;
	EXPECT_EQ(state_load_file(dir.file("missing.a8s").c_str(), "rb"), 0);
	EXPECT_TRUE(log.contains("Could not open"));
	EXPECT_EQ(fixture::compare(before, fixture::snapshot()), "");
}

TEST(StateFile, RefusalMessages)
{
	fixture::TempDir dir;
	std::string s = content_of({"64", MACHINE_TYPE_XLXE, 64}, dir);
	// The content is edited before compression, so "truncated" is an intact gzip stream that holds
	// too little. "NOTASTATE" has nine characters and covers the version byte along with the
	// magic.
	struct Case {
		const char *name;
		std::string content;
		const char *message;
		bool plain = false;  // written as it stands, not compressed
	} cases[] = {
		{"version 5", s.substr(0, 8) + "\x05" + s.substr(9),
		 "Cannot read this state file because it is an incompatible version."},
		{"bad magic", "NOTASTATE" + s.substr(9), "This is not an Korbelin state save file."},
		{"truncated", s.substr(0, 5000), "Failed read from Atari state file."},
		// nothing to read: the compression library's error, not a message of the loader's
		{"0-byte file", "", "State file I/O failed.", true},
		{"empty stream", "", "ZLIB returned the following error: "},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::string path = dir.file("r.a8s");
		if (c.plain)
			dir.write("r.a8s", c.content);
		else
			fixture::write_gzip(path, c.content);
		fixture::LogCapture log;
		EXPECT_EQ(state_load_file(path.c_str(), "rb"), 0);
		EXPECT_TRUE(log.contains(c.message));
	}
}

// A save that fails half way leaves the previous file whole under its name, and under
// every other name the file has (a slot linked from another folder).
TEST(StateFile, FailedSaveKeepsThePreviousFile)
{
	for (bool two_names : {false, true}) {
		SCOPED_TRACE(two_names ? "a file with two names" : "a file of its own");
		fixture::TempDir dir;
		prepare({"130XE", MACHINE_TYPE_XLXE, 128}, 4);
		std::string path = dir.file("slot.a8s"), other = dir.file("other.a8s");
		ASSERT_EQ(state_save_file(path.c_str(), "wb", 1), 1);
		std::vector<unsigned char> good = fixture::read_file(path);
		// The good file has to be larger than the limit set below, or a save of this machine might
		// fit and not fail.
		ASSERT_GT(good.size(), 1000u);
		if (two_names)
			std::filesystem::create_hard_link(path, other);

		// the next save cannot be written completely: files may not grow beyond 1000 bytes
		scribble(0x66);
		int result;
		{
			// Two scopes: the size limit ends right after the save, before the checks read files
			// or print, while the log is still captured for the check that something was reported.
			fixture::LogCapture log;
			{
				fixture::FileSizeLimit limit(1000);
				result = state_save_file(path.c_str(), "wb", 1);
			}
			EXPECT_FALSE(log.lines().empty());
		}
		EXPECT_EQ(result, 0);
		EXPECT_EQ(fixture::read_file(path), good);
		if (two_names) {
			EXPECT_EQ(fixture::read_file(other), good);
			// Equal bytes alone would not show that both names still belong to one file; the link
			// count does.
			EXPECT_EQ(std::filesystem::hard_link_count(path), 2u);
		}
		int files = 0;
		for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
			files += entry.is_regular_file();
		EXPECT_EQ(files, two_names ? 2 : 1) << "no temporary file is left behind";
	}

	fixture::TempDir dir;
	fixture::LogCapture log;
	EXPECT_EQ(state_save_file(dir.file("no/such/dir/x.a8s").c_str(), "wb", 1), 0);
	EXPECT_TRUE(log.contains("Could not open"));
}

TEST(StateFile, AnticViewFollowsTheRestoredPortb)
{
	fixture::TempDir dir;
	fixture::start_machine(MACHINE_TYPE_XLXE, 128);
	portb_outputs();
	// 0xE3 has bit 4 clear, which puts the bank at 0x4000 for the processor, and bit 5 set, which
	// leaves ANTIC on main memory. 0xD3 below is the reverse, so the 0xB1 stored in between lies
	// in the bank ANTIC then sees.
	pia_write_register(0xD301, 0xE3);
	mem_ram[0x4000] = 0xB1;  // bank 1
	pia_write_register(0xD301, 0xD3);  // processor on main memory, ANTIC on bank 1
	ASSERT_NE(antic_xe_bank, nullptr);
	std::string path = dir.file("a.a8s");
	ASSERT_EQ(state_save_file(path.c_str(), "wb", 1), 1);
	fixture::start_machine(MACHINE_TYPE_XLXE, 128);
	ASSERT_EQ(state_load_file(path.c_str(), "rb"), 1);
	ASSERT_NE(antic_xe_bank, nullptr);
	EXPECT_EQ(antic_xe_bank[0], 0xB1);
	// and the records of the windows follow too: BASIC and the OS switch from there
	pia_write_register(0xD301, 0xD2);
	// 0xD2 differs from 0xD3 in bit 0, which switches the OS ROM off, so RAM must appear at
	// 0xC000.
	EXPECT_EQ(mem_attrib[0xC000], MEM_ATTR_RAM);
}

TEST(StateFile, CartridgeOverBasicSurvivesARoundTrip)
{
	fixture::TempDir dir;
	fixture::start_machine(MACHINE_TYPE_XLXE, 64);
	portb_outputs();
	memset(&mem_ram[0xA000], 0xA7, 0x2000);
	mem_enable_cart_a000();
	// A value other than the 0xA7 put there before the cartridge was enabled, so the check after
	// disabling it can tell the covered RAM from the cartridge's own content.
	memset(&mem_ram[0xA000], 0xCA, 0x2000);
	std::string path = dir.file("c.a8s");
	ASSERT_EQ(state_save_file(path.c_str(), "wb", 1), 1);
	fixture::start_machine(MACHINE_TYPE_XLXE, 64);
	ASSERT_EQ(state_load_file(path.c_str(), "rb"), 1);
	EXPECT_EQ(mem_cart_a0bf_enabled, 1);
	mem_disable_cart_a000();
	EXPECT_EQ(mem_ram[0xA000], 0xA7) << "the RAM under the cartridge is in the file";
	EXPECT_EQ(mem_attrib[0xA000], MEM_ATTR_RAM);
}

// Real 6502 code between save and load.
TEST(StateProgram, RunSaveRunLoadRunAgain)
{
	const MachineCase machines[] = {
		{"400/800 48 KB", MACHINE_TYPE_OSB, 48}, {"800XL 64 KB", MACHINE_TYPE_XLXE, 64},
		{"130XE", MACHINE_TYPE_XLXE, 128},       {"320 KB RAMBO", MACHINE_TYPE_XLXE, 320},
		{"1088 KB", MACHINE_TYPE_XLXE, 1088},    {"5200", MACHINE_TYPE_5200, 16},
	};
	fixture::TempDir dir;
	for (const MachineCase &m : machines) {
		SCOPED_TRACE(m.name);
		fixture::start_machine(m.type, m.ram_kb);
		fixture::load_program("state_job", 0x0000, 0x2000);
		fixture::run_frames(5);
		// The program's flag at 0x0602 is 0 while it works and 1 when done. Saving too late would
		// leave nothing to resume, and the comparison below would prove little.
		ASSERT_EQ(mem_ram[0x0602], 0) << "the job should still be running when saved";
		std::string path = dir.file("job.a8s");
		ASSERT_EQ(state_save_file(path.c_str(), "wb", 1), 1);
		fixture::run_frames(60);
		ASSERT_EQ(mem_ram[0x0602], 1) << "the job did not finish";
		MachineSnapshot first = fixture::snapshot();

		// the finished machine, saved with a bank and (130XE) separate ANTIC access in effect
		std::string done = dir.file("done.a8s");
		ASSERT_EQ(state_save_file(done.c_str(), "wb", 1), 1);

		fixture::start_machine(MACHINE_TYPE_XLXE, 576);
		ASSERT_EQ(state_load_file(path.c_str(), "rb"), 1);
		// The same 60 frames as after the save, so the resumed run must end in exactly the state
		// of the uninterrupted one.
		fixture::run_frames(60);
		EXPECT_EQ(fixture::compare(first, fixture::snapshot()), "");

		fixture::start_machine(MACHINE_TYPE_OSB, 48);
		ASSERT_EQ(state_load_file(done.c_str(), "rb"), 1);
		EXPECT_EQ(fixture::compare(first, fixture::snapshot()), "");
		// The job is finished, so further frames must change nothing in the snapshot; a wrongly
		// restored PC or bank could show only once the processor runs.
		fixture::run_frames(3);
		EXPECT_EQ(fixture::compare(first, fixture::snapshot()), "");
		if (m.ram_kb == 128) {
			EXPECT_NE(antic_xe_bank, nullptr);
		}
	}
}

} // namespace

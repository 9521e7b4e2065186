// Cartridge images: CART files and raw images, the refusals, the checksum, the type
// table, and the cartridge section of state files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "core/cart.h"
#include "core/machine.h"
#include "core/memory.h"
#include "core/state.h"
#include "tests/support/cart_images.h"
#include "tests/support/headless_machine.h"

namespace {

using fixture::cart_file;
using fixture::numbered_cart_image;

TEST(CartridgeTypes, NamesCarryTheTableSizes)
{
	// Type 0 stands for no cartridge, so it has size 0 and the name check starts at type 1.
	EXPECT_EQ(cart_type_kb[0], 0);
	for (int t = 1; t < CART_TYPE_COUNT; t++) {
		std::string name = cart_type_names[t];
		int kb = cart_type_kb[t];
		// The names write the largest size as "1 MB", not "1024 KB"; a 64 KB type must have "64
		// KB" somewhere in its name.
		std::string size = kb == 1024 ? "1 MB" : std::to_string(kb) + " KB";
		EXPECT_NE(name.find(size), std::string::npos) << t << ": " << name;
		// The comparison with 1 pins the return value exactly: another non-zero value for a 5200
		// type would fail here.
		EXPECT_EQ(name.find("5200") != std::string::npos, cart_is_5200_type(t) == 1) << t;
	}
	// 0 and 43 lie just outside the valid types 1 to 42 and must get a plain 0, not a lookup past
	// the table.
	EXPECT_EQ(cart_is_5200_type(0), 0);
	EXPECT_EQ(cart_is_5200_type(43), 0);
}

TEST(CartridgeImages, ChecksumIsTheWrappingSumOfTheBytes)
{
	// 97 + 98 + 99 = 294. A length of 0 or below adds nothing, so -1 gives 0 just as an empty
	// buffer does.
	EXPECT_EQ(cart_checksum((const uint8_t *)"abc", 3), 294u);
	EXPECT_EQ(cart_checksum((const uint8_t *)"abc", 0), 0u);
	EXPECT_EQ(cart_checksum((const uint8_t *)"abc", -1), 0u);
	std::string ff(17000000, '\xFF');  // 255 x 17000000 wraps past 2^32
	// 255 x 17000000 is 4335000000, which is 40032704 more than 2^32. The ull suffix makes the
	// product 64 bits wide, so the cast does the same wrapping that the checksum must do.
	EXPECT_EQ(cart_checksum((const uint8_t *)ff.data(), (int)ff.size()), (uint32_t)(255ull * 17000000));
}

// Gives each test a newly started 64 KB XL/XE machine and a directory of its own. Tests of refused
// images first call insert_standard_16k(), provoke the refusal, then call
// expect_standard_16k_running() to prove that nothing of the old cartridge was lost.
class CartridgeInsert : public ::testing::Test {
protected:
	void SetUp() override { fixture::start_machine(MACHINE_TYPE_XLXE, 64); }
	// a running 16 KB cartridge that every refusal must leave in place
	void insert_standard_16k()
	{
		// Type 2 shows its four blocks 0 to 3 from 8000 to BFFF, so B000 reads 3 while it is in.
		std::string path = dir.write("running.car", cart_file(2, numbered_cart_image(16)));
		ASSERT_EQ(cart_insert(path.c_str()), 0);
	}
	void expect_standard_16k_running(const std::string &why)
	{
		EXPECT_EQ(cart_type, 2) << why;
		EXPECT_NE(cart_image, nullptr) << why;
		EXPECT_EQ(std::string(cart_file_name), dir.file("running.car")) << why;
		// Type 2 has no banks, so this write must change nothing. If a refused image had left its
		// own switchable type behind, the write could remap the windows, which the type check
		// alone would not show.
		cart_write_d5xx(0xD500, 0);
		EXPECT_EQ(mem_ram[0xB000], 3) << why;
	}
	fixture::TempDir dir;
};

// Covers the results of cart_insert() for accepted images. 0 means inserted and started, -3 means
// started in spite of a wrong checksum, and a positive number is the size in KB of a raw image
// that several types share. Such an image is loaded but not started, because the caller has to
// settle the type first.
TEST_F(CartridgeInsert, CartFilesAndRawImagesByTheirSize)
{
	std::string data = numbered_cart_image(8);
	struct Case {
		const char *what;
		std::string bytes;
		int result, type;
	};
	// Bytes after the image are tolerated when a header gives the size. Without a header the file
	// length alone decides, so there one extra byte leads to a refusal.
	std::string header_plus_extra = cart_file(1, data) + "trailing";
	// The checksum row stores the right sum plus 1. A raw 4 KB image fits just type 20 and starts
	// at once, while for 8 KB, 40 KB and 1 MB cart_type is preset to a candidate, such as 7 for 40
	// KB, although 18 has that size too.
	const Case cases[] = {
		{"CART type 1", cart_file(1, data), 0, 1},
		{"CART type 1, a byte changed", cart_file(1, data, cart_checksum((const uint8_t *)data.data(), 8192) + 1), -3, 1},
		{"CART with bytes after the image", header_plus_extra, 0, 1},
		{"CART type 42", cart_file(42, numbered_cart_image(1024)), 0, 42},
		{"raw 4 KB", numbered_cart_image(4), 0, 20},
		{"raw 8 KB", numbered_cart_image(8), 8, 1},
		{"raw 40 KB", numbered_cart_image(40), 40, 7},
		{"raw 1 MB", numbered_cart_image(1024), 1024, 25},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		fixture::LogCapture log;
		std::string path = dir.write("image", c.bytes);
		EXPECT_EQ(cart_insert(path.c_str()), c.result);
		EXPECT_EQ(cart_type, c.type);
		EXPECT_EQ(std::string(cart_file_name), path);
		ASSERT_NE(cart_image, nullptr);
		// The last byte of the image holds the number of its last 4 KB block: 8 / 4 - 1 = 1 for 8
		// KB and 1024 / 4 - 1 = 255 for 1 MB. It proves that the image was read to its end and
		// that the header was not taken as data.
		EXPECT_EQ(cart_image[cart_type_kb[c.type] * 1024 - 1], (uint8_t)(cart_type_kb[c.type] / 4 - 1));
		// Both 0 and -3 count as started; a positive result leaves the cartridge waiting for
		// cart_start().
		bool started = c.result <= 0;
		// Type 20 is a 5200 type: it starts without error, but on this machine it maps nothing at
		// A000, so the flag stays 0.
		EXPECT_EQ(mem_cart_a0bf_enabled, started && c.type != 20 ? 1 : 0) << "started";
		EXPECT_EQ(log.contains("Warning: bad CART checksum"), c.result == -3);
	}
	// the caller of an ambiguous image chooses the type and starts it
	std::string path = dir.write("raw16", numbered_cart_image(16));
	ASSERT_EQ(cart_insert(path.c_str()), 16);
	cart_type = 40;  // Blizzard
	// The type has to be set before this call, which builds the map from it. All four blocks
	// appear, 0 at 8000 up to 3 at B000.
	cart_start();
	EXPECT_EQ(mem_ram[0x8000], 0);
	EXPECT_EQ(mem_ram[0xB000], 3);
}

TEST_F(CartridgeInsert, RefusalsLeaveTheRunningCartridge)
{
	insert_standard_16k();
	std::string data = numbered_cart_image(8);
	// The header is 16 bytes long; the cases below cut it, use it alone or follow it with too
	// little data.
	std::string header = cart_file(1, data).substr(0, 16);
	// Types on both sides of the valid range, with a correct image behind them, so the type is the
	// one thing to object to.
	std::string type0 = cart_file(0, data), type43 = cart_file(43, data), negative = cart_file(-1, data);
	struct Case {
		const char *what;
		std::string bytes;
	};
	// The short image drops a single byte, 8191 where type 1 needs 8192. The 8193 bytes of 'C'
	// start like the magic but do not match it, and their length fits no raw size either.
	const Case cases[] = {
		{"0 bytes", ""},
		{"4 bytes of magic", "CART"},
		{"15 bytes of header", header.substr(0, 15)},
		{"the header alone", header},
		{"the header and 8191 bytes", header + data.substr(1)},
		{"wrong magic", "XART" + cart_file(1, data).substr(4)},
		{"8193 bytes of no header", std::string(8193, 'C')},
		{"type 0", type0},
		{"type 43", type43},
		{"type -1", negative},
		{"a 32 KB type's header on 8 KB", cart_file(4, data)},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// A new capture for each case, so the count below covers one refusal and not the ones
		// before it.
		fixture::LogCapture log;
		std::string path = dir.write("bad", c.bytes);
		EXPECT_EQ(cart_insert(path.c_str()), -2);
		EXPECT_EQ(log.lines().size(), 1u) << "one line says why";
		// Checked after each case, so a refusal that damages the running cartridge is reported
		// under its own name.
		expect_standard_16k_running(c.what);
	}
	// A file that cannot be opened gives -1, which a caller can tell from the -2 of a file with
	// unusable contents.
	EXPECT_EQ(cart_insert(dir.file("missing").c_str()), -1);
	expect_standard_16k_running("missing file");
}

// Every size that is a whole number of KB and no type's: refused before anything is
// read (sparse files, so even the large ones cost nothing).
TEST_F(CartridgeInsert, EveryUnlistedRawSizeIsRefused)
{
	insert_standard_16k();
	std::string path = dir.file("raw");
	FILE *f = fopen(path.c_str(), "wb");
	ASSERT_NE(f, nullptr);
	fclose(f);
	// The raw sizes that at least one type has. A new type of another size needs its size added
	// here, or the loop expects a refusal that no longer comes.
	const int listed[] = {4, 8, 16, 32, 40, 64, 128, 256, 512, 1024};
	// Starts with the empty file and runs to twice the largest type, so sizes beyond the table are
	// tried as well.
	for (int kb = 0; kb <= 2048; kb++) {
		if (std::find(std::begin(listed), std::end(listed), kb) != std::end(listed))
			continue;
		// One file is resized again and again. Its bytes are all zero, so no CART magic can be
		// found and the length alone decides.
		ASSERT_EQ(truncate(path.c_str(), (off_t)kb * 1024), 0);
		ASSERT_EQ(cart_insert(path.c_str()), -2) << kb << " KB";
	}
	expect_standard_16k_running("after the unlisted sizes");
}

TEST_F(CartridgeInsert, KnownTypeCallersLeaveAmbiguousImagesOut)
{
	insert_standard_16k();
	std::string path = dir.write("raw8", numbered_cart_image(8));
	// The return value is the same 8 that cart_insert() gives, but here the image is not taken:
	// type 2 stays in and running. With cart_insert() the new image would already have replaced
	// it.
	EXPECT_EQ(cart_insert_known_type(path.c_str()), 8);
	expect_standard_16k_running("an ambiguous image");
	path = dir.write("raw4", numbered_cart_image(4));
	// Just one type has 4 KB, so nothing has to be asked and the image replaces the running
	// cartridge.
	EXPECT_EQ(cart_insert_known_type(path.c_str()), 0);
	EXPECT_EQ(cart_type, 20);
}

TEST_F(CartridgeInsert, RemovalDropsTheCartridgeButNotTheMap)
{
	// Type 12 keeps its last 8 KB, blocks 6 and 7, at A000 and switches 8 KB banks at 8000.
	std::string path = dir.write("xegs.car", cart_file(12, numbered_cart_image(32)));
	ASSERT_EQ(cart_insert(path.c_str()), 0);
	cart_remove();
	EXPECT_EQ(cart_type, 0);
	EXPECT_EQ(cart_image, nullptr);
	EXPECT_EQ(mem_ram[0xA000], 6) << "the map shows the old contents until a cold start";
	// Were the type still active, the value 1 would bring block 2 to 8000; block 0 from the start
	// has to stay.
	cart_write_d5xx(0xD500, 1);
	EXPECT_EQ(mem_ram[0x8000], 0) << "and it no longer switches";
	// The cold start is what rebuilds the map without the cartridge, so code that removes one has
	// to follow with it before the area is RAM again.
	machine_cold_start();
	EXPECT_EQ(mem_attrib[0xA000], MEM_ATTR_RAM);
}

// ---- The state section ----

class CartridgeState : public ::testing::Test {
protected:
	void SetUp() override
	{
		fixture::start_machine(MACHINE_TYPE_XLXE, 64);
		state = dir.file("s.a8s");
	}
	std::string insert(const std::string &name, int type, int kb)
	{
		std::string path = dir.write(name, cart_file(type, numbered_cart_image(kb)));
		// EXPECT and not ASSERT, because a fatal assertion can stand only in a function that
		// returns void.
		EXPECT_EQ(cart_insert(path.c_str()), 0);
		return path;
	}
	fixture::TempDir dir;
	std::string state;
};

TEST_F(CartridgeState, ABankSwitchedCartridgeComesBackWithItsBanks)
{
	std::string path = insert("sw.car", 34, 64);  // switchable XEGS 64 KB
	// A mark in plain RAM, away from the cartridge, shows later that the memory was loaded along
	// with the cartridge section.
	memset(&mem_ram[0x2000], 0x42, 0x100);
	// Banks are 8 KB, two blocks each: bank 3 starts at block 6. The fixed last bank at A000
	// starts at block 14.
	cart_write_d5xx(0xD500, 3);
	ASSERT_EQ(mem_ram[0x8000], 6);
	ASSERT_EQ(state_save_file(state.c_str(), "wb", 1), 1);

	fixture::start_machine(MACHINE_TYPE_XLXE, 64);
	ASSERT_EQ(state_load_file(state.c_str(), "rb"), 1);
	EXPECT_EQ(cart_type, 34);
	EXPECT_EQ(std::string(cart_file_name), path);
	EXPECT_EQ(mem_ram[0x8000], 6) << "the window as it was saved";
	EXPECT_EQ(mem_ram[0xA000], 14);
	EXPECT_EQ(mem_ram[0x2000], 0x42);
	// the bank mapped is not in the file: the first switch maps whatever it is asked for
	cart_write_d5xx(0xD500, 0);
	EXPECT_EQ(mem_ram[0x8000], 0);
	// Bit 7 switches this type off, which must turn both 8 KB areas back into RAM, the fixed one
	// included.
	cart_write_d5xx(0xD500, 0x80);
	EXPECT_EQ(mem_attrib[0x8000], MEM_ATTR_RAM);
	EXPECT_EQ(mem_attrib[0xA000], MEM_ATTR_RAM);
}

TEST_F(CartridgeState, ACartridgeSavedWhileSwitchedOffKeepsItsRam)
{
	insert("sw.car", 34, 64);
	cart_write_d5xx(0xD500, 0x80);
	// Written while the cartridge is off, so these 16 KB are real RAM contents that the state has
	// to carry.
	memset(&mem_ram[0x8000], 0x5A, 0x4000);
	ASSERT_EQ(state_save_file(state.c_str(), "wb", 1), 1);

	fixture::start_machine(MACHINE_TYPE_XLXE, 64);
	ASSERT_EQ(state_load_file(state.c_str(), "rb"), 1);
	EXPECT_EQ(mem_attrib[0x8000], MEM_ATTR_RAM);
	EXPECT_EQ(mem_ram[0x8000], 0x5A);
	// the first switch finds the cartridge off: both areas come back, with the fixed bank
	cart_write_d5xx(0xD500, 0x80);
	// Bank 2 puts block 4 at 8000. Switching on must first put the 5A bytes aside, because the
	// last steps of this test want them back.
	cart_write_d5xx(0xD500, 2);
	EXPECT_EQ(mem_ram[0x8000], 4);
	EXPECT_EQ(mem_ram[0xA000], 14);
	// Writing mem_ram directly goes past the ROM attribute. The switch-off has to copy the saved
	// RAM over the whole window, so 9000 must read 5A again and not 0.
	mem_ram[0x9000] = 0;  // a store the processor would drop
	cart_write_d5xx(0xD500, 0x80);
	EXPECT_EQ(mem_ram[0x8000], 0x5A);
	EXPECT_EQ(mem_ram[0x9000], 0x5A);
	EXPECT_EQ(mem_ram[0xB000], 0x5A);
}

TEST_F(CartridgeState, ARawImageComesBackWithTheChosenType)
{
	std::string path = dir.write("raw16.rom", numbered_cart_image(16));
	ASSERT_EQ(cart_insert(path.c_str()), 16);
	// A raw file does not say its type, so the number chosen here can reach the loaded machine
	// only through the state file.
	cart_type = 26;  // MegaCart 16 KB
	cart_start();
	ASSERT_EQ(state_save_file(state.c_str(), "wb", 1), 1);
	// Takes the type and image out before the load, so that finding type 26 afterwards cannot be a
	// leftover.
	cart_remove();
	fixture::start_machine(MACHINE_TYPE_XLXE, 64);
	ASSERT_EQ(state_load_file(state.c_str(), "rb"), 1);
	EXPECT_EQ(cart_type, 26);
	// Type 2 shows the same blocks 0 to 3 but ignores this write, so the switch-off proves that
	// the type is really in force and not just recorded.
	cart_write_d5xx(0xD500, 0x80);
	EXPECT_EQ(mem_attrib[0x8000], MEM_ATTR_RAM) << "a MegaCart switches off";
}

// The 40 KB types switch their two 4 KB windows by the address touched, whatever bank is
// shown: a state brings the windows back as they were and the switches still copy.
TEST_F(CartridgeState, BountyBobWindowsComeBackAndStillSwitch)
{
	// Types 18 and 7 work alike, for the computers at 8000 and for the 5200 at 4000. Addresses FF6
	// to FF9 in the first window choose blocks 0 to 3, and the same offsets in the second choose
	// blocks 4 to 7.
	const struct Case {
		int machine, ram_kb, type;
		uint16_t window;  // the first window; the second follows it
	} cases[] = {{MACHINE_TYPE_XLXE, 64, 18, 0x8000}, {MACHINE_TYPE_5200, 16, 7, 0x4000}};
	// the processor's read: only an address marked as hardware switches
	auto touch = [](uint16_t address) {
		if (mem_attrib[address] == MEM_ATTR_HARDWARE)
			machine_read_hardware(address);
	};
	// Gives the block number when both ends of the window agree and -1 when they differ, so a
	// window copied only in part cannot pass as a block.
	auto block = [](uint16_t start) {
		return mem_ram[start] == mem_ram[start + 0xFFF] ? mem_ram[start] : -1;
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.type);
		const uint16_t first = c.window, second = (uint16_t)(c.window + 0x1000);
		fixture::start_machine(c.machine, c.ram_kb);
		std::string path = insert("bob.car", c.type, 40);
		// Offset FF8 is the third switch of the first window, giving block 2; FF7 is the second of
		// the other window, giving 4 + 1 = 5. Neither is the start-up block, so a load that merely
		// restarts the cartridge would show.
		touch((uint16_t)(first + 0xFF8));
		touch((uint16_t)(second + 0xFF7));
		ASSERT_EQ(block(first), 2);
		ASSERT_EQ(block(second), 5);
		ASSERT_EQ(state_save_file(state.c_str(), "wb", 1), 1);

		fixture::start_machine(c.machine, c.ram_kb);
		ASSERT_EQ(state_load_file(state.c_str(), "rb"), 1);
		EXPECT_EQ(cart_type, c.type);
		EXPECT_EQ(std::string(cart_file_name), path);
		EXPECT_EQ(block(first), 2) << "the windows as they were saved";
		EXPECT_EQ(block(second), 5);
		// The hardware attribute is what sends an access to the switching code. If the load lost
		// it at one of these eight addresses, that switch would be dead although the window looks
		// right.
		for (uint16_t w : {first, second})
			for (int n = 0; n < 4; n++)
				EXPECT_EQ(mem_attrib[w + 0xFF6 + n], MEM_ATTR_HARDWARE) << std::hex << w + 0xFF6 + n;
		touch((uint16_t)(first + 0xFF6));
		touch((uint16_t)(second + 0xFF9));
		EXPECT_EQ(block(first), 0);
		EXPECT_EQ(block(second), 7);
		// the bank already shown is copied again
		memset(&mem_ram[first], 0x99, 0x1000);
		touch((uint16_t)(first + 0xFF6));
		EXPECT_EQ(block(first), 0);
	}
}

// A machine saved without a cartridge comes back without one: the cartridge that was in
// would boot at the next cold start and go into the next save. A load that fails after
// the cartridge section puts it back.
TEST_F(CartridgeState, AStateWithoutCartridgeTakesTheOneThatIsInOut)
{
	// Marks the RAM where the type 1 cartridge will sit, so that saved RAM and cartridge contents
	// can be told apart at A000.
	memset(&mem_ram[0xA000], 0x5A, 0x100);
	ASSERT_EQ(state_save_file(state.c_str(), "wb", 1), 1);
	std::string cut = dir.file("cut.a8s");
	// Cuts the unpacked state 100 bytes into the processor section, which lies behind the
	// cartridge section. The offsets belong to the latest save, so they must be used before
	// another state is saved.
	fixture::write_gzip(cut, fixture::gunzip(state).substr(0, fixture::last_save_sections()[STATE_SECTION_CPU] + 100));

	std::string path = insert("std.car", 1, 8);
	ASSERT_EQ(mem_attrib[0xA000], MEM_ATTR_ROM);
	fixture::MachineSnapshot before = fixture::snapshot();
	// The pointer itself is compared later: after a failed load the very same buffer must be back,
	// not a copy read again from the file.
	uint8_t *image = cart_image;
	EXPECT_EQ(state_load_file(cut.c_str(), "rb"), 0);
	EXPECT_EQ(fixture::compare(before, fixture::snapshot()), "");
	EXPECT_EQ(cart_type, 1);
	EXPECT_EQ(cart_image, image);
	EXPECT_EQ(std::string(cart_file_name), path);

	ASSERT_EQ(state_load_file(state.c_str(), "rb"), 1);
	EXPECT_EQ(cart_type, 0);
	EXPECT_EQ(cart_image, nullptr);
	EXPECT_EQ(mem_attrib[0xA000], MEM_ATTR_RAM);
	EXPECT_EQ(mem_ram[0xA000], 0x5A) << "the saved RAM, not the cartridge";
	machine_cold_start();
	EXPECT_EQ(mem_attrib[0xA000], MEM_ATTR_RAM) << "no cartridge boots";
	ASSERT_EQ(state_save_file(state.c_str(), "wb", 1), 1);
	fixture::start_machine(MACHINE_TYPE_XLXE, 64);
	ASSERT_EQ(state_load_file(state.c_str(), "rb"), 1);
	EXPECT_EQ(cart_type, 0) << "and none is saved";
}

// A state naming an image that is missing or of another size fails with one report and
// leaves the machine and its cartridge as they were.
TEST_F(CartridgeState, AMissingOrWrongSizeImageFailsTheLoadCleanly)
{
	std::string saved_path = insert("game.car", 13, 64);  // XEGS 64 KB
	// Moves the saved cartridge off its first bank, so the state describes a cartridge in use.
	cart_write_d5xx(0xD500, 5);
	ASSERT_EQ(state_save_file(state.c_str(), "wb", 1), 1);

	struct Case {
		// The state names the image by its path, so each case changes what lies there between save
		// and load. The expected text tells a missing file, a wrong size and an unusable file
		// apart.
		const char *what;
		std::string image;  // what the saved name holds at load time; empty: nothing
		const char *report;
	};
	const Case cases[] = {
		{"missing", "", "cartridge cannot be inserted: Cannot open cartridge image"},
		{"an 8 KB CART file", cart_file(1, numbered_cart_image(8)), "does not fit the state file's XEGS 64 KB"},
		{"a 32 KB raw image", numbered_cart_image(32), "does not fit the state file's XEGS 64 KB"},
		{"not an image", "text", "neither a CART file nor a raw cartridge image"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// Removed in each round, so that the missing case finds nothing and the others do not
		// depend on the file left by the round before.
		std::filesystem::remove(saved_path);
		if (!c.image.empty())
			dir.write("game.car", c.image);
		// A different machine and another cartridge than the ones saved, so that a load that gives
		// up halfway without restoring leaves a visible difference.
		fixture::start_machine(MACHINE_TYPE_OSB, 48);
		std::string other = insert("other.car", 8, 64);  // Williams 64 KB
		// Bank 3 instead of the start-up bank 0: a rollback that merely restarts the old cartridge
		// would not match the snapshot.
		cart_access_d5xx(0xD503);
		fixture::MachineSnapshot before = fixture::snapshot();
		uint8_t *image = cart_image;
		// Opened after the insertion, so the one line allowed below has to come from the load.
		fixture::LogCapture log;
		EXPECT_EQ(state_load_file(state.c_str(), "rb"), 0);
		ASSERT_EQ(log.lines().size(), 1u);
		EXPECT_NE(log.lines()[0].find(c.report), std::string::npos) << log.lines()[0];
		EXPECT_EQ(fixture::compare(before, fixture::snapshot()), "");
		EXPECT_EQ(cart_type, 8);
		EXPECT_EQ(cart_image, image);
		EXPECT_EQ(std::string(cart_file_name), other);
		// Address D501 selects bank 1, whose first block is 2.
		cart_access_d5xx(0xD501);
		EXPECT_EQ(mem_ram[0xA000], 2) << "the cartridge in still switches";
	}
}

// A file that fails after its cartridge section: the cartridge that was in comes back,
// with the RAM under it.
TEST_F(CartridgeState, AFailureAfterTheCartridgeSectionPutsTheOldCartridgeBack)
{
	insert("new.car", 12, 32);
	ASSERT_EQ(state_save_file(state.c_str(), "wb", 1), 1);
	std::string content = fixture::gunzip(state);
	std::string cut = dir.file("cut.a8s");
	fixture::write_gzip(cut, content.substr(0, fixture::last_save_sections()[STATE_SECTION_CPU] + 100));

	// Three starting points: no cartridge, an 8 KB one without banks, and a 64 KB one that covers
	// both 8000 and A000 and can be switched off.
	for (int before_type : {0, 1, 34}) {
		SCOPED_TRACE(before_type);
		fixture::start_machine(MACHINE_TYPE_XLXE, 64);
		// Filled before the insertion, so these bytes are what the cartridge then covers and must
		// give back.
		memset(&mem_ram[0x8000], 0x3C, 0x4000);
		if (before_type != 0)
			insert("old.car", before_type, cart_type_kb[before_type]);
		fixture::MachineSnapshot before = fixture::snapshot();
		uint8_t under_8000[8192];
		// The covered RAM is kept in a buffer apart from mem_ram, where a map that looks right
		// says nothing about it. It is compared on its own for type 34, since type 1 leaves 8000
		// as RAM.
		memcpy(under_8000, mem_under_cart_8000, sizeof under_8000);
		EXPECT_EQ(state_load_file(cut.c_str(), "rb"), 0);
		EXPECT_EQ(fixture::compare(before, fixture::snapshot()), "");
		EXPECT_EQ(cart_type, before_type);
		EXPECT_EQ(cart_image == nullptr, before_type == 0);
		if (before_type == 34) {
			EXPECT_EQ(memcmp(under_8000, mem_under_cart_8000, sizeof under_8000), 0);
			// Switching off copies the buffer back to 8000, so the old 3C bytes prove that the
			// restored buffer is also the one in use.
			cart_write_d5xx(0xD500, 0x80);
			EXPECT_EQ(mem_ram[0x8000], 0x3C) << "the RAM under the cartridge";
		}
	}
}

} // namespace

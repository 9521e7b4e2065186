// The stand-in OS image as data: its entry points, the font that the menus borrow
// from it, its screen text, and that the OS patch sites inside it stay inert.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/machine.h"

namespace {

constexpr int kImageBase = 0xE000;

unsigned byte_at(int address)
{
	return machine_builtin_os[address - kImageBase];
}

unsigned word_at(int address)
{
	return byte_at(address) | (byte_at(address + 1) << 8);
}

// The font sits at the start of the image in ANTIC's internal order.
int internal_code(int atascii)
{
	if (atascii < 0x20)
		return atascii + 0x40;
	if (atascii < 0x60)
		return atascii - 0x20;
	return atascii;
}

std::vector<unsigned> glyph_rows(int atascii)
{
	const unsigned char *g = machine_builtin_os + internal_code(atascii) * 8;
	return std::vector<unsigned>(g, g + 8);
}

std::string glyph_picture(int atascii)
{
	std::string s;
	for (unsigned r : glyph_rows(atascii)) {
		for (int bit = 7; bit >= 0; bit--)
			s += (r >> bit) & 1 ? '#' : '.';
		s += '\n';
	}
	return s;
}

} // namespace

TEST(BuiltinOs, VectorsPointAtCode)
{
	struct Case {
		const char *name;
		int vector;
		unsigned target;
	};
	const Case cases[] = {
		{"NMI", 0xFFFA, 0xFCFB},
		{"reset", 0xFFFC, 0xF800},
		{"IRQ", 0xFFFE, 0xFDBC},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(word_at(c.vector), c.target);
		// a BRK (0x00) here would mean the entry landed in zero fill
		EXPECT_NE(byte_at(c.target), 0u);
	}
	// interrupts off and decimal mode cleared before anything else runs
	EXPECT_EQ(byte_at(0xF800), 0x78u); // SEI
	EXPECT_EQ(byte_at(0xF801), 0xD8u); // CLD
}

TEST(BuiltinOs, SpaceIsBlankAndEveryOtherGlyphIsDrawnAndUnique)
{
	EXPECT_EQ(glyph_rows(' '), std::vector<unsigned>(8, 0u));
	std::set<std::vector<unsigned>> seen;
	for (int atascii = 0; atascii < 128; atascii++) {
		if (atascii == ' ')
			continue;
		SCOPED_TRACE(atascii);
		std::vector<unsigned> rows = glyph_rows(atascii);
		EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](unsigned r) { return r != 0; }))
			<< "ATASCII " << atascii << " has an empty glyph";
		EXPECT_TRUE(seen.insert(rows).second)
			<< "ATASCII " << atascii << " repeats an earlier glyph:\n" << glyph_picture(atascii);
	}
}

TEST(BuiltinOs, LettersAndDigitsSitAboveRowSevenUnlessTheyDescend)
{
	// Row 7 is the gap between text lines, used only by descenders.
	const std::string descenders = "gjpqy";
	for (int atascii = 0x21; atascii < 0x7B; atascii++) {
		bool letter_or_digit = (atascii >= '0' && atascii <= '9') || (atascii >= 'A' && atascii <= 'Z') ||
			(atascii >= 'a' && atascii <= 'z');
		if (!letter_or_digit)
			continue;
		SCOPED_TRACE(static_cast<char>(atascii));
		bool descends = descenders.find(static_cast<char>(atascii)) != std::string::npos;
		EXPECT_EQ(glyph_rows(atascii)[7] != 0, descends) << glyph_picture(atascii);
	}
}

TEST(BuiltinOs, MenuBoxPiecesJoinUp)
{
	// The menus frame their boxes with these six glyphs; a piece's stroke has to
	// meet its neighbour's at the cell edge.
	const std::vector<unsigned> horizontal = glyph_rows(0x12);
	const unsigned vertical = glyph_rows(0x7C)[0];
	ASSERT_NE(vertical, 0u);
	for (unsigned r : glyph_rows(0x7C))
		ASSERT_EQ(r, vertical) << "the vertical line is not straight";

	struct Piece {
		const char *name;
		int atascii;
		bool left, right, up, down;
	};
	const Piece pieces[] = {
		{"horizontal", 0x12, true, true, false, false},
		{"vertical", 0x7C, false, false, true, true},
		{"top-left", 0x11, false, true, false, true},
		{"top-right", 0x05, true, false, false, true},
		{"bottom-left", 0x1A, false, true, true, false},
		{"bottom-right", 0x03, true, false, true, false},
	};
	for (const Piece &p : pieces) {
		SCOPED_TRACE(p.name);
		std::vector<unsigned> rows = glyph_rows(p.atascii);
		for (int r = 0; r < 8; r++) {
			bool stroke_row = horizontal[r] != 0;
			EXPECT_EQ((rows[r] & 0x80) != 0, p.left && stroke_row) << "left edge, row " << r;
			EXPECT_EQ((rows[r] & 0x01) != 0, p.right && stroke_row) << "right edge, row " << r;
		}
		EXPECT_EQ(rows[0], p.up ? vertical : 0u) << glyph_picture(p.atascii);
		EXPECT_EQ(rows[7], p.down ? vertical : 0u) << glyph_picture(p.atascii);
	}
}

TEST(BuiltinOs, PatchSitesLieInZeroFill)
{
	// The machine writes its SIO escape into every OS image, and patches the
	// cassette code and the device table only where it recognises them; in this
	// image those addresses hold nothing at all.
	struct Site {
		const char *name;
		int address;
		int length;
	};
	const Site sites[] = {
		{"SIO entry", 0xE459, 3},
		{"400/800 cassette load", 0xEF74, 5},
		{"400/800 cassette save", 0xEFBC, 5},
		{"400/800 device table", 0xF0E3, 15},
		{"XL/XE cassette load", 0xFD13, 5},
		{"XL/XE cassette save", 0xFD60, 5},
	};
	for (const Site &s : sites) {
		SCOPED_TRACE(s.name);
		for (int a = s.address; a < s.address + s.length; a++)
			EXPECT_EQ(byte_at(a), 0u) << std::hex << "at 0x" << a;
	}
	// the documented gaps, whole
	for (int a = 0xE400; a < 0xF800; a++)
		ASSERT_EQ(byte_at(a), 0u) << std::hex << "gap byte at 0x" << a;
	for (int a = 0xFD13; a < 0xFDBC; a++)
		ASSERT_EQ(byte_at(a), 0u) << std::hex << "gap byte at 0x" << a;
}

TEST(BuiltinOs, CassetteSignaturesAreAbsent)
{
	struct Signature {
		const char *name;
		int address;
		unsigned char bytes[5];
	};
	const Signature signatures[] = {
		{"400/800 load", 0xEF74, {0xA9, 0x03, 0x8D, 0x2A, 0x02}},
		{"400/800 save", 0xEFBC, {0xA0, 0x80, 0x20, 0x5C, 0xE4}},
		{"XL/XE load", 0xFD13, {0xA9, 0x03, 0x8D, 0x2A, 0x02}},
		{"XL/XE save", 0xFD60, {0xA9, 0x03, 0x20, 0x5C, 0xE4}},
	};
	for (const Signature &s : signatures) {
		SCOPED_TRACE(s.name);
		EXPECT_NE(std::memcmp(machine_builtin_os + (s.address - kImageBase), s.bytes, sizeof s.bytes), 0);
	}
}

TEST(BuiltinOs, DeviceTableHoldsNoPatchableEntry)
{
	// E: and P: entries would send the device patches into this image
	for (int entry = 0; entry < 5; entry++) {
		unsigned letter = byte_at(0xF0E3 + entry * 3);
		EXPECT_NE(letter, static_cast<unsigned>('E')) << "entry " << entry;
		EXPECT_NE(letter, static_cast<unsigned>('P')) << "entry " << entry;
	}
}

TEST(BuiltinOs, ScreenNamesTheMissingImages)
{
	auto contains_text = [](const std::string &text) {
		std::vector<unsigned char> codes;
		for (char ch : text)
			codes.push_back(static_cast<unsigned char>(internal_code(static_cast<unsigned char>(ch))));
		const unsigned char *end = machine_builtin_os + 8192;
		return std::search(machine_builtin_os + 0x400, end, codes.begin(), codes.end()) != end;
	};
	EXPECT_TRUE(contains_text("atarixl.rom"));
	EXPECT_TRUE(contains_text("atariosb.rom"));
	EXPECT_TRUE(contains_text("ROM search path"));
}

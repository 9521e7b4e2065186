// Zip members in real archives made by Debian's zip: stored and deflated members,
// several names that match, directory and empty members, names that differ in case,
// a path given without ".zip", a member whose data no longer matches its CRC.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/zip.h"
#include "tests/support/machine_fixture.h"

namespace {

struct Member {
	std::string name, content;
};

// An archive of these members in this order; level 0 stores, 9 deflates.
std::string make_zip(const fixture::TempDir &dir, const std::string &zip, const std::vector<Member> &members, int level)
{
	std::string src = dir.file(zip + ".d");
	std::string names;
	for (const Member &m : members) {
		if (m.name.back() == '/')
			fixture::run_command("mkdir -p " + src + "/" + m.name);
		else
			dir.write(zip + ".d/" + m.name, m.content);
		names += " '" + m.name + "'";
	}
	std::string path = dir.file(zip);
	fixture::run_command("cd " + src + " && zip -q -" + std::to_string(level) + " " + path + names);
	return path;
}

std::string as_text(const std::vector<uint8_t> &v)
{
	return std::string(v.begin(), v.end());
}

TEST(Zip, MembersFoundAndReadTable)
{
	fixture::TempDir dir;
	std::string image(3000, 'A');
	for (size_t i = 0; i < image.size(); i++)
		image[i] = (char)(i * 31 % 251);
	struct Case {
		std::vector<Member> members;
		int level;
		const char *words;
		const char *found;  // null: none
		bool readable;
	} cases[] = {
		{{{"readme", "text"}, {"GAME.ATR", image}}, 0, "rom.bin.atr", "GAME.ATR", true},
		{{{"readme", "text"}, {"disks/game.bin", image}, {"other.atr", "x"}}, 9, "rom.bin.atr", "disks/game.bin", true},
		{{{"b.rom", image}, {"a.atr", "y"}}, 9, "rom.bin.atr", "b.rom", true},
		{{{"readme.txt", "text"}, {"notes.doc", "doc"}}, 9, "rom.bin.atr", nullptr, false},
		{{{"readme", "text"}, {"Game.A52", image}}, 9, ".a52", "Game.A52", true},  // the empty word matches nothing
		{{{"roms/", ""}, {"roms/x.txt", "t"}}, 9, "rom", "roms/", false},         // a directory entry
		{{{"empty.atr", ""}}, 0, "atr", "empty.atr", false},
	};
	int n = 0;
	for (const Case &c : cases) {
		std::string path = make_zip(dir, "a" + std::to_string(n++) + ".zip", c.members, c.level);
		const char *found = zip_find_entry(path.c_str(), c.words);
		if (c.found == nullptr) {
			EXPECT_EQ(found, nullptr) << path;
			continue;
		}
		ASSERT_NE(found, nullptr) << path;
		ASSERT_STREQ(found, c.found);
		std::string name = found;
		std::vector<uint8_t> data;
		EXPECT_EQ(zip_read_entry(path.c_str(), name.c_str(), data), c.readable) << name;
		std::string want;
		for (const Member &m : c.members)
			if (c.readable && m.name == name)
				want = m.content;
		EXPECT_EQ(as_text(data), want) << name;
	}
}

TEST(Zip, NamesPathsAndMissingArchives)
{
	fixture::TempDir dir;
	std::string path = make_zip(dir, "game.zip", {{"GAME.ATR", "disk"}}, 9);
	std::vector<uint8_t> data;
	EXPECT_EQ(zip_read_entry(path.c_str(), "game.atr", data), 0) << "names are compared with their case";
	EXPECT_EQ(zip_read_entry(path.c_str(), "GAME.ATR", data), 1);
	// without its extension the archive is found with ".zip" appended
	std::string bare = dir.file("game");
	ASSERT_NE(zip_find_entry(bare.c_str(), "atr"), nullptr);
	EXPECT_EQ(zip_read_entry(bare.c_str(), "GAME.ATR", data), 1);
	EXPECT_EQ(as_text(data), "disk");
	EXPECT_EQ(zip_find_entry(dir.file("none").c_str(), "atr"), nullptr);
	EXPECT_EQ(zip_find_entry(nullptr, "atr"), nullptr);
	EXPECT_EQ(zip_read_entry(nullptr, "GAME.ATR", data), 0);
	std::string not_zip = dir.write("text.zip", "PK but not an archive");
	EXPECT_EQ(zip_find_entry(not_zip.c_str(), "atr"), nullptr);
}

TEST(Zip, MemberWhoseDataIsDamagedIsNotRead)
{
	fixture::TempDir dir;
	// bytes that do not compress, so the member's data is as long when deflated
	std::string content(5000, 'x');
	uint32_t r = 12345;
	for (char &c : content) {
		r = r * 1103515245u + 12345u;
		c = (char)(r >> 24);
	}
	for (int level : {0, 9}) {
		std::string path = make_zip(dir, "bad" + std::to_string(level) + ".zip", {{"GAME.ATR", content}}, level);
		std::vector<unsigned char> bytes = fixture::read_file(path);
		// a byte in the middle of the member's data (after the 30-byte header and the name)
		size_t at = 30 + 8 + 400;
		ASSERT_LT(at, bytes.size());
		bytes[at] ^= 0x55;
		std::string damaged = dir.write("damaged" + std::to_string(level) + ".zip", std::string(bytes.begin(), bytes.end()));
		ASSERT_NE(zip_find_entry(damaged.c_str(), "atr"), nullptr) << "the directory is intact";
		std::vector<uint8_t> data;
		EXPECT_EQ(zip_read_entry(damaged.c_str(), "GAME.ATR", data), 0) << "level " << level;
		EXPECT_TRUE(data.empty());
	}
}

} // namespace

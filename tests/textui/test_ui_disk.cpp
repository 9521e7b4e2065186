// The disk menu: drive rows, disk sets and their line ends, rotation, blank images that
// the drives mount and format, and unpacking real gzip and DCM images.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/config.h"
#include "io/sio.h"
#include "textui/ui.h"
#include "tests/support/disk_images.h"
#include "tests/support/headless_machine.h"
#include "tests/support/ui_screen.h"

namespace {

namespace key = fixture::ui_key;
using fixture::Bytes;
using fixture::operator+;
using fixture::ui_downs;
using fixture::ui_shortened;
using fixture::ui_typed;
using fixture::UiScript;

// These are row numbers in the disk menu: the eight drives take rows 0 to 7, so the entries below
// them start at 8. Tests use them as the number of DOWN presses and to index screens. LOAD_SET is
// 9, so its selector is on screen 10, after nine DOWNs and a Return.
enum { SAVE_SET = 8, LOAD_SET, ROTATE, BLANK, UNCOMPRESS };

// Gives a test a machine with empty drives, two temporary folders and three images of the same
// content. The drive table, the remembered paths and the folder lists are globals: SetUp sets them
// anew, and TearDown clears the drives before the members, and with them the folders, are
// destroyed.
class UiDisk : public ::testing::Test {
protected:
	void SetUp() override
	{
		ui_pending_action = -1;
		ui_driver->init();
		ui_disk_path[0] = ui_diskset_path[0] = '\0';
		snprintf(config_atari_files_dirs[0], CONFIG_PATH_SIZE, "%s", software.path().c_str());
		snprintf(config_saved_files_dirs[0], CONFIG_PATH_SIZE, "%s", saved.path().c_str());
		config_atari_files_dir_count = config_saved_files_dir_count = 1;
		atr = fixture::make_disk({true, 128, 720, 0, false});
		a = fixture::write_bytes(software.file("a.atr"), atr);
		b = fixture::write_bytes(software.file("b.atr"), atr);
		c = fixture::write_bytes(software.file("c.atr"), atr);
	}
	void TearDown() override { sio_init(nullptr, nullptr); }
	// The disk menu with these keys, then Escape.
	void run(UiScript &script)
	{
		// This Escape is the last key of a script. Where a message waits for a Space just before
		// it, the message is therefore on the second screen from the end, which is where the tests
		// look.
		script.press(key::ESCAPE);
		ui_disk_management();
		EXPECT_TRUE(script.exact());
	}
	// Comparing the whole table also shows a drive that changed without being meant to. The table
	// counts from 0, while sio_mount takes drive numbers from 1.
	static std::vector<std::string> names()
	{
		return std::vector<std::string>(sio_drive_names, sio_drive_names + SIO_MAX_DRIVES);
	}
	fixture::HeadlessMachine machine{fixture::xl_with_free_roms(false)};
	fixture::TempDir software, saved;
	Bytes atr;
	std::string a, b, c;
};

TEST_F(UiDisk, DriveRows)
{
	// The last argument is the write protection: 1 mounts read-only, which the row marks with a
	// star, and 0 mounts for writing.
	ASSERT_EQ(sio_mount(1, a.c_str(), 1), 1);
	ASSERT_EQ(sio_mount(2, b.c_str(), 0), 1);
	sio_dismount(2);  // empty; the rest are off
	UiScript script;
	script.press(key::SPACE).press(key::SPACE);            // D1: read-write, then read-only again
	script.press(key::BACKSPACE).press(key::BACKSPACE).press(key::BACKSPACE);  // image, Empty, Off, Off
	script.press(key::SPACE);                              // nothing on a drive that is off
	script.press(key::DOWN).press(key::RETURN).press(fixture::key_for_char('b')).press(key::RETURN);
	script.press(key::DOWN).press(key::RETURN).press(fixture::key_for_char('c')).press(key::RETURN);
	run(script);
	// Screen n is what was shown when key n, counted from 0, was taken. Keys 0 and 1 are the
	// Spaces and 2 to 4 the Backspaces, so screen 1 shows the first toggle, screen 3 the ejected
	// image and screen 4 the drive switched off.
	const std::vector<fixture::UiScreen> &s = script.screens();
	EXPECT_EQ(s[0].line(2), ui_shortened("*D1:" + a)) << "a read-only image";
	EXPECT_EQ(s[0].hint(), "Ret:insert Bksp:eject Space:read-only");
	EXPECT_EQ(s[0].rows[3].substr(0, 10), "| D2:Empty");
	EXPECT_EQ(s[0].rows[4].substr(0, 8), "| D3:Off");
	EXPECT_EQ(s[1].rows[2].substr(0, 5), "| D1:") << "writable now";
	EXPECT_EQ(s[3].line(2), "D1:Empty");
	EXPECT_EQ(s[3].hint(), "Return:insert Backspace:off");
	EXPECT_EQ(s[4].line(2), "D1:Off");
	EXPECT_EQ(s[4].hint(), "Return:insert");
	EXPECT_EQ(s[6].line(2), "D1:Off");
	EXPECT_EQ(sio_drive_status[0], SIO_DRIVE_OFF);
	EXPECT_EQ(std::string(sio_drive_names[1]), b);
	EXPECT_EQ(sio_drive_status[1], SIO_DRIVE_READ_WRITE);
	EXPECT_EQ(std::string(sio_drive_names[2]), c);
	EXPECT_EQ(s[10].selected(), ui_shortened("D2:" + b)) << "the menu comes back on the entry just used";
}

TEST_F(UiDisk, InsertingSomethingElse)
{
	software.write("notes.txt", "not a disk");
	// Return opens the selector on drive 1, n moves to notes.txt and the second Return tries to
	// mount it. The message is then on screen 3, until Space dismisses it.
	UiScript script({key::RETURN, fixture::key_for_char('n'), key::RETURN, key::SPACE});
	run(script);
	EXPECT_EQ(script.screens()[3].hint(), ui_shortened("Can't load \"" + software.file("notes.txt") + "\""));
	EXPECT_EQ(sio_drive_status[0], SIO_DRIVE_OFF) << "the failed mount left the drive as it was";
}

TEST_F(UiDisk, DiskSetRoundTrip)
{
	ASSERT_EQ(sio_mount(1, a.c_str(), 0), 1);
	ASSERT_EQ(sio_mount(2, b.c_str(), 1), 1);
	ASSERT_EQ(sio_mount(3, c.c_str(), 1), 1);
	sio_dismount(3);
	// The name field already holds the folder for saved files, so the typed part starts with a
	// slash and completes the path.
	UiScript save(ui_downs(SAVE_SET, {key::RETURN}) + ui_typed("/drives.set") +
	              fixture::UiKeys{key::RETURN, key::SPACE});
	run(save);
	std::string set = saved.file("drives.set");
	EXPECT_EQ(save.screens()[save.screens().size() - 2].hint(), ui_shortened("Created \"" + set + "\""));
	std::vector<unsigned char> text = fixture::read_file(set);
	// Drive 2 is mounted read-only, yet its line is the bare path. Two paths, Empty for the
	// dismounted drive 3 and five times Off make one line for each of the eight drives.
	EXPECT_EQ(std::string(text.begin(), text.end()), a + "\n" + b + "\nEmpty\nOff\nOff\nOff\nOff\nOff\n");

	// "Empty" and "Off" lines leave their drives alone; the set holds no write protection
	sio_init(nullptr, nullptr);
	// Drive 3 gets an image exactly where the set says Empty, so a loader that cleared such a
	// drive would be caught by the name comparison below.
	ASSERT_EQ(sio_mount(3, c.c_str(), 0), 1);
	UiScript load(ui_downs(LOAD_SET, {key::RETURN, key::RETURN}));
	run(load);
	EXPECT_EQ(load.screens()[LOAD_SET + 1].selected(), "drives.set") << "the selector opens on the last set";
	EXPECT_EQ(names(), (std::vector<std::string>{a, b, c, "Off", "Off", "Off", "Off", "Off"}));
	EXPECT_EQ(sio_drive_status[1], SIO_DRIVE_READ_WRITE);
}

TEST_F(UiDisk, DiskSetFilesAsTheyCome)
{
	struct Case {
		const char *what;
		std::string text;
		std::vector<std::string> drives;
		const char *log;  // null: none expected
	};
	const std::string too_long = "/" + std::string(SIO_NAME_SIZE + 10, 'x');
	// Lines map to drives by position. Empty leaves drive 2 at the Off it had, a last line without
	// a line end still counts, and a name that is too long uses up its line, so b lands in drive 2
	// and not in drive 1.
	const Case cases[] = {
		{"CR LF", a + "\r\n" + b + "\r\nOff\r\nOff\r\nOff\r\nOff\r\nOff\r\nOff\r\n",
		 {a, b, "Off", "Off", "Off", "Off", "Off", "Off"}, nullptr},
		{"CR alone", a + "\rEmpty\r" + c + "\rOff\rOff\rOff\rOff\rOff\r", {a, "Off", c, "Off", "Off", "Off", "Off", "Off"},
		 nullptr},
		{"no line end at the end", "Off\nOff\nOff\nOff\nOff\nOff\nOff\n" + b,
		 {"Off", "Off", "Off", "Off", "Off", "Off", "Off", b}, nullptr},
		{"cut after two lines", a + "\n" + b, {a, b, "Off", "Off", "Off", "Off", "Off", "Off"}, "ends after 2 drives"},
		{"an empty file", "", {"Off", "Off", "Off", "Off", "Off", "Off", "Off", "Off"}, "ends after 0 drives"},
		{"a name too long for a drive", too_long + "\n" + b + "\n", {"Off", b, "Off", "Off", "Off", "Off", "Off", "Off"},
		 "too long"},
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.what);
		// Lines that say Off or Empty do not touch a drive, so images from the previous case would
		// otherwise show up in this one.
		sio_init(nullptr, nullptr);
		saved.write("x.set", k.text);
		ui_diskset_path[0] = '\0';
		fixture::LogCapture log;
		UiScript script(ui_downs(LOAD_SET, {key::RETURN, fixture::key_for_char('x'), key::RETURN}));
		run(script);
		EXPECT_EQ(names(), k.drives);
		if (k.log != nullptr) {
			EXPECT_TRUE(log.contains(k.log));
		}
	}
}

TEST_F(UiDisk, RotateWithAnyKey)
{
	ASSERT_EQ(sio_mount(1, a.c_str(), 0), 1);
	ASSERT_EQ(sio_mount(2, b.c_str(), 0), 1);
	// Space is enough to rotate; no Return is needed. With images in drives 1 and 2 and the rest
	// off, the two change places: a moves to drive 2, not to drive 8.
	UiScript script(ui_downs(ROTATE, {key::SPACE}));
	run(script);
	EXPECT_EQ(std::string(sio_drive_names[0]), b);
	EXPECT_EQ(std::string(sio_drive_names[1]), a);
}

TEST_F(UiDisk, MakeBlankAtrDisk)
{
	UiScript script(ui_downs(BLANK, {key::RETURN}) + ui_typed("/blank.atr") + fixture::UiKeys{key::RETURN, key::SPACE});
	run(script);
	std::string path = software.file("blank.atr");
	EXPECT_EQ(script.screens()[script.screens().size() - 2].hint(), ui_shortened("Created \"" + path + "\""));
	std::vector<unsigned char> image = fixture::read_file(path);
	ASSERT_EQ(image.size(), 92176u);
	// In the ATR header, the two bytes after the signature give the data size in units of 16
	// bytes, low byte first: 0x1680 is 5760, and 5760 * 16 is 92160, or 720 sectors of 128 bytes.
	// The next two give the sector size, 0x0080. With the 16 header bytes the file has 92176.
	EXPECT_EQ(Bytes(image.begin(), image.begin() + 16),
	          (Bytes{0x96, 0x02, 0x80, 0x16, 0x80, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
	EXPECT_EQ(std::string(sio_drive_names[0]), "Off") << "not mounted";

	// the drives take it, format it and write to it
	ASSERT_EQ(sio_mount(1, path.c_str(), 0), 1);
	EXPECT_EQ(sio_drive_status[0], SIO_DRIVE_READ_WRITE);
	EXPECT_EQ(sio_sector_count[0], 720);
	uint8_t buffer[256] = {};
	EXPECT_EQ(sio_format_disk(0, buffer, 128, 720), SIO_RESULT_COMPLETE);
	Bytes sector = fixture::numbered_sector(400, 128);
	EXPECT_EQ(sio_write_sector(0, 400, sector.data()), SIO_RESULT_COMPLETE);
	EXPECT_EQ(sio_read_sector(0, 400, buffer), SIO_RESULT_COMPLETE);
	EXPECT_EQ(Bytes(buffer, buffer + 128), sector);

	// a mounted image is not overwritten
	UiScript again(ui_downs(BLANK, {key::RETURN, key::RETURN, key::SPACE}));
	run(again);
	// The first Return opened the name field and the second accepted the path it proposed, which
	// is the image now in drive 1.
	EXPECT_EQ(again.screens()[again.screens().size() - 2].hint(), ui_shortened("Can't save \"" + path + "\""));
	EXPECT_EQ(sio_read_sector(0, 400, buffer), SIO_RESULT_COMPLETE);
	EXPECT_EQ(Bytes(buffer, buffer + 128), sector);
}

class UiUncompress : public UiDisk {
protected:
	// Uncompress name (picked by its first letter) with the name field as proposed, or as edited.
	UiScript &pick(UiScript &script, char first)
	{
		// Twelve DOWNs, Return, the letter and Return are 15 keys, so for the first pick of a
		// script the name field is on screen UNCOMPRESS + 3. The letter has to lead to the wanted
		// file among those in the software folder.
		script.press(ui_downs(UNCOMPRESS, {key::RETURN, fixture::key_for_char(first), key::RETURN}));
		return script;
	}
	std::string gzip(const std::string &name, const Bytes &data)
	{
		// The plain data goes to a folder the selector does not list, so it cannot be picked by
		// mistake. The same name is overwritten by the next call.
		std::string plain = fixture::write_bytes(dir.file("plain"), data);
		std::string path = software.file(name);
		EXPECT_EQ(fixture::run_command("gzip -c " + plain + " > " + path), "");
		return path;
	}
	fixture::TempDir dir;
};

TEST_F(UiUncompress, GzipAndDcmImages)
{
	Bytes numbered = fixture::make_disk({true, 128, 720, 0, false});
	gzip("game.atr.gz", numbered);
	Bytes sector9 = fixture::numbered_sector(9, 128);
	Bytes dcm = {0xFA, 0x81, 0x09, 0x00, 0xC7};
	dcm.insert(dcm.end(), sector9.begin(), sector9.end());
	dcm.push_back(0x45);
	fixture::write_bytes(software.file("disk.dcm"), dcm);

	UiScript script;
	pick(script, 'g').press(key::RETURN).press(key::SPACE);
	pick(script, 'd').press(key::RETURN).press(key::SPACE);
	run(script);
	EXPECT_EQ(fixture::read_file(software.file("game.atr")), std::vector<unsigned char>(numbered.begin(), numbered.end()));
	std::vector<unsigned char> atr = fixture::read_file(software.file("disk.atr"));
	ASSERT_EQ(atr.size(), 92176u);
	// Sector n starts at 16 + (n - 1) * 128, so sector 9 takes bytes 1040 to 1167. The DCM data
	// holds this one sector, but the result still has the full 720.
	EXPECT_EQ(Bytes(atr.begin() + 16 + 8 * 128, atr.begin() + 16 + 9 * 128), sector9);
	int messages = 0;
	for (const fixture::UiScreen &s : script.screens())
		messages += s.hint() == "Conversion successful";
	EXPECT_EQ(messages, 2);
	EXPECT_EQ(std::string(sio_drive_names[0]), "Off") << "nothing mounted";
}

TEST_F(UiUncompress, ProposedNames)
{
	struct Case {
		const char *file, *proposal;
	};
	// The last letter of atz and xfz changes and keeps its case, a gz ending is dropped, and dcm
	// becomes atr in the case it was written in. Another extension is replaced by ATR.
	const Case cases[] = {
		{"game.atz", "game.atr"},   {"GAME.ATZ", "GAME.ATR"}, {"Mix.aTz", "Mix.aTr"},  {"disk.xfz", "disk.xfd"},
		{"pack.atr.gz", "pack.atr"}, {"disk.dcm", "disk.atr"}, {"DISK.DCM", "DISK.ATR"}, {"zip.7z", "zip.ATR"},
		{"odd.atr", "odd."},        {"noext", ""},
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.file);
		std::string path = gzip(k.file, atr);
		UiScript script;
		pick(script, k.file[0]).press(key::ESCAPE);
		run(script);
		// no proposal: the field starts with the first software directory
		std::string proposal = k.proposal[0] == '\0' ? software.path() : software.file(k.proposal);
		// The field shows 36 columns. A longer path would not fit whole, and the comparison with
		// the padded text below would then fail for a reason that has nothing to do with the
		// proposal.
		ASSERT_LT(proposal.size(), 35u);
		const fixture::UiScreen &field = script.screens()[UNCOMPRESS + 3];
		EXPECT_EQ(field.rows[12].substr(2, 36), proposal + std::string(36 - proposal.size(), ' '));
		// Several cases share a first letter, so each file goes before the next case picks by that
		// letter.
		remove(path.c_str());
	}
}

TEST_F(UiUncompress, Refusals)
{
	std::string gz = gzip("game.atr.gz", atr);
	std::vector<unsigned char> whole = fixture::read_file(gz);
	fixture::write_bytes(software.file("half.atr.gz"), Bytes(whole.begin(), whole.begin() + whole.size() / 2));
	struct Case {
		const char *what;
		char first;
		fixture::UiKeys name;  // keys in the name field
		std::string message;
		const char *absent;  // a file that must not exist afterwards
	};
	// Typing .gz after the proposed game.atr names the input itself. CLEAR empties the field for
	// the cases that type another image's full path. The plain ATR image is refused before a name
	// is asked for, so its case has no keys here.
	const Case cases[] = {
		{"a plain ATR image", 'a', {}, "This is not a compressed disk image", nullptr},
		{"the output is the input", 'g', ui_typed(".gz") + fixture::UiKeys{key::RETURN},
		 "Can't save \"" + gz + "\"", nullptr},
		{"a stream cut short", 'h', {key::RETURN}, "Cannot convert this file", "half.atr"},
		{"a stream cut short onto an image with two names", 'h',
		 fixture::UiKeys{key::CLEAR} + ui_typed(c) + fixture::UiKeys{key::RETURN}, "Cannot convert this file", nullptr},
		{"the output is mounted", 'g', fixture::UiKeys{key::CLEAR} + ui_typed(b) + fixture::UiKeys{key::RETURN},
		 "Can't save \"" + b + "\"", nullptr},
	};
	// c.atr holds an image of its own and has a second name in another folder
	Bytes kept = atr;
	// Sector 1 is made different from the one in the compressed image, so even a partly written
	// output would show in c.atr.
	std::fill(kept.begin() + 16, kept.begin() + 16 + 128, 0xC3);
	fixture::write_bytes(c, kept);
	const std::string c_too = dir.file("c_too.atr");
	std::filesystem::create_hard_link(c, c_too);
	ASSERT_EQ(sio_mount(2, b.c_str(), 0), 1);
	uint8_t sector[128];
	const Bytes written(128, 0xA5);  // what the mounted drive holds and no other image has
	// Goes through the drive, which counts from 0 here: index 1 is the drive 2 mounted above.
	ASSERT_EQ(sio_write_sector(1, 400, written.data()), SIO_RESULT_COMPLETE);
	for (const Case &k : cases) {
		SCOPED_TRACE(k.what);
		ui_disk_path[0] = '\0';
		UiScript script;
		pick(script, k.first).press(k.name).press(key::SPACE);
		run(script);
		EXPECT_EQ(script.screens()[script.screens().size() - 2].hint(), ui_shortened(k.message));
		EXPECT_EQ(fixture::read_file(gz), whole) << "the input is untouched";
		if (k.absent != nullptr) {
			EXPECT_TRUE(fixture::read_file(software.file(k.absent)).empty()) << "no half-written image stays";
		}
		EXPECT_EQ(fixture::read_file(c), kept) << "an image with two names stays whole";
		EXPECT_EQ(fixture::read_file(c_too), kept) << "under both";
		// Putting a new file in place of c.atr would leave the old content under the second name
		// alone and drop the count to 1.
		EXPECT_EQ(std::filesystem::hard_link_count(c), 2u);
	}
	// the drive still reads and writes the file under its name
	ASSERT_EQ(sio_read_sector(1, 400, sector), SIO_RESULT_COMPLETE);
	EXPECT_EQ(Bytes(sector, sector + 128), written);
	// Reading by path as well as through the drive proves that both still mean the same file. If
	// b.atr had been replaced, the drive could go on with the old one while the path showed other
	// data.
	std::vector<unsigned char> image = fixture::read_file(b);
	ASSERT_EQ(image.size(), 92176u);
	EXPECT_EQ(Bytes(image.begin() + 16 + 399 * 128, image.begin() + 16 + 400 * 128), written);
}

} // namespace

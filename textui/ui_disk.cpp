// The disk menu: the eight drives, disk sets, rotation, blank images and unpacking
// compressed images into plain ones.
#include "textui/ui.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "core/log.h"
#include "core/util.h"
#include "io/compfile.h"
#include "io/sio.h"
#include "textui/ui_files.h"

// Runs the disk menu as a loop: show the rows, act on the chosen one and show them again until
// select returns a negative value. The key used, handed over in kind, decides what happens to a
// drive row; the other rows ignore it. Output goes through UtilOutputFile and success is reported
// only after commit, which a failed step skips. Mounting, blank images and unpacking share
// ui_disk_path, so a picker starts from the path used last.
char ui_disk_path[UI_PATH_SIZE];
char ui_diskset_path[UI_PATH_SIZE];

namespace {

// Each value is both an index in items and a result of select. The drives take 0 to 7, so the
// first row here must equal SIO_MAX_DRIVES.
enum { ROW_SAVE_SET = 8, ROW_LOAD_SET, ROW_ROTATE, ROW_BLANK, ROW_UNCOMPRESS };

bool holds_image(int unit)
{
	return sio_drive_status[unit] == SIO_DRIVE_READ_ONLY || sio_drive_status[unit] == SIO_DRIVE_READ_WRITE;
}

void drive_row(int drive, int kind)
{
	// drive counts from 1, as in D1:, while the sio arrays count from 0.
	int unit = drive - 1;
	switch (kind) {
	case UI_USER_SELECT:
		if (holds_image(unit))
			util_strlcpy(ui_disk_path, sio_drive_names[unit], sizeof ui_disk_path);
		if (ui_pick_file(UI_PICK_LOAD, ui_disk_path, UI_DIRS_SOFTWARE) && !sio_mount(drive, ui_disk_path, 0))
			ui_message_printf(UI_MESSAGE_CANT_LOAD, ui_disk_path);
		break;
	case UI_USER_TOGGLE:
		if (holds_image(unit)) {
			// Mounts the same image again with the opposite access. The name is copied first so
			// that sio_mount is not handed the drive's own entry in sio_drive_names.
			int read_only = sio_drive_status[unit] == SIO_DRIVE_READ_WRITE;
			util_strlcpy(ui_disk_path, sio_drive_names[unit], sizeof ui_disk_path);
			sio_mount(drive, ui_disk_path, read_only);
		}
		break;
	case UI_USER_DELETE:
		// Backspace depends on the state: an empty drive is turned off, a drive with an image only
		// loses the image.
		if (sio_drive_status[unit] == SIO_DRIVE_NO_DISK)
			sio_disable_drive(drive);
		else if (holds_image(unit))
			sio_dismount(drive);
		break;
	default:
		break;
	}
}

void save_disk_set(void)
{
	if (!ui_pick_file(UI_PICK_SAVE, ui_diskset_path, UI_DIRS_SAVED))
		return;
	UtilOutputFile out(ui_diskset_path);
	bool ok = out.stream() != nullptr;
	// One line per drive, D1: first; the position in the file is what ties a name to its drive.
	// The first failed write ends the loop.
	for (int unit = 0; unit < SIO_MAX_DRIVES && ok; unit++)
		ok = out.write(sio_drive_names[unit], strlen(sio_drive_names[unit])) && out.write("\n", 1);
	if (ok && out.commit() == 0)
		ui_message_printf(UI_MESSAGE_CREATED, ui_diskset_path);
	else
		ui_message_printf(UI_MESSAGE_CANT_SAVE, ui_diskset_path);
}

void load_disk_set(void)
{
	if (!ui_pick_file(UI_PICK_LOAD, ui_diskset_path, UI_DIRS_SAVED))
		return;
	FILE *f = fopen(ui_diskset_path, "r");
	if (f == nullptr) {
		ui_message_printf(UI_MESSAGE_CANT_LOAD, ui_diskset_path);
		return;
	}
	std::string line;
	for (int drive = 1; drive <= SIO_MAX_DRIVES; drive++) {
		// A file of three lines stops at drive 4 and logs 3 drives; the drives from there on are
		// left alone.
		if (!util_read_line(f, line)) {
			log_print("Disk set %s ends after %d drives", ui_diskset_path, drive - 1);
			break;
		}
		// A name has to leave room for its zero byte within SIO_NAME_SIZE. Empty and Off stand for
		// a drive without an image and are not tried as file names.
		if (line.size() >= SIO_NAME_SIZE)
			log_print("Disk set %s: the name for D%d: is too long", ui_diskset_path, drive);
		else if (line != "Empty" && line != "Off")
			sio_mount(drive, line.c_str(), 0);
	}
	fclose(f);
}

void make_blank_atr(void)
{
	if (!ui_pick_file(UI_PICK_SAVE, ui_disk_path, UI_DIRS_SOFTWARE))
		return;
	if (int drive = ui_mounted_drive(ui_disk_path)) {
		log_print("%s is the image in D%d:", ui_disk_path, drive);
		ui_message_printf(UI_MESSAGE_CANT_SAVE, ui_disk_path);
		return;
	}
	// 720 sectors of 128 bytes: 0x1680 paragraphs of 16 bytes
	static const uint8_t header[16] = {0x96, 0x02, 0x80, 0x16, 0x80, 0x00};
	// 720 of these and the header make 720 * 128 + 16 = 92176 bytes.
	static const uint8_t sector[128] = {};
	UtilOutputFile out(ui_disk_path);
	bool ok = out.write(header, sizeof header);
	for (int i = 0; i < 720 && ok; i++)
		ok = out.write(sector, sizeof sector);
	if (ok && out.commit() == 0)
		ui_message_printf(UI_MESSAGE_CREATED, ui_disk_path);
	else
		ui_message_printf(UI_MESSAGE_CANT_SAVE, ui_disk_path);
}

// The plain image's name from the compressed one's extension.
std::string proposed_name(const std::string &path)
{
	size_t dot = path.rfind('.');
	if (dot == std::string::npos)
		return "";
	std::string ext = path.substr(dot + 1);
	auto is = [&](const char *e) { return strcasecmp(ext.c_str(), e) == 0; };
	// Only the last letter changes, and its case is kept: GAME.ATZ gives GAME.ATR, disk.xfz gives
	// disk.xfd.
	if (is("atz") || is("xfz")) {
		std::string out = path;
		char plain = is("atz") ? 'r' : 'd';
		out.back() = out.back() == 'z' ? plain : (char)toupper(plain);
		return out;
	}
	if (is("gz"))
		return path.substr(0, dot);
	// Drops the extension but keeps the dot, so that the proposal is not the input's own name.
	if (is("atr"))
		return path.substr(0, dot + 1);
	// The case of the extension's first letter is carried over: GAME.DCM gives GAME.ATR, game.dcm
	// gives game.atr. Codes below 0x5B, the one after Z, count as upper case, digits included.
	bool upper = ext.empty() || (signed char)ext[0] < 0x5B;
	return path.substr(0, dot + 1) + (upper ? "ATR" : "atr");
}

void uncompress(void)
{
	if (!ui_pick_file(UI_PICK_LOAD, ui_disk_path, UI_DIRS_SOFTWARE))
		return;
	FILE *in = fopen(ui_disk_path, "rb");
	if (in == nullptr) {
		ui_message_printf(UI_MESSAGE_CANT_LOAD, ui_disk_path);
		return;
	}
	// The first byte picks the unpacker. An empty file gives EOF, which matches none of the values
	// and ends in the message below.
	int first = fgetc(in);
	bool gzip = first == 0x1F;
	if (!gzip && first != 0xF9 && first != 0xFA) {
		fclose(in);
		ui_driver->message("This is not a compressed disk image");
		return;
	}
	char out_path[UI_PATH_SIZE];
	util_strlcpy(out_path, proposed_name(ui_disk_path).c_str(), sizeof out_path);
	if (!ui_pick_file(UI_PICK_SAVE, out_path, UI_DIRS_SOFTWARE)) {
		fclose(in);
		return;
	}
	// written beside the output and renamed, so the input is never overwritten while read;
	// a mounted image is not replaced under its drive, which would go on with the old file
	int drive = ui_mounted_drive(out_path);
	if (ui_same_file(out_path, ui_disk_path) || drive != 0) {
		fclose(in);
		if (drive != 0)
			log_print("%s is the image in D%d:", out_path, drive);
		else
			log_print("%s would overwrite the image it is unpacked from", out_path);
		ui_message_printf(UI_MESSAGE_CANT_SAVE, out_path);
		return;
	}
	UtilOutputFile out(out_path);
	if (out.stream() == nullptr) {
		fclose(in);
		ui_message_printf(UI_MESSAGE_CANT_SAVE, out_path);
		return;
	}
	int r;
	// The gzip unpacker is given the file's name, while the DCM one reads the open stream and
	// needs the rewind because fgetc has taken the first byte.
	if (gzip) {
		r = compfile_inflate_to_file(ui_disk_path, out.stream());
	} else {
		rewind(in);
		r = compfile_dcm_to_atr(in, out.stream());
	}
	fclose(in);
	// commit runs only if the unpacker succeeded, so a failed conversion is not committed.
	ui_driver->message(r && out.commit() == 0 ? "Conversion successful" : "Cannot convert this file");
}

} // namespace

void ui_disk_management(void)
{
	// Four characters and the zero byte, enough while drive numbers have one digit. The rows keep
	// pointers to these buffers and to sio_drive_names, so new names and marks show without
	// rebuilding items.
	static char prefixes[SIO_MAX_DRIVES][5];
	// Eight drives, five commands and a zeroed last entry, whose null text ends the list.
	UiMenuItem items[14] = {};
	for (int unit = 0; unit < SIO_MAX_DRIVES; unit++) {
		snprintf(prefixes[unit], sizeof prefixes[unit], " D%d:", unit + 1);
		items[unit] = {UI_ITEM_FILESEL | UI_ITEM_TIP, (int16_t)unit, prefixes[unit], sio_drive_names[unit], nullptr};
	}
	items[ROW_SAVE_SET] = {UI_ITEM_FILESEL, ROW_SAVE_SET, nullptr, "Save Disk Set", nullptr};
	items[ROW_LOAD_SET] = {UI_ITEM_FILESEL, ROW_LOAD_SET, nullptr, "Load Disk Set", nullptr};
	items[ROW_ROTATE] = {UI_ITEM_ACTION, ROW_ROTATE, nullptr, "Rotate Disks", nullptr};
	items[ROW_BLANK] = {UI_ITEM_FILESEL, ROW_BLANK, nullptr, "Make Blank ATR Disk", nullptr};
	items[ROW_UNCOMPRESS] = {UI_ITEM_FILESEL | UI_ITEM_TIP, ROW_UNCOMPRESS, nullptr, "Uncompress Disk Image",
	                         "Convert GZ or DCM to ATR"};

	for (int current = 0;;) {
		for (int unit = 0; unit < SIO_MAX_DRIVES; unit++) {
			int status = sio_drive_status[unit];
			prefixes[unit][0] = status == SIO_DRIVE_READ_ONLY ? '*' : ' ';
			items[unit].suffix = status == SIO_DRIVE_OFF       ? "Return:insert"
			                     : status == SIO_DRIVE_NO_DISK ? "Return:insert Backspace:off"
			                                                   : "Ret:insert Bksp:eject Space:read-only";
		}
		int kind = 0;
		current = ui_driver->select("Disk Management", 0, current, items, &kind);
		if (current < 0)
			return;
		switch (current) {
		case ROW_SAVE_SET: save_disk_set(); break;
		case ROW_LOAD_SET: load_disk_set(); break;
		case ROW_ROTATE: sio_rotate_disks(); break;
		case ROW_BLANK: make_blank_atr(); break;
		case ROW_UNCOMPRESS: uncompress(); break;
		default: drive_row(current + 1, kind); break;
		}
	}
}

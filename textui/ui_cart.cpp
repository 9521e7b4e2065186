// The cartridge menu: CART images made from raw ROM images and back, insertion with the
// type chooser and the machine switch a 5200 or computer cartridge needs, removal.
#include "textui/ui.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/cart.h"
#include "core/log.h"
#include "core/machine.h"
#include "core/util.h"

namespace {

const long CART_HEADER_SIZE = 16;
const long CART_MAX_IMAGE = 1024 * 1024;  // the largest type's image

void put_be32(uint8_t *out, uint32_t v)
{
	out[0] = (uint8_t)(v >> 24);
	out[1] = (uint8_t)(v >> 16);
	out[2] = (uint8_t)(v >> 8);
	out[3] = (uint8_t)v;
}

// The software file the user picks, open for reading; null when none was picked or it
// cannot be opened (after the message).
FILE *open_picked(void)
{
	if (!ui_pick_file(UI_PICK_LOAD, ui_cart_path, UI_DIRS_SOFTWARE))
		return nullptr;
	FILE *f = fopen(ui_cart_path, "rb");
	if (f == nullptr)
		ui_message_printf(UI_MESSAGE_CANT_LOAD, ui_cart_path);
	return f;
}

// The rest of the file into data, and the file closed; false after the message.
bool read_and_close(FILE *f, std::vector<uint8_t> &data)
{
	bool ok = data.empty() || fread(data.data(), 1, data.size(), f) == data.size();
	fclose(f);
	if (!ok)
		ui_message_printf(UI_MESSAGE_CANT_LOAD, ui_cart_path);
	return ok;
}

// The file picked with the name field, holding header (if any) and data.
void save_image(const uint8_t *header, const std::vector<uint8_t> &data)
{
	if (!ui_pick_file(UI_PICK_SAVE, ui_cart_path, UI_DIRS_SOFTWARE))
		return;
	UtilOutputFile out(ui_cart_path);
	if (out.stream() != nullptr && (header == nullptr || out.write(header, CART_HEADER_SIZE)) &&
	    out.write(data.data(), data.size()) && out.commit() == 0)
		ui_message_printf(UI_MESSAGE_CREATED, ui_cart_path);
	else
		ui_message_printf(UI_MESSAGE_CANT_SAVE, ui_cart_path);
}

void create_cartridge(void)
{
	FILE *f = open_picked();
	if (f == nullptr)
		return;
	long length = util_file_length(f);
	if (length < 0 || (length & 0x3FF) != 0) {
		fclose(f);
		ui_driver->message("ROM image must be full kilobytes long");
		return;
	}
	// no type takes more than 1 MB, so a larger file is refused before it is read
	int type = ui_select_cartridge_type((int)std::min(length / 1024, CART_MAX_IMAGE));
	if (type == 0) {
		fclose(f);
		return;
	}
	std::vector<uint8_t> image((size_t)length);
	rewind(f);
	if (!read_and_close(f, image))
		return;
	uint8_t header[CART_HEADER_SIZE] = {'C', 'A', 'R', 'T'};
	put_be32(header + 4, (uint32_t)type);
	put_be32(header + 8, cart_checksum(image.data(), (int)image.size()));
	save_image(header, image);
}

void extract_rom(void)
{
	FILE *f = open_picked();
	if (f == nullptr)
		return;
	long length = util_file_length(f) - CART_HEADER_SIZE;
	uint8_t header[CART_HEADER_SIZE];
	rewind(f);
	if (length < 1 || length > CART_MAX_IMAGE || fread(header, 1, sizeof header, f) != sizeof header ||
	    memcmp(header, "CART", 4) != 0) {
		fclose(f);
		ui_driver->message("Not a CART file");
		return;
	}
	std::vector<uint8_t> data((size_t)length);
	if (read_and_close(f, data))
		save_image(nullptr, data);
}

// false: nothing was picked, the cartridge menu stays
bool insert_cartridge(void)
{
	if (!ui_pick_file(UI_PICK_LOAD, ui_cart_path, UI_DIRS_SOFTWARE))
		return false;
	int r = cart_insert(ui_cart_path);
	if (r == -2)
		ui_driver->message("Unknown cartridge format");
	else if (r == -3)
		ui_driver->message("Warning: bad CART checksum");
	else if (r == -1)
		ui_message_printf(UI_MESSAGE_CANT_LOAD, ui_cart_path);
	else if (r > 0)
		cart_type = ui_select_cartridge_type(r);
	// a refused file leaves the machine running as it was, and its game keeps its files
	if (r == -1 || r == -2)
		return true;

	if (cart_type != 0) {
		bool for_5200 = cart_is_5200_type(cart_type) != 0;
		if (for_5200 != (machine_type == MACHINE_TYPE_5200)) {
			machine_type = for_5200 ? MACHINE_TYPE_5200 : MACHINE_TYPE_XLXE;
			machine_ram_kb = for_5200 ? 16 : 64;
			machine_setup();
		}
	}
	ui_game_files_pending = 1;
	util_strlcpy(ui_game_path, ui_cart_path, sizeof ui_game_path);
	machine_cold_start();
	return true;
}

} // namespace

int ui_select_cartridge_type(int kb)
{
	static UiMenuItem items[CART_TYPE_COUNT];
	ui_driver->init();
	int first = 0;
	for (int type = 1; type < CART_TYPE_COUNT; type++) {
		bool fits = cart_type_kb[type] == kb;
		items[type - 1] = {(uint16_t)(fits ? UI_ITEM_ACTION : UI_ITEM_HIDDEN), (int16_t)type, nullptr,
		                   cart_type_names[type], nullptr};
		if (fits && first == 0)
			first = type;
	}
	items[CART_TYPE_COUNT - 1] = {0, 0, nullptr, nullptr, nullptr};
	if (first == 0) {
		log_print("No cartridge type has images of %d KB", kb);
		return 0;
	}
	int r = ui_driver->select("Select Cartridge Type", 0, first, items, nullptr);
	return r < 0 ? 0 : r;
}

void ui_cartridge_management(void)
{
	static UiMenuItem items[] = {
		{UI_ITEM_FILESEL, 0, nullptr, "Create Cartridge from ROM image", nullptr},
		{UI_ITEM_FILESEL, 1, nullptr, "Extract ROM image from Cartridge", nullptr},
		{UI_ITEM_FILESEL, 2, nullptr, "Insert Cartridge", nullptr},
		{UI_ITEM_ACTION, 3, nullptr, "Remove Cartridge", nullptr},
		{0, 0, nullptr, nullptr, nullptr},
	};
	for (int current = 2;;) {
		current = ui_driver->select("Cartridge Management", 0, current, items, nullptr);
		switch (current) {
		case 0:
			create_cartridge();
			break;
		case 1:
			extract_rom();
			break;
		case 2:
			if (insert_cartridge())
				return;
			break;
		case 3:
			cart_remove();
			machine_cold_start();
			return;
		default:
			return;
		}
	}
}

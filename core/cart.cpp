#include "core/cart.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "core/machine.h"
#include "core/memory.h"
#include "core/state.h"
#include "io/binload.h"
#include "io/rtime.h"

// What the next cart_start is to map. It can differ from mapped_type, for instance while an
// ambiguous image waits for its type to be chosen.
int cart_type;
uint8_t *cart_image;
char cart_file_name[UTIL_PATH_MAX];
// The last selection, coded as each type's switching compares it: a bank number, a value with bit
// 7 for off, -1 for off, or a whole $D5xx address.
int cart_bank;

namespace {

// Failures are negative so that read_image can also return 0 for a settled type and a positive
// size in KB for a raw image that fits several types.
enum {
	CANNOT_OPEN = -1,
	NOT_RECOGNISED = -2,
	BAD_CHECKSUM = -3,
};

const int HEADER_SIZE = 16;

size_t image_size;  // of cart_image
// What the mapped type covers: its own size, the first part of a larger image.
size_t mapped_size;

// An image read from a file and not yet inserted: it replaces the running cartridge only
// once it is known to be good.
struct Image {
	// Owned by the Image until install takes it and sets this to null; the deleted copies keep two
	// objects from freeing one buffer.
	uint8_t *data = nullptr;
	size_t size = 0;
	int type = 0;  // the header's type, or the first type of a raw image's size
	Image() = default;
	Image(const Image &) = delete;
	Image &operator=(const Image &) = delete;
	~Image() { free(data); }
};

// The casts come before the shifts because a byte of 0x80 or more shifted by 24 would overflow a
// signed int.
uint32_t big_endian(const uint8_t *p)
{
	return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// The search starts above after, so type 0 is never a match and 0 can mean none. Calling again
// with the type just found tells whether a second type has the same size.
int first_type_of_size(int kb, int after = 0)
{
	for (int t = after + 1; t < CART_TYPE_COUNT; t++)
		if (cart_type_kb[t] == kb)
			return t;
	return 0;
}

// The buffer belongs to image before the read is tried, so a short read is cleaned up by the
// destructor.
bool read_exact(FILE *f, Image &image, size_t size)
{
	image.data = (uint8_t *)util_malloc(size);
	image.size = size;
	return fread(image.data, 1, size, f) == size;
}

// A CART file (its length is not a multiple of 1024) or a raw image by its size. The
// size is checked before anything is read, and a short file is refused, never padded.
// A refusal leaves its reason in why.
typedef char Reason[UTIL_PATH_MAX + 128];

// Fills image.type only when the result is 0, a positive size or BAD_CHECKSUM; in the last case
// the data is complete and usable too.
int read_image(const char *path, Image &image, Reason &why)
{
	FILE *f = fopen(path, "rb");
	if (f == nullptr) {
		snprintf(why, sizeof why, "Cannot open cartridge image %s", path);
		return CANNOT_OPEN;
	}
	long length = util_file_length(f);
	rewind(f);
	// Stands for each branch below that only writes why; the two branches that succeed replace it.
	int result = NOT_RECOGNISED;
	if (length < 0)
		snprintf(why, sizeof why, "Cannot read cartridge image %s", path);
	else if (length % 1024 != 0) {
		// Bytes 0-3 hold "CART", 4-7 the type and 8-11 the checksum, both numbers big-endian. An 8
		// KB cartridge makes a file of 8208 bytes, 16 over a multiple of 1024. The type's range is
		// tested before it indexes the size table, and bytes beyond the type's size are not read.
		uint8_t header[HEADER_SIZE];
		uint32_t type = 0;
		if (fread(header, 1, HEADER_SIZE, f) != (size_t)HEADER_SIZE || memcmp(header, "CART", 4) != 0)
			snprintf(why, sizeof why, "%s is neither a CART file nor a raw cartridge image", path);
		else if ((type = big_endian(header + 4)) < 1 || type >= CART_TYPE_COUNT)
			snprintf(why, sizeof why, "%s: unknown cartridge type %u", path, type);
		else if (length - HEADER_SIZE < cart_type_kb[type] * 1024L)
			snprintf(why, sizeof why, "%s is shorter than a %s", path, cart_type_names[type]);
		else if (!read_exact(f, image, (size_t)cart_type_kb[type] * 1024))
			snprintf(why, sizeof why, "Cannot read cartridge image %s", path);
		else {
			image.type = (int)type;
			result = cart_checksum(image.data, (int)image.size) == big_endian(header + 8) ? 0 : BAD_CHECKSUM;
		}
	} else {
		long kb = length / 1024;
		int type = kb <= 1024 ? first_type_of_size((int)kb) : 0;
		if (type == 0)
			snprintf(why, sizeof why, "%s: no cartridge type has %ld KB", path, kb);
		else if (!read_exact(f, image, (size_t)length))
			snprintf(why, sizeof why, "Cannot read cartridge image %s", path);
		else {
			image.type = type;
			// The size doubles as the sign of ambiguity: 1024 KB fits both type 25 and type 42, so
			// the result is 1024 and image.type is just the first candidate.
			result = first_type_of_size((int)kb, type) != 0 ? (int)kb : 0;
		}
	}
	fclose(f);
	return result;
}

// BAD_CHECKSUM is left out on purpose: callers warn about it and use the image.
bool refused(int result)
{
	return result == CANNOT_OPEN || result == NOT_RECOGNISED;
}

// ---- Mapping ----

// Page $D5 switching of the type that cart_start mapped.
typedef void (*AccessFn)(uint16_t address);
typedef void (*WriteFn)(uint16_t address, uint8_t value);
// Types that decode only the address put their work in access and use write_is_access for writes;
// types that decode the value written have no_access for reads.
struct TypeRules {
	AccessFn access;
	WriteFn write;
	int arg;  // the type's bank mask or address pattern
};
extern const TypeRules TYPE_RULES[CART_TYPE_COUNT];

// Bank switching goes by this and not by cart_type, because only this one is known to match the
// size of cart_image.
int mapped_type;  // the type cart_start mapped (checked against the image), 0 none
const TypeRules *rules = &TYPE_RULES[0];

// Offset and length must lie inside the image. cart_start's exact size check and the masks of the
// switching functions are what keep them there.
void copy(uint16_t address, size_t offset, size_t length)
{
	memcpy(&mem_ram[address], cart_image + offset, length);
}

void map_8000(size_t offset)
{
	mem_enable_cart_8000();
	copy(0x8000, offset, 0x2000);
}

void map_a000(size_t offset)
{
	mem_enable_cart_a000();
	copy(0xA000, offset, 0x2000);
}

void both_off(void)
{
	mem_disable_cart_8000();
	mem_disable_cart_a000();
}

// The four switch addresses of each window of the 40 KB types.
uint16_t window_base(void)
{
	// The windows are $4000 and $5000 on the 5200 and $8000 and $9000 on the computers, so the
	// first switch address is $4FF6 or $8FF6.
	return machine_type == MACHINE_TYPE_5200 ? 0x4000 : 0x8000;
}

const uint16_t WINDOW_SWITCHES[2] = {0x0FF6, 0x1FF6};  // from window_base()

void mark_windows(uint8_t attribute)
{
	for (uint16_t w : WINDOW_SWITCHES)
		memset(&mem_attrib[window_base() + w], attribute, 4);
}

// The switch addresses take the attribute of the area around them again.
void unmark_windows(void)
{
	// The byte just below, such as $8FF5 for $8FF6, supplies the attribute, so this has to run
	// after the area around it has been mapped.
	for (uint16_t w : WINDOW_SWITCHES) {
		uint16_t a = (uint16_t)(window_base() + w);
		memset(&mem_attrib[a], mem_attrib[a - 1], 4);
	}
}

int window_type(void)
{
	return machine_type == MACHINE_TYPE_5200 ? 7 : 18;
}

void unmap(void)
{
	if (mem_cart_bank_windows)
		unmark_windows();
	mem_cart_bank_windows = 0;
	mapped_type = 0;
	mapped_size = 0;
	rules = &TYPE_RULES[0];
}

// $A000-$BFFF when no cartridge covers it: on the 400/800 BASIC is a cartridge.
void a000_without_cartridge(void)
{
	// A BASIC program being loaded brings BASIC in even when it is disabled.
	if (machine_type != MACHINE_TYPE_XLXE && machine_have_basic &&
	    (!machine_disable_basic || binload_basic_type != BINLOAD_BASIC_NONE)) {
		mem_enable_cart_a000();
		memcpy(&mem_ram[0xA000], mem_basic_rom, 0x2000);
	} else
		mem_disable_cart_a000();
}

void start_computer(void)
{
	size_t last_8k = mapped_size - 0x2000;
	switch (mapped_type) {
	case 1:
	case 39:
		mem_disable_cart_8000();
		map_a000(0);
		break;
	case 2:
	case 40:
		map_8000(0);
		map_a000(0x2000);
		break;
	case 3:
		mem_disable_cart_8000();
		mem_enable_cart_a000();
		copy(0xA000, 0x0000, 0x1000);
		copy(0xB000, 0x3000, 0x1000);
		cart_bank = 0;
		break;
	case 5:
		map_8000(0);
		map_a000(0x6000);
		cart_bank = 0;
		break;
	case 8: case 9: case 10: case 11: case 17: case 22: case 41:
		mem_disable_cart_8000();
		map_a000(0);
		cart_bank = 0;
		break;
	case 12: case 13: case 14: case 23: case 24: case 25:
	case 33: case 34: case 35: case 36: case 37: case 38:
		map_8000(0);
		map_a000(last_8k);
		cart_bank = 0;
		break;
	case 15:
		mem_disable_cart_8000();
		mem_enable_cart_a000();
		copy(0xA000, 0x1000, 0x1000);
		copy(0xB000, 0x0000, 0x1000);
		cart_bank = 0;
		break;
	case 18:
		mem_enable_cart_8000();
		copy(0x8000, 0x0000, 0x1000);
		copy(0x9000, 0x4000, 0x1000);
		map_a000(0x8000);
		break;
	case 21:
		if (machine_type == MACHINE_TYPE_XLXE)
			both_off();
		else {
			map_8000(0);
			a000_without_cartridge();
		}
		break;
	case 26: case 27: case 28: case 29: case 30: case 31: case 32:
		map_8000(0);
		map_a000(0x2000);
		cart_bank = 0;
		break;
	case 42:
		mem_disable_cart_8000();
		map_a000(0xFE000);
		cart_bank = 127;
		break;
	default:  // none, or a 5200 cartridge
		mem_disable_cart_8000();
		a000_without_cartridge();
		break;
	}
}

// Copies straight into mem_ram with no area to enable. Images smaller than their space are
// repeated: type 20 shows its 4 KB four times from $8000 to $BFFF.
void start_5200(void)
{
	switch (mapped_type) {
	case 4:
		copy(0x4000, 0, 0x8000);
		break;
	case 6:
		copy(0x4000, 0, 0x2000);
		copy(0x6000, 0, 0x2000);
		copy(0x8000, 0x2000, 0x2000);
		copy(0xA000, 0x2000, 0x2000);
		break;
	case 7:
		copy(0x4000, 0x0000, 0x1000);
		copy(0x5000, 0x4000, 0x1000);
		copy(0x8000, 0x8000, 0x2000);
		copy(0xA000, 0x8000, 0x2000);
		break;
	case 16:
		copy(0x8000, 0, 0x4000);
		break;
	case 19:
		copy(0x8000, 0, 0x2000);
		copy(0xA000, 0, 0x2000);
		break;
	case 20:
		for (uint16_t a = 0x8000; a < 0xC000; a += 0x1000)
			copy(a, 0, 0x1000);
		break;
	default:
		// Without a 5200 cartridge the whole space from $4000 to $BFFF is cleared, so nothing of
		// an earlier one remains.
		memset(&mem_ram[0x4000], 0, 0x8000);
		break;
	}
}

// ---- The switching of each type ----

void no_access(uint16_t) {}

void write_is_access(uint16_t address, uint8_t)
{
	rules->access(address);
}

void write_xegs(uint16_t, uint8_t value)
{
	cart_map_8k_bank_8000(value & rules->arg, (int)(mapped_size - 0x2000));
}

// Bit 7 is in the mask of every MegaCart type, so each can be switched off; for type 26 it is the
// only bit that counts.
void write_megacart(uint16_t, uint8_t value)
{
	cart_map_16k_bank(value & rules->arg);
}

// Bit 7 switches off, the low four bits choose one of sixteen 8 KB banks, and bits 4 to 6 are
// ignored.
void write_atrax(uint16_t, uint8_t value)
{
	if (value & 0x80) {
		if (cart_bank != -1) {
			mem_disable_cart_a000();
			cart_bank = -1;
		}
		return;
	}
	int bank = value & 0x0F;
	if (bank != cart_bank) {
		map_a000((size_t)bank * 0x2000);
		cart_bank = bank;
	}
}

// Bit 3 switches off, whatever the low bits. Otherwise $D503 shows bank 1, $D504 and $D505 both
// show bank 2, and $D502 and $D506 leave things as they are.
void access_oss_034m(uint16_t address)
{
	static const int BANKS[8] = {0, 0, -2, 1, 2, 2, -2, 1};  // -2: no change
	if (address & 0x08)
		cart_map_4k_bank_a000(-1, 0x3000);
	else if (BANKS[address & 7] != -2)
		cart_map_4k_bank_a000(BANKS[address & 7], 0x3000);
}

// Only bits 0 and 3 count, so the index is 0, 1, 8 or 9 and the zeros between are never reached.
// $D509 shows bank 2 and $D508 switches off.
void access_oss_m091(uint16_t address)
{
	static const int BANKS[10] = {1, 3, 0, 0, 0, 0, 0, 0, -1, 2};
	cart_map_4k_bank_a000(BANKS[address & 9], 0);
}

void access_db(uint16_t address)
{
	cart_map_8k_bank_8000(address & 3, 0x6000);
}

// cart_bank keeps the full address, so $D503 and $D513 count as different and the same bank is
// copied again, which does no harm.
void access_williams(uint16_t address)
{
	if (address == cart_bank)
		return;
	if (address & 0x08)
		mem_disable_cart_a000();
	else
		map_a000((size_t)(address & rules->arg) * 0x2000);
	cart_bank = address;
}

// The high digit of the low byte must match the type's pattern: type 9 answers at $D570-$D57F and
// ignores the rest of the page.
void access_express(uint16_t address)
{
	if ((address & 0xF0) == rules->arg)
		cart_map_8k_bank_a000(address);
}

// One access switches the cartridge off, and only another cart_start shows it again;
// access_blizzard works the same way for both areas.
void access_phoenix(uint16_t)
{
	mem_disable_cart_a000();
}

void access_blizzard(uint16_t)
{
	both_off();
}

// Low bytes 0-15 show a bank, 16-31 switch off and anything higher is ignored.
void access_atarimax_128(uint16_t address)
{
	int bank = address & 0xFF;
	if (bank == cart_bank || bank > 31)
		return;
	if (bank >= 16)
		mem_disable_cart_a000();
	else
		map_a000((size_t)bank * 0x2000);
	cart_bank = bank;
}

void access_atarimax_1m(uint16_t address)
{
	int bank = address & 0xFF;
	if (bank == cart_bank)
		return;
	if (bank >= 128)
		mem_disable_cart_a000();
	else
		map_a000((size_t)bank * 0x2000);
	cart_bank = bank;
}

const TypeRules NONE = {no_access, write_is_access, 0};

// Indexed by type number, so the order of the rows matters. A type also needs its opening layout
// in start_computer or start_5200.
const TypeRules TYPE_RULES[CART_TYPE_COUNT] = {
	NONE,                                      // 0 no cartridge
	NONE,                                      // 1 Standard 8 KB
	NONE,                                      // 2 Standard 16 KB
	{access_oss_034m, write_is_access, 0},     // 3 OSS 034M
	NONE,                                      // 4 5200
	{access_db, write_is_access, 0},           // 5 DB 32 KB
	NONE,                                      // 6 5200
	NONE,                                      // 7 5200
	{access_williams, write_is_access, 7},     // 8 Williams 64 KB
	{access_express, write_is_access, 0x70},   // 9 Express
	{access_express, write_is_access, 0xD0},   // 10 Diamond
	{access_express, write_is_access, 0xE0},   // 11 SpartaDOS X
	{no_access, write_xegs, 0x03},             // 12 XEGS 32 KB
	{no_access, write_xegs, 0x07},             // 13 XEGS 64 KB
	{no_access, write_xegs, 0x0F},             // 14 XEGS 128 KB
	{access_oss_m091, write_is_access, 0},     // 15 OSS M091
	NONE,                                      // 16 5200
	{no_access, write_atrax, 0},               // 17 Atrax
	NONE,                                      // 18 Bounty Bob (its windows)
	NONE,                                      // 19 5200
	NONE,                                      // 20 5200
	NONE,                                      // 21 Right slot
	{access_williams, write_is_access, 3},     // 22 Williams 32 KB
	{no_access, write_xegs, 0x1F},             // 23 XEGS 256 KB
	{no_access, write_xegs, 0x3F},             // 24 XEGS 512 KB
	{no_access, write_xegs, 0x7F},             // 25 XEGS 1 MB
	{no_access, write_megacart, 0x80},         // 26 MegaCart 16 KB
	{no_access, write_megacart, 0x81},         // 27
	{no_access, write_megacart, 0x83},         // 28
	{no_access, write_megacart, 0x87},         // 29
	{no_access, write_megacart, 0x8F},         // 30
	{no_access, write_megacart, 0x9F},         // 31
	{no_access, write_megacart, 0xBF},         // 32 MegaCart 1 MB
	{no_access, write_xegs, 0x83},             // 33 switchable XEGS 32 KB
	{no_access, write_xegs, 0x87},             // 34
	{no_access, write_xegs, 0x8F},             // 35
	{no_access, write_xegs, 0x9F},             // 36
	{no_access, write_xegs, 0xBF},             // 37
	{no_access, write_xegs, 0xFF},             // 38 switchable XEGS 1 MB: its last 8 KB is 0xFE000
	{access_phoenix, write_is_access, 0},      // 39 Phoenix
	{access_blizzard, write_is_access, 0},     // 40 Blizzard
	{access_atarimax_128, write_is_access, 0}, // 41 Atarimax 128 KB
	{access_atarimax_1m, write_is_access, 0},  // 42 Atarimax 1 MB
};

// ---- Images ----

// What a state load replaced, kept until the load is known to have succeeded.
struct Displaced {
	// Separate from image because having had no cartridge, a null image, is also something a
	// failed load must return to.
	bool held = false;
	uint8_t *image = nullptr;
	size_t size = 0;
	char name[UTIL_PATH_MAX] = "";
} displaced;

void drop_displaced(void)
{
	free(displaced.image);
	displaced.image = nullptr;
	displaced.held = false;
}

// The cartridge that was in waits until the load has succeeded.
void displace(void)
{
	displaced.held = true;
	displaced.image = cart_image;
	displaced.size = image_size;
	util_strlcpy(displaced.name, cart_file_name, sizeof displaced.name);
	cart_image = nullptr;
	image_size = 0;
}

void release_image(void)
{
	free(cart_image);
	cart_image = nullptr;
	image_size = 0;
}

// Takes over the buffer by clearing image.data, without which the Image would free it on leaving
// scope. Nothing is mapped here.
void install(Image &image, const char *path)
{
	unmap();
	release_image();
	cart_image = image.data;
	image_size = image.size;
	image.data = nullptr;
	cart_type = image.type;
	util_strlcpy(cart_file_name, path, sizeof cart_file_name);
}

// The image as insert takes it; true when it goes in, else false after the log line.
bool read_insertable(const char *path, bool take_ambiguous, Image &image, int &result)
{
	Reason why;
	result = read_image(path, image, why);
	if (refused(result)) {
		log_print("%s", why);
		return false;
	}
	if (result > 0 && !take_ambiguous) {
		log_print("%s: %d KB fits several cartridge types; the cartridge menu asks which", path, result);
		return false;
	}
	return true;
}

int insert(const char *path, bool take_ambiguous)
{
	Image image;
	int result;
	if (!read_insertable(path, take_ambiguous, image, result))
		return result;
	drop_displaced();
	binload_cancel_program();  // a program still waiting to be started gives way to the cartridge
	install(image, path);
	if (result == BAD_CHECKSUM)
		log_print("Warning: bad CART checksum in %s", path);
	if (result <= 0)
		cart_start();
	return result;
}

// The cartridge as the last save found it, for putting it back after a failed load. No
// mapping runs then: the later sections restore the memory and the area flags, and the
// RAM under an area that a failed load switched on lies in mem_ram.
struct Saved {
	int type, mapped, bank, windows, area_8000;
} saved;

void put_back(void)
{
	if (displaced.held) {
		release_image();
		cart_image = displaced.image;
		image_size = displaced.size;
		util_strlcpy(cart_file_name, displaced.name, sizeof cart_file_name);
		displaced.image = nullptr;
		displaced.held = false;
	}
	cart_type = saved.type;
	mapped_type = saved.mapped;
	mapped_size = (size_t)cart_type_kb[mapped_type] * 1024;
	rules = &TYPE_RULES[machine_type == MACHINE_TYPE_5200 ? 0 : mapped_type];
	cart_bank = saved.bank;
	mem_cart_bank_windows = saved.windows;
	mem_cart_8000_enabled = saved.area_8000;
}

} // namespace

int cart_insert(const char *path)
{
	return insert(path, true);
}

// Returns the size in KB, and keeps the running cartridge, when the file alone does not settle the
// type.
int cart_insert_known_type(const char *path)
{
	return insert(path, false);
}

int cart_check_file(const char *path, int take_ambiguous)
{
	Image image;
	int result;
	read_insertable(path, take_ambiguous != 0, image, result);
	return result;
}

// Leaves mem_ram showing the old contents; cart_start has to follow for the machine to see the
// cartridge gone.
void cart_remove(void)
{
	drop_displaced();
	unmap();
	release_image();
	cart_type = 0;
}

// The plain sum of the bytes. Even 1 MB of 0xFF gives 267386880, far below the 32-bit limit.
uint32_t cart_checksum(const uint8_t *data, int length)
{
	uint32_t sum = 0;
	for (int i = 0; i < length; i++)
		sum += data[i];
	return sum;
}

// The same types that have a case in start_5200; the two lists must change together.
int cart_is_5200_type(int type)
{
	return type == 4 || type == 6 || type == 7 || type == 16 || type == 19 || type == 20;
}

void cart_start(void)
{
	unmap();
	// a type larger than its image would map past the image's end; a larger image maps
	// the part the type covers
	if (cart_type < 0 || cart_type >= CART_TYPE_COUNT ||
	    (cart_type != 0 && (cart_image == nullptr || image_size < (size_t)cart_type_kb[cart_type] * 1024))) {
		log_print("Cartridge type %d does not fit the %zu KB image: cartridge removed", cart_type,
		          image_size / 1024);
		cart_remove();
	}
	mapped_type = cart_type;
	mapped_size = (size_t)cart_type_kb[cart_type] * 1024;
	if (machine_type == MACHINE_TYPE_5200) {
		mark_windows(MEM_ATTR_ROM);
		start_5200();
	} else {
		start_computer();
		rules = &TYPE_RULES[mapped_type];
	}
	if (mapped_type == window_type()) {
		mark_windows(MEM_ATTR_HARDWARE);
		mem_cart_bank_windows = 1;
	} else
		unmark_windows();
}

static bool is_rtime_address(uint16_t address)
{
	return rtime_enabled && (address == 0xD5B8 || address == 0xD5B9);
}

// The clock's two addresses take precedence over the cartridge. Elsewhere the read acts as a
// switch and returns 0xFF.
uint8_t cart_read_d5xx(uint16_t address)
{
	if (is_rtime_address(address))
		return rtime_read_register();
	rules->access(address);
	return 0xFF;
}

void cart_write_d5xx(uint16_t address, uint8_t value)
{
	if (is_rtime_address(address))
		rtime_write_register(value);
	else
		rules->write(address, value);
}

void cart_access_d5xx(uint16_t address)
{
	rules->access(address);
}

// Every access copies, also for the bank already shown.
void cart_switch_bank_8000(uint16_t address)
{
	// For the base $8000, $8FF8 gives n = 2 and shows the 4 KB at 0x2000; addresses outside the
	// four give an n that is rejected.
	int n = address - (window_base() + 0x0FF6);
	if (mapped_type == window_type() && n >= 0 && n <= 3)
		copy(window_base(), (size_t)n * 0x1000, 0x1000);
}

void cart_switch_bank_9000(uint16_t address)
{
	// The second window draws on the second 16 KB of the image: $9FF7 gives n = 1 and offset
	// 0x5000.
	int n = address - (window_base() + 0x1FF6);
	if (mapped_type == window_type() && n >= 0 && n <= 3)
		copy((uint16_t)(window_base() + 0x1000), 0x4000 + (size_t)n * 0x1000, 0x1000);
}

// Bit 7 means off; otherwise both areas change together, bank 3 starting at 0xC000 in the image.
void cart_map_16k_bank(int bank)
{
	if (bank == cart_bank)
		return;
	if (bank & 0x80)
		both_off();
	else {
		mem_enable_cart_8000();
		mem_enable_cart_a000();
		copy(0x8000, (size_t)bank * 0x4000, 0x4000);
	}
	cart_bank = bank;
}

void cart_map_8k_bank_8000(int bank, int fixed_offset)
{
	if (bank == cart_bank)
		return;
	if (bank & 0x80)
		both_off();
	else {
		// Must be worked out before cart_bank is overwritten. Between two shown banks $A000
		// already holds the fixed part, but after off it needs copying again: on type 33, 0x80
		// followed by 0x02 copies 0x4000 to $8000 and 0x6000 to $A000.
		bool back = cart_bank == CART_BANK_UNKNOWN || (cart_bank & 0x80) != 0;  // from off
		map_8000((size_t)bank * 0x2000);
		mem_enable_cart_a000();
		if (back)
			copy(0xA000, (size_t)fixed_offset, 0x2000);
	}
	cart_bank = bank;
}

// Bit 3 means off and the low three bits count banks backwards: $D570 shows bank 7 and $D577 bank
// 0.
void cart_map_8k_bank_a000(int value)
{
	if (value == cart_bank)
		return;
	if (value & 0x08)
		mem_disable_cart_a000();
	else
		map_a000((size_t)(~value & 7) * 0x2000);
	cart_bank = value;
}

void cart_map_4k_bank_a000(int bank, int fixed_offset)
{
	if (bank == cart_bank)
		return;
	if (bank < 0)
		mem_disable_cart_a000();
	else {
		bool back = cart_bank < 0;  // off, or unknown after a state load
		mem_enable_cart_a000();
		copy(0xA000, (size_t)bank * 0x1000, 0x1000);
		if (back)
			copy(0xB000, (size_t)fixed_offset, 0x1000);
	}
	cart_bank = bank;
}

void cart_save_state(void)
{
	// A save starts every load (the backup of the running machine): what a failed load
	// needs to put back beside that backup is taken here.
	drop_displaced();
	saved.type = cart_type;
	saved.mapped = mapped_type;
	saved.bank = cart_bank;
	saved.windows = mem_cart_bank_windows;
	saved.area_8000 = mem_cart_8000_enabled;

	// The name follows only for a type other than 0, and cart_load_state reads by the same rule to
	// stay in step with the file.
	const int32_t type = cart_type;
	state_save_ints(&type, 1);
	if (type != 0)
		state_save_fname(cart_file_name);
}

void cart_load_state(void)
{
	int32_t type = 0;
	char name[UTIL_PATH_MAX] = "";
	state_load_ints(&type, 1);
	if (type != 0)
		state_load_fname(name);
	if (state_restoring()) {
		put_back();
		return;
	}
	if (!state_reading())
		return;
	if (type == 0) {
		// the machine was saved without a cartridge: one left in would boot at the next
		// cold start and be saved with this machine
		if (cart_image != nullptr || cart_type != 0) {
			displace();
			cart_type = 0;
			cart_start();
		}
		return;
	}

	if (type < 1 || type >= CART_TYPE_COUNT) {
		state_report_invalid("cartridge type", type);
		return;
	}
	if (name[0] == '\0')
		return;  // names no image: nothing to insert
	Image image;
	Reason why;
	char line[sizeof why + 64];
	int result = read_image(name, image, why);
	if (refused(result))
		snprintf(line, sizeof line, "The state file's cartridge cannot be inserted: %s", why);
	else if (image.size < (size_t)cart_type_kb[type] * 1024)
		snprintf(line, sizeof line, "Cartridge %s does not fit the state file's %s", name, cart_type_names[type]);
	else
		line[0] = '\0';
	if (line[0] != '\0') {
		state_report_failure(line);
		return;
	}
	if (result == BAD_CHECKSUM)
		log_print("Warning: bad CART checksum in %s", name);

	displace();
	install(image, name);
	cart_type = type;
	cart_start();
	cart_bank = CART_BANK_UNKNOWN;
}

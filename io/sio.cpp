/*
 * Holds disk images for the emulated drives in parallel arrays indexed by unit, and answers sector
 * reads and writes, formatting, status and density requests on them. Mounting opens a file,
 * unpacks it if it is compressed, works out where its sectors lie and fills the arrays. Reads and
 * writes then pass through check_drive and find their place with sio_locate_sector. Functions that
 * take a drive count from 1, those that take a unit count from 0. While binload_loading is set,
 * reads and status are answered for the program loader instead of from an image.
 */
#include "io/sio.h"

#include <cstring>

#include "core/log.h"
#include "core/util.h"
#include "io/binload.h"
#include "io/compfile.h"

int sio_patch_enabled = 1;

int sio_drive_status[SIO_MAX_DRIVES];
char sio_drive_names[SIO_MAX_DRIVES][SIO_NAME_SIZE];
// Null when the drive holds no image. The stream belongs to this table from a successful mount
// until detach or sio_init closes it.
FILE *sio_drive_files[SIO_MAX_DRIVES];
int sio_header_size[SIO_MAX_DRIVES];
int sio_boot_layout[SIO_MAX_DRIVES];
int sio_sector_count[SIO_MAX_DRIVES];
int sio_sector_size[SIO_MAX_DRIVES];
// The density last asked for, which starts as the image's own. Status reports from these two
// arrays, while sector access uses the image's geometry above.
int sio_percom_sector_count[SIO_MAX_DRIVES];
int sio_percom_sector_size[SIO_MAX_DRIVES];
// Raised by check_drive when an operation starts and cleared only on success, so an early error
// return leaves it set for the status frame to report.
int sio_op_failed[SIO_MAX_DRIVES];

int sio_led_frames = 0;
int sio_led_drive = 0;
int sio_led_writing = 0;
int sio_led_sector = 0;

namespace {

const int ATR_HEADER_SIZE = 16;
// Raw images of this length and more hold 256-byte sectors (1040 x 128 + 1).
const long RAW_DOUBLE_DENSITY_LENGTH = 133121;
// Sector numbers on the bus have 16 bits; a header claiming more addresses no more.
const uint32_t MAX_SECTORS = 65535;

bool valid_unit(int unit)
{
	return unit >= 0 && unit < SIO_MAX_DRIVES;
}

void set_name(int unit, const char *name)
{
	util_strlcpy(sio_drive_names[unit], name, SIO_NAME_SIZE);
}

// Close the image and leave the drive empty.
void detach(int unit)
{
	// Returning here keeps the status and name of a drive without an image, so a drive that is off
	// stays off when it is detached again.
	if (sio_drive_files[unit] == nullptr)
		return;
	fclose(sio_drive_files[unit]);
	sio_drive_files[unit] = nullptr;
	sio_drive_status[unit] = SIO_DRIVE_NO_DISK;
	set_name(unit, "Empty");
}

bool read_exact(FILE *f, long offset, uint8_t *buffer, size_t n)
{
	return fseek(f, offset, SEEK_SET) == 0 && fread(buffer, 1, n, f) == n;
}

bool all_zero(const uint8_t *p, size_t n)
{
	for (size_t i = 0; i < n; i++)
		if (p[i] != 0)
			return false;
	return true;
}

// Unpack into an anonymous temporary file and read its first 16 bytes; null on failure.
FILE *unpack_gzip(const char *path, uint8_t *header)
{
	FILE *tmp = tmpfile();
	if (tmp == nullptr)
		return nullptr;
	// The temporary file vanishes when it is closed, so anything written to it would be lost;
	// open_image therefore mounts unpacked images read-only.
	if (!compfile_inflate_to_file(path, tmp) || !read_exact(tmp, 0, header, 16)) {
		fclose(tmp);
		return nullptr;
	}
	return tmp;
}

// The caller still owns source and closes it. The header buffer is refilled from the unpacked ATR
// data, because read_geometry must see that signature and not the DCM one.
FILE *unpack_dcm(FILE *source, uint8_t *header)
{
	FILE *tmp = tmpfile();
	if (tmp == nullptr)
		return nullptr;
	rewind(source);
	if (!compfile_dcm_to_atr(source, tmp) || fflush(tmp) != 0 || !read_exact(tmp, 0, header, 16)) {
		fclose(tmp);
		return nullptr;
	}
	return tmp;
}

// Where an image's sectors lie, as the drive keeps it.
struct Geometry {
	int header_size = 0;
	int boot_layout = SIO_BOOT_LAYOUT_PACKED;
	int sector_count = 0;
	int sector_size = 128;
};

// Geometry from the first 16 bytes and the file itself; false when it cannot be used.
bool read_geometry(FILE *f, const uint8_t *header, Geometry &g, int *mode)
{
	if (header[0] == 0x96 && header[1] == 0x02) {
		g.header_size = ATR_HEADER_SIZE;
		int size = header[4] | (header[5] << 8);
		if (size != 128 && size != 256)
			return false;
		if (header[15] != 0)
			*mode = SIO_DRIVE_READ_ONLY;
		// The image length in 16-byte paragraphs, scattered over four header bytes. Eight
		// paragraphs make one 128-byte unit: 5760 paragraphs are 720 units, or 720 single density
		// sectors.
		uint32_t paragraphs = (uint32_t)header[2] | ((uint32_t)header[3] << 8) |
		                      ((uint32_t)header[6] << 16) | ((uint32_t)header[7] << 24);
		uint32_t units = paragraphs / 8;
		g.sector_size = size;
		if (size == 128) {
			g.sector_count = (int)(units < MAX_SECTORS ? units : MAX_SECTORS);
		} else if (units & 1) {
			// An odd count means three packed boot sectors of one unit each, with two units for
			// each later sector. 720 sectors take 3 + 717 x 2 = 1437 units, and (1437 + 3) / 2
			// gives 720 again.
			uint32_t count = (units + 3) / 2;
			g.sector_count = (int)(count < MAX_SECTORS ? count : MAX_SECTORS);
		} else {
			// An even count means the boot area takes 768 bytes. Offset 400 is byte 384 of that
			// area: if the rest is zero, the boot sectors sit together in front of padding,
			// otherwise each has a 256-byte slot of its own.
			uint8_t probe[384];
			if (!read_exact(f, 400, probe, sizeof probe))
				return false;
			g.boot_layout = all_zero(probe, sizeof probe) ? SIO_BOOT_LAYOUT_PADDED : SIO_BOOT_LAYOUT_SLOTS;
			uint32_t count = units / 2;
			g.sector_count = (int)(count < MAX_SECTORS ? count : MAX_SECTORS);
		}
		return true;
	}
	long length = util_file_length(f);
	if (length < 0)
		return false;
	long count;
	if (length < RAW_DOUBLE_DENSITY_LENGTH) {
		g.sector_size = 128;
		count = length / 128;
	} else {
		g.sector_size = 256;
		if (length % 256 == 0) {
			g.boot_layout = SIO_BOOT_LAYOUT_SLOTS;
			count = length / 256;
		} else {
			// The three short boot sectors lack 384 bytes of full size, so adding them back gives
			// the count: (183936 + 384) / 256 = 720.
			count = (length + 384) / 256;
		}
	}
	g.sector_count = (int)(count < (long)MAX_SECTORS ? count : (long)MAX_SECTORS);
	return true;
}

// The image at path opened as a drive reads it, with its geometry and mode; null when it
// cannot be used (every stream of the attempt closed).
FILE *open_image(const char *path, int read_only, Geometry &g, int *mode)
{
	*mode = SIO_DRIVE_READ_WRITE;
	FILE *f = nullptr;
	// Opening for update neither creates nor truncates the file. If the host refuses it, the image
	// is still tried for reading only.
	if (!read_only)
		f = fopen(path, "rb+");
	if (f == nullptr) {
		f = fopen(path, "rb");
		*mode = SIO_DRIVE_READ_ONLY;
	}
	if (f == nullptr)
		return nullptr;

	uint8_t header[16];
	if (fread(header, 1, 16, f) != 16) {
		fclose(f);
		return nullptr;
	}
	if (header[0] == 0x1F && header[1] == 0x8B) {
		fclose(f);
		f = unpack_gzip(path, header);
		*mode = SIO_DRIVE_READ_ONLY;
	} else if (header[0] == 0xF9 || header[0] == 0xFA) {
		// Unlike the gzip case, this reads from the stream already open, so that stream is closed
		// only afterwards. A failed unpack leaves f null for the test below.
		FILE *tmp = unpack_dcm(f, header);
		fclose(f);
		f = tmp;
		*mode = SIO_DRIVE_READ_ONLY;
	}
	if (f == nullptr)
		return nullptr;
	if (!read_geometry(f, header, g, mode)) {
		fclose(f);
		return nullptr;
	}
	return f;
}

// Common checks of read, write and format: -1 to go on, else the result.
int check_drive(int unit, bool writing, int sector, bool check_sector)
{
	// Assume failure; the caller clears the flag once its work is complete.
	sio_op_failed[unit] = 1;
	if (sio_drive_status[unit] == SIO_DRIVE_OFF)
		return SIO_RESULT_NONE;
	if (sio_drive_files[unit] == nullptr)
		return SIO_RESULT_NAK;
	if (writing && sio_drive_status[unit] != SIO_DRIVE_READ_WRITE)
		return SIO_RESULT_ERROR;
	if (check_sector && (sector < 1 || sector > sio_sector_count[unit]))
		return SIO_RESULT_ERROR;
	return -1;
}

void show_activity(int unit, int sector, int writing)
{
	sio_led_writing = writing;
	sio_led_sector = sector;
	sio_led_frames = 1;
	sio_led_drive = unit + 1;
}

// A count of zero writes nothing and succeeds, which formatting relies on for disks of three
// sectors or fewer.
bool write_zeros(FILE *f, long n)
{
	static const uint8_t zeros[256] = {};
	while (n > 0) {
		size_t chunk = n < 256 ? (size_t)n : 256;
		if (fwrite(zeros, 1, chunk, f) != chunk)
			return false;
		n -= (long)chunk;
	}
	return true;
}

// The name array also holds the placeholders of drives without an image, so they must be told
// apart from paths.
bool is_image_name(const char *name)
{
	return strcmp(name, "None") != 0 && strcmp(name, "Off") != 0 && strcmp(name, "Empty") != 0;
}

} // namespace

void sio_init(int *, char **)
{
	for (int unit = 0; unit < SIO_MAX_DRIVES; unit++) {
		// Closing leftover streams lets this run again without leaking them.
		if (sio_drive_files[unit] != nullptr)
			fclose(sio_drive_files[unit]);
		sio_drive_files[unit] = nullptr;
		sio_drive_status[unit] = SIO_DRIVE_OFF;
		set_name(unit, "Off");
		sio_header_size[unit] = 0;
		sio_boot_layout[unit] = SIO_BOOT_LAYOUT_PACKED;
		sio_sector_count[unit] = 0;
		sio_sector_size[unit] = 128;
		sio_percom_sector_count[unit] = 720;
		sio_percom_sector_size[unit] = 128;
		sio_op_failed[unit] = 0;
	}
	sio_bus_state = SIO_BUS_IDLE;
	sio_command_index = 0;
	sio_frame_length = 0;
	sio_frame_pos = 0;
	sio_boot_delay = 0;
	sio_boot_delay_line = 0;
}

void sio_exit(void)
{
	for (int unit = 0; unit < SIO_MAX_DRIVES; unit++)
		detach(unit);
}

// Returns 1 on success. Overlong paths are refused rather than cut, because formatting and
// rotation reopen the image by its stored name.
int sio_mount(int drive, const char *path, int read_only)
{
	if (drive < 1 || drive > SIO_MAX_DRIVES || path == nullptr || strlen(path) >= SIO_NAME_SIZE)
		return 0;
	int unit = drive - 1;
	// The old disk goes first, so a failed mount leaves the drive empty. This also overwrites the
	// stored name, so path must not point into sio_drive_names; callers that reuse a name copy it
	// beforehand.
	detach(unit);

	Geometry g;
	int mode;
	FILE *f = open_image(path, read_only, g, &mode);
	if (f == nullptr)
		return 0;
	sio_header_size[unit] = g.header_size;
	sio_boot_layout[unit] = g.boot_layout;
	sio_sector_count[unit] = g.sector_count;
	sio_sector_size[unit] = g.sector_size;
	sio_percom_sector_count[unit] = g.sector_count;
	sio_percom_sector_size[unit] = g.sector_size;
	set_name(unit, path);
	sio_drive_status[unit] = mode;
	sio_drive_files[unit] = f;
	sio_op_failed[unit] = 0;
	return 1;
}

// Goes through the same opening steps as a mount, including any unpacking, but leaves the drive
// tables untouched.
int sio_check_image(const char *path)
{
	if (path == nullptr || strlen(path) >= SIO_NAME_SIZE)
		return 0;
	Geometry g;
	int mode;
	FILE *f = open_image(path, 1, g, &mode);
	if (f == nullptr)
		return 0;
	fclose(f);
	return 1;
}

void sio_dismount(int drive)
{
	if (drive >= 1 && drive <= SIO_MAX_DRIVES)
		detach(drive - 1);
}

void sio_disable_drive(int drive)
{
	if (drive < 1 || drive > SIO_MAX_DRIVES)
		return;
	detach(drive - 1);
	// Set after detach, which would mark a drive that held a disk as merely empty.
	sio_drive_status[drive - 1] = SIO_DRIVE_OFF;
	set_name(drive - 1, "Off");
}

// Moves each image one drive down and drive 1's image to the highest drive that held one. Images
// in drives 1, 2 and 3 end up in 3, 1 and 2. All drives are emptied before the first remount; the
// result is 0 if any remount fails.
int sio_rotate_disks(void)
{
	static char names[SIO_MAX_DRIVES][SIO_NAME_SIZE];
	bool image[SIO_MAX_DRIVES];
	for (int unit = 0; unit < SIO_MAX_DRIVES; unit++) {
		memcpy(names[unit], sio_drive_names[unit], SIO_NAME_SIZE);
		image[unit] = is_image_name(names[unit]);
		detach(unit);
	}
	int ok = 1;
	for (int drive = 1; drive < SIO_MAX_DRIVES; drive++)
		if (image[drive] && !sio_mount(drive, names[drive], 0))
			ok = 0;
	// The highest occupied drive receives nothing in the loop above, since the drive after it had
	// no image, so drive 1's disk cannot displace another. If drive 1 held the only image, it
	// returns there.
	int highest = 0;
	for (int drive = SIO_MAX_DRIVES; drive >= 2 && highest == 0; drive--)
		if (image[drive - 1])
			highest = drive;
	if (image[0] && !sio_mount(highest != 0 ? highest : 1, names[0], 0))
		ok = 0;
	return ok;
}

// Sectors 1 to 3 are always 128 bytes long; only their spacing depends on the layout. With a
// 16-byte header, sector 2 lies at 272 in slots and at 144 otherwise; sector 4 lies at 400 when
// packed and at 784 in the other two layouts. The sector range is the caller's to check, and
// either output pointer may be null.
void sio_locate_sector(int unit, int sector, int *size_out, long *offset_out)
{
	int size;
	long offset;
	if (binload_loading) {
		size = 128;
		offset = 0;
	} else if (sector < 4) {
		size = 128;
		long slot = sio_boot_layout[unit] == SIO_BOOT_LAYOUT_SLOTS ? 256 : 128;
		offset = sio_header_size[unit] + (long)(sector - 1) * slot;
	} else {
		size = sio_sector_size[unit];
		long boot = sio_boot_layout[unit] == SIO_BOOT_LAYOUT_PACKED ? 384 : 768;
		offset = sio_header_size[unit] + (long)(sector - 4) * size + boot;
	}
	if (size_out != nullptr)
		*size_out = size;
	if (offset_out != nullptr)
		*offset_out = offset;
}

// The buffer needs room for the image's sector size, up to 256 bytes, even for a failed read,
// since the missing part is zeroed.
int sio_read_sector(int unit, int sector, uint8_t *buffer)
{
	if (binload_loading)
		return binload_make_boot_sector(buffer);
	if (!valid_unit(unit))
		return SIO_RESULT_NONE;
	int result = check_drive(unit, false, sector, true);
	if (result >= 0)
		return result;
	show_activity(unit, sector, 0);
	int size;
	long offset;
	sio_locate_sector(unit, sector, &size, &offset);
	FILE *f = sio_drive_files[unit];
	size_t got = 0;
	if (fseek(f, offset, SEEK_SET) == 0)
		got = fread(buffer, 1, (size_t)size, f);
	// a truncated image gives zeros past its end, never stale buffer contents
	if (got < (size_t)size) {
		memset(buffer + got, 0, (size_t)size - got);
		return SIO_RESULT_ERROR;
	}
	sio_op_failed[unit] = 0;
	return SIO_RESULT_COMPLETE;
}

int sio_write_sector(int unit, int sector, const uint8_t *buffer)
{
	if (!valid_unit(unit))
		return SIO_RESULT_NONE;
	int result = check_drive(unit, true, sector, true);
	if (result >= 0)
		return result;
	// while the loader serves its boot record every sector maps onto the header
	if (binload_loading)
		return SIO_RESULT_ERROR;
	show_activity(unit, sector, 1);
	int size;
	long offset;
	sio_locate_sector(unit, sector, &size, &offset);
	FILE *f = sio_drive_files[unit];
	// The seek also satisfies C's rule that a stream open for update be repositioned between
	// reading and writing. The flush makes a host write error show up in this sector's result.
	if (fseek(f, offset, SEEK_SET) != 0 || fwrite(buffer, 1, (size_t)size, f) != (size_t)size ||
	    fflush(f) != 0)
		return SIO_RESULT_ERROR;
	sio_op_failed[unit] = 0;
	return SIO_RESULT_COMPLETE;
}

// Rebuilds the image file from nothing with the requested geometry, then mounts it again. The old
// contents are lost once the file is reopened, and a failure from there on leaves the drive empty.
int sio_format_disk(int unit, uint8_t *buffer, int sector_size, int sector_count)
{
	if (!valid_unit(unit))
		return SIO_RESULT_NONE;
	int result = check_drive(unit, true, 0, false);
	if (result >= 0)
		return result;
	if ((sector_size != 128 && sector_size != 256) || sector_count < 1 || sector_count > 65535)
		return SIO_RESULT_ERROR;

	static char path[SIO_NAME_SIZE];
	memcpy(path, sio_drive_names[unit], SIO_NAME_SIZE);
	int header_size = sio_header_size[unit];
	int layout = sio_boot_layout[unit];
	// Wide boot slots are kept only if the old image had them and the new sectors are 256 bytes;
	// otherwise the boot sectors are packed.
	long slot = (sector_size == 256 && layout != SIO_BOOT_LAYOUT_PACKED) ? 256 : 128;
	int boot = sector_count < 3 ? sector_count : 3;

	detach(unit);
	FILE *f = fopen(path, "wb");
	if (f == nullptr) {
		log_print("FormatDisk: failed to open %s for writing", path);
		return SIO_RESULT_ERROR;
	}
	bool ok = true;
	if (header_size == ATR_HEADER_SIZE) {
		// The inverse of the count in read_geometry: 720 packed sectors of 256 bytes give (717 x
		// 256 + 384) / 16 = 11496 paragraphs, which is 1437 units. The header bytes not set here
		// stay zero, so the remount does not see the read-only mark.
		uint32_t paragraphs = (uint32_t)(((long)(sector_count - boot) * sector_size + boot * slot) / 16);
		uint8_t header[16] = {0x96, 0x02};
		header[2] = (uint8_t)paragraphs;
		header[3] = (uint8_t)(paragraphs >> 8);
		header[4] = (uint8_t)sector_size;
		header[5] = (uint8_t)(sector_size >> 8);
		header[6] = (uint8_t)(paragraphs >> 16);
		header[7] = (uint8_t)(paragraphs >> 24);
		ok = fwrite(header, 1, 16, f) == 16;
	}
	ok = ok && write_zeros(f, boot * slot) && write_zeros(f, (long)(sector_count - boot) * sector_size);
	// Closing writes out buffered data, so a full host disk may only be noticed here.
	if (fclose(f) != 0)
		ok = false;
	// the remount must succeed or the drive would answer for an image it does not hold
	if (!ok || !sio_mount(unit + 1, path, 0))
		return SIO_RESULT_ERROR;
	// A blank boot area is all zero, so the mount has just taken it for the padded layout; put
	// back the one the disk had.
	if (slot == 256)
		sio_boot_layout[unit] = layout;

	memset(buffer, 0xFF, (size_t)sector_size);
	sio_op_failed[unit] = 0;
	return SIO_RESULT_COMPLETE;
}

int sio_get_drive_status(int unit, uint8_t *frame)
{
	if (binload_loading) {
		frame[0] = 0x18;
		frame[1] = 0xFF;
		frame[2] = 0x01;
		frame[3] = 0x00;
		return SIO_RESULT_COMPLETE;
	}
	if (!valid_unit(unit) || sio_drive_status[unit] == SIO_DRIVE_OFF)
		return SIO_RESULT_NONE;
	// The flags add up: a read-only image with 256-byte sectors after a failed operation gives
	// 0x14 + 0x08 + 0x20 = 0x3C. Reading the status does not clear the failure flag.
	uint8_t b = sio_op_failed[unit] ? 0x14 : 0x10;
	if (sio_drive_status[unit] == SIO_DRIVE_READ_ONLY)
		b |= 0x08;
	if (sio_percom_sector_size[unit] == 256)
		b |= 0x20;
	if (sio_percom_sector_count[unit] == 1040)
		b |= 0x80;
	frame[0] = b;
	// A drive that is on but empty still answers, and this byte tells the two cases apart.
	frame[1] = sio_drive_files[unit] != nullptr ? 0xFF : 0x7F;
	frame[2] = 0x01;
	frame[3] = 0x00;
	return SIO_RESULT_COMPLETE;
}

int sio_get_percom_block(int unit, uint8_t *block)
{
	if (!valid_unit(unit) || sio_drive_status[unit] == SIO_DRIVE_OFF)
		return SIO_RESULT_NONE;
	int count = sio_sector_count[unit];
	int size = sio_sector_size[unit];
	int tracks = 1, sides = 1, per_track = count;
	// Splits the sector count into a plausible disk shape. 1040 gives 40 tracks of 26 on one side;
	// 1440 has 36 per track, so it becomes two sides of 18; 2880 has 72, which halves twice to 80
	// tracks, two sides of 18. A count not divisible by 40 is reported as one long track.
	if (count % 40 == 0) {
		tracks = 40;
		per_track = count / 40;
		if (per_track >= 27 && per_track % 2 == 0) {
			per_track /= 2;
			sides = 2;
			if (per_track >= 27 && per_track % 2 == 0) {
				per_track /= 2;
				tracks = 80;
			}
		}
	}
	block[0] = (uint8_t)tracks;
	block[1] = 1;
	// Multi-byte values in this block go high byte first, the reverse of the ATR header.
	block[2] = (uint8_t)(per_track >> 8);
	block[3] = (uint8_t)per_track;
	block[4] = (uint8_t)(sides - 1);
	block[5] = (size == 128 && count <= 720) ? 0 : 4;
	block[6] = (uint8_t)(size >> 8);
	block[7] = (uint8_t)size;
	block[8] = 0x01;
	block[9] = 0xC0;
	block[10] = 0;
	block[11] = 0;
	return SIO_RESULT_COMPLETE;
}

// Records the requested density without touching the image. An unsupported sector size keeps the
// previous one, and a total outside 1 to 65535 falls back to 720. For example, 40 tracks, one side
// and 26 sectors store 1040, which the status frame then flags.
int sio_set_percom_block(int unit, const uint8_t *block)
{
	if (!valid_unit(unit) || sio_drive_status[unit] == SIO_DRIVE_OFF)
		return SIO_RESULT_NONE;
	int size = (block[6] << 8) | block[7];
	if (size == 128 || size == 256)
		sio_percom_sector_size[unit] = size;
	// up to 255 x 256 x 65535: beyond 32 bits
	uint64_t count = (uint64_t)block[0] * (uint64_t)(block[4] + 1) * (uint64_t)((block[2] << 8) | block[3]);
	sio_percom_sector_count[unit] = (count >= 1 && count <= 65535) ? (int)count : 720;
	return SIO_RESULT_COMPLETE;
}

uint8_t sio_compute_checksum(const uint8_t *data, int length)
{
	unsigned sum = 0;
	for (int i = 0; i < length; i++) {
		sum += data[i];
		// The carry is added back in at the low end: 0xFF + 0x02 = 0x101 becomes 0x02. The sum is
		// at most 510 before folding, so one fold brings it back to 255 or less.
		if (sum > 255)
			sum = (sum & 0xFF) + (sum >> 8);
	}
	return (uint8_t)sum;
}

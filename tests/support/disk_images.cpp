/*
 * Builds disk images byte by byte in memory, and writes or compresses such bytes. sector_offset()
 * holds the layout rules, and make_disk() uses it both to size the image and to place each sector.
 * The make_disk() without a sector map numbers the sectors and passes them to the other one.
 */
#include "tests/support/disk_images.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <zlib.h>

#include "io/sio.h"

namespace fixture {

// Sector 300 (0x012C) starts with 2C 01 and goes on with 2C. The size must be at least 2.
Bytes numbered_sector(int sector, int size)
{
	Bytes b((size_t)size, (uint8_t)sector);
	b[0] = (uint8_t)sector;
	b[1] = (uint8_t)(sector >> 8);
	return b;
}

// The paragraph count is split in two: 5760 (0x1680) puts 80 16 in bytes 2-3 and zeros in bytes
// 6-7.
Bytes atr_header(int sector_size, unsigned long paragraphs, bool write_protected)
{
	Bytes h(16, 0);
	h[0] = 0x96;
	h[1] = 0x02;
	h[2] = (uint8_t)paragraphs;
	h[3] = (uint8_t)(paragraphs >> 8);
	h[4] = (uint8_t)sector_size;
	h[5] = (uint8_t)(sector_size >> 8);
	h[6] = (uint8_t)(paragraphs >> 16);
	h[7] = (uint8_t)(paragraphs >> 24);
	h[15] = write_protected ? 1 : 0;
	return h;
}

long sector_offset(const DiskGeometry &disk, int sector)
{
	long header = disk.atr ? 16 : 0;
	if (sector <= 3) {
		long slot = (disk.sector_size == 256 && disk.layout == SIO_BOOT_LAYOUT_SLOTS) ? 256 : 128;
		return header + (sector - 1) * slot;
	}
	// With 256-byte sectors in an ATR, sector 4 starts at 16 + 768 = 784, or at 16 + 384 = 400
	// when packed.
	long boot = (disk.sector_size == 256 && disk.layout != SIO_BOOT_LAYOUT_PACKED) ? 768 : 384;
	return header + boot + (long)(sector - 4) * disk.sector_size;
}

Bytes make_disk(const DiskGeometry &disk, const std::map<int, Bytes> &sectors)
{
	long data_end = sector_offset(disk, disk.sector_count + 1);
	if (disk.sector_count < 4)
		data_end = sector_offset(disk, 4) - (disk.sector_count < 3 ? (3 - disk.sector_count) * 128 : 0);
	Bytes image((size_t)data_end, 0);
	if (disk.atr) {
		Bytes header = atr_header(disk.sector_size, (unsigned long)(data_end - 16) / 16, disk.write_protected);
		std::copy(header.begin(), header.end(), image.begin());
	}
	for (const auto &[sector, data] : sectors) {
		long at = sector_offset(disk, sector);
		// Boot sectors take 128 bytes even on a 256-byte disk; longer data is cut, shorter data
		// leaves zeros behind it.
		size_t n = sector <= 3 ? 128 : (size_t)disk.sector_size;
		memcpy(image.data() + at, data.data(), n < data.size() ? n : data.size());
	}
	return image;
}

Bytes make_disk(const DiskGeometry &disk)
{
	std::map<int, Bytes> sectors;
	for (int s = 1; s <= disk.sector_count; s++)
		sectors[s] = numbered_sector(s, s <= 3 ? 128 : disk.sector_size);
	return make_disk(disk, sectors);
}

std::string write_bytes(const std::string &path, const Bytes &bytes)
{
	FILE *f = fopen(path.c_str(), "wb");
	if (f == nullptr)
		abort();
	if (!bytes.empty())
		fwrite(bytes.data(), 1, bytes.size(), f);
	fclose(f);
	return path;
}

Bytes gzip_bytes(const Bytes &data)
{
	z_stream z = {};
	// Adding 16 to the window bits asks zlib for a gzip wrapper.
	if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
		abort();
	Bytes out(deflateBound(&z, (uLong)data.size()) + 64);
	z.next_in = const_cast<Bytef *>(data.data());
	z.avail_in = (uInt)data.size();
	z.next_out = out.data();
	z.avail_out = (uInt)out.size();
	if (deflate(&z, Z_FINISH) != Z_STREAM_END)
		abort();
	out.resize(z.total_out);
	deflateEnd(&z);
	return out;
}

} // namespace fixture

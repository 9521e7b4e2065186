// Disk and tape images built in memory for the drive, bus and cassette tests.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fixture {

using Bytes = std::vector<uint8_t>;

// A sector that names itself: bytes 0-1 the sector number (low first), the rest its low byte.
Bytes numbered_sector(int sector, int size);

struct DiskGeometry {
	bool atr;          // false: raw (XFD)
	int sector_size;   // 128 or 256
	int sector_count;
	int layout;        // SIO_BOOT_LAYOUT_* for 256-byte sectors
	bool write_protected;
};

// An ATR header for paragraphs (16 bytes each) of data in sectors of sector_size bytes.
Bytes atr_header(int sector_size, unsigned long paragraphs, bool write_protected = false);
// Offset of a sector in an image of that shape (ATR header included).
long sector_offset(const DiskGeometry &disk, int sector);
// Every sector numbered, or the given sectors with the rest zero.
Bytes make_disk(const DiskGeometry &disk);
Bytes make_disk(const DiskGeometry &disk, const std::map<int, Bytes> &sectors);

std::string write_bytes(const std::string &path, const Bytes &bytes);
// A gzip file's bytes holding data.
Bytes gzip_bytes(const Bytes &data);

} // namespace fixture

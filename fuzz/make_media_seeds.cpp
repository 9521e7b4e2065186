// Writes the seed corpora of the disk, tape and cartridge fuzz targets: small valid
// images of every kind each loader takes.
#include <cstdio>
#include <string>

#include "io/sio.h"
#include "tests/support/cart_images.h"
#include "tests/support/disk_images.h"

using fixture::Bytes;

namespace {

// Lays out one CAS chunk: four id characters, the data length and aux as low-byte-first words,
// then the data itself. The length field keeps 16 bits, so data has to stay below 65536 bytes.
Bytes chunk(const char *id, unsigned aux, const Bytes &data)
{
	Bytes c = {(uint8_t)id[0], (uint8_t)id[1], (uint8_t)id[2], (uint8_t)id[3], (uint8_t)data.size(),
	           (uint8_t)(data.size() >> 8), (uint8_t)aux, (uint8_t)(aux >> 8)};
	c.insert(c.end(), data.begin(), data.end());
	return c;
}

} // namespace

int main(int argc, char **argv)
{
	if (argc != 4) {
		fprintf(stderr, "usage: %s DISK_DIRECTORY TAPE_DIRECTORY CARTRIDGE_DIRECTORY\n", argv[0]);
		return 2;
	}
	std::string disks = argv[1], tapes = argv[2], carts = argv[3];
	Bytes atr = fixture::make_disk({true, 128, 12, SIO_BOOT_LAYOUT_PACKED, false});
	Bytes dd = fixture::make_disk({true, 256, 8, SIO_BOOT_LAYOUT_SLOTS, false});
	Bytes dcm = {0xFA, 0x01, 0x02, 0x00, 0xC1, 0x02, 'x', 'y', 'z', 0xC6, 0x42, 1, 2, 3, 4, 5,
	             0x09, 0x00, 0x43, 3, 'a', 'b', 'c', 128, 7, 0x45, 0xFA, 0x81, 0x0C, 0x00, 0xC4, 100};
	dcm.resize(dcm.size() + 28, 0x33);
	dcm.push_back(0x45);
	fixture::write_bytes(disks + "/atr", atr);
	fixture::write_bytes(disks + "/atr-dd", dd);
	// The raw form is the same disk without the 16 bytes of its ATR header.
	fixture::write_bytes(disks + "/xfd", Bytes(atr.begin() + 16, atr.end()));
	fixture::write_bytes(disks + "/gz", fixture::gzip_bytes(atr));
	fixture::write_bytes(disks + "/dcm", dcm);

	// The first chunk's data is the description; for a data chunk aux is the gap before it in
	// milliseconds, so these two records follow pauses of 2000 and 250 ms.
	Bytes cas = chunk("FUJI", 0, {'t', 'a', 'p', 'e'});
	for (const Bytes &c : {chunk("baud", 600, {}), chunk("data", 2000, Bytes(132, 0x55)), chunk("data", 250, {1, 2, 3})})
		cas.insert(cas.end(), c.begin(), c.end());
	fixture::write_bytes(tapes + "/cas", cas);
	// 300 is no multiple of 128, so the loader makes two full blocks, a short one of 44 bytes and
	// the end-of-file record.
	fixture::write_bytes(tapes + "/raw", Bytes(300, 0xA5));

	// CART files of switching types (the last byte chooses the 5200 when its bit 7 is set)
	// and raw images, one of them ambiguous
	struct Cart {
		const char *name;
		int type;  // 0: raw
		int kb;
	} cartridges[] = {
		{"std8", 1, 8}, {"oss", 3, 16}, {"xegs32", 12, 32}, {"bounty", 18, 40}, {"bounty5200", 7, 40},
		{"atrax", 17, 128}, {"switchable64", 34, 64}, {"atarimax128", 41, 128}, {"raw4", 0, 4}, {"raw16", 0, 16},
	};
	for (const Cart &c : cartridges) {
		// Type 0 writes the numbered image bare, so the loader has just its size to go by.
		std::string image = fixture::numbered_cart_image(c.kb);
		std::string file = c.type ? fixture::cart_file(c.type, image) : image;
		if (c.type == 7)
			file.back() = (char)0x87;
		fixture::write_bytes(carts + "/" + c.name, Bytes(file.begin(), file.end()));
	}
	return 0;
}

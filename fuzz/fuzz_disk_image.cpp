// libFuzzer target for the disk image loaders: any bytes are mounted (ATR, raw, gzip,
// DCM) or refused; a mounted image answers every request without reading or writing
// outside its buffers.
#include <cstdint>
#include <initializer_list>

#include "fuzz/fuzz_input.h"
#include "io/sio.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	fuzz::make_input_file();
	sio_init(nullptr, nullptr);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	const char *input_path = fuzz::write_input(data, size);
	if (sio_mount(1, input_path, 1)) {
		uint8_t buffer[256];
		uint8_t frame[12];
		int count = sio_sector_count[0];
		for (int sector : {0, 1, 2, 3, 4, 5, count / 2, count - 1, count, count + 1})
			sio_read_sector(0, sector, buffer);
		sio_get_drive_status(0, frame);
		sio_get_percom_block(0, frame);
		sio_dismount(1);
	}
	return 0;
}

// libFuzzer target for the disk image loaders: any bytes are mounted (ATR, raw, gzip,
// DCM) or refused; a mounted image answers every request without reading or writing
// outside its buffers.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <unistd.h>

#include "io/sio.h"

namespace {

char input_path[] = "/tmp/korbelin-fuzz-disk-XXXXXX";

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	int fd = mkstemp(input_path);
	if (fd < 0)
		abort();
	close(fd);
	atexit([] { unlink(input_path); });
	sio_init(nullptr, nullptr);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	FILE *f = fopen(input_path, "wb");
	if (f == nullptr)
		abort();
	if (size > 0 && fwrite(data, 1, size, f) != size)
		abort();
	fclose(f);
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

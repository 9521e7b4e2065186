// libFuzzer target for the tape loader: any bytes are inserted as a tape (CAS or raw);
// whole records and the per-line playback then stay inside the record buffer.
#include <cstdint>

#include "fuzz/fuzz_input.h"
#include "io/cassette.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	fuzz::make_input_file();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	const char *input_path = fuzz::write_input(data, size);
	if (!cassette_insert(input_path))
		return 0;
	for (int i = 0; i < 64 && cassette_read_record() >= 0; i++)
		cassette_add_gap(i * 300);
	cassette_insert(input_path);
	cassette_set_motor(1);
	// jump the clock from byte to byte, reading the serial line on the way
	for (int i = 0; i < 4096; i++) {
		int delay = cassette_get_input_delay();
		if (delay <= 0)
			break;
		cassette_time += delay - 1;
		cassette_get_input_bit();
		cassette_run_scanline();
		cassette_get_byte();
	}
	cassette_set_motor(0);
	return 0;
}

// libFuzzer target for the program loader: any bytes are opened as a program; an
// accepted executable is read segment by segment (each INITAD routine returning at
// once) and a BASIC program is served through E: to its end.
#include <cstdint>

#include "core/cpu.h"
#include "core/machine.h"
#include "fuzz/fuzz_input.h"
#include "io/binload.h"
#include "io/edev.h"
#include "tests/support/headless_machine.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	fuzz::make_input_file();
	fixture::start_machine(MACHINE_TYPE_XLXE, 64);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	const char *input_path = fuzz::write_input(data, size);
	if (!binload_load_file(input_path))
		return 0;
	if (binload_loading) {
		// the boot record's escape, then the return from every routine it calls
		binload_load_segments();
		while (binload_file != nullptr) {
			cpu_reg_s = (uint8_t)(cpu_reg_s + 2);
			binload_load_segments();
		}
		return 0;
	}
	for (size_t i = 0; i <= size && binload_file != nullptr; i++) {
		edev_read_file();
		if (cpu_reg_y == 136)
			break;
	}
	edev_close_file();
	cpu_rts_hook = nullptr;
	return 0;
}

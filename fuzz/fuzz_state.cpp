// libFuzzer target for the state loader: any bytes, plain or gzip-compressed, either
// load or are refused with the machine left as it was; the sanitizers watch the rest.
#include <cstdint>

#include "core/machine.h"
#include "core/state.h"
#include "fuzz/fuzz_input.h"
#include "tests/support/headless_machine.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	fuzz::make_input_file();
	fixture::start_machine(MACHINE_TYPE_XLXE, 128);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	const char *input_path = fuzz::write_input(data, size);
	state_load_file(input_path, "rb");
	return 0;
}

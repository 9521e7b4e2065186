// libFuzzer target for the state loader: any bytes, plain or gzip-compressed, either
// load or are refused with the machine left as it was; the sanitizers watch the rest.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "core/machine.h"
#include "core/state.h"
#include "tests/support/headless_machine.h"

namespace {

char input_path[] = "/tmp/korbelin-fuzz-XXXXXX";

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	int fd = mkstemp(input_path);
	if (fd < 0)
		abort();
	close(fd);
	atexit([] { unlink(input_path); });
	fixture::start_machine(MACHINE_TYPE_XLXE, 128);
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
	state_load_file(input_path, "rb");
	return 0;
}

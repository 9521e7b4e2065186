// libFuzzer target for file type detection and the cartridge loader: any bytes are
// classified, then inserted as a cartridge on a computer or the 5200 (an ambiguous raw
// image gets whatever type the input names, fitting or not) and switched through the
// control page and the 40 KB windows with the input's bytes as addresses and values.
#include <cstdint>

#include "core/cart.h"
#include "core/machine.h"
#include "core/memory.h"
#include "fuzz/fuzz_input.h"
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
	machine_detect_file_type(input_path);

	uint8_t choice = size > 0 ? data[size - 1] : 0;
	cart_remove();
	machine_type = choice & 0x80 ? MACHINE_TYPE_5200 : MACHINE_TYPE_XLXE;
	machine_ram_kb = machine_type == MACHINE_TYPE_5200 ? 16 : 64;
	mem_init_machine();
	if (cart_insert(input_path) > 0) {
		cart_type = choice % CART_TYPE_COUNT;
		cart_start();
	}
	uint16_t windows = machine_type == MACHINE_TYPE_5200 ? 0x4FF6 : 0x8FF6;
	size_t n = size < 1024 ? size : 1024;
	for (size_t i = 0; i + 1 < n; i += 2) {
		uint16_t address = (uint16_t)(0xD500 | data[i]);
		cart_write_d5xx(address, data[i + 1]);
		cart_read_d5xx(address);
		machine_read_hardware((uint16_t)(windows + (data[i + 1] & 7)));
		machine_write_hardware((uint16_t)(windows + 0x1000 + (data[i] & 7)), 0);
	}
	machine_cold_start();
	return 0;
}

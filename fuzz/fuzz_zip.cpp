// libFuzzer target for the zip member search: any bytes are an archive searched with
// the game loaders' words; a member found is read whole.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/zip.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	fuzz::make_input_file();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	const char *path = fuzz::write_input(data, size);
	for (const char *words : {"rom.bin.atr", ".a52"}) {
		const char *name = zip_find_entry(path, words);
		if (name == nullptr)
			continue;
		if (strlen(name) >= ZIP_NAME_SIZE)
			abort();
		std::string member = name;
		std::vector<uint8_t> bytes;
		if (!zip_read_entry(path, member.c_str(), bytes) && !bytes.empty())
			abort();
	}
	return 0;
}

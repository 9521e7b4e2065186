// Writes the state loader's fuzz corpus into a directory: the uncompressed contents of
// valid states of several machines and the refused files the tests use.
#include <cstdio>
#include <string>

#include "core/machine.h"
#include "core/state.h"
#include "tests/support/headless_machine.h"

int main(int argc, char **argv)
{
	if (argc != 2) {
		fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
		return 2;
	}
	std::string dir = argv[1];
	struct Machine {
		const char *name;
		int type, ram_kb;
	} machines[] = {
		{"osb48", MACHINE_TYPE_OSB, 48}, {"xl16", MACHINE_TYPE_XLXE, 16}, {"xl64", MACHINE_TYPE_XLXE, 64},
		{"xe130", MACHINE_TYPE_XLXE, 128}, {"rambo320", MACHINE_TYPE_XLXE, 320},
		{"ext1088", MACHINE_TYPE_XLXE, 1088}, {"a5200", MACHINE_TYPE_5200, 16},
	};
	// Kept from the loop below, because the refused files are derived from these two valid states
	// and their section lists.
	std::string xl64, xe130;
	std::vector<size_t> xl64_sections, xe130_sections;
	for (const Machine &m : machines) {
		fixture::start_machine(m.type, m.ram_kb);
		std::string path = dir + "/valid-" + m.name;
		if (!state_save_file(path.c_str(), "wb", 1))
			return 1;
		// The save is compressed; it is replaced by its plain contents so that mutations reach the
		// state fields instead of mostly breaking the gzip stream.
		std::string content = fixture::gunzip(path);
		remove(path.c_str());
		FILE *f = fopen(path.c_str(), "wb");
		if (f == nullptr || fwrite(content.data(), 1, content.size(), f) != content.size())
			return 1;
		fclose(f);
		// The RAM size picks the base states, so one machine each may have 64 and 128 KB; a second
		// would replace the first. The sections are fetched before the next machine saves.
		if (m.ram_kb == 64) {
			xl64 = content;
			xl64_sections = fixture::last_save_sections();
		}
		if (m.ram_kb == 128) {
			xe130 = content;
			xe130_sections = fixture::last_save_sections();
		}
	}
	// Numbers the files from bad-0 and ends as their count for the closing message.
	int n = 0;
	for (const fixture::BadState &bad : fixture::bad_states(xl64, xl64_sections, xe130, xe130_sections)) {
		std::string path = dir + "/bad-" + std::to_string(n++);
		FILE *f = fopen(path.c_str(), "wb");
		if (f == nullptr || fwrite(bad.bytes.data(), 1, bad.bytes.size(), f) != bad.bytes.size())
			return 1;
		fclose(f);
	}
	printf("%zu valid and %d refused files in %s\n", sizeof machines / sizeof machines[0], n, dir.c_str());
	return 0;
}

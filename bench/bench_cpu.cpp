// Emulated processor speed: the functional-test image run to its end, repeatedly.
// Usage: bench_cpu [runs]. The last line is the emulated MHz.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "tests/support/cpu_fixture.h"
#include "tests/support/machine_fixture.h"

int main(int argc, char **argv)
{
	int runs = argc > 1 ? atoi(argv[1]) : 10;
	if (runs < 1)
		runs = 1;
	std::vector<uint8_t> image =
	    fixture::read_file(fixture::testdata_path("cpu/klaus/6502_functional_test.bin"));
	long long cycles = 0;
	auto start = std::chrono::steady_clock::now();
	for (int i = 0; i < runs; i++) {
		uint16_t trap = fixture::cpu_run_functional_test(image, &cycles);
		if (trap != 0x3469) {
			printf("functional test failed at %04X\n", trap);
			return 1;
		}
	}
	double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	printf("%d runs, %lld cycles in %.3f s\n", runs, cycles, seconds);
	printf("%.1f MHz\n", cycles / seconds / 1e6);
	return 0;
}

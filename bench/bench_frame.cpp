// Frames per second of the whole machine: the free OS and BASIC booted to READY,
// then frames run unthrottled with every frame drawn.
// Usage: bench_frame [frames]. The last line is the frames per second.
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/machine.h"
#include "tests/support/headless_machine.h"

static bool at_ready(const fixture::HeadlessMachine &m)
{
	for (std::string row : m.screen_text()) {
		for (char &c : row)
			c = (char)toupper((unsigned char)c);
		if (row.find("READY") != std::string::npos)
			return true;
	}
	return false;
}

int main(int argc, char **argv)
{
	int frames = argc > 1 ? atoi(argv[1]) : 3000;
	if (frames < 1)
		frames = 1;
	fixture::HeadlessMachine m(fixture::xl_with_free_roms(true));
	if (!m.run_until([&] { return at_ready(m); }, 1000)) {
		printf("the machine did not reach READY\n");
		return 1;
	}
	machine_refresh_ratio = 1;
	int drawn = 0;
	auto start = std::chrono::steady_clock::now();
	for (int i = 0; i < frames; i++) {
		m.run_frames(1);
		drawn += machine_frame_drawn != 0;
	}
	double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	double fps = frames / seconds;
	double real = machine_tv_mode == TV_MODE_PAL ? 1773447.0 / (312 * 114) : 1789790.0 / (262 * 114);
	printf("%d frames (%d drawn) in %.3f s, %.2f times real time\n", frames, drawn, seconds, fps / real);
	printf("%.0f frames per second\n", fps);
	return drawn == frames ? 0 : 1;
}

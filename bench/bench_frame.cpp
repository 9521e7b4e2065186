// Frames per second of the whole machine: the free OS and BASIC booted to READY, then
// frames run unthrottled with every frame drawn; once bare, once converting every frame
// to the device's 16-bit picture, once generating 44100 Hz sound for it, once with both.
// Usage: bench_frame [frames]. The last line is the frames per second with both.
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/machine.h"
#include "display/palette.h"
#include "display/screen.h"
#include "frontend/fe_blit.h"
#include "io/sound.h"
#include "tests/support/headless_machine.h"

namespace {

bool at_ready(const fixture::HeadlessMachine &m)
{
	for (std::string row : m.screen_text()) {
		for (char &c : row)
			c = (char)toupper((unsigned char)c);
		if (row.find("READY") != std::string::npos)
			return true;
	}
	return false;
}

// RGB565 as the device's screen maps the palette
void build_colours(uint16_t *colour16)
{
	for (int i = 0; i < 256; i++) {
		int32_t c = palette_current[i];
		colour16[i] = (uint16_t)(((c >> 19) & 0x1F) << 11 | ((c >> 10) & 0x3F) << 5 | ((c >> 3) & 0x1F));
	}
}

double run(fixture::HeadlessMachine &m, int frames, bool convert, bool sound, int *drawn)
{
	static uint16_t colour16[256];
	static std::vector<uint8_t> picture(400 * 240 * 2);
	static uint8_t samples[2 * 1024];
	build_colours(colour16);
	if (sound)
		sound_init(1789790, 44100, 1, 1);
	int owed = 0;  // samples per frame, spread by a running remainder
	*drawn = 0;
	auto start = std::chrono::steady_clock::now();
	for (int i = 0; i < frames; i++) {
		m.run_frames(1);
		*drawn += machine_frame_drawn != 0;
		if (convert)
			fe_convert_screen(screen_buffer, colour16, picture.data(), 800);
		if (sound) {
			owed += 44100 * 100;
			int n = owed / 5992;
			owed -= n * 5992;
			sound_fill_buffer(samples, n);
		}
	}
	return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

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
	double real = machine_tv_mode == TV_MODE_PAL ? 1773447.0 / (312 * 114) : 1789790.0 / (262 * 114);
	struct Run {
		const char *name;
		bool convert, sound;
	} runs[] = {{"bare", false, false}, {"converted", true, false}, {"with sound", false, true}, {"both", true, true}};
	double fps = 0, bare = 0, converted = 0, with_sound = 0;
	bool all_drawn = true;
	int warm_up;
	run(m, frames / 4 + 1, true, true, &warm_up);  // caches (and qemu's translations) warm
	for (const Run &r : runs) {
		int drawn;
		double seconds = run(m, frames, r.convert, r.sound, &drawn);
		all_drawn &= drawn == frames;
		fps = frames / seconds;
		printf("%-10s %d frames in %.3f s: %.0f frames per second, %.1f times real time\n", r.name, frames,
		       seconds, fps, fps / real);
		if (!r.convert && !r.sound)
			bare = seconds;
		else if (r.convert && !r.sound)
			converted = seconds;
		else if (!r.convert)
			with_sound = seconds;
	}
	printf("conversion %.1f %% and sound %.1f %% of a frame's time\n", 100 * (converted - bare) / converted,
	       100 * (with_sound - bare) / with_sound);
	printf("%.0f frames per second\n", fps);
	return all_drawn ? 0 : 1;
}

// Frames per second of the whole machine on two workloads: the free OS and BASIC idle at
// READY, and a game-like boot disk (tests/asm/bench_game.s: a full screen of mode E,
// players and missiles moving, a row rewritten and four tones every frame). Frames run
// unthrottled with every frame drawn; once bare, once converting every frame to the
// device's 16-bit picture, once generating 44100 Hz sound for it, once with both.
// Usage: bench_frame [frames]. The last line is the frames per second with both.
//        bench_frame frames ready|game bare|converted|sound|both: that run alone after a
//        fixed warm-up, for counting its instructions (scripts/device-cost.sh).
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/machine.h"
#include "display/palette.h"
#include "display/screen.h"
#include "frontend/fe_blit.h"
#include "io/sio.h"
#include "io/sound.h"
#include "tests/support/disk_images.h"
#include "tests/support/headless_machine.h"

namespace {

const uint16_t GAME_COUNTER = 0x0600;  // the game's frame count, a word

struct Parts {
	const char *name;
	bool convert, sound;
};
const Parts PARTS[] = {
	{"bare", false, false}, {"converted", true, false}, {"sound", false, true}, {"both", true, true}};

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

struct Workload {
	const char *name;
	std::unique_ptr<fixture::HeadlessMachine> machine;
	bool game;
};

// Sound is started before the cold start, so the channels the program sets up sound.
bool start(Workload &w)
{
	w.machine = std::make_unique<fixture::HeadlessMachine>(fixture::xl_with_free_roms(!w.game));
	fixture::HeadlessMachine &m = *w.machine;
	sound_init(1789790, 44100, 1, 1);
	if (w.game) {
		fixture::Bytes boot = fixture::read_file(fixture::asm_path("bench_game"));
		boot.resize((boot.size() + 127) / 128 * 128);
		fixture::DiskGeometry disk = {true, 128, 720, SIO_BOOT_LAYOUT_PACKED, false};
		std::map<int, fixture::Bytes> sectors;
		for (size_t s = 0; s * 128 < boot.size(); s++)
			sectors[(int)s + 1] = fixture::Bytes(boot.begin() + s * 128, boot.begin() + (s + 1) * 128);
		std::string path = fixture::write_bytes(m.home().file("game.atr"), fixture::make_disk(disk, sectors));
		if (sio_mount(1, path.c_str(), 1) != 1)
			return false;
	}
	machine_cold_start();
	if (w.game) {
		// running once the count moves
		if (!m.run_until([&] { return m.peek_word(GAME_COUNTER) >= 2; }, 1000))
			return false;
	} else if (!m.run_until([&] { return at_ready(m); }, 1000)) {
		return false;
	}
	machine_refresh_ratio = 1;
	return true;
}

struct Result {
	double seconds;
	bool all_drawn, counted, sounded;
};

Result run(Workload &w, int frames, const Parts &p)
{
	static uint16_t colour16[256];
	static std::vector<uint8_t> picture(400 * 240 * 2);
	static uint8_t samples[2 * 1024];
	build_colours(colour16);
	fixture::HeadlessMachine &m = *w.machine;
	uint16_t count = m.peek_word(GAME_COUNTER);
	int owed = 0;  // samples per frame, spread by a running remainder
	int drawn = 0;
	int16_t low = 0, high = 0;
	auto begin = std::chrono::steady_clock::now();
	for (int i = 0; i < frames; i++) {
		m.run_frames(1);
		drawn += machine_frame_drawn != 0;
		if (p.convert)
			fe_convert_screen(screen_buffer, colour16, picture.data(), 800);
		if (p.sound) {
			owed += 44100 * 100;
			int n = owed / 5992;
			owed -= n * 5992;
			sound_fill_buffer(samples, n);
			int16_t first;
			memcpy(&first, samples, 2);
			low = first < low ? first : low;
			high = first > high ? first : high;
		}
	}
	Result r;
	r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
	r.all_drawn = drawn == frames;
	r.counted = !w.game || (uint16_t)(m.peek_word(GAME_COUNTER) - count) == (uint16_t)frames;
	r.sounded = !w.game || !p.sound || frames < 30 || high - low > 256;
	return r;
}

bool check(const Workload &w, const Result &r)
{
	if (!r.all_drawn)
		printf("%s: not every frame was drawn\n", w.name);
	if (!r.counted)
		printf("%s: the program did not count every frame\n", w.name);
	if (!r.sounded)
		printf("%s: the tones did not sound\n", w.name);
	return r.all_drawn && r.counted && r.sounded;
}

} // namespace

int main(int argc, char **argv)
{
	int frames = argc > 1 ? atoi(argv[1]) : 3000;
	if (frames < 1)
		frames = 1;
	Workload workloads[] = {{"READY", nullptr, false}, {"game", nullptr, true}};
	double real = 1789790.0 / (262 * 114);

	if (argc > 3) {
		Workload *w = strcmp(argv[2], "ready") == 0 ? &workloads[0]
		              : strcmp(argv[2], "game") == 0 ? &workloads[1]
		                                             : nullptr;
		const Parts *p = nullptr;
		for (const Parts &q : PARTS)
			if (strcmp(argv[3], q.name) == 0)
				p = &q;
		if (w == nullptr || p == nullptr) {
			printf("usage: bench_frame [frames [ready|game bare|converted|sound|both]]\n");
			return 2;
		}
		if (!start(*w)) {
			printf("%s: the workload did not start\n", w->name);
			return 1;
		}
		run(*w, 60, *p);  // the same warm-up whatever the count, so that it cancels out
		Result r = run(*w, frames, *p);
		printf("%.0f frames per second\n", frames / r.seconds);
		return check(*w, r) ? 0 : 1;
	}

	bool ok = true;
	double fps[2] = {0, 0};
	for (int k = 0; k < 2; k++) {
		Workload &w = workloads[k];
		if (!start(w)) {
			printf("%s: the workload did not start\n", w.name);
			return 1;
		}
		run(w, frames / 4 + 1, PARTS[3]);  // caches (and qemu's translations) warm
		double seconds[4];
		for (int i = 0; i < 4; i++) {
			Result r = run(w, frames, PARTS[i]);
			ok &= check(w, r);
			seconds[i] = r.seconds;
			fps[k] = frames / r.seconds;
			printf("%-5s %-9s %d frames in %.3f s: %.0f frames per second, %.1f times real time\n", w.name,
			       PARTS[i].name, frames, r.seconds, fps[k], fps[k] / real);
		}
		printf("%s: conversion %.1f %% and sound %.1f %% of a frame's time\n", w.name,
		       100 * (seconds[1] - seconds[0]) / seconds[1], 100 * (seconds[2] - seconds[0]) / seconds[2]);
		w.machine.reset();
	}
	printf("%.0f frames per second at READY, %.0f in the game-like workload\n", fps[0], fps[1]);
	return ok ? 0 : 1;
}

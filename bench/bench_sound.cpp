// Share of a frame's time spent on sound: bare frames (processor, POKEY's scan lines)
// against the same frames with the synthesis producing 44100 Hz for them, with four
// busy channels (two tones, 17-bit noise and 4-bit noise) and volume-only clicks.
// Usage: bench_sound [frames]. The last line is the sound's share in percent.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/memory.h"
#include "display/antic.h"
#include "io/pokey.h"
#include "io/sound.h"
#include "tests/support/cpu_fixture.h"
#include "tests/support/machine_fixture.h"

static void setup(void)
{
	fixture::cpu_flat_machine(0x2000);
	memset(&mem_attrib[0xD200], MEM_ATTR_HARDWARE, 0x100);
	pokey_init(nullptr, nullptr);
	std::vector<unsigned char> code = fixture::read_file(fixture::asm_path("pokey_timer"));
	fixture::cpu_poke(0x0000, std::vector<uint8_t>(code.begin(), code.end()));
	mem_ram[0x80] = 0x00;
	mem_ram[0x81] = 0x40;  // timer 1 interrupts as well
	mem_ram[0x82] = 0xAA;
}

static double run(int frames, bool with_sound)
{
	setup();
	if (with_sound)
		sound_init(1789790, 44100, 1, 1);
	static uint8_t buffer[2 * 1024];
	auto start = std::chrono::steady_clock::now();
	int owed = 0;  // samples per frame: 44100 / 59.92, spread by a running remainder
	for (int f = 0; f < frames; f++) {
		if (f == 1 && with_sound) {
			pokey_write_register(0xD202, 0x31);
			pokey_write_register(0xD203, 0xA8);
			pokey_write_register(0xD204, 0x07);
			pokey_write_register(0xD205, 0x86);
			pokey_write_register(0xD206, 0x13);
			pokey_write_register(0xD207, 0xC4);
		}
		antic_run_frame(0);
		pokey_run_frame();
		if (with_sound) {
			pokey_write_register(0xD207, (uint8_t)(0x10 | (f & 0x0F)));
			pokey_write_register(0xD207, 0xC4);
			owed += 44100 * 100;
			int n = owed / 5992;
			owed -= n * 5992;
			sound_fill_buffer(buffer, n);
		}
	}
	return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int main(int argc, char **argv)
{
	int frames = argc > 1 ? atoi(argv[1]) : 3000;
	if (frames < 10)
		frames = 10;
	double bare = run(frames, false);
	double sound = run(frames, true);
	printf("%d frames: %.3f s without sound, %.3f s with sound at 44100 Hz\n", frames, bare, sound);
	printf("%.2f ms of sound per frame\n", (sound - bare) * 1000 / frames);
	printf("%.1f %%\n", 100.0 * (sound - bare) / sound);
	return 0;
}

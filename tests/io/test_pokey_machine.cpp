// POKEY and the sound synthesis driven by 6502 programs, scan line by scan line.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "core/cpu.h"
#include "core/machine.h"
#include "core/memory.h"
#include "display/antic.h"
#include "io/pokey.h"
#include "io/pokey_links.h"
#include "io/sound.h"
#include "tests/support/cpu_fixture.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/sound_measure.h"

namespace {

// A bare machine: RAM everywhere but POKEY's page, the program at 0x2000.
void load_program(const char *name, uint8_t audctl, uint8_t audf1, uint8_t audc1)
{
	fixture::cpu_flat_machine(0x2000);
	memset(&mem_attrib[0xD200], MEM_ATTR_HARDWARE, 0x100);
	pokey_init(nullptr, nullptr);
	std::vector<unsigned char> code = fixture::read_file(fixture::asm_path(name));
	ASSERT_FALSE(code.empty());
	fixture::cpu_poke(0x0000, std::vector<uint8_t>(code.begin(), code.end()));  // an image from 0
	mem_ram[0x80] = audctl;
	mem_ram[0x81] = audf1;
	mem_ram[0x82] = audc1;
}

void run_frame(void)
{
	antic_run_frame(0);
	pokey_run_frame();
}

TEST(PokeyProgram, TimerOneInterruptsPerFrameFollowTheClockFormula)
{
	struct { uint8_t audctl, audf1; } cases[] = {
		{0x00, 0x63}, {0x00, 0xFF}, {0x01, 0x09}, {0x01, 0x00}, {0x40, 0xC8}, {0x40, 0x00}, {0x00, 0x01},
	};
	for (auto c : cases) {
		load_program("pokey_timer", c.audctl, c.audf1, 0);
		run_frame();  // set-up
		int before = mem_ram[0x90] | mem_ram[0x91] << 8;
		const int frames = 10;
		for (int f = 0; f < frames; f++)
			run_frame();
		int count = (mem_ram[0x90] | mem_ram[0x91] << 8) - before;
		// periods in processor cycles from the POKEY clock: 1.79 MHz, 64 kHz (28) or 15 kHz (114)
		int period = (c.audctl & 0x40) ? c.audf1 + 4 : (c.audf1 + 1) * ((c.audctl & 1) ? 114 : 28);
		if (period < 114)
			period = 114;  // at most one a scan line
		double expect = frames * 262.0 * 114 / period;
		EXPECT_NEAR(count, expect, 1.0) << "AUDCTL " << int(c.audctl) << " AUDF1 " << int(c.audf1);
	}
}

TEST(PokeyProgram, PureToneFromAProgramMeasuresItsFrequency)
{
	for (uint8_t audf : {0x10, 0x3C, 0x80, 0xF0}) {
		load_program("pokey_timer", 0x00, audf, 0xAF);
		sound_init(1789790, 44100, 1, 1);
		std::vector<int16_t> s;
		std::vector<uint8_t> buf(2 * 735);
		for (int f = 0; f < 60; f++) {
			run_frame();
			sound_fill_buffer(buf.data(), 735);
			for (int i = 0; i < 735; i++) {
				int16_t v;
				memcpy(&v, &buf[2 * i], 2);
				s.push_back(v);
			}
		}
		double f = fixture::rising_crossings(s, 30 * 256, 44100, 1000).frequency;
		double expect = 1789790.0 / (2 * (audf + 1) * 28);
		EXPECT_NEAR(f, expect, expect * 0.01) << "AUDF1 " << int(audf);
	}
}

} // namespace

namespace {

TEST(PokeyProgram, VolumeOnlyWritesTimedByScanLinesKeepTheirFrequency)
{
	struct Case {
		uint8_t lines;
		uint32_t start;  // the emulated clock when the measurement starts
	} cases[] = {
		{5, 0}, {10, 0}, {31, 0},
		{10, 0x7FFFFFFFu - 10000},  // where a signed count would overflow
		{10, 0xFFFFFFFFu - 10000},  // where the clock wraps round
	};
	for (auto [lines, start] : cases) {
		fixture::cpu_flat_machine(0x2000);
		memset(&mem_attrib[0xD000], MEM_ATTR_HARDWARE, 0x800);
		pokey_init(nullptr, nullptr);
		std::vector<unsigned char> code = fixture::read_file(fixture::asm_path("pokey_volume"));
		fixture::cpu_poke(0x0000, std::vector<uint8_t>(code.begin(), code.end()));
		mem_ram[0x80] = lines;
		sound_init(1789790, 44100, 1, 0);
		uint32_t before = antic_cycle_total;
		antic_run_frame(0);
		ASSERT_NE(antic_cycle_total, before) << "the sound is timed by ANTIC's running cycle count";
		if (start != 0)
			antic_cycle_total = start;
		// the ring empty and timed from now, as a running audio device keeps it
		sound_ring_read[0] = sound_ring_write[0];
		sound_ring_total[0] = sound_ring_current[0] = 0;
		sound_ring_last_time[0] = antic_cycle_total + antic_xpos;
		std::vector<uint8_t> s;
		std::vector<uint8_t> buf(735);
		for (int f = 0; f < 120; f++) {
			antic_run_frame(0);
			pokey_run_frame();
			sound_fill_buffer(buf.data(), 735);
			s.insert(s.end(), buf.begin(), buf.end());
		}
		// the ring's timed steps; the mix follows the register only once per buffer, so
		// steps at a buffer's first two samples are not counted
		int rises = 0;
		for (size_t i = 735; i < s.size(); i++)
			if (i % 735 > 1 && s[i] >= s[i - 1] + 30)
				rises++;
		double f = rises * 44100.0 / (s.size() - 735);
		double expect = 1789790.0 / 114 / (2.0 * lines);
		EXPECT_NEAR(f, expect, expect * 0.01) << int(lines) << " lines from " << start;
	}
}

} // namespace

namespace {

// A program that writes CONSOL every few scan lines, captured as 8-bit samples.
std::vector<uint8_t> speaker_samples(uint8_t lines, bool toggle, bool enabled)
{
	fixture::cpu_flat_machine(0x2000);
	memset(&mem_attrib[0xD000], MEM_ATTR_HARDWARE, 0x800);
	pokey_init(nullptr, nullptr);
	std::vector<unsigned char> code = fixture::read_file(fixture::asm_path("console_speaker"));
	fixture::cpu_poke(0x0000, std::vector<uint8_t>(code.begin(), code.end()));
	mem_ram[0x80] = lines;
	mem_ram[0x81] = toggle;
	sound_speaker_enabled = enabled;
	sound_init(1789790, 44100, 1, 0);
	antic_run_frame(0);
	// the ring empty and timed from now, as a running audio device keeps it
	sound_ring_read[0] = sound_ring_write[0];
	sound_ring_current[0] = sound_ring_total[0];
	sound_ring_last_time[0] = antic_cycle_total + antic_xpos;
	std::vector<uint8_t> s, buf(735);
	for (int f = 0; f < 120; f++) {
		antic_run_frame(0);
		pokey_run_frame();
		sound_fill_buffer(buf.data(), 735);
		s.insert(s.end(), buf.begin(), buf.end());
	}
	sound_speaker_enabled = 1;
	return s;
}

TEST(PokeyProgram, ConsoleSpeakerClicksAtTheProgramsRate)
{
	for (uint8_t lines : {4, 10, 25}) {
		std::vector<uint8_t> s = speaker_samples(lines, true, true);
		// each click is a step up of the speaker's level, 32 in 8-bit samples
		int rises = 0;
		for (size_t i = 735; i < s.size(); i++)
			if (i % 735 > 1 && s[i] >= s[i - 1] + 24)
				rises++;
		double f = rises * 44100.0 / (s.size() - 735);
		double expect = 1789790.0 / 114 / (2.0 * lines);
		EXPECT_NEAR(f, expect, expect * 0.01) << lines << " lines";
		// full level at the click, decaying in between, back to the centre when released
		auto [lo, hi] = std::minmax_element(s.begin() + 735, s.end());
		EXPECT_EQ(*lo, 0x80);
		EXPECT_EQ(*hi, 0x80 + 32);
		EXPECT_TRUE(std::any_of(s.begin() + 735, s.end(), [](uint8_t v) { return v > 0x80 && v < 0x80 + 32; }));
	}
}

TEST(PokeyProgram, ConsoleSpeakerSilentWithoutToggleOrWhenOff)
{
	struct {
		const char *what;
		bool toggle, enabled;
	} cases[] = {{"CONSOL written with bit 3 kept", false, true}, {"SPEAKER_SOUND off", true, false}};
	for (const auto &c : cases) {
		std::vector<uint8_t> s = speaker_samples(10, c.toggle, c.enabled);
		auto [lo, hi] = std::minmax_element(s.begin() + 735, s.end());
		EXPECT_EQ(*lo, 0x80) << c.what;
		EXPECT_EQ(*hi, 0x80) << c.what;
	}
}

} // namespace

namespace {

// The emulation runs a 6502 program frame by frame while another thread pulls buffers
// as the audio callback does; the tone comes out whole and right.
TEST(PokeyProgram, EmulationAndAudioThreadRunTogether)
{
	const uint8_t audf = 0x3C;
	load_program("pokey_timer", 0x00, audf, 0xAF);
	sound_init(1789790, 44100, 1, 1);
	run_frame();  // set-up
	std::atomic<bool> stop{false};
	std::atomic<int> buffers{0};
	std::vector<int16_t> s;
	std::thread audio([&] {
		std::vector<uint8_t> buf(2 * 512);
		while (!stop.load()) {
			sound_fill_buffer(buf.data(), 512);
			for (int i = 0; i < 512; i++) {
				int16_t v;
				memcpy(&v, &buf[2 * i], 2);
				s.push_back(v);
			}
			buffers++;
			std::this_thread::sleep_for(std::chrono::microseconds(200));
		}
	});
	for (int frame = 0; frame < 60 || buffers.load() < 100; frame++)
		run_frame();
	stop = true;
	audio.join();
	fixture::Crossings tone = fixture::rising_crossings(s, 30 * 256, 44100);
	ASSERT_GT(tone.count, 100);
	double f = tone.frequency;
	double expect = 1789790.0 / (2 * (audf + 1) * 28);
	EXPECT_NEAR(f, expect, expect * 0.01);
	EXPECT_GT(mem_ram[0x90] | mem_ram[0x91] << 8, 60) << "the program's timer interrupts ran";
}

} // namespace

// Sound synthesis: measured tones, silence, the volume-only ring, the speaker, saturation,
// and the hand-off between the emulation thread and the audio thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "display/antic.h"
#include "display/gtia.h"
#include "io/pokey.h"
#include "io/pokey_links.h"
#include "io/sound.h"
#include "tests/support/sound_measure.h"

namespace {

// What the synthesis holds before anything in this process has touched it: read while
// the program's globals are initialised, before any test runs.
struct PowerOn {
	uint16_t last_output[2] = {sound_last_output[0], sound_last_output[1]};
	int32_t speaker_level = sound_speaker_level, speaker_last_bit = sound_speaker_last_bit;
	int gtia_speaker_bit = gtia_speaker;

	// what sound_init keeps back as it was, whatever the tests before did with it
	void restore() const
	{
		memcpy(sound_last_output, last_output, sizeof last_output);
		sound_speaker_level = speaker_level;
		sound_speaker_last_bit = speaker_last_bit;
		gtia_speaker = gtia_speaker_bit;
	}
};
const PowerOn power_on;

TEST(SoundPowerOn, FirstSampleIsTheSilentLevel)
{
	EXPECT_EQ(power_on.last_output[0], 0x80);
	EXPECT_EQ(power_on.last_output[1], 0x80);
	pokey_init(nullptr, nullptr);
	for (int wide : {0, 1}) {
		power_on.restore();
		sound_init(1789790, 44100, 1, wide);
		uint8_t first[2] = {0x55, 0x55};
		sound_fill_buffer(first, 1);
		int16_t s16;
		memcpy(&s16, first, 2);
		if (wide)
			EXPECT_EQ(s16, 0) << "16-bit silence, not a full-scale step";
		else
			EXPECT_EQ(first[0], 0x80) << "8-bit silence";
	}
}

class Sound : public ::testing::Test {
protected:
	void SetUp() override
	{
		pokey_stereo = 0;
		sound_speaker_enabled = 1;
		pokey_init(nullptr, nullptr);
		antic_xpos = 0;
		antic_cycle_total = 0;
		antic_drawn_x = ANTIC_NO_LINE;
		gtia_speaker = 0;
		sound_speaker_level = 0;
		sound_speaker_last_bit = 0;
		for (int c = 0; c < 2; c++) {
			sound_ring_read[c] = sound_ring_write[c] = 0;
			sound_ring_total[c] = sound_ring_current[c] = 0;
			sound_ring_last_time[c] = 0;
			sound_last_output[c] = 0x80;
		}
		sound_init(1789790, 44100, 1, 0);
	}
	void TearDown() override { sound_speaker_enabled = 1; }
	static void write(int reg, int value) { pokey_write_register((uint16_t)(0xD200 + reg), (uint8_t)value); }
	static std::vector<uint8_t> samples(int n)
	{
		std::vector<uint8_t> out(n);
		for (int done = 0; done < n; done += 1024) {
			int len = n - done < 1024 ? n - done : 1024;
			sound_fill_buffer(out.data() + done, len);
		}
		return out;
	}
	// Emulated time passes: the per-line hook runs once per 114 cycles.
	static void run_lines(int lines)
	{
		for (int i = 0; i < lines; i++) {
			pokey_run_scanline();
			antic_cycle_total += ANTIC_LINE_CYCLES;
		}
	}
};

// Frequency by rising crossings of the middle level over a stretch of samples.
double measured_frequency(const std::vector<uint8_t> &s, int rate)
{
	int lo = 255, hi = 0;
	for (uint8_t v : s) {
		lo = v < lo ? v : lo;
		hi = v > hi ? v : hi;
	}
	return fixture::rising_crossings(s, (lo + hi) / 2.0, rate).frequency;
}

TEST_F(Sound, NullHooksBeforeInitDoNothing)
{
	SoundHooks saved = sound_hooks;
	sound_hooks = {sound_null_generate, sound_null_register, sound_null_speaker, sound_null_volume_only};
	write(1, 0xAF);
	gtia_speaker = 1;
	sound_hooks.console_speaker(1);
	uint8_t buffer[64];
	memset(buffer, 0x5A, sizeof buffer);
	sound_fill_buffer(buffer, 64);
	for (uint8_t b : buffer)
		EXPECT_EQ(b, 0x5A);
	EXPECT_EQ(sound_ring_write[0], 0);
	EXPECT_EQ(sound_channel_volume[0], 0);
	sound_hooks = saved;
}

TEST_F(Sound, SilenceWhenAllRegistersAreZero)
{
	for (uint8_t v : samples(5000))
		ASSERT_EQ(v, 0x80);
	sound_init(1789790, 44100, 1, 1);
	std::vector<uint8_t> wide(2 * 3000);
	sound_fill_buffer(wide.data(), 3000);
	for (int i = 0; i < 3000; i++) {
		int16_t s;
		memcpy(&s, &wide[2 * i], 2);
		ASSERT_EQ(s, 0);
	}
}

TEST_F(Sound, PureToneHasTheDividerFrequency)
{
	struct { int audf, audctl; } cases[] = {{0x10, 0}, {0x50, 0}, {0xFF, 0}, {0x60, 1}, {0x80, 0x40}};
	for (auto c : cases) {
		SetUp();
		write(8, c.audctl);
		write(0, c.audf);
		write(1, 0xAF);
		int period = (c.audctl & 0x40) ? c.audf + 4 : (c.audf + 1) * ((c.audctl & 1) ? 114 : 28);
		double expect = 1789790.0 / (2.0 * period);
		std::vector<uint8_t> s = samples(44100);
		double f = measured_frequency(s, 44100);
		EXPECT_NEAR(f, expect, expect * 0.01) << "AUDF1 " << c.audf << " AUDCTL " << c.audctl;
		int hi = 0;
		for (uint8_t v : s)
			hi = v > hi ? v : hi;
		EXPECT_EQ(hi, 0x80 + 60) << "volume 15 x gain 4";
	}
}

// The polynomial counters run on between buffers as within one: the noise of every
// distortion is the same whether the audio side asks for it at once or in small pieces.
TEST_F(Sound, NoiseIsTheSameInBuffersOfAnySize)
{
	struct { const char *what; int audc, audctl; } cases[] = {
	    {"5-bit and 17-bit", 0x08, 0}, {"5-bit and 4-bit", 0x48, 0}, {"17-bit", 0x88, 0},
	    {"9-bit", 0x88, 0x80},         {"4-bit", 0xC8, 0},           {"5-bit gated tone", 0x28, 0},
	};
	const int n = 6000;
	for (auto c : cases) {
		std::vector<uint8_t> whole(n), pieces(n);
		for (std::vector<uint8_t> *out : {&whole, &pieces}) {
			SetUp();
			write(8, c.audctl);
			write(0, 3);
			write(1, c.audc);
			write(2, 7);
			write(3, c.audc ^ 0x03);
			static const int SIZES[] = {1, 2, 7, 100, 333};
			for (int done = 0, k = 0; done < n; k++) {
				int len = out == &whole ? n : SIZES[k % 5];
				len = len < n - done ? len : n - done;
				sound_fill_buffer(out->data() + done, len);
				done += len;
			}
		}
		EXPECT_EQ(whole, pieces) << c.what;
		EXPECT_NE(*std::min_element(whole.begin(), whole.end()), *std::max_element(whole.begin(), whole.end()))
		    << c.what << ": it sounds";
	}
}

TEST_F(Sound, UltrasonicChannelStopsAndHoldsItsOutput)
{
	write(8, 0x40);
	write(0, 0);  // period 4, below 40 cycles per sample
	write(1, 0xAF);
	EXPECT_EQ(sound_divider_max[0], SOUND_STOPPED);
	EXPECT_EQ(sound_channel_output[0], 1);
	std::vector<uint8_t> s = samples(2000);
	for (size_t i = 1; i < s.size(); i++)
		ASSERT_EQ(s[i], 0x80 + 60);
}

TEST_F(Sound, FourLoudChannelsSaturateInsteadOfWrapping)
{
	const int audf[4] = {0x10, 0x23, 0x31, 0x47};
	for (int ch = 0; ch < 4; ch++) {
		write(2 * ch, audf[ch]);
		write(2 * ch + 1, 0xAF);
	}
	std::vector<uint8_t> s = samples(20000);
	int lo = 255, hi = 0;
	for (uint8_t v : s) {
		lo = v < lo ? v : lo;
		hi = v > hi ? v : hi;
	}
	EXPECT_GE(lo, 0x80) << "a wrapped sum reads as a low sample";
	EXPECT_EQ(hi, 255);
	// volume-only at full level on all four: mix and ring together far past the byte
	for (int ch = 0; ch < 4; ch++)
		write(2 * ch + 1, 0x1F);
	antic_cycle_total += 1000;
	s = samples(2000);
	for (size_t i = 100; i < s.size(); i++)
		ASSERT_EQ(s[i], 255);
}

TEST_F(Sound, VolumeOnlyEventReachesTheOutputAfterItsTime)
{
	// 10000 cycles before a signed count would overflow, and before the clock wraps round
	for (uint32_t start : {0u, 0x7FFFFFFFu - 10000, 0xFFFFFFFFu - 10000}) {
		SetUp();
		antic_cycle_total = start;
		sound_init(1789790, 44100, 1, 0);
		samples(10);  // the empty ring is re-based on the published clock
		antic_cycle_total = start + 11400;  // 100 lines later
		write(1, 0x1F);
		EXPECT_EQ((sound_ring_write[0] - sound_ring_read[0] + SOUND_RING_SIZE) % SOUND_RING_SIZE, 1);
		std::vector<uint8_t> s = samples(400);
		EXPECT_EQ(s[1], 0x80 + 60) << "the output flag puts the volume in the mix at once";
		int change = -1;
		for (int i = 2; i < 400; i++)  // sample 0 blends towards the new mix
			if (s[i] != s[i - 1]) {
				change = i;
				break;
			}
		double expect = 11400.0 * 44100 / 1789790;  // about 281 samples
		EXPECT_NEAR(change, expect, 1.5) << "start " << start;
		EXPECT_EQ(s[399], 0x80 + 120);
	}
}

// A volume-only level stays in the mix only while its channel is in that mode.
TEST_F(Sound, VolumeOnlyLevelEndsWithTheMode)
{
	struct Case {
		const char *what;
		void (*end)(void);
	} cases[] = {
		{"a tone of volume 0 written", [] { write(1, 0xA0); }},
		{"the synthesis started again", [] { sound_init(1789790, 44100, 1, 0); }},
	};
	for (const Case &c : cases) {
		SetUp();
		samples(10);
		write(1, 0x1F);
		antic_cycle_total += 11400;
		EXPECT_EQ(samples(400).back(), 0x80 + 120) << c.what;
		c.end();
		antic_cycle_total += 11400;
		EXPECT_EQ(samples(400).back(), 0x80) << c.what;
	}
}

TEST_F(Sound, EventsManyLinesApartKeepTheirTiming)
{
	samples(10);
	// far beyond the point where the time product passes 32 bits
	antic_cycle_total = 114 * 2000;
	write(1, 0x1F);
	EXPECT_NEAR(sound_ring_time[0][sound_ring_read[0]] / 1280.0, 114 * 2000 * 44100.0 / 1789790, 1.0);
}

TEST_F(Sound, FullRingDropsTheOldestEvent)
{
	for (int i = 0; i < 2001; i++) {
		write(1, 0x10 | (i & 0x0F));
		antic_cycle_total += 3;
	}
	EXPECT_EQ((sound_ring_write[0] - sound_ring_read[0] + SOUND_RING_SIZE) % SOUND_RING_SIZE, 1999);
}

TEST_F(Sound, ConsoleSpeakerClicksAndDecays)
{
	samples(10);
	antic_cycle_total = 114;
	gtia_speaker = 1;
	sound_hooks.console_speaker(1);
	EXPECT_EQ(sound_speaker_level, 32);
	std::vector<uint8_t> s = samples(50);
	EXPECT_EQ(s[49], 0x80 + 32);
	run_lines(10);
	// nine decay steps (the first line is the click's own time); below 100 a step loses 1
	EXPECT_EQ(sound_speaker_level, 23);
	gtia_speaker = 0;
	sound_hooks.console_speaker(1);
	EXPECT_EQ(sound_speaker_level, 0);
	samples(200);
	EXPECT_EQ(samples(10)[9], 0x80);

	sound_speaker_enabled = 0;
	int before = sound_ring_write[0];
	gtia_speaker = 1;
	sound_hooks.console_speaker(1);
	EXPECT_EQ(sound_ring_write[0], before);
}

TEST_F(Sound, HighPassAtTheSameFrequencyLeavesNoTone)
{
	write(8, 0x04);
	write(0, 0x20);
	write(1, 0xAF);
	write(4, 0x20);
	write(5, 0xA0);  // channel 3 silent but clocking the filter
	EXPECT_NE(sound_divider_max[2], SOUND_STOPPED);
	std::vector<uint8_t> s = samples(4000);
	for (size_t i = 10; i < s.size(); i++)
		ASSERT_EQ(s[i], s[10]);
	// a filter clock apart from the tone lets it through
	write(4, 0x07);
	EXPECT_GT(measured_frequency(samples(8000), 44100), 100.0);
}

TEST_F(Sound, SixteenBitOutputWidensTheBytesAndStaysInItsBuffer)
{
	write(0, 0x30);
	write(1, 0xA8);
	std::vector<uint8_t> narrow = samples(1000);
	SetUp();
	sound_init(1789790, 44100, 1, 1);
	write(0, 0x30);
	write(1, 0xA8);
	std::vector<uint8_t> wide(2 * 1000 + 16, 0xEE);
	sound_fill_buffer(wide.data(), 1000);
	for (int i = 0; i < 1000; i++) {
		int16_t s;
		memcpy(&s, &wide[2 * i], 2);
		ASSERT_EQ(s, (narrow[i] - 128) * 256) << i;
	}
	for (int i = 2000; i < 2016; i++)
		EXPECT_EQ(wide[i], 0xEE);
	std::vector<uint8_t> guard(64, 0xEE);
	for (int n : {0, -1, -65536}) {
		sound_fill_buffer(guard.data(), n);
		for (uint8_t b : guard)
			ASSERT_EQ(b, 0xEE) << "count " << n;
	}
}

TEST_F(Sound, TwoChipsGiveFramesOfTwoBytes)
{
	pokey_stereo = 1;
	sound_init(1789790, 44100, 2, 0);
	pokey_write_register(0xD211, 0x1F);  // chip 2 channel 1 volume-only
	std::vector<uint8_t> s(400);
	sound_fill_buffer(s.data(), 400);
	EXPECT_EQ(s[398], 0x80);
	EXPECT_EQ(s[399], 0x80 + 120);  // the mix and the ring event
	pokey_stereo = 0;
	pokey_run_scanline();
	s.assign(400, 0);
	sound_fill_buffer(s.data(), 400);
	EXPECT_EQ(s[399], s[398]) << "without stereo both bytes carry the first chip";
}

// The emulation thread writes registers and runs lines while the audio thread pulls
// buffers; neither waits for the other longer than one call.
TEST_F(Sound, EmulationAndAudioThreadsShareTheSynthesis)
{
	sound_init(1789790, 44100, 1, 1);
	std::atomic<bool> stop{false};
	std::atomic<int> buffers{0};
	std::atomic<bool> bad{false};
	std::thread audio([&] {
		std::vector<uint8_t> buf(2 * 1024);
		while (!stop.load()) {
			sound_fill_buffer(buf.data(), 1024);
			for (int i = 0; i < 1024; i++) {
				int16_t v;
				memcpy(&v, &buf[2 * i], 2);
				if (v < 0 || v > 127 * 256)  // levels only add to the centre
					bad = true;
			}
			buffers++;
			std::this_thread::sleep_for(std::chrono::microseconds(500));
		}
	});
	for (int frame = 0; frame < 100 || buffers.load() < 50; frame++) {
		for (int line = 0; line < 262; line++) {
			if ((line & 7) == 0) {
				write(0, (frame + line) & 0xFF);
				write(1, 0xA0 | (line & 0x0F));
				write(3, 0x10 | (frame & 0x0F));
			}
			pokey_run_scanline();
			antic_cycle_total += ANTIC_LINE_CYCLES;
		}
		gtia_speaker = frame & 1;
		sound_hooks.console_speaker(1);
	}
	stop = true;
	audio.join();
	EXPECT_FALSE(bad.load());
	EXPECT_GE(buffers.load(), 50);
	for (int chip = 0; chip < 2; chip++) {
		EXPECT_GE(sound_ring_read[chip], 0);
		EXPECT_LT(sound_ring_read[chip], SOUND_RING_SIZE);
		EXPECT_GE(sound_ring_write[chip], 0);
		EXPECT_LT(sound_ring_write[chip], SOUND_RING_SIZE);
	}
}

} // namespace

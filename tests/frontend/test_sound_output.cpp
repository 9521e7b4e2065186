// Sound output: the SDL disk driver records what the audio callback delivers, which
// must be the synthesis' own samples; the callback stays inside its buffers.
#include <gtest/gtest.h>

#include <SDL.h>
#include <algorithm>
#include <cstring>
#include <vector>

#include "frontend/fe_game.h"
#include "frontend/fe_sound.h"
#include "io/pokey.h"
#include "io/sound.h"
#include "tests/support/machine_fixture.h"

namespace {

void tone(void)
{
	pokey_write_register(0xD200, 0x21);
	pokey_write_register(0xD201, 0xAA);
	pokey_write_register(0xD202, 0x50);
	pokey_write_register(0xD203, 0xC6);
}

TEST(SoundOutput, DiskDriverRecordsTheSynthesisSamples)
{
	fixture::TempDir dir;
	std::string file = dir.file("audio.raw");
	fixture::SetEnv driver("SDL_AUDIODRIVER", "disk");
	fixture::SetEnv out("SDL_DISKAUDIOFILE", file.c_str());
	fixture::SetEnv delay("SDL_DISKAUDIODELAY", "5");
	pokey_init(nullptr, nullptr);
	ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO | SDL_INIT_NOPARACHUTE), 0) << SDL_GetError();
	fe_state.snd_enable = 0;  // opened paused: the tone is set before the first buffer
	fe_open_sound();
	ASSERT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_PAUSED);
	fe_pause_sound();
	fe_resume_sound();
	EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_PAUSED) << "pause and resume leave sound that is off alone";
	sound_last_output[0] = 0x80;  // kept across re-initialisation: the same start for both runs
	tone();
	fe_state.snd_enable = 1;
	SDL_PauseAudio(0);

	// the driver writes silent buffers while the device is paused: the synthesis'
	// output starts at the first buffer that is not silent
	const size_t buffer_bytes = 2048;
	std::vector<unsigned char> all;
	size_t start = 0;
	auto recorded = [&] {
		all = fixture::read_file(file);
		start = 0;
		while (start + buffer_bytes <= all.size() &&
		       std::all_of(all.begin() + start, all.begin() + start + buffer_bytes, [](unsigned char b) { return b == 0; }))
			start += buffer_bytes;
		return all.size() - start;
	};
	// wait for a few buffers of sound, however slowly the audio thread gets its turn
	const Uint32 deadline = SDL_GetTicks() + 60000;
	while (recorded() < 4 * buffer_bytes && (int32_t)(deadline - SDL_GetTicks()) > 0)
		SDL_Delay(10);
	SDL_CloseAudio();
	SDL_QuitSubSystem(SDL_INIT_AUDIO);
	recorded();
	std::vector<unsigned char> got(all.begin() + start, all.end());
	ASSERT_GE(got.size(), 4096u);
	size_t n = got.size() / 2;
	sound_init(1789790, 44100, 1, 1);
	sound_last_output[0] = 0x80;
	tone();
	std::vector<uint8_t> want(2 * n);
	for (size_t done = 0; done < n; done += 1024)
		sound_fill_buffer(want.data() + 2 * done, (int)(n - done < 1024 ? n - done : 1024));
	size_t diff = 0;
	while (diff < 2 * n && got[diff] == want[diff])
		diff++;
	ASSERT_EQ(diff, 2 * n) << "first difference at byte " << diff << " of " << 2 * n << ", recording from " << start
	                       << " got " << int(got[diff]) << " want " << int(want[diff]);
	int16_t peak = 0;
	for (size_t i = 0; i < n; i++) {
		int16_t v;
		memcpy(&v, &got[2 * i], 2);
		peak = v > peak ? v : peak;
	}
	EXPECT_GT(peak, 0) << "the recording is not silence";
	fe_state.snd_enable = 1;
}

TEST(SoundOutput, DeviceThatCannotOpenLeavesTheSynthesisUnstarted)
{
	fixture::SetEnv driver("SDL_AUDIODRIVER", "no-such-driver");
	SoundHooks saved = sound_hooks;
	sound_hooks = {sound_null_generate, sound_null_register, sound_null_speaker, sound_null_volume_only};
	testing::internal::CaptureStderr();
	fe_open_sound();
	std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(err.rfind("Couldn't open sound: ", 0), 0u) << err;
	EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
	EXPECT_EQ(sound_hooks.generate, sound_null_generate);
	sound_hooks = saved;
}

TEST(SoundOutput, CallbackFillsExactlyTheStreamAndSilenceWhenOff)
{
	pokey_init(nullptr, nullptr);
	sound_init(1789790, 44100, 1, 1);
	tone();
	for (int len : {2, 7, 2048, 4096, 4098, 12345}) {
		std::vector<unsigned char> stream(len + 32, 0xEE);
		fe_state.snd_enable = 1;
		fe_audio_callback(nullptr, stream.data(), len);
		for (int i = len; i < len + 32; i++)
			ASSERT_EQ(stream[i], 0xEE) << "len " << len;
		fe_state.snd_enable = 0;
		uint32_t before = sound_sample_count + sound_poly5_pos;
		fe_audio_callback(nullptr, stream.data(), len);
		for (int i = 0; i < len; i++)
			ASSERT_EQ(stream[i], 0) << "len " << len;
		if (len >= 2) {
			EXPECT_NE(sound_sample_count + sound_poly5_pos, before) << "the synthesis advances while sound is off";
		}
	}
	fe_state.snd_enable = 1;
}

} // namespace

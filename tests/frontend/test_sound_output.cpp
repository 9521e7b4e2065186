// Sound output: the SDL disk driver records what the audio callback delivers, which
// must be the synthesis' own samples; the callback stays inside its buffers; the device
// is paused while the built-in menus wait.
#include <gtest/gtest.h>

#include <SDL.h>
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/machine.h"
#include "frontend/fe_clock.h"
#include "frontend/fe_game.h"
#include "frontend/fe_main.h"
#include "frontend/fe_sound.h"
#include "io/pokey.h"
#include "io/sound.h"
#include "tests/support/headless_machine.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/monitor_console.h"
#include "tests/support/ui_screen.h"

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
	SDL_QuitSubSystem(SDL_INIT_AUDIO);  // the failed open leaves the subsystem marked as started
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

// The built-in menus pause the sound also when a crash opens them from inside a frame,
// without the menu key: the device is paused at every key the menus read, up to the
// release of the one that closed them (also after the monitor went on from "Enter
// Monitor"), and plays again once the program goes on. Sound that is off is never resumed.
TEST(SoundOutput, PausedWhileTheBuiltInMenusWait)
{
	struct Case {
		const char *what;
		uint16_t start;       // the ui_crash program that crashes; 0: the menu key instead
		uint16_t after;       // where the program stores once it goes on
		uint8_t stored;
		int snd_enable;
		bool monitor;         // the menu key, then Enter Monitor, whose monitor goes on
	} cases[] = {
		{"a jam", 0x2000, 0x0601, 0x22, 1, false},
		{"an escape without a handler", 0x2010, 0x0603, 0x44, 1, false},
		{"the menu key", 0, 0, 0, 1, false},
		{"the monitor from the menus", 0, 0, 0, 1, true},
		{"a jam with sound off", 0x2000, 0x0601, 0x22, 0, false},
	};
	fixture::SetEnv driver("SDL_AUDIODRIVER", "dummy");
	void (*saved_delay)(uint32_t) = fe_clock_delay;
	fe_clock_delay = [](uint32_t) {};  // the device's second of settling
	// the device's state at every key the menus read
	static std::vector<SDL_audiostatus> seen;
	static int (*script_poll)(void);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		fixture::HeadlessMachine m(fixture::xl_with_free_roms(false));
		m.run_frames(100);
		ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO | SDL_INIT_NOPARACHUTE), 0) << SDL_GetError();
		fe_state.snd_enable = c.snd_enable;
		fe_open_sound();
		const SDL_audiostatus before = SDL_GetAudioStatus();
		EXPECT_EQ(before, c.snd_enable ? SDL_AUDIO_PLAYING : SDL_AUDIO_PAUSED);
		MachineFrontend saved = machine_frontend;
		machine_frontend.pause_sound = fe_pause_sound;
		machine_frontend.resume_sound = fe_resume_sound;
		seen.clear();
		{
			fixture::UiScript s;
			script_poll = machine_frontend.poll_keycode;
			machine_frontend.poll_keycode = [] {
				seen.push_back(SDL_GetAudioStatus());
				return script_poll();
			};
			fixture::MonitorConsole console("CONT\n");
			if (c.start != 0) {
				s.press(fixture::ui_downs(4));  // Continue After CIM
				fixture::load_program("ui_crash", 0x0000, c.start);
				for (int f = 0; f < 30 && !s.finished(); f++)
					m.run_frames(1);
			} else {
				if (c.monitor) {
					s.press(fixture::ui_downs(17));  // Enter Monitor
					machine_frontend.exit = fe_exit;
				} else {
					s.press(fixture::ui_key::ESCAPE);
				}
				m.frame_with_key(MACHINE_KEY_UI);
			}
			EXPECT_TRUE(s.exact());
			EXPECT_EQ(console.script_used_up(), c.monitor);
			ASSERT_FALSE(s.screens().empty());
			EXPECT_EQ(s.screens()[0].line(0), c.start != 0 ? "!!! The Atari computer has crashed !!!"
			                                               : "Korbelin Emulator, Version 2.0.2");
		}
		machine_frontend = saved;
		ASSERT_FALSE(seen.empty());
		for (size_t k = 0; k < seen.size(); k++)
			EXPECT_EQ(seen[k], SDL_AUDIO_PAUSED) << "while the menus wait, at key read " << k << " of " << seen.size();
		EXPECT_EQ(SDL_GetAudioStatus(), before) << "after them";
		if (c.start != 0) {
			EXPECT_EQ(m.peek(c.after), c.stored) << "the program went on";
		}
		SDL_CloseAudio();
		SDL_QuitSubSystem(SDL_INIT_AUDIO);
	}
	fe_clock_delay = saved_delay;
	fe_state.snd_enable = 1;
}

} // namespace

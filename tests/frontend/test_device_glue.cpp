/*
 * Checks the clock, volume and button code on a host, where register and mixer writes are
 * collected in global logs that the tests compare value by value. The logs, the clock setting and
 * the held buttons are shared globals, so tests reset what they rely on before acting. Clock
 * writes reach the log only while the register blocks are mapped, so mapping comes before a
 * frequency request. The exit test runs a small program in a child process, where an exit handler
 * inspects the logs and reports through the exit status.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <csignal>
#include <cstring>
#include <unistd.h>

#include "frontend/fe_main.h"
#include "frontend/mixer.h"
#include "frontend/pad.h"
#include "frontend/platform/host/platform_host.h"
#include "frontend/soc.h"

namespace {

TEST(Soc, ClockRegistersPerFrequency)
{
	// For 224 MHz, 224 / 6 is cut to 37, less 2 is 35, placed from bit 23 up. The refresh value
	// cuts 1000000000 / 224000000 to 4, then 15625 / 4 = 3906, shifted right by 6 is 61, plus 1 is
	// 62. At 336 and 432 the first quotient is 2, so both give 123.
	struct Case {
		int mhz;
		uint32_t pll, divider, refresh;
	} cases[] = {
		{224, ((224000000u / 6000000u) - 2) << 23 | 0x120u, 1, ((15625u / (1000000000u / 224000000u)) >> 6) + 1},
		{336, 0x1B000120u, 2, 123},
		{432, ((432000000u / 6000000u) - 2) << 23 | 0x120u, 3, ((15625u / (1000000000u / 432000000u)) >> 6) + 1},
	};
	platform_host_blocks.clear();
	soc_map_registers();
	for (const Case &c : cases) {
		// A request equal to the current setting writes nothing, so the setting must differ first:
		// 0 before asking for 336, 336 before the others.
		soc_cpu_mhz = c.mhz == 336 ? 0 : 336;
		platform_host_register_writes.clear();
		soc_set_cpu_mhz(c.mhz);
		ASSERT_EQ(platform_host_register_writes.size(), 5u) << c.mhz;
		const auto &w = platform_host_register_writes;
		EXPECT_EQ(w[0].address, 0x10000000u);
		EXPECT_EQ(w[0].value, 0x40022220u);
		EXPECT_EQ(w[1].address, 0x10000010u);
		EXPECT_EQ(w[1].value, c.pll) << c.mhz;
		EXPECT_EQ(w[2].address, 0x1000006Cu);
		EXPECT_EQ(w[2].value, c.divider) << c.mhz;
		EXPECT_EQ(w[3].address, 0x13010088u);
		EXPECT_EQ(w[3].bits, 16);
		EXPECT_EQ(w[3].value, c.refresh) << c.mhz;
		EXPECT_EQ(w[4].address, 0x1301008Cu);
		EXPECT_EQ(w[4].value, c.refresh);
	}
	// out of range and repeated requests write nothing
	for (int mhz : {223, 433, 432}) {
		platform_host_register_writes.clear();
		soc_set_cpu_mhz(mhz);
		EXPECT_TRUE(platform_host_register_writes.empty()) << mhz;
	}
	EXPECT_EQ(soc_cpu_mhz, 432);
}

TEST(Mixer, VolumeSteps)
{
	platform_host_mixer_writes.clear();
	mixer_volume = 50;
	mixer_apply_volume();
	mixer_volume = 99;
	mixer_raise_volume();
	EXPECT_EQ(mixer_get_volume(), 100);
	mixer_raise_volume();
	EXPECT_EQ(mixer_get_volume(), 100);
	mixer_volume = 1;
	mixer_lower_volume();
	EXPECT_EQ(mixer_get_volume(), 0);
	// The volume goes into both bytes: 50 is 0x32, giving 0x3232, and 100 is 0x64, giving 0x6464 =
	// 25700. These come from the apply call and the step from 99.
	ASSERT_GE(platform_host_mixer_writes.size(), 2u);
	EXPECT_EQ(platform_host_mixer_writes[0], 0x3232);
	EXPECT_EQ(platform_host_mixer_writes[1], 25700);
}

class Pad : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
		ASSERT_NE(SDL_SetVideoMode(400, 240, 16, SDL_SWSURFACE), nullptr);
		SDL_Event e;
		// Events queued by opening the window would otherwise be read in place of the keys a test
		// pushes.
		while (SDL_PollEvent(&e)) {
		}
		pad_buttons = 0;
	}
	void TearDown() override { SDL_Quit(); }

	// SDL under X11 reports the Linux key number + 8; the host layer takes it off
	static void key(int linux_key, bool down)
	{
		SDL_Event e = {};
		e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
		e.key.type = e.type;
		e.key.keysym.scancode = (Uint8)(linux_key + 8);
		SDL_PushEvent(&e);
	}
};

TEST_F(Pad, ReadsOneEventPerCall)
{
	PadState s;
	key(103, true);  // UP
	key(29, true);   // A
	// Both presses are already queued, but one call takes one event, so A is still missing. The
	// result is 1 while a button is held and 0 once none is.
	EXPECT_EQ(pad_read(&s), 1);
	EXPECT_EQ(s.buttons, (uint32_t)PAD_UP);
	pad_read(&s);
	EXPECT_EQ(s.buttons, (uint32_t)(PAD_UP | PAD_A));
	key(30, true);   // not a button
	key(56, false);  // B released without being down
	pad_read(&s);
	pad_read(&s);
	EXPECT_EQ(s.buttons, (uint32_t)(PAD_UP | PAD_A));
	// no event: the held buttons are still reported
	EXPECT_EQ(pad_read(&s), 1);
	EXPECT_EQ(s.buttons, (uint32_t)(PAD_UP | PAD_A));
	key(103, false);
	key(29, false);
	pad_read(&s);
	EXPECT_EQ(pad_read(&s), 0);
	EXPECT_EQ(s.buttons, 0u);
}

TEST(PadKeys, EveryButtonHasItsKeyNumber)
{
	// The position in this list is the button's bit: key 29 is at index 5, so it must give 1 << 5.
	const int keys[12] = {103, 106, 108, 105, 57, 29, 56, 42, 1, 28, 15, 14};
	for (int i = 0; i < 12; i++)
		EXPECT_EQ(pad_button_for_key(keys[i]), 1u << i) << keys[i];
	EXPECT_EQ(pad_button_for_key(2), 0u);
}

} // namespace

namespace {

TEST(Soc, RestoreReturnsTo336AndUnmaps)
{
	platform_host_blocks.clear();
	soc_map_registers();
	soc_cpu_mhz = 336;
	soc_set_cpu_mhz(224);
	platform_host_register_writes.clear();
	soc_restore();
	EXPECT_EQ(soc_cpu_mhz, 336);
	ASSERT_EQ(platform_host_register_writes.size(), 5u);
	EXPECT_EQ(platform_host_register_writes[1].value, 0x1B000120u);
	for (const HostRegisterBlock &b : platform_host_blocks)
		EXPECT_TRUE(b.unmapped);
	// nothing mapped any more: clock requests change the setting but touch no register
	platform_host_register_writes.clear();
	soc_set_cpu_mhz(300);
	EXPECT_TRUE(platform_host_register_writes.empty());
}

} // namespace

namespace {

// Run last of the exit handlers: the clock writes ended with the restore to 336 MHz and
// every register block was unmapped.
void check_restored_at_exit(void)
{
	const std::vector<HostRegisterWrite> &w = platform_host_register_writes;
	const HostRegisterWrite restore[5] = {{0x10000000u, 32, 0x40022220u}, {0x10000010u, 32, 0x1B000120u},
	                                      {0x1000006Cu, 32, 2}, {0x13010088u, 16, 123}, {0x1301008Cu, 16, 123}};
	// Five writes alone would be the restore without the earlier change to 400 MHz, so more are
	// required.
	bool ok = w.size() > 5;
	for (int i = 0; ok && i < 5; i++) {
		const HostRegisterWrite &got = w[w.size() - 5 + (size_t)i];
		ok = got.address == restore[i].address && got.bits == restore[i].bits && got.value == restore[i].value;
	}
	for (const HostRegisterBlock &b : platform_host_blocks)
		ok = ok && b.unmapped;
	// Ends the process at once with the verdict as its status; calling exit() again from an exit
	// handler is undefined.
	_exit(ok ? 0 : 3);
}

// The program's set-up with the clock at 400 MHz, then the quit request and button polls.
[[noreturn]] void quit_through(const char *how)
{
	platform_host_blocks.clear();
	platform_host_register_writes.clear();
	soc_map_registers();
	atexit(check_restored_at_exit);  // registered first, run last
	atexit(fe_at_exit);
	fe_install_frontend();
	pad_catch_quit_signals();
	if (SDL_Init(SDL_INIT_VIDEO) != 0)
		_exit(5);
	soc_cpu_mhz = 336;
	soc_set_cpu_mhz(400);
	if (strcmp(how, "SIGTERM") == 0)
		raise(SIGTERM);
	else if (strcmp(how, "SIGINT") == 0)
		raise(SIGINT);
	else {
		SDL_Event quit = {};
		quit.type = SDL_QUIT;
		SDL_PushEvent(&quit);
	}
	PadState s;
	for (int i = 0; i < 10; i++)
		pad_read(&s);
	_exit(4);  // still running
}

TEST(ProgramExitDeathTest, QuitSignalsAndTheQuitEventEndThroughTheOrderlyExit)
{
	// Status 0 can come only from the exit handler's check; 3, 4 and 5 tell a bad restore, a
	// program still running and a failed SDL start apart.
	for (const char *how : {"SIGTERM", "SIGINT", "quit event"})
		EXPECT_EXIT(quit_through(how), ::testing::ExitedWithCode(0), "") << how;
}

} // namespace

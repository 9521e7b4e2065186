#include <gtest/gtest.h>

#include <SDL.h>
#include <cstring>
#include <string>
#include <vector>

#include "core/machine.h"
#include "display/palette.h"
#include "display/screen.h"
#include "frontend/draw.h"
#include "frontend/fe_clock.h"
#include "frontend/fe_display.h"
#include "frontend/fe_game.h"
#include "frontend/keymap.h"

namespace {

// A clock the test drives: every read may advance it by a fixed step.
uint32_t fake_now;
uint32_t fake_step;
uint32_t fake_ticks(void)
{
	uint32_t t = fake_now;
	fake_now += fake_step;
	return t;
}

class DisplayOutput : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
		ASSERT_EQ(fe_init_video(), 1);
		machine_tv_mode = TV_MODE_NTSC;
		palette_init(nullptr, nullptr);
		fe_init_display(nullptr, nullptr);
		if (screen_buffer == nullptr)
			screen_buffer = new uint8_t[SCREEN_WIDTH * SCREEN_HEIGHT];
		memset(&fe_state, 0, sizeof fe_state);
		saved_ticks = fe_clock_ticks;
		fe_clock_ticks = fake_ticks;
		fake_now = 1000;
		fake_step = 0;
		fe_next_frame_us = 1000;
		fe_next_frame_rest = 0;
		fe_fps_next_tick = 0;
		fe_fps_frames = 0;
	}
	void TearDown() override
	{
		fe_clock_ticks = saved_ticks;
		SDL_Quit();
	}
	uint32_t (*saved_ticks)(void);
};

uint16_t pixel(int row, int x)
{
	const uint8_t *p = static_cast<const uint8_t *>(fe_screen->pixels) + row * fe_screen->pitch;
	return reinterpret_cast<const uint16_t *>(p)[x];
}

TEST_F(DisplayOutput, SurfaceIsTheColourTableAppliedToTheScreenShiftedEightPixels)
{
	for (int i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; i++)
		screen_buffer[i] = (uint8_t)(i * 37 + i / 400);
	fe_display_frame();
	ASSERT_EQ(fe_screen->format->BitsPerPixel, 16);
	for (int r = 0; r < SCREEN_HEIGHT; r++)
		for (int x = 0; x < SCREEN_WIDTH; x++) {
			int src = r * SCREEN_WIDTH + x - 8;
			uint16_t expect = src < 0 ? fe_colour16[0] : fe_colour16[screen_buffer[src]];
			ASSERT_EQ(pixel(r, x), expect) << "row " << r << " x " << x;
		}
	// the visible window (bytes 24-359) lands at display columns 32-367
	screen_buffer[5 * SCREEN_WIDTH + 24] = 0x0F;
	screen_buffer[5 * SCREEN_WIDTH + 23] = 0x00;
	fe_display_frame();
	EXPECT_EQ(pixel(5, 32), fe_colour16[0x0F]);
	EXPECT_EQ(pixel(5, 31), fe_colour16[0x00]);
}

// empty when fe_screen shows the whole screen buffer, else the first wrong pixel
std::string wrong_pixel()
{
	for (int r = 0; r < SCREEN_HEIGHT; r++)
		for (int x = 0; x < SCREEN_WIDTH; x++) {
			int src = r * SCREEN_WIDTH + x - 8;
			if (pixel(r, x) != (src < 0 ? fe_colour16[0] : fe_colour16[screen_buffer[src]]))
				return "row " + std::to_string(r) + " x " + std::to_string(x);
		}
	return "";
}

// Frames convert only what changed, yet nothing drawn over the picture stays: not
// another screen shown in between, nor the frame-rate text once it is off.
TEST_F(DisplayOutput, NothingDrawnOverThePictureOutlivesIt)
{
	for (int i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; i++)
		screen_buffer[i] = (uint8_t)(i * 13 + i / 400);
	fe_display_frame();
	draw_clear(draw_map_rgb(255, 0, 255));  // a screen of the front end
	draw_flip();
	fe_display_frame();
	EXPECT_EQ(wrong_pixel(), "") << "after another screen";
	fe_state.view_fps = 1;
	fe_display_frame();
	EXPECT_NE(wrong_pixel(), "") << "the frame rate shows";
	fe_state.view_fps = 0;
	fe_display_frame();
	EXPECT_EQ(wrong_pixel(), "") << "after the frame rate";
}

TEST_F(DisplayOutput, ColourTableIsRgb565OfThePalette)
{
	ASSERT_EQ(fe_screen->format->Rmask, 0xF800u);
	for (int i : {0x00, 0x0F, 0x36, 0x94}) {
		int32_t c = palette_current[i];
		uint16_t expect = (uint16_t)(((c >> 19) & 0x1F) << 11 | ((c >> 10) & 0x3F) << 5 | ((c >> 3) & 0x1F));
		EXPECT_EQ(fe_colour16[i], expect) << i;
	}
	EXPECT_EQ(fe_colour16[0x0F], 0xFFFF);
	EXPECT_EQ(fe_colour16[0x00], 0x0000);
}

TEST_F(DisplayOutput, FrameSkipPresentsEveryNPlusOnethCall)
{
	struct Case {
		int skip;
		std::vector<bool> presents;
	} cases[] = {
		{0, {true, true, true}},
		{1, {true, false, true, false}},
		{2, {true, false, false, true, false, false}},
	};
	for (const Case &c : cases) {
		fe_state.skip_max_frame = c.skip;
		fe_state.skip_countdown = 0;
		for (size_t i = 0; i < c.presents.size(); i++) {
			screen_buffer[1000] = (uint8_t)(i + 1);
			uint16_t before = pixel(2, 208);
			fe_display_frame();
			bool presented = pixel(2, 208) == fe_colour16[(uint8_t)(i + 1)] && pixel(2, 208) != before;
			EXPECT_EQ(presented, c.presents[i]) << "skip " << c.skip << " call " << i;
		}
	}
}

TEST_F(DisplayOutput, SpeedLimiterTable)
{
	struct Case {
		int limit;
		uint32_t start_now;             // clock (ms) at the call
		uint64_t next_us;               // limiter state before the call
		uint32_t leave_at;              // clock when the call ends
		uint64_t next_after;            // state after it
	} cases[] = {
		{60, 1000, 1000000, 1000, 1016666},  // on time: 16666 us and 2/3 carried
		{60, 990, 1000000, 1000, 1016666},   // early: waits for the tick
		{60, 1020, 1016000, 1020, 1032666},  // a little late: keeps the rhythm
		{60, 2000, 1016000, 2000, 2016666},  // far behind: re-based on now, no burst
		{50, 500, 500000, 500, 520000},
		{0, 500, 900000, 500, 900000},       // off: no waiting, state untouched
	};
	for (const Case &c : cases) {
		fe_state.speed_limiter = c.limit;
		fake_now = c.start_now;
		fake_step = 1;
		fe_next_frame_us = c.next_us;
		fe_next_frame_rest = 0;
		fe_limit_speed();
		EXPECT_EQ(fe_next_frame_us, c.next_after) << c.limit << " " << c.start_now;
		EXPECT_LE(fake_now, c.leave_at + 2) << "waited too long";
		EXPECT_GE(fake_now, c.leave_at) << "did not wait";
	}
}

// A clock that moves 1 ms per read, as a busy wait sees it: the frames it lets through
// keep the limit's rate in the long run, whatever part of a millisecond a period has.
TEST_F(DisplayOutput, TenSecondsOfFramesTakeTenSecondsAtEachLimit)
{
	for (int limit : {60, 50, 70}) {
		fe_state.speed_limiter = limit;
		fake_now = 1000;
		fake_step = 1;
		fe_next_frame_us = 0;
		fe_next_frame_rest = 0;
		fe_limit_speed();  // far behind: the first frame re-bases the limiter
		uint32_t first = fake_now;
		const int frames = 10 * limit;
		for (int i = 0; i < frames; i++)
			fe_limit_speed();
		double frame_ms = 1000.0 / limit;
		EXPECT_NEAR((double)(fake_now - first), 10000.0, frame_ms) << limit << " frames a second";
	}
}

TEST_F(DisplayOutput, FrameRateCountsSkippedFrames)
{
	fe_state.view_fps = 1;
	fe_state.speed_limiter = 0;
	fe_state.skip_max_frame = 1;
	fake_step = 0;
	fake_now = 5000;
	fe_fps_next_tick = 4999;
	fe_limit_speed();  // opens a one-second window
	EXPECT_EQ(fe_fps_next_tick, 6000u);
	for (int i = 0; i < 30; i++)
		fe_limit_speed();
	fake_now = 6001;
	fe_limit_speed();
	EXPECT_EQ(fe_state.fps_value, 31 * 2);
}

TEST_F(DisplayOutput, JoystickValues)
{
	struct Case {
		int up, down, left, right;
		int stick;
	} cases[] = {
		{0, 0, 0, 0, 0xFF}, {1, 0, 0, 0, 0xFE}, {0, 1, 0, 0, 0xFD}, {0, 0, 1, 0, 0xFB},
		{0, 0, 0, 1, 0xF7}, {1, 0, 1, 0, 0xFA}, {0, 1, 1, 0, 0xF9}, {1, 0, 0, 1, 0xF6},
		{0, 1, 0, 1, 0xF5}, {1, 1, 1, 0, 0xF9}, {1, 1, 1, 1, 0xF5},
	};
	fe_kbd_joy0_enabled = 1;
	for (const Case &c : cases) {
		int flags[6] = {c.up, c.down, c.left, c.right, 0, 0};
		memcpy(keymap_joy_state, flags, sizeof flags);
		EXPECT_EQ(fe_joystick_sticks(0), c.stick);
	}
	EXPECT_EQ(fe_joystick_sticks(1), 0xFF);
	keymap_joy_state[4] = keymap_joy_state[5] = 1;
	EXPECT_EQ(fe_joystick_trigger(0), 0);
	EXPECT_EQ(fe_joystick_trigger(1), 1) << "joystick 2 is off by default";
	fe_kbd_joy0_enabled = 0;
	EXPECT_EQ(fe_joystick_sticks(0), 0xFF);
	EXPECT_EQ(fe_joystick_trigger(0), 1);
	fe_kbd_joy0_enabled = 1;
	memset(keymap_joy_state, 0, sizeof keymap_joy_state);
	char text[64];
	EXPECT_STREQ(fe_describe_key_joystick_2(text, sizeof text), " (L=a R=d U=w D=x B=tab)");
}

} // namespace

// The front end under test: the media layer set up in the program's folder (where the
// build puts its pictures), a clock the test drives, and buttons pressed through the
// media layer's key events as the device sends them.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>
#include <cstdint>

#include "frontend/draw.h"
#include "frontend/fe_clock.h"
#include "frontend/pad.h"

namespace fefix {

inline uint32_t fake_ms;
inline uint32_t fake_ticks(void)
{
	return fake_ms;
}
inline void fake_delay(uint32_t ms)
{
	fake_ms += ms;
}

// Linux key numbers of the buttons, by bit
inline const int BUTTON_KEYS[12] = {103, 106, 108, 105, 57, 29, 56, 42, 1, 28, 15, 14};

inline void push_key(int button, bool down)
{
	SDL_Event e = {};
	e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
	e.key.type = e.type;
	e.key.keysym.scancode = (Uint8)(BUTTON_KEYS[button] + 8);  // X11 scancodes: key + 8
	SDL_PushEvent(&e);
}

// Queue the key events that take the held buttons to mask; returns how many.
inline int queue_buttons(uint32_t mask)
{
	int events = 0;
	for (int n = 0; n < 12; n++) {
		uint32_t bit = 1u << n;
		if ((pad_buttons & bit) == (mask & bit))
			continue;
		push_key(n, (mask & bit) != 0);
		events++;
	}
	return events;
}

// Hold exactly these buttons from now on (the pad has taken the events).
inline void hold(uint32_t mask)
{
	PadState s;
	for (int n = queue_buttons(mask); n > 0; n--)
		pad_read(&s);
}

class FrontEnd : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
		ASSERT_EQ(fe_init_video(), 1) << "the pictures beside the program are missing?";
		saved_ticks_ = fe_clock_ticks;
		saved_delay_ = fe_clock_delay;
		fe_clock_ticks = fake_ticks;
		fe_clock_delay = fake_delay;
		fake_ms = 100000;
		SDL_Event e;
		while (SDL_PollEvent(&e)) {
		}
		// one release so that the pad also reports no button
		pad_buttons = 0;
		push_key(0, false);
		PadState s;
		pad_read(&s);
	}
	void TearDown() override
	{
		fe_clock_ticks = saved_ticks_;
		fe_clock_delay = saved_delay_;
		SDL_Quit();
	}

private:
	uint32_t (*saved_ticks_)(void) = nullptr;
	void (*saved_delay_)(uint32_t) = nullptr;
};

} // namespace fefix

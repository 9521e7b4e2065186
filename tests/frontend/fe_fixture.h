// The front end under test: the media layer set up in the program's folder (where the
// build puts its pictures), a clock the test drives, and buttons pressed through the
// media layer's key events as the device sends them.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <deque>
#include <functional>
#include <stdexcept>
#include <vector>

#include "frontend/draw.h"
#include "frontend/fe_clock.h"
#include "frontend/pad.h"

namespace fefix {

inline uint32_t fake_ms;
inline uint32_t fake_ticks(void)
{
	return fake_ms;
}
// The screen as the last pause of a second or more (a message's) showed it
inline std::vector<uint16_t> paused_screen;
inline void fake_delay(uint32_t ms)
{
	if (ms >= 1000 && fe_screen != nullptr) {
		const uint8_t *p = static_cast<const uint8_t *>(fe_screen->pixels);
		paused_screen.assign(reinterpret_cast<const uint16_t *>(p),
		                     reinterpret_cast<const uint16_t *>(p + (size_t)fe_screen->h * fe_screen->pitch));
	}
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

// A scripted hand on the buttons for screens that run their own loops. Each step holds
// its mask for ms milliseconds of the fake clock, then runs its check (if any) while the
// screen still shows what that step did. The clock moves a millisecond with every
// reading, besides what the program waits for itself. At the end every button is let
// go; a program that is still reading a minute later fails the test instead of hanging it.
struct Step {
	uint32_t mask;
	uint32_t ms;
	std::function<void()> then = nullptr;
};

inline std::deque<Step> script_steps;
inline uint32_t script_mask;      // held once the queued events are taken
inline uint32_t script_step_end;  // when the step being held is over
inline std::function<void()> script_then;

// Releases first, so that no reading sees the old and the new buttons together; the
// shoulder buttons go down before the others and up after them, as a hand holds L or R
// and then presses.
inline void queue_transition(uint32_t from, uint32_t to)
{
	static const int RELEASE_ORDER[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
	static const int PRESS_ORDER[12] = {10, 11, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
	for (int down = 0; down < 2; down++)
		for (int n : down ? PRESS_ORDER : RELEASE_ORDER) {
			uint32_t bit = 1u << n;
			if ((from & bit) != (to & bit) && ((to & bit) != 0) == (down == 1))
				push_key(n, down == 1);
		}
}

inline uint32_t script_ticks(void)
{
	fake_ms += 1;
	if ((int32_t)(fake_ms - script_step_end) < 0)
		return fake_ms;
	if (script_then) {
		std::function<void()> then = std::move(script_then);
		script_then = nullptr;
		then();
	}
	if (script_steps.empty()) {
		// the hand lets go at the end
		if (script_mask != 0) {
			queue_transition(script_mask, 0);
			script_mask = 0;
			script_step_end = fake_ms;
		}
		if (fake_ms - script_step_end > 60000)
			throw std::runtime_error("the program still waits for buttons after the script ended");
		return fake_ms;
	}
	Step s = std::move(script_steps.front());
	script_steps.pop_front();
	queue_transition(script_mask, s.mask);
	script_mask = s.mask;
	script_step_end = fake_ms + s.ms;
	script_then = std::move(s.then);
	return fake_ms;
}

// A press of 60 ms, and a rest of 250 ms with no button (each with what must hold at its end).
inline Step press(uint32_t mask, std::function<void()> then = nullptr)
{
	return {mask, 60, std::move(then)};
}
inline Step rest(std::function<void()> then = nullptr)
{
	return {0, 250, std::move(then)};
}
// n presses of the same buttons, each followed by a rest
inline void repeat(std::vector<Step> &steps, uint32_t mask, int n)
{
	for (int i = 0; i < n; i++) {
		steps.push_back(press(mask));
		steps.push_back(rest());
	}
}

// The script for the scope; the buttons start released.
class Script {
public:
	explicit Script(const std::vector<Step> &steps)
	{
		hold(0);
		script_steps.assign(steps.begin(), steps.end());
		script_mask = 0;
		script_step_end = fake_ms;
		script_then = nullptr;
		saved_ = fe_clock_ticks;
		fe_clock_ticks = script_ticks;
	}
	~Script()
	{
		fe_clock_ticks = saved_;
		script_steps.clear();
		script_then = nullptr;
	}
	Script(const Script &) = delete;
	Script &operator=(const Script &) = delete;
	// steps not reached yet
	size_t left() const { return script_steps.size(); }

private:
	uint32_t (*saved_)(void);
};

// The screen (or another picture of it) as a PNG a person can look at, in
// $KORBELIN_TEST_OUTPUT (default: the temporary directory); returns its path.
inline std::string keep_screen(const std::string &name, SDL_Surface *picture = fe_screen)
{
	const char *env = getenv("KORBELIN_TEST_OUTPUT");
	std::string dir = env != nullptr && *env ? env : std::filesystem::temp_directory_path().string();
	std::string path = dir + "/" + name + ".png";
	draw_save_png(picture, path.c_str());
	return path;
}

// The screen's pixel (x, y)
inline uint16_t screen_pixel(int x, int y)
{
	return reinterpret_cast<const uint16_t *>(static_cast<const uint8_t *>(fe_screen->pixels) + y * fe_screen->pitch)[x];
}

// Pixels of this colour in the screen's rectangle, now or in the last message's pause
inline int count_colour(int x, int y, int w, int h, uint16_t colour)
{
	int n = 0;
	for (int j = y; j < y + h; j++)
		for (int i = x; i < x + w; i++)
			n += screen_pixel(i, j) == colour;
	return n;
}
inline int count_paused_colour(int x, int y, int w, int h, uint16_t colour)
{
	int n = 0;
	size_t row = (size_t)fe_screen->pitch / 2;
	for (int j = y; j < y + h; j++)
		for (int i = x; i < x + w; i++)
			n += paused_screen.size() > j * row + i && paused_screen[j * row + i] == colour;
	return n;
}

// The text in the 6x10 font at (x, y): its glyphs' set pixels in the colour, no other
// pixel of their cells in it
inline bool shows_text(int x, int y, const std::string &text, uint16_t colour)
{
	for (size_t i = 0; i < text.size(); i++)
		for (int r = 0; r < 10; r++)
			for (int k = 0; k < 6; k++) {
				bool on = draw_font_6x10[(size_t)(unsigned char)text[i] * 10 + (size_t)r] >> (5 - k) & 1;
				if ((screen_pixel(x + 6 * (int)i + k, y + r) == colour) != on)
					return false;
			}
	return true;
}

class FrontEnd : public ::testing::Test {
protected:
	void SetUp() override
	{
		saved_ticks_ = fe_clock_ticks;
		saved_delay_ = fe_clock_delay;
		fe_clock_ticks = fake_ticks;
		fe_clock_delay = fake_delay;  // the sound device's second of settling too
		fake_ms = 100000;
		ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
		ASSERT_EQ(fe_init_video(), 1) << "the pictures beside the program are missing?";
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
		if (HasFailure())
			ADD_FAILURE() << "the last screen: " << keep_screen(testing::UnitTest::GetInstance()->current_test_info()->name());
		fe_clock_ticks = saved_ticks_;
		fe_clock_delay = saved_delay_;
		SDL_Quit();
	}

private:
	uint32_t (*saved_ticks_)(void) = nullptr;
	void (*saved_delay_)(uint32_t) = nullptr;
};

} // namespace fefix

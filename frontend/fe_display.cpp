#include "frontend/fe_display.h"

#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "display/palette.h"
#include "display/screen.h"
#include "frontend/draw.h"
#include "frontend/fe_blit.h"
#include "frontend/fe_clock.h"
#include "frontend/fe_game.h"
#include "frontend/keymap.h"
#include "frontend/vkbd.h"

SDL_Color fe_palette_colours[256];
uint16_t fe_colour16[256];
uint64_t fe_next_frame_us = 1000;
uint32_t fe_next_frame_rest;
uint32_t fe_ui_next_tick = 1;
int fe_fps_frames;
uint32_t fe_fps_next_tick;
int fe_screenshot_countdown;

const int fe_kbd_joy0_keys[9] = {306, 260, 262, 258, 264, 263, 265, 257, 259};
const int fe_kbd_joy1_keys[9] = {9, 'a', 'd', 'x', 'w', 'q', 'e', 'z', 'c'};
int fe_kbd_joy0_enabled = 1;
int fe_kbd_joy1_enabled = 0;

namespace {

// where the keyboard stands over the emulated screen and the built-in menus
const int KEYBOARD_DX = -10, KEYBOARD_DY = -65;

uint32_t own_flips;  // draw_flips after this unit's last presented frame
bool keyboard_presented;  // that frame shows the virtual keyboard

void set_palette(void)
{
	if (fe_screen != nullptr)
		SDL_SetPalette(fe_screen, SDL_LOGPAL | SDL_PHYSPAL, fe_palette_colours, 0, 256);
}

// Busy-wait for the next step of a pacer; re-base on now when the clock ran ahead.
uint32_t pace(uint32_t *next_tick, uint32_t period)
{
	uint32_t now = fe_clock_ticks();
	// With a period of 16 and next_tick 100, a call at 100 sets 116. A call at 150 finds 116
	// already past and sets 166, so lost steps are not made up in a burst.
	while (now < *next_tick)
		now = fe_clock_ticks();
	*next_tick += period;
	if (*next_tick < now)
		*next_tick = now + period;
	return now;
}

// The frame period is 1000000 / limit microseconds with the remainder carried from frame
// to frame, so that the long-run rate is the limit itself (whole milliseconds would make
// 60 into 62.5 frames a second).
uint32_t pace_frame(uint32_t limit)
{
	uint32_t now = fe_clock_ticks();
	while (now * UINT64_C(1000) < fe_next_frame_us)
		now = fe_clock_ticks();
	// At limit 60 the quotient is 16666 and the remainder 40. The carry runs 40, 80, 60, giving
	// periods of 16666, 16667 and 16667, exactly 50000 microseconds for three frames. The limit
	// must be above zero, which fe_limit_speed checks.
	fe_next_frame_rest += 1000000u % limit;
	uint64_t period = 1000000u / limit + fe_next_frame_rest / limit;
	fe_next_frame_rest %= limit;
	fe_next_frame_us += period;
	if (fe_next_frame_us < now * UINT64_C(1000))
		fe_next_frame_us = now * UINT64_C(1000) + period;
	return now;
}

void count_frame_rate(uint32_t now)
{
	fe_fps_frames++;
	if (fe_fps_next_tick < now) {
		fe_fps_next_tick = now + 1000;
		// fe_display_frame counts shown frames only, so the factor adds the skipped ones: 30
		// counted frames with skip_max_frame 1 read as 60.
		fe_state.fps_value = fe_fps_frames * (fe_state.skip_max_frame + 1);
		fe_fps_frames = 0;
	}
}

char *describe_keys(char *out, int size, const int *keys)
{
	auto name = [](int key) { return SDL_GetKeyName((SDLKey)key); };
	// keys[4] is up and keys[3] is down, so the indexes cross here; the four diagonals are left
	// out.
	snprintf(out, (size_t)size, " (L=%s R=%s U=%s D=%s B=%s)", name(keys[1]), name(keys[2]), name(keys[4]),
	         name(keys[3]), name(keys[0]));
	return out;
}

// screen_buffer with the overlays, paced by the speed limiter or at once
void present(bool paced)
{
	// another screen was shown since the last frame: it may have drawn anywhere
	if (draw_flips != own_flips)
		fe_blit_redraw_all();
	if (fe_screen != nullptr && screen_buffer != nullptr)
		fe_convert_screen(screen_buffer, fe_colour16, static_cast<uint8_t *>(fe_screen->pixels),
		                  fe_screen->pitch);
	if (paced)
		fe_limit_speed();
	keyboard_presented = keymap_keyboard_shown() != 0;
	if (keyboard_presented) {
		vkbd_set_offset(KEYBOARD_DX, KEYBOARD_DY);
		vkbd_draw(fe_state.kbd_transparency);
		fe_blit_redraw_all();
	}
	if (fe_state.view_fps) {
		char text[16];
		snprintf(text, sizeof text, "%03d %3d", fe_state.clock_applied % 1000, fe_state.fps_value % 1000);
		uint16_t white = fe_screen != nullptr ? (uint16_t)SDL_MapRGB(fe_screen->format, 255, 255, 255) : 0xFFFF;
		draw_text_colours(0, 0, text, white, 0);
		fe_blit_redraw_rows(0, draw_font_height);
	}
	draw_flip();
	own_flips = draw_flips;
}

} // namespace

int fe_init_display(int *, char **)
{
	int bpp = fe_screen != nullptr ? fe_screen->format->BitsPerPixel : 0;
	set_palette();
	log_print("Video Mode: %dx%dx%d", FE_SCREEN_WIDTH, FE_SCREEN_HEIGHT, bpp);
	log_print("[%c] FULLSCREEN  [%c] BW  [%c] WIDTH MODE  [%c] JOYSTICKS SWAPPED", ' ', ' ', 'd', ' ');
	fe_build_palette();
	set_palette();
	fe_blit_redraw_all();  // a new surface shows nothing yet
	log_print("video initialized");
	SDL_EnableUNICODE(1);
	return 1;
}

void fe_build_palette(void)
{
	for (int i = 0; i < 256; i++) {
		int32_t c = palette_current[i];
		fe_palette_colours[i].r = (Uint8)(c >> 16);
		fe_palette_colours[i].g = (Uint8)(c >> 8);
		fe_palette_colours[i].b = (Uint8)c;
		fe_palette_colours[i].unused = 0;
		if (fe_screen != nullptr)
			fe_colour16[i] = (uint16_t)SDL_MapRGB(fe_screen->format, fe_palette_colours[i].r,
			                                      fe_palette_colours[i].g, fe_palette_colours[i].b);
	}
}

void fe_apply_palette(void)
{
	set_palette();
}

void fe_display_frame(void)
{
	if (fe_state.skip_countdown > 0) {
		if (fe_state.skip_max_frame)
			fe_state.skip_countdown--;
		return;
	}
	fe_state.skip_countdown = fe_state.skip_max_frame;

	present(true);
	if (fe_screenshot_countdown && --fe_screenshot_countdown <= 0) {
		draw_save_screenshot();
		fe_screenshot_countdown = 0;
	}
}

void fe_render_emulator_surface(void)
{
	// whole: the surface is cleared and sampled elsewhere
	fe_blit_redraw_all();
	if (fe_emulator_surface != nullptr && screen_buffer != nullptr)
		fe_convert_screen(screen_buffer, fe_colour16, static_cast<uint8_t *>(fe_emulator_surface->pixels),
		                  fe_emulator_surface->pitch);
}

void fe_limit_speed(void)
{
	uint32_t now;
	if (fe_state.speed_limiter > 0)
		now = pace_frame((uint32_t)fe_state.speed_limiter);
	else
		now = fe_clock_ticks();
	if (fe_state.view_fps)
		count_frame_rate(now);
}

void fe_pace_ui(void)
{
	pace(&fe_ui_next_tick, 16);
}

int fe_poll_keycode(void)
{
	int code = keymap_poll();
	// the built-in menus show their screen once per key: a keyboard shown, hidden or
	// changed while they wait is shown now, without waiting for a key
	bool shown = keymap_keyboard_shown() != 0;
	if (shown != keyboard_presented || (shown && vkbd_redraw))
		present(false);
	return code;
}

int fe_covered_area(int *x, int *y, int *width, int *height)
{
	if (!keymap_keyboard_shown())
		return 0;
	*x = FE_SCREEN_WIDTH + KEYBOARD_DX - VKBD_SIZE - FE_SCREEN_SHIFT;
	*y = FE_SCREEN_HEIGHT + KEYBOARD_DY - VKBD_SIZE;
	*width = *height = VKBD_SIZE;
	return 1;
}

void fe_frame_hook(void)
{
}

char *fe_describe_key_joystick_1(char *out, int size)
{
	return describe_keys(out, size, fe_kbd_joy0_keys);
}

char *fe_describe_key_joystick_2(char *out, int size)
{
	return describe_keys(out, size, fe_kbd_joy1_keys);
}

int fe_joystick_sticks(int pair)
{
	if (pair != 0)
		return 0xFF;
	// Pressed directions are cleared bits: 1 up, 2 down, 4 left, 8 right. Up with left leaves
	// 0x0A, returned as 0xFA. Down wins over up and right over left, so opposite bits are never
	// both clear.
	int stick = 0x0F;
	if (fe_kbd_joy0_enabled) {
		const int *joy = keymap_joy_state;  // up, down, left, right, fire 1, fire 2
		if (joy[1])
			stick &= ~2;
		else if (joy[0])
			stick &= ~1;
		if (joy[3])
			stick &= ~8;
		else if (joy[2])
			stick &= ~4;
	}
	return 0xF0 | stick;
}

// 0 means pressed, 1 released.
int fe_joystick_trigger(int port)
{
	if (port == 0)
		return fe_kbd_joy0_enabled && keymap_joy_state[4] ? 0 : 1;
	if (port == 1)
		return fe_kbd_joy1_enabled && keymap_joy_state[5] ? 0 : 1;
	return 1;
}

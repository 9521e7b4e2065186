// Display output: the emulated picture on the device's screen through a 256-entry
// table of 16-bit colours, the front end's frame skip, the speed limiter, the frame rate.
#pragma once

#include <SDL.h>
#include <cstdint>

extern SDL_Color fe_palette_colours[256];
extern uint16_t fe_colour16[256];
// when the limiter lets the next displayed frame through, in microseconds of the
// millisecond clock, and the part of a microsecond carried (in 1/speed_limiter)
extern uint64_t fe_next_frame_us;
extern uint32_t fe_next_frame_rest;
extern uint32_t fe_ui_next_tick;
extern int fe_fps_frames;
extern uint32_t fe_fps_next_tick;
extern int fe_screenshot_countdown;

// keyboard joysticks: fire, left, right, down, up, up-left, up-right, down-left, down-right
extern const int fe_kbd_joy0_keys[9];
extern const int fe_kbd_joy1_keys[9];
extern int fe_kbd_joy0_enabled;
extern int fe_kbd_joy1_enabled;

int fe_init_display(int *argc, char **argv);
void fe_build_palette(void);
void fe_apply_palette(void);
void fe_display_frame(void);
void fe_render_emulator_surface(void);
void fe_limit_speed(void);
void fe_pace_ui(void);
int fe_poll_keycode(void);
// The part of screen_buffer the shown virtual keyboard hides: 1 and its rectangle, or 0.
int fe_covered_area(int *x, int *y, int *width, int *height);
void fe_frame_hook(void);
char *fe_describe_key_joystick_1(char *out, int size);
char *fe_describe_key_joystick_2(char *out, int size);
int fe_joystick_sticks(int pair);
int fe_joystick_trigger(int port);

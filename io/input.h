// Input devices: the keyboard code into POKEY, joysticks and triggers into the PIA and
// GTIA, 5200 analog sticks, paddles and the mouse-driven controllers, MultiJoy4.
// Stick nibbles: bit 0 up, 1 down, 2 left, 3 right, 0 = pressed. Triggers: 0 = pressed.
#pragma once

#include <cstdint>

enum MouseMode {
	MOUSE_OFF = 0,
	MOUSE_PAD = 1,
	MOUSE_TOUCH = 2,
	MOUSE_KOALA = 3,
	MOUSE_PEN = 4,
	MOUSE_GUN = 5,
	MOUSE_AMIGA = 6,
	MOUSE_ST = 7,
	MOUSE_TRAK = 8,
	MOUSE_JOY = 9,
};

// settings
extern int input_mouse_mode;
extern int input_mouse_port;   // 0-3
extern int input_mouse_speed;  // 1-9
extern int input_multijoy;
extern int input_joy_autofire[4];  // 0 off, 1 while fire is held, 2 always

// this frame's input from the platform layer
extern int input_key_code;   // an Atari key code, MACHINE_KEY_NONE or a special code
extern int input_consol;     // console keys, active low; 7 is none held
extern int input_shift_pressed;
extern int input_mouse_delta_x, input_mouse_delta_y;
extern int input_mouse_buttons;  // bit 0 first button, bit 1 second

// The joysticks as the front end reports them; the defaults read centred and released.
struct InputJoysticks {
	int (*sticks)(int pair);   // low nibble the first stick of the pair, high nibble the second
	int (*trigger)(int port);  // 0 pressed, 1 released
};
extern InputJoysticks input_joysticks;

// unit state
extern uint8_t input_sticks[4];
extern uint8_t input_triggers[4];
extern uint8_t input_last_sticks[4];
extern int input_last_key_code;
extern int input_last_break;
extern int input_multijoy_port;
extern int input_mouse_x, input_mouse_y;          // in sixteenths
extern int input_mouse_move_x, input_mouse_move_y;
extern int input_mouse_error;
extern int input_last_mouse_buttons;
extern int input_pen_cursor_shown;
extern int input_mouse_step_lines, input_mouse_step_countdown;
extern const uint8_t input_amiga_quadrature[16];
extern const uint8_t input_st_quadrature[16];

void input_init(int *argc, char **argv);
void input_run_frame(void);
void input_run_scanline(void);
// Every PORTA write: the port's upper four lines choose the MultiJoy4 stick.
void input_select_multijoy_port(int lines);
void input_draw_pen_cursor(void);

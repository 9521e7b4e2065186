// Input devices: keyboard code, joysticks, paddles, mouse-driven controllers.
// Not built yet: the per-frame input from the front end, the options and the entry points.
#pragma once

extern int input_key_code;   // an Atari key code, MACHINE_KEY_NONE or a special code
extern int input_consol;     // console keys, active low; 7 is none held
extern int input_mouse_mode;
extern int input_mouse_port;
extern int input_mouse_speed;
extern int input_multijoy;

void input_init(int *argc, char **argv);
void input_run_frame(void);
void input_draw_pen_cursor(void);

// Every PORTA write: the port's upper four lines choose the MultiJoy4 stick.
void input_select_multijoy_port(int lines);

#include "io/input.h"

#include <cstring>

#include "core/log.h"
#include "core/machine.h"
#include "core/util.h"

int input_key_code = MACHINE_KEY_NONE;
int input_consol = 7;
int input_mouse_mode = 0;
int input_mouse_port = 0;
int input_mouse_speed = 3;
int input_multijoy = 0;

static const char *const MOUSE_MODES[] = {"off", "pad", "touch", "koala", "pen",
                                          "gun", "amiga", "st", "trak", "joy"};

static int input_option(const char *option, const char *value)
{
	bool mouse = strcmp(option, "-mouse") == 0;
	bool port = strcmp(option, "-mouseport") == 0;
	bool speed = strcmp(option, "-mousespeed") == 0;
	if (mouse || port || speed) {
		if (value == nullptr) {
			log_print("Missing argument for '%s'", option);
			return 1;
		}
		if (mouse) {
			for (int i = 0; i < 10; i++)
				if (strcmp(value, MOUSE_MODES[i]) == 0)
					input_mouse_mode = i;
		} else if (port) {
			int n = util_parse_dec(value);
			if (n < 1 || n > 4) {
				log_print("Invalid mouse port, using 1");
				n = 1;
			}
			input_mouse_port = n - 1;
		} else {
			int n = util_parse_dec(value);
			if (n < 1 || n > 9) {
				log_print("Invalid mouse speed, using 3");
				n = 3;
			}
			input_mouse_speed = n;
		}
		return 2;
	}
	if (strcmp(option, "-multijoy") == 0) {
		input_multijoy = 1;
		return 1;
	}
	if (strcmp(option, "-help") == 0) {
		log_print("\t-mouse <mode>    Mouse emulation: off, pad, touch, koala, pen, gun, amiga, st, trak, joy");
		log_print("\t-mouseport <num> Set mouse port 1-4 (default 1)");
		log_print("\t-mousespeed <num> Set mouse speed 1-9 (default 3)");
		log_print("\t-multijoy        Emulate MultiJoy4 interface");
	}
	return 0;
}

void input_init(int *argc, char **argv)
{
	util_scan_options(argc, argv, input_option);
}

void input_run_frame(void)
{
}

void input_draw_pen_cursor(void)
{
}

/*
 * Hands the core a table of front-end operations, then repeats one cycle: poll the pad, run a
 * frame, show it if one was drawn. The start-up and exit functions go into the same table, for the
 * core to call. Start-up clears the shared fe_state record before anything else, because the
 * settings, file paths and clock set after it are kept there.
 */
#include "frontend/fe_main.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "core/log.h"
#include "core/machine.h"
#include "io/input.h"
#include "frontend/draw.h"
#include "frontend/fe_display.h"
#include "frontend/fe_game.h"
#include "frontend/fe_loader.h"
#include "frontend/fe_sound.h"
#include "frontend/joycfg.h"
#include "frontend/keymap.h"
#include "frontend/soc.h"
#include "textui/monitor.h"

void fe_start(void)
{
	memset(&fe_state, 0, sizeof fe_state);
	// getcwd fails when the path and its terminator need more than 256 bytes; "." then keeps the
	// game file paths relative to the working directory.
	if (getcwd(fe_state.base_dir, sizeof fe_state.base_dir) == nullptr)
		strcpy(fe_state.base_dir, ".");

	// the record was just cleared, so the applied clock (0) differs and 336 is set
	fe_default_settings();
	joycfg_reset();
	keymap_reset_defaults();
	if (!fe_init_video()) {
		fprintf(stderr, "Cannot set up the display: %s\n", SDL_GetError());
		exit(1);
	}
	fe_set_current_game("");
	fe_load_current_game_files();
	// Comes after the game files, so that a clock changed by the settings file is the one applied.
	fe_apply_cpu_clock(fe_state.cpu_clock);
}

static void rebuild_display_colours(void)
{
	fe_build_palette();
	fe_apply_palette();
}

// The countdown is cleared so that no count from the old limit lingers, and the old limit is
// returned so that a caller can put it back.
static int set_frame_skip(int frames)
{
	int old = fe_state.skip_max_frame;
	fe_state.skip_max_frame = frames;
	fe_state.skip_countdown = 0;
	return old;
}

static char *describe_key_joystick(int stick, char *out, int size)
{
	return stick == 0 ? fe_describe_key_joystick_1(out, size) : fe_describe_key_joystick_2(out, size);
}

void fe_install_frontend(void)
{
	machine_frontend.start = fe_start;
	machine_frontend.init_display = fe_init_display;
	machine_frontend.exit = fe_exit;
	machine_frontend.pause_sound = fe_pause_sound;
	machine_frontend.resume_sound = fe_resume_sound;
	machine_frontend.frame_hook = fe_frame_hook;
	machine_frontend.palette_changed = rebuild_display_colours;
	machine_frontend.display_frame = fe_display_frame;
	machine_frontend.pace_ui = fe_pace_ui;
	machine_frontend.poll_keycode = fe_poll_keycode;
	machine_frontend.covered_area = fe_covered_area;
	machine_frontend.limit_speed = fe_limit_speed;
	machine_frontend.install_ui_map = keymap_install_ui_map;
	machine_frontend.restore_user_map = keymap_restore_user_map;
	machine_frontend.set_frame_skip = set_frame_skip;
	machine_frontend.load_game_files = fe_load_game_files;
	machine_frontend.describe_key_joystick = describe_key_joystick;
	machine_frontend.key_joystick_enabled[0] = &fe_kbd_joy0_enabled;
	machine_frontend.key_joystick_enabled[1] = &fe_kbd_joy1_enabled;
	input_joysticks = {fe_joystick_sticks, fe_joystick_trigger};
}

int fe_main_loop(int argc, char **argv)
{
	if (!machine_initialise(&argc, argv))
		return 3;
	for (;;) {
		input_key_code = keymap_poll();
		machine_run_frame();
		if (machine_frame_drawn)
			fe_display_frame();
	}
}

// Returns 1 when the monitor asks to go on, with sound resumed if it was playing; 0 means SDL has
// been shut down.
int fe_exit(int run_monitor)
{
	if (run_monitor) {
		// the built-in menus have paused the sound already and resume it once they close
		const bool playing = SDL_GetAudioStatus() == SDL_AUDIO_PLAYING;
		if (playing)
			fe_pause_sound();
		int go_on = monitor_run();
		if (playing)
			fe_resume_sound();
		if (go_on)
			return 1;
	}
	SDL_Quit();
	log_flush();
	return 0;
}

void fe_at_exit(void)
{
	fclose(stdout);
	fclose(stderr);
	soc_restore();
}

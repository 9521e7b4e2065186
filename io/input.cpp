/*
 * Turns host keys, joysticks and mouse motion into what the emulated POKEY, PIA and GTIA show the
 * program. Once a frame, input_run_frame handles the keyboard, rebuilds sticks, triggers and pots
 * from the joystick source, lets run_mouse change them for the selected mouse mode, and then
 * copies the result to the ports. That order matters, because mouse buttons and directions clear
 * bits in values that were just rebuilt. Motion too large for one step stays pending, and
 * input_run_scanline spreads its steps over the frame for the Amiga, ST and trak-ball modes. Stick
 * and trigger bits are 0 when active.
 */
#include "io/input.h"

#include <cstring>

#include "core/cpu.h"
#include "core/log.h"
#include "core/machine.h"
#include "core/util.h"
#include "display/gtia.h"
#include "display/screen.h"
#include "io/pia.h"
#include "io/pokey.h"
#include "core/memory.h"
#include "io/cassette.h"
#include "io/pokey_links.h"

int input_key_code = MACHINE_KEY_NONE;
int input_consol = 7;
int input_mouse_mode = MOUSE_OFF;
int input_mouse_port = 0;
int input_mouse_speed = 3;
int input_multijoy = 0;
// Per port: 1 repeats fire while the trigger is held, 2 repeats it all the time, other values
// leave the trigger alone.
int input_joy_autofire[4];

int input_shift_pressed = 0;
int input_mouse_delta_x = 0, input_mouse_delta_y = 0;
int input_mouse_buttons = 0;

static int centred_sticks(int)
{
	return 0xFF;
}

static int released_trigger(int)
{
	return 1;
}

// These neutral defaults let a frame run without a joystick source. One sticks() call covers two
// ports, with the even port in the low nibble.
InputJoysticks input_joysticks = {centred_sticks, released_trigger};

uint8_t input_sticks[4] = {0x0F, 0x0F, 0x0F, 0x0F};
uint8_t input_triggers[4] = {1, 1, 1, 1};
uint8_t input_last_sticks[4] = {0x0F, 0x0F, 0x0F, 0x0F};
int input_last_key_code = -1;
int input_last_break = 0;
int input_multijoy_port = 0;
// Sixteenths of a position in the pad, tablet, pen and gun modes, but whole step counters in the
// Amiga, ST and trak-ball modes.
int input_mouse_x = 0, input_mouse_y = 0;
// Motion not yet turned into steps; one step uses up 16 of it.
int input_mouse_move_x = 0, input_mouse_move_y = 0;
int input_mouse_error = 0;
int input_last_mouse_buttons = 0;
int input_pen_cursor_shown = 0;
int input_mouse_step_lines = 10000, input_mouse_step_countdown = 10000;

// Both tables are indexed by the low two bits of y, times 4, plus the low two bits of x.
const uint8_t input_amiga_quadrature[16] = {0x00, 0x02, 0x0A, 0x08, 0x01, 0x03, 0x0B, 0x09,
                                            0x05, 0x07, 0x0F, 0x0D, 0x04, 0x06, 0x0E, 0x0C};
const uint8_t input_st_quadrature[16] = {0x00, 0x02, 0x03, 0x01, 0x08, 0x0A, 0x0B, 0x09,
                                         0x0C, 0x0E, 0x0F, 0x0D, 0x04, 0x06, 0x07, 0x05};

#define ANALOG_MIN 6
#define ANALOG_CENTRE 114
#define ANALOG_MAX 220
#define JOY_MOTION_LIMIT 160

// trak-ball direction bits of the last step: x 1 right / 0 left, y 4 down / 0 up
static int trak_dir_x = 1, trak_dir_y = 4;

// The index of a name is stored as the mode number, so the order must match the MOUSE_ constants.
static const char *const MOUSE_MODES[] = {"off", "pad", "touch", "koala", "pen",
                                          "gun", "amiga", "st", "trak", "joy"};

// Returns 2 for an option with its value, 1 for a lone flag or a missing value, and 0 otherwise,
// also for -help. An unknown mouse mode name leaves the mode unchanged.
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
		log_print("\t-mouse off       Do not use mouse");
		log_print("\t-mouse pad       Emulate paddles");
		log_print("\t-mouse touch     Emulate Atari Touch Tablet");
		log_print("\t-mouse koala     Emulate Koala Pad");
		log_print("\t-mouse pen       Emulate Light Pen");
		log_print("\t-mouse gun       Emulate Light Gun");
		log_print("\t-mouse amiga     Emulate Amiga mouse");
		log_print("\t-mouse st        Emulate Atari ST mouse");
		log_print("\t-mouse trak      Emulate Atari Trak-Ball");
		log_print("\t-mouse joy       Emulate joystick using mouse");
		log_print("\t-mouseport <n>   Set mouse port 1-4 (default 1)");
		log_print("\t-mousespeed <n>  Set mouse speed 1-9 (default 3)");
		log_print("\t-multijoy        Emulate MultiJoy4 interface");
	}
	return 0;
}

void input_init(int *argc, char **argv)
{
	util_scan_options(argc, argv, input_option);
	switch (input_mouse_mode) {
	case MOUSE_PAD:
	case MOUSE_TOUCH:
	case MOUSE_KOALA:
		input_mouse_x = input_mouse_y = ANALOG_CENTRE << 4;
		break;
	case MOUSE_PEN:
	case MOUSE_GUN:
		// In sixteenths this is position 84, 60, the middle of the ranges 0 to 167 and 0 to 119
		// that run_mouse allows.
		input_mouse_x = 1344;
		input_mouse_y = 960;
		break;
	case MOUSE_AMIGA:
	case MOUSE_ST:
	case MOUSE_TRAK:
	case MOUSE_JOY:
		input_mouse_move_x = input_mouse_move_y = 0;
		break;
	default:
		break;
	}
}

static int clamp(int v, int lo, int hi)
{
	return v < lo ? lo : v > hi ? hi : v;
}

static int magnitude(int v)
{
	return v < 0 ? -v : v;
}

static int sign(int v)
{
	return (v > 0) - (v < 0);
}

// Pending motion shrinks by 16 towards 0.
static int shrink(int move)
{
	// A remainder of 16 or less drops to 0 instead of crossing it, so motion cannot swing back and
	// forth: 40 goes to 24, 8, 0.
	if (move > 16)
		return move - 16;
	if (move < -16)
		return move + 16;
	return 0;
}

// One step of the line drawn between the two axes' pending motion. An axis with no
// pending motion never moves. The result is the direction: dx and dy in -1..1.
static void mouse_step(int *dx, int *dy)
{
	int ax = magnitude(input_mouse_move_x), ay = magnitude(input_mouse_move_y);
	int sx = 0, sy = 0;
	if (ax == 0 && ay == 0) {
		*dx = *dy = 0;
		return;
	}
	// The axis with more pending motion steps every time; the other steps when the error term runs
	// below 0. With 48 and 16 pending and an error of 0, the first call moves both axes and the
	// next two move only x.
	if (ax >= ay) {
		sx = sign(input_mouse_move_x);
		input_mouse_error -= ay;
		if (input_mouse_error < 0) {
			// Adding the larger motion brings the error back to 0 or above, which is why an axis
			// with nothing pending cannot step.
			input_mouse_error += ax;
			sy = sign(input_mouse_move_y);
		}
	} else {
		sy = sign(input_mouse_move_y);
		input_mouse_error -= ax;
		if (input_mouse_error < 0) {
			input_mouse_error += ay;
			sx = sign(input_mouse_move_x);
		}
	}
	if (sx != 0) {
		input_mouse_x += sx;
		input_mouse_move_x = shrink(input_mouse_move_x);
	}
	if (sy != 0) {
		input_mouse_y += sy;
		input_mouse_move_y = shrink(input_mouse_move_y);
	}
	*dx = sx;
	*dy = sy;
}

// Stick nibble of the quadrature mice and the trak-ball from their counters.
static uint8_t counter_stick(void)
{
	int x = input_mouse_x, y = input_mouse_y;
	// Each trak-ball axis has a direction bit and a motion bit that flips whenever its counter
	// changes by one.
	if (input_mouse_mode == MOUSE_TRAK)
		return (uint8_t)(trak_dir_x | trak_dir_y | ((x & 1) << 1) | ((y & 1) << 3));
	const uint8_t *table = input_mouse_mode == MOUSE_AMIGA ? input_amiga_quadrature : input_st_quadrature;
	return table[(y & 3) * 4 + (x & 3)];
}

// Replaces the whole nibble of the mouse's port, so a joystick there has no effect in these modes.
// An axis that did not step reports right or down.
static void counter_step(void)
{
	int dx, dy;
	mouse_step(&dx, &dy);
	trak_dir_x = dx < 0 ? 0 : 1;
	trak_dir_y = dy < 0 ? 0 : 4;
	input_sticks[input_mouse_port] = counter_stick();
}

static const uint8_t JOY_DIRECTION[3][3] = {
	// dy -1 (up), 0, +1 (down); by dx -1 (left), 0, +1 (right)
	{0x0A, 0x0E, 0x06},
	{0x0B, 0x0F, 0x07},
	{0x09, 0x0D, 0x05},
};

static void run_mouse(void)
{
	int p = input_mouse_port, s = input_mouse_speed;
	int dx = input_mouse_delta_x, dy = input_mouse_delta_y, b = input_mouse_buttons;
	bool is5200 = machine_type == MACHINE_TYPE_5200;
	switch (input_mouse_mode) {
	case MOUSE_PAD:
	case MOUSE_TOUCH:
	case MOUSE_KOALA: {
		int mx = s * dx, my = s * dy;
		// Outside the 5200, the paddles reverse both axes, the touch tablet only y, and the Koala
		// pad neither.
		if (input_mouse_mode == MOUSE_PAD && !is5200)
			mx = -mx;
		if (input_mouse_mode != MOUSE_KOALA && !is5200)
			my = -my;
		// The limits keep the pot values between 1 and 228 after the shift.
		input_mouse_x = clamp(input_mouse_x + mx, 16, 3648);
		input_mouse_y = clamp(input_mouse_y + my, 16, 3648);
		pokey_pot_input[2 * p] = (uint8_t)(input_mouse_x >> 4);
		pokey_pot_input[2 * p + 1] = (uint8_t)(input_mouse_y >> 4);
		if (is5200) {
			if (b & 1)
				input_triggers[p] = 0;
			// run_keyboard set this bit high earlier in the frame, so clearing it here lasts until
			// the next frame.
			if (b & 2)
				pokey_skstat &= (uint8_t)~POKEY_SKSTAT_SHIFT;
		} else {
			// Here the buttons pull the left and right stick lines low; the trigger keeps the
			// joystick's state.
			if (b & 1)
				input_sticks[p] &= 0x0B;
			if (b & 2)
				input_sticks[p] &= 0x07;
		}
		break;
	}
	case MOUSE_PEN:
	case MOUSE_GUN:
		input_mouse_x = clamp(input_mouse_x + s * dx, 0, 2672);
		input_mouse_y = clamp(input_mouse_y + s * dy, 0, 1904);
		antic_penh_input = (uint8_t)(42 + 44 + (input_mouse_x >> 4));
		antic_penv_input = (uint8_t)(2 + 4 + (input_mouse_y >> 4));
		// The pen pulls the line low while the button is held, the gun while it is not.
		if ((input_mouse_mode == MOUSE_PEN) == ((b & 1) != 0))
			input_sticks[p] &= 0x0E;
		// Comparing with the previous frame's buttons toggles the cursor once per press, not on
		// every frame of a hold.
		if ((b & 2) && !(input_last_mouse_buttons & 2))
			input_pen_cursor_shown = !input_pen_cursor_shown;
		break;
	case MOUSE_AMIGA:
	case MOUSE_ST:
	case MOUSE_TRAK: {
		input_mouse_move_x += (s * dx) >> 1;
		input_mouse_move_y += (s * dy) >> 1;
		int m = magnitude(input_mouse_move_x);
		if (magnitude(input_mouse_move_y) > m)
			m = magnitude(input_mouse_move_y);
		// The nibble is written even without motion: input_run_frame has just put the joystick's
		// value there, and leaving it would look like movement.
		if (m == 0) {
			trak_dir_x = 1;
			trak_dir_y = 4;
			input_sticks[p] = counter_stick();
		} else {
			// Rounds up to the number of steps needed: 40 pending gives 3. The first step happens
			// now and the rest at even intervals; with machine_tv_mode at 262, three steps are 87
			// scanlines apart. Motion left at the end of the frame carries over.
			int n = (m + 15) >> 4;
			input_mouse_step_lines = n < 51 ? machine_tv_mode / n : 5;
			input_mouse_step_countdown = input_mouse_step_lines;
			counter_step();
		}
		if (b & 1)
			input_triggers[p] = 0;
		// The second button shows as a pot value, replacing the one input_run_frame stored for
		// this port.
		if (b & 2)
			pokey_pot_input[2 * p] = 1;
		break;
	}
	case MOUSE_JOY:
		if (is5200) {
			// The deflection follows this frame's motion alone, so a still mouse centres the
			// stick. Speed 3 and a delta of 40 give 114 + 15 = 129.
			pokey_pot_input[2 * p] = (uint8_t)clamp(ANALOG_CENTRE + ((s * dx * 2) >> 4), ANALOG_MIN, ANALOG_MAX);
			pokey_pot_input[2 * p + 1] = (uint8_t)clamp(ANALOG_CENTRE + ((s * dy * 2) >> 4), ANALOG_MIN, ANALOG_MAX);
			if (b & 2)
				pokey_skstat &= (uint8_t)~POKEY_SKSTAT_SHIFT;
		} else {
			input_mouse_move_x += s * dx;
			input_mouse_move_y += s * dy;
			// This mode takes one step a frame, so 160 pending would hold the stick for ten
			// frames. Halving both axes shortens that lag and roughly keeps the direction.
			if (magnitude(input_mouse_move_x) > JOY_MOTION_LIMIT || magnitude(input_mouse_move_y) > JOY_MOTION_LIMIT) {
				input_mouse_move_x /= 2;
				input_mouse_move_y /= 2;
			}
			int sx, sy;
			mouse_step(&sx, &sy);
			// Combining with AND leaves the real joystick on this port working too.
			input_sticks[p] &= JOY_DIRECTION[sy + 1][sx + 1];
		}
		if (b & 1)
			input_triggers[p] = 0;
		break;
	default:
		break;
	}
}

static void raise_key_interrupt(uint8_t bit, uint8_t overrun_bit)
{
	if (!(pokey_irqen & bit))
		return;
	// A 1 in pokey_irqst means not pending. If the last key's interrupt is still pending, the
	// overrun bit is cleared instead of raising another.
	if (pokey_irqst & bit) {
		pokey_irqst &= (uint8_t)~bit;
		cpu_irq = 1;
	} else
		pokey_skstat &= (uint8_t)~overrun_bit;
}

static void run_keyboard(void)
{
	bool is5200 = machine_type == MACHINE_TYPE_5200;
	// The 5200 uses SHIFT in place of BREAK. Only the change from released to held raises the
	// interrupt.
	int held = is5200 ? (input_shift_pressed != 0) : (input_key_code == MACHINE_KEY_BREAK);
	if (held && !input_last_break && (pokey_irqen & POKEY_IRQ_BREAK)) {
		pokey_irqst &= (uint8_t)~POKEY_IRQ_BREAK;
		cpu_irq = 1;
	}
	input_last_break = held;

	pokey_skstat |= POKEY_SKSTAT_SHIFT | POKEY_SKSTAT_KEY_HELD;
	if (input_shift_pressed)
		pokey_skstat &= (uint8_t)~POKEY_SKSTAT_SHIFT;

	// The cassette's request waits until no key is held and is cleared once used, so it gives one
	// key press.
	if (input_key_code < 0 && cassette_press_space) {
		input_key_code = 0x21;
		cassette_press_space = 0;
	}
	if (input_key_code < 0) {
		// Forgetting the code lets the same key count as new when pressed again; -1 differs from
		// any key code above bits 6 and 7.
		input_last_key_code = -1;
		return;
	}
	pokey_skstat &= (uint8_t)~POKEY_SKSTAT_KEY_HELD;
	// SHIFT or CONTROL changing alone (bits 6 and 7) is the same key
	if (((input_key_code ^ input_last_key_code) & ~0xC0) != 0) {
		pokey_kbcode = (uint8_t)input_key_code;
		input_last_key_code = input_key_code;
		raise_key_interrupt(POKEY_IRQ_KEY, POKEY_SKSTAT_KEY_OVERRUN);
	}
}

// Of two opposite directions held at once, the newly pressed one wins.
static uint8_t resolve_opposites(int port, uint8_t stick)
{
	uint8_t last = input_last_sticks[port];
	uint8_t keep = 0;
	if ((stick & 0x0C) == 0)
		stick |= (last & 0x04) ? 0x08 : 0x04;  // left newly pressed: right released
	else
		keep |= 0x0C;
	if ((stick & 0x03) == 0)
		stick |= (last & 0x01) ? 0x02 : 0x01;  // up newly pressed: down released
	else
		keep |= 0x03;
	// A pair with both directions held keeps its old entry, so the choice stays the same on later
	// frames. With left held (0x0B), adding right gives 0x07, and 0x0B stays stored; storing the
	// result would make the winner alternate.
	input_last_sticks[port] = (uint8_t)((last & ~keep) | (stick & keep));
	return stick;
}

static void put_sticks_on_ports(void)
{
	pia_porta_input = (uint8_t)(input_sticks[0] | (input_sticks[1] << 4));
	pia_portb_input = (uint8_t)(input_sticks[2] | (input_sticks[3] << 4));
}

void input_run_frame(void)
{
	bool is5200 = machine_type == MACHINE_TYPE_5200;
	bool xlxe = machine_type == MACHINE_TYPE_XLXE;
	// Larger than the number of scanlines in a frame, so input_run_scanline does nothing unless
	// run_mouse sets a shorter interval.
	input_mouse_step_countdown = 10000;
	run_keyboard();

	int pair0 = input_joysticks.sticks(0), pair1 = input_joysticks.sticks(1);
	input_sticks[0] = (uint8_t)(pair0 & 0x0F);
	input_sticks[1] = (uint8_t)((pair0 >> 4) & 0x0F);
	input_sticks[2] = (uint8_t)(pair1 & 0x0F);
	input_sticks[3] = (uint8_t)((pair1 >> 4) & 0x0F);
	// Changes every two frames, which gives autofire two frames pressed and two released.
	uint8_t blink = (uint8_t)((machine_frame_count >> 1) & 1);
	for (int port = 0; port < 4; port++) {
		input_sticks[port] = resolve_opposites(port, input_sticks[port]);
		uint8_t trig = input_joysticks.trigger(port) ? 1 : 0;
		if ((input_joy_autofire[port] == 1 && trig == 0) || input_joy_autofire[port] == 2)
			trig = blink;
		input_triggers[port] = trig;
	}

	for (int n = 0; n < 4; n++) {
		if (is5200) {
			uint8_t s = input_sticks[n];
			// The 5200 reads its sticks as pots, so a digital direction becomes full deflection.
			// On other machines the pots rest at their maximum unless the mouse changes them.
			pokey_pot_input[2 * n] = !(s & 0x04) ? ANALOG_MIN : !(s & 0x08) ? ANALOG_MAX : ANALOG_CENTRE;
			pokey_pot_input[2 * n + 1] = !(s & 0x01) ? ANALOG_MIN : !(s & 0x02) ? ANALOG_MAX : ANALOG_CENTRE;
		} else
			pokey_pot_input[2 * n] = pokey_pot_input[2 * n + 1] = POKEY_POT_MAX;
	}

	run_mouse();
	input_last_mouse_buttons = input_mouse_buttons;

	// On the XL/XE the fourth trigger input reports a cartridge at A000-BFFF instead of a button.
	uint8_t cart_line = (uint8_t)(mem_cart_a0bf_enabled ? 1 : 0);
	// MultiJoy shows one selected stick and trigger through the first port; the unused lines stay
	// high.
	if (input_multijoy && !is5200) {
		pia_porta_input = (uint8_t)(input_sticks[input_multijoy_port] | 0xF0);
		pia_portb_input = 0xFF;
		gtia_trig[0] = input_triggers[input_multijoy_port];
		gtia_trig[1] = gtia_trig[2] = 1;
		gtia_trig[3] = xlxe ? cart_line : 1;
	} else {
		gtia_trig[0] = input_triggers[0];
		gtia_trig[1] = input_triggers[1];
		if (xlxe) {
			gtia_trig[2] = 1;
			gtia_trig[3] = cart_line;
		} else {
			gtia_trig[2] = input_triggers[2];
			gtia_trig[3] = input_triggers[3];
		}
		put_sticks_on_ports();
	}
}

void input_run_scanline(void)
{
	if (--input_mouse_step_countdown != 0)
		return;
	// The range test needs the Amiga, ST and trak-ball mode numbers to stay next to each other.
	if (input_mouse_mode >= MOUSE_AMIGA && input_mouse_mode <= MOUSE_TRAK)
		counter_step();
	put_sticks_on_ports();
	input_mouse_step_countdown = input_mouse_step_lines;
}

// Updates the stick and trigger at once, because a program can select several ports within one
// frame and read each.
void input_select_multijoy_port(int lines)
{
	input_multijoy_port = lines & 3;
	if (input_multijoy && machine_type != MACHINE_TYPE_5200) {
		pia_porta_input = (uint8_t)(input_sticks[input_multijoy_port] | 0xF0);
		gtia_trig[0] = input_triggers[input_multijoy_port];
	}
}

void input_draw_pen_cursor(void)
{
	if ((input_mouse_mode != MOUSE_PEN && input_mouse_mode != MOUSE_GUN) || !input_pen_cursor_shown ||
	    screen_buffer == nullptr)
		return;
	// One position covers two screen pixels: the starting position 84, 60 lands at column 192, row
	// 120.
	int c0 = 24 + 2 * (input_mouse_x >> 4);
	int r0 = 2 * (input_mouse_y >> 4);
	for (int r = r0; r <= r0 + 1; r++) {
		if (r < 0 || r >= SCREEN_HEIGHT)
			continue;
		uint8_t *row = screen_buffer + r * SCREEN_WIDTH;
		// Skips the two centre columns, leaving a gap in the cross. XOR keeps the cursor visible
		// on different backgrounds, and drawing it twice on the same picture removes it.
		for (int c = c0 - 4; c <= c0 + 5; c++)
			if ((c < c0 || c > c0 + 1) && c >= 0 && c < SCREEN_WIDTH)
				row[c] ^= 0x0F;
	}
	for (int r = r0 - 4; r <= r0 + 5; r++) {
		if ((r >= r0 && r <= r0 + 1) || r < 0 || r >= SCREEN_HEIGHT)
			continue;
		uint8_t *row = screen_buffer + r * SCREEN_WIDTH;
		// Columns are not checked here: the limits in run_mouse keep c0 between 24 and 358, so the
		// screen must be at least 360 pixels wide.
		row[c0] ^= 0x0F;
		row[c0 + 1] ^= 0x0F;
	}
}

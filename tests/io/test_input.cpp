// Input devices: keyboard rules, sticks and triggers, 5200 analog, MultiJoy4, mouse modes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cpu.h"
#include "core/machine.h"
#include "core/memory.h"
#include "display/gtia.h"
#include "io/input.h"
#include "io/pia.h"
#include "io/pokey.h"
#include "io/pokey_links.h"
#include "tests/support/machine_fixture.h"

namespace {

// Active low, four bits a stick: 1 is up, 2 down, 4 left and 8 right, so 0x0F is centred and 0x0B
// is left. Triggers read 0 when pressed and 1 when released.
uint8_t fake_sticks[4];
uint8_t fake_triggers[4];
int sticks(int pair)
{
	// The lower-numbered stick takes the low nibble. With stick 0 centred and stick 1 held left,
	// pair 0 gives 0x0F | 0x0B << 4 = 0xBF.
	return pair == 0 ? fake_sticks[0] | fake_sticks[1] << 4 : fake_sticks[2] | fake_sticks[3] << 4;
}
int trigger(int port)
{
	return fake_triggers[port];
}

class Input : public ::testing::Test {
protected:
	// The input state lives in globals that outlast a test, so it is put back by hand here. Tests
	// that loop over cases call this again so that one case's held keys, last sticks and frame
	// count don't leak into the next.
	void SetUp() override
	{
		input_joysticks = {sticks, trigger};
		for (int i = 0; i < 4; i++) {
			fake_sticks[i] = 0x0F;
			fake_triggers[i] = 1;
			// A centred previous reading makes whatever direction the first frame sees count as a
			// new press.
			input_last_sticks[i] = 0x0F;
			input_joy_autofire[i] = 0;
		}
		machine_type = MACHINE_TYPE_XLXE;
		machine_tv_mode = TV_MODE_NTSC;
		machine_frame_count = 0;
		input_multijoy_port = 0;
		input_key_code = MACHINE_KEY_NONE;
		input_shift_pressed = 0;
		input_last_key_code = -1;
		input_last_break = 0;
		input_multijoy = 0;
		input_mouse_mode = MOUSE_OFF;
		input_mouse_port = 0;
		input_mouse_speed = 3;
		input_mouse_delta_x = input_mouse_delta_y = input_mouse_buttons = 0;
		input_last_mouse_buttons = 0;
		input_mouse_error = 0;
		input_mouse_x = input_mouse_y = 0;
		mem_cart_a0bf_enabled = 0;
		pokey_init(nullptr, nullptr);
		cpu_irq = 0;
	}
	void TearDown() override
	{
		input_joysticks = saved;
		input_mouse_mode = MOUSE_OFF;
		input_multijoy = 0;
		machine_type = MACHINE_TYPE_XLXE;
	}
	// Runs one frame with the given key; without an argument the key is released. The counter goes
	// up after the input pass, so the first frame after SetUp sees count 0.
	void frame(int key = MACHINE_KEY_NONE)
	{
		input_key_code = key;
		input_run_frame();
		machine_frame_count++;
	}
	// taken once: tests call SetUp again between their cases
	const InputJoysticks saved = input_joysticks;
};

struct KeyStep {
	int key;         // this frame's code
	bool ack;        // the program acknowledges the interrupt before the frame
	int kbcode;      // expected KBCODE after the frame
	int interrupts;  // keyboard interrupts raised so far
	int held;        // SKSTAT bit 2 reads 0 (held)
	int overrun;     // SKSTAT bit 6 reads 0
};

TEST_F(Input, KeyboardHoldNewKeyAndOverrun)
{
	const std::vector<std::vector<KeyStep>> scenarios = {
		// held three frames: one code, one interrupt; released: not held
		{{0x3F, false, 0x3F, 1, 1, 0}, {0x3F, true, 0x3F, 1, 1, 0}, {0x3F, false, 0x3F, 1, 1, 0},
		 {-1, false, 0x3F, 1, 0, 0}},
		// SHIFT added to the same key is no new key
		{{0x3F, true, 0x3F, 1, 1, 0}, {0x7F, true, 0x3F, 1, 1, 0}, {0xBF, true, 0x3F, 1, 1, 0}},
		// a second key while the first interrupt is pending: over-run, no second interrupt
		{{0x3F, false, 0x3F, 1, 1, 0}, {0x15, false, 0x15, 1, 1, 1}},
		// released and pressed again: a new key
		{{0x15, true, 0x15, 1, 1, 0}, {-1, true, 0x15, 1, 0, 0}, {0x15, true, 0x15, 2, 1, 0}},
	};
	for (size_t n = 0; n < scenarios.size(); n++) {
		SetUp();
		pokey_write_register(0xD20E, POKEY_IRQ_KEY);
		int interrupts = 0;
		for (size_t i = 0; i < scenarios[n].size(); i++) {
			const KeyStep &s = scenarios[n][i];
			SCOPED_TRACE(testing::Message() << "scenario " << n << " frame " << i);
			if (s.ack) {
				// Writing 0 to IRQEN drops the latched key interrupt, and the second write enables
				// it again. Without this pair the first interrupt stays pending, which is the
				// condition the over-run scenario needs.
				pokey_write_register(0xD20E, 0);
				pokey_write_register(0xD20E, POKEY_IRQ_KEY);
			}
			cpu_irq = 0;
			frame(s.key);
			// Both conditions matter. The IRQST bit is active low and stays 0 while an interrupt
			// is pending, so alone it would count the same one again. cpu_irq was cleared just
			// before the frame, so it shows that the request is new.
			if (!(pokey_irqst & POKEY_IRQ_KEY) && cpu_irq)
				interrupts++;
			EXPECT_EQ(pokey_kbcode, s.kbcode);
			EXPECT_EQ(interrupts, s.interrupts);
			EXPECT_EQ((pokey_skstat & POKEY_SKSTAT_KEY_HELD) == 0, s.held != 0);
			EXPECT_EQ((pokey_skstat & POKEY_SKSTAT_KEY_OVERRUN) == 0, s.overrun != 0);
		}
	}
}

TEST_F(Input, BreakHeldRaisesOneInterrupt)
{
	pokey_write_register(0xD20E, POKEY_IRQ_BREAK);
	int raised = 0;
	for (int f = 0; f < 5; f++) {
		cpu_irq = 0;
		frame(MACHINE_KEY_BREAK);
		raised += cpu_irq;
		pokey_write_register(0xD20E, 0);
		// Acknowledging after each frame leaves the interrupt free to fire again, so a total of 1
		// shows that holding the key raises nothing more, rather than that a pending interrupt hid
		// the repeats.
		pokey_write_register(0xD20E, POKEY_IRQ_BREAK);
	}
	EXPECT_EQ(raised, 1);
	// The frame without a key ends the hold, so the next BREAK is a new press.
	frame();
	cpu_irq = 0;
	frame(MACHINE_KEY_BREAK);
	EXPECT_EQ(cpu_irq, 1);
	EXPECT_EQ(pokey_irqst & POKEY_IRQ_BREAK, 0);
}

TEST_F(Input, OppositeDirectionsLetTheNewPressWin)
{
	// Newly pressed bits are those set before and clear now. For 0x0B then 0x03 that is 0x08,
	// right, so left is released and 0x07 is shown. Directions without a conflict pass through:
	// 0x0A then 0x08 keeps left while down replaces up, giving 0x09.
	struct { uint8_t before, now, shown; } cases[] = {
		{0x0B, 0x03, 0x07},  // left alone, then left+right: right
		{0x07, 0x03, 0x0B},  // right alone, then both: left
		{0x0E, 0x0C, 0x0D},  // up alone, then up+down: down
		{0x0D, 0x0C, 0x0E},  // down alone, then both: up
		{0x0F, 0x00, 0x0A},  // from nothing all four: left and up count as new
		{0x0A, 0x08, 0x09},  // up-left, then down added: down-left
	};
	for (auto c : cases) {
		SetUp();
		// Stick 1 is used so that the high nibble of port A is checked too.
		fake_sticks[1] = c.before;
		frame();
		fake_sticks[1] = c.now;
		frame();
		EXPECT_EQ(input_sticks[1], c.shown) << std::hex << int(c.before) << " -> " << int(c.now);
		EXPECT_EQ(pia_porta_input >> 4, c.shown);
	}
	// while the conflict lasts the earlier winner stays
	SetUp();
	fake_sticks[0] = 0x0B;
	frame();
	fake_sticks[0] = 0x03;
	// From the second frame on both directions were already held, so neither is new. The result
	// must stay at right and not flip back to left or alternate.
	for (int f = 0; f < 3; f++) {
		frame();
		EXPECT_EQ(input_sticks[0], 0x07);
	}
}

TEST_F(Input, AutofirePatternsByFrameCount)
{
	// pattern[f] is the trigger value for frame count f, 0 meaning pressed. Mode 1 pulses while
	// the button is held and mode 2 pulses whatever the button does; both give two frames pressed,
	// then two released.
	struct { int mode; uint8_t fire; uint8_t pattern[4]; } cases[] = {
		{0, 0, {0, 0, 0, 0}},
		{0, 1, {1, 1, 1, 1}},
		{1, 0, {0, 0, 1, 1}},
		{1, 1, {1, 1, 1, 1}},
		{2, 1, {0, 0, 1, 1}},
		{2, 0, {0, 0, 1, 1}},
	};
	for (auto c : cases) {
		SetUp();
		input_joy_autofire[0] = c.mode;
		fake_triggers[0] = c.fire;
		for (int f = 0; f < 4; f++) {
			frame();
			EXPECT_EQ(gtia_trig[0], c.pattern[f]) << "mode " << c.mode << " fire " << int(c.fire) << " frame " << f;
		}
	}
}

TEST_F(Input, TriggersTwoAndThreeByMachine)
{
	fake_triggers[2] = 0;
	fake_triggers[3] = 0;
	fake_sticks[2] = 0x0E;
	// Triggers 2 and 3 are held down throughout, so a 1 read on XL/XE proves that the value does
	// not come from the joystick.
	for (int cart : {0, 1}) {
		mem_cart_a0bf_enabled = cart;
		frame();
		EXPECT_EQ(gtia_trig[2], 1) << "XL/XE TRIG2 reads released";
		EXPECT_EQ(gtia_trig[3], cart) << "XL/XE TRIG3 is the cartridge line";
	}
	machine_type = MACHINE_TYPE_OSB;
	frame();
	EXPECT_EQ(gtia_trig[2], 0);
	EXPECT_EQ(gtia_trig[3], 0);
	// Here sticks 2 and 3 reach port B: stick 2 up is 0x0E in the low nibble and centred stick 3
	// is 0x0F in the high one.
	EXPECT_EQ(pia_portb_input, 0xFE);
}

TEST_F(Input, Analog5200PositionsFromTheSticks)
{
	machine_type = MACHINE_TYPE_5200;
	// Stick n drives pots 2n and 2n + 1, so stick 2 shows on 4 and 5. The positions are 6 for left
	// or up, 114 for centre and 220 for right or down.
	struct { uint8_t stick, x, y; } cases[] = {
		{0x0A, 6, 6}, {0x0F, 114, 114}, {0x05, 220, 220}, {0x0D, 114, 220}, {0x07, 220, 114},
	};
	for (auto c : cases) {
		fake_sticks[2] = c.stick;
		frame();
		EXPECT_EQ(pokey_pot_input[4], c.x);
		EXPECT_EQ(pokey_pot_input[5], c.y);
		EXPECT_EQ(pokey_pot_input[0], 114);
	}
	// Stick 2 is still pushed right from the last case, yet off the 5200 it must not reach the
	// pots, which read their maximum of 228.
	machine_type = MACHINE_TYPE_XLXE;
	frame();
	for (int n = 0; n < 8; n++)
		EXPECT_EQ(pokey_pot_input[n], 228);
}

TEST_F(Input, MultiJoyPutsTheSelectedStickOnPortA)
{
	input_multijoy = 1;
	const uint8_t s[4] = {0x0E, 0x0D, 0x0B, 0x07};
	for (int i = 0; i < 4; i++) {
		fake_sticks[i] = s[i];
		fake_triggers[i] = i == 2 ? 0 : 1;
	}
	frame();
	// Port 0 is selected, so stick 0's 0x0E is in the low nibble. The high nibble stays 0xF
	// although stick 1 is held down.
	EXPECT_EQ(pia_porta_input, 0xFE);
	EXPECT_EQ(pia_portb_input, 0xFF);
	// The selection takes effect at once, without another frame, for both the stick and the
	// trigger.
	input_select_multijoy_port(0x02);
	EXPECT_EQ(pia_porta_input, 0xFB);
	EXPECT_EQ(gtia_trig[0], 0);
	// The two low bits choose the stick: 0x0F picks stick 3, whose 0x07 gives 0xF7.
	input_select_multijoy_port(0x0F);
	EXPECT_EQ(pia_porta_input, 0xF7);
	EXPECT_EQ(gtia_trig[0], 1);
	EXPECT_EQ(gtia_trig[1], 1);
	machine_type = MACHINE_TYPE_5200;
	// Selecting stick 0 would give 0xFE, so the unchanged 0xF7 shows that the call had no effect.
	input_select_multijoy_port(0);
	EXPECT_EQ(pia_porta_input, 0xF7) << "no MultiJoy4 on the 5200";
}

TEST_F(Input, MouseModesAtRestShowTheirCentres)
{
	// A penh or penv of -1 marks a mode whose light pen inputs are not checked.
	struct { const char *mode; int pot0, pot1, penh, penv; } cases[] = {
		{"pad", 114, 114, -1, -1},
		{"koala", 114, 114, -1, -1},
		{"pen", 228, 228, 170, 66},
		{"gun", 228, 228, 170, 66},
	};
	for (auto c : cases) {
		SetUp();
		std::vector<std::string> args = {"prog", "-mouse", c.mode, "-mouseport", "2", "keep"};
		// The pointers refer into args, which must be complete before they are taken and must
		// outlive the input_init call.
		std::vector<char *> argv;
		for (auto &a : args)
			argv.push_back(a.data());
		int argc = (int)argv.size();
		input_init(&argc, argv.data());
		// The options and their values are removed from argv, leaving the program name and "keep".
		// ASSERT stops the test before argv[1] is read if the count is wrong.
		ASSERT_EQ(argc, 2);
		EXPECT_STREQ(argv[1], "keep");
		frame();
		// Mouse port 2 on the command line is index 1 inside, hence pots 2 and 3.
		EXPECT_EQ(pokey_pot_input[2], c.pot0) << c.mode;
		EXPECT_EQ(pokey_pot_input[3], c.pot1) << c.mode;
		if (c.penh >= 0) {
			EXPECT_EQ(antic_penh_input, c.penh);
			EXPECT_EQ(antic_penv_input, c.penv);
		}
	}
}

TEST_F(Input, PaddleButtonsAndMotion)
{
	input_mouse_mode = MOUSE_PAD;
	// Positions are kept in sixteenths: 114 x 16 = 1824 is the centre.
	input_mouse_x = input_mouse_y = 1824;
	input_mouse_delta_x = 16;  // speed 3: 48 sixteenths = 3 positions, reversed for paddles
	input_mouse_buttons = 1;
	frame();
	EXPECT_EQ(pokey_pot_input[0], 111);
	EXPECT_EQ(input_sticks[0], 0x0B) << "button 1 is the paddle's trigger line";
	// Far more motion than the range holds, so the pot must stop at 228 and not wrap.
	input_mouse_delta_x = -5000;
	input_mouse_buttons = 2;
	frame();
	EXPECT_EQ(pokey_pot_input[0], 228);
	EXPECT_EQ(input_sticks[0], 0x07);
}

TEST_F(Input, PenButtonTwoTogglesTheCursor)
{
	input_mouse_mode = MOUSE_GUN;
	input_mouse_buttons = 0;
	frame();
	EXPECT_EQ(input_sticks[0] & 1, 0) << "a gun's released trigger reads as bit 0 clear";
	// Both buttons together: button 1 pulls the gun's trigger, which sets bit 0, and button 2
	// toggles the cursor. SetUp does not touch the cursor flag, so the 1 expected below relies on
	// it starting at 0; the test leaves it at 0 again.
	input_mouse_buttons = 3;
	frame();
	EXPECT_EQ(input_sticks[0] & 1, 1);
	EXPECT_EQ(input_pen_cursor_shown, 1);
	frame();
	EXPECT_EQ(input_pen_cursor_shown, 1) << "only a new press toggles";
	input_mouse_buttons = 0;
	frame();
	input_mouse_buttons = 2;
	frame();
	EXPECT_EQ(input_pen_cursor_shown, 0);
}

TEST_F(Input, QuadratureMouseStepsOverTheFrameAndStopsWithItsMotion)
{
	for (int mode : {MOUSE_AMIGA, MOUSE_ST, MOUSE_TRAK}) {
		SetUp();
		input_mouse_mode = mode;
		input_mouse_speed = 2;
		input_mouse_delta_x = 48;  // (2 x 48) >> 1 = 48 sixteenths: three steps
		frame();
		// Three steps share the 262 lines of an NTSC frame, one per 87 lines. The first is taken
		// inside frame(), which is why x is already 1, and two more follow during the scanlines. 3
		// x 87 = 261 still fits in the frame, so a further slot comes up with no motion left.
		EXPECT_EQ(input_mouse_step_lines, 262 / 3);
		EXPECT_EQ(input_mouse_x, 1);
		for (int line = 0; line < 262; line++)
			input_run_scanline();
		EXPECT_EQ(input_mouse_x, 3) << "mode " << mode << ": a slot without motion does not move";
		EXPECT_EQ(input_mouse_y, 0);
		EXPECT_EQ(input_mouse_move_x, 0);
		input_mouse_delta_x = 0;
		frame();
		for (int line = 0; line < 262; line++)
			input_run_scanline();
		EXPECT_EQ(input_mouse_x, 3);
		const uint8_t *table = mode == MOUSE_AMIGA ? input_amiga_quadrature : input_st_quadrature;
		if (mode == MOUSE_TRAK)
			EXPECT_EQ(input_sticks[0], 1 | 4 | 2);
		else
			EXPECT_EQ(input_sticks[0], table[3]);
		EXPECT_EQ(pia_porta_input & 0x0F, input_sticks[0]);
	}
	// diagonal: the minor axis follows the line between the two
	SetUp();
	input_mouse_mode = MOUSE_AMIGA;
	input_mouse_speed = 2;
	// At speed 2 the deltas stay -64 and 32 sixteenths, or four steps left and two down.
	input_mouse_delta_x = -64;
	input_mouse_delta_y = 32;
	frame();
	for (int line = 0; line < 262; line++)
		input_run_scanline();
	EXPECT_EQ(input_mouse_x, -4);
	EXPECT_EQ(input_mouse_y, 2);
}

TEST_F(Input, JoystickModeStepsTowardsTheMotion)
{
	input_mouse_mode = MOUSE_JOY;
	struct { int dx, dy; uint8_t stick; } cases[] = {
		{10, 0, 0x07}, {-10, 0, 0x0B}, {0, -10, 0x0E}, {0, 10, 0x0D}, {10, 10, 0x05}, {0, 0, 0x0F},
	};
	for (auto c : cases) {
		// SetUp is not called between these cases, so motion left over from the previous one is
		// cleared here to keep it out of the next result.
		input_mouse_move_x = input_mouse_move_y = 0;
		input_mouse_error = 0;
		input_mouse_delta_x = c.dx;
		input_mouse_delta_y = c.dy;
		frame();
		EXPECT_EQ(input_sticks[0], c.stick) << c.dx << "," << c.dy;
	}
	machine_type = MACHINE_TYPE_5200;
	input_mouse_delta_x = 400;
	input_mouse_delta_y = -8;
	input_mouse_buttons = 1;
	frame();
	// The large x motion stops at the right-hand limit of 220, the same extreme a pushed stick
	// gives, while the small upward one moves y three positions from the centre.
	EXPECT_EQ(pokey_pot_input[0], 220);
	EXPECT_EQ(pokey_pot_input[1], 114 - 3);
	EXPECT_EQ(gtia_trig[0], 0);
}

TEST_F(Input, BadMouseOptionsAreReportedAndReplaced)
{
	fixture::LogCapture log;
	std::vector<std::string> args = {"prog", "-mouseport", "5", "-mousespeed", "0", "-multijoy", "x"};
	std::vector<char *> argv;
	for (auto &a : args)
		argv.push_back(a.data());
	int argc = (int)argv.size();
	input_init(&argc, argv.data());
	// -multijoy takes no value, so "x" is left behind with the program name. Bad values for the
	// other two options are still consumed.
	EXPECT_EQ(argc, 2);
	EXPECT_TRUE(log.contains("Invalid mouse port, using 1"));
	EXPECT_TRUE(log.contains("Invalid mouse speed, using 3"));
	EXPECT_EQ(input_mouse_port, 0);
	EXPECT_EQ(input_mouse_speed, 3);
	EXPECT_EQ(input_multijoy, 1);
}

} // namespace

/*
 * Models the sound, timer, keyboard, paddle and serial chip in steps of one scan line. Register
 * writes set periods and delays; pokey_run_scanline counts them down, pulls bits of pokey_irqst
 * low and raises cpu_irq for enabled interrupts. Audio writes also reach the sound code through
 * its hook, while the second chip has only audio registers. pokey_init must build the polynomial
 * tables before random numbers are read.
 */
#include "io/pokey.h"

#include <ctime>

#include "core/cpu.h"
#include "io/input.h"
#include "io/cassette.h"
#include "io/pokey_links.h"
#include "io/sio.h"
#include "io/sound.h"

int pokey_new_enabled = 0;
int pokey_stereo = 0;

uint8_t pokey_kbcode = 0xFF;
uint8_t pokey_irqst = 0xFF;
uint8_t pokey_irqen = 0;
uint8_t pokey_serin = 0;
uint8_t pokey_skctl = 0;
uint8_t pokey_skstat = 0xEF;
uint8_t pokey_audf[8];
uint8_t pokey_audc[8];
uint8_t pokey_audctl[2];
int32_t pokey_base_cycles[2] = {28, 28};
int32_t pokey_timer_period[4];
int32_t pokey_timer_count[4];
int32_t pokey_pot_counter = 0;
uint8_t pokey_pot_input[8] = {228, 228, 228, 228, 228, 228, 228, 228};
int32_t pokey_random_counter = 0;
int32_t pokey_serin_delay = 0;
int32_t pokey_serout_delay = 0;
int32_t pokey_xmtdone_delay = 0;
uint8_t pokey_poly9[POKEY_POLY9_SIZE];
uint8_t pokey_poly17[POKEY_POLY17_SIZE];

#define POLY17_PERIOD 131071

static void build_polynomials(void)
{
	uint32_t state = 0x0FF;
	pokey_poly9[0] = 0xFF;
	for (int k = 1; k < POKEY_POLY9_SIZE; k++) {
		// A nine-bit shift register: bits 0 and 5 are combined into the new top bit, and the low
		// byte of each state is one entry.
		state = (state >> 1) | (((state ^ (state >> 5)) & 1) << 8);
		pokey_poly9[k] = (uint8_t)state;
	}
	state = 0x1FF;
	pokey_poly17[0] = 0xFF;
	for (int k = 1; k < POKEY_POLY17_SIZE; k++) {
		// Advances the 17-bit register eight steps at once, so each entry adds eight fresh bits to
		// the stream.
		state = (((state ^ (state >> 5)) & 0xFF) << 9) + (state >> 8);
		pokey_poly17[k] = (uint8_t)(state >> 1);
	}
}

void pokey_init(int *, char **)
{
	pokey_kbcode = 0xFF;
	pokey_irqst = 0xFF;
	pokey_irqen = 0;
	pokey_serin = 0;
	pokey_skctl = 0;
	pokey_skstat = 0xEF;
	for (int i = 0; i < 8; i++) {
		pokey_audf[i] = 0;
		pokey_audc[i] = 0;
		pokey_pot_input[i] = POKEY_POT_MAX;
	}
	pokey_audctl[0] = pokey_audctl[1] = 0;
	pokey_base_cycles[0] = pokey_base_cycles[1] = 28;
	for (int i = 0; i < 4; i++)
		pokey_timer_period[i] = pokey_timer_count[i] = 0;
	pokey_pot_counter = 0;
	pokey_serin_delay = pokey_serout_delay = pokey_xmtdone_delay = 0;
	build_polynomials();
	// Starting at a place taken from the host clock makes random sequences differ between runs.
	pokey_random_counter = (int32_t)((uint32_t)time(nullptr) % POLY17_PERIOD);
}

static int32_t at_least_one_line(int32_t period)
{
	// Timers are served once a line, so a shorter period could not be kept: AUDF 3 at base 28
	// gives 112, raised to 114.
	return period < POKEY_MIN_TIMER_PERIOD ? POKEY_MIN_TIMER_PERIOD : period;
}

// Sets only the periods; a running count takes up the new one at its next reload. A joined pair
// uses both frequency registers: low 0 and high 1 at base 28 give 257 * 28 = 7196 cycles.
void pokey_update_timers(int mask)
{
	int32_t base = pokey_base_cycles[0];
	uint8_t ctl = pokey_audctl[0];
	int32_t f1 = pokey_audf[0], f2 = pokey_audf[1], f3 = pokey_audf[2], f4 = pokey_audf[3];
	if (mask & 1)
		pokey_timer_period[0] = at_least_one_line((ctl & 0x40) ? f1 + 4 : (f1 + 1) * base);
	if (mask & 2) {
		int32_t p;
		if (ctl & 0x10)
			p = (ctl & 0x40) ? f1 + 256 * f2 + 7 : (f1 + 256 * f2 + 1) * base;
		else
			p = (f2 + 1) * base;
		pokey_timer_period[1] = at_least_one_line(p);
	}
	if (mask & 8) {
		int32_t p;
		if (ctl & 0x08)
			p = (ctl & 0x20) ? f3 + 256 * f4 + 7 : (f3 + 256 * f4 + 1) * base;
		else
			p = (f4 + 1) * base;
		pokey_timer_period[3] = at_least_one_line(p);
	}
}

// The serial port runs at a disk rate: channels 3+4 joined at 1.79 MHz, bidirectional clock.
static bool serout_reaches_drives(void)
{
	uint8_t f3 = pokey_audf[2];
	return (pokey_skctl & 0x70) == 0x20 && (f3 == 40 || f3 == 16 || f3 == 8 || f3 == 10) &&
	       pokey_audf[3] == 0 && (pokey_audctl[0] & 0x28) == 0x28;
}

void pokey_write_register(uint16_t address, uint8_t value)
{
	// Without stereo the registers repeat after 16 bytes, so $D210 reaches the first chip.
	int reg = pokey_stereo ? (address & 0x1F) : (address & 0x0F);
	switch (reg) {
	case 0:
		pokey_audf[0] = value;
		// When channels 1 and 2 are joined, the low byte also changes the period of timer 2.
		pokey_update_timers((pokey_audctl[0] & 0x10) ? 3 : 1);
		break;
	case 2:
		pokey_audf[1] = value;
		pokey_update_timers(2);
		break;
	case 4:
		pokey_audf[2] = value;
		pokey_update_timers((pokey_audctl[0] & 0x08) ? 12 : 4);
		break;
	case 6:
		pokey_audf[3] = value;
		pokey_update_timers(8);
		break;
	case 1:
	case 3:
	case 5:
	case 7:
		pokey_audc[reg >> 1] = value;
		break;
	case 8:
		pokey_audctl[0] = value;
		pokey_base_cycles[0] = (value & 1) ? 114 : 28;
		pokey_update_timers(15);
		break;
	case 9:
		pokey_timer_count[0] = pokey_timer_period[0];
		pokey_timer_count[1] = pokey_timer_period[1];
		pokey_timer_count[3] = pokey_timer_period[3];
		break;
	case 10:
		// Sets the three error bits, which are active low, and thereby clears the errors.
		pokey_skstat |= 0xE0;
		return;
	case 11:
		// A slow paddle scan starts from 0. In fast mode, SKCTL bit 2, the counter already stands
		// at its end.
		if (!(pokey_skctl & 4))
			pokey_pot_counter = 0;
		return;
	case 13:
		if (serout_reaches_drives())
			sio_put_byte(value);
		// The request for the next byte comes after 8 lines and transmission done after 15, so a
		// program that keeps sending pushes the latter back.
		pokey_serout_delay = 8;
		pokey_irqst |= POKEY_IRQ_XMTDONE;
		pokey_xmtdone_delay = 15;
		return;
	case 14: {
		// Disabling an interrupt also withdraws it, except transmission done, which follows the
		// transmitter. Writing 0xC0 sets the status bits 0x37.
		pokey_irqst |= (uint8_t)(~value & 0xF7);
		pokey_irqen = value;
		if (value & POKEY_IRQ_SERIN) {
			int delay = cassette_get_input_delay();
			if (delay > 0)
				pokey_serin_delay = delay;
		}
		// The processor's request drops only when no enabled interrupt is still pending.
		if ((~pokey_irqst & pokey_irqen) == 0)
			cpu_irq = 0;
		return;
	}
	case 15:
		pokey_skctl = value;
		if (value & 4)
			pokey_pot_counter = POKEY_POT_MAX;
		return;
	case 16:
	case 17:
	case 18:
	case 19:
	case 20:
	case 21:
	case 22:
	case 23:
		if (reg & 1)
			pokey_audc[4 + ((reg - 16) >> 1)] = value;
		else
			pokey_audf[4 + ((reg - 16) >> 1)] = value;
		break;
	case 24:
		pokey_audctl[1] = value;
		pokey_base_cycles[1] = (value & 1) ? 114 : 28;
		break;
	case 25:
		break;
	default:  // 12 and 26-31
		return;
	}
	// Only audio registers and the timer start get here; the other cases have returned.
	sound_hooks.register_changed(reg & 0x0F, value, reg >= 16 ? 1 : 0, 4);
}

static uint8_t pokey_random(void)
{
	// With both low SKCTL bits clear the generator is held in reset and reads as ones.
	if ((pokey_skctl & 3) == 0)
		return 0xFF;
	uint32_t pos = (uint32_t)(antic_beam() + pokey_random_counter);
	if (pokey_audctl[0] & 0x80)
		return pokey_poly9[pos % POKEY_POLY9_SIZE];
	uint32_t p = pos % POLY17_PERIOD;
	// Takes eight bits from any bit position: position 13 gives entry 1 and shift 5, so three bits
	// come from entry 1 and five from entry 2. The highest position, 131070, needs entry 16384,
	// the last one.
	uint32_t i = p >> 3, s = p & 7;
	return (uint8_t)((pokey_poly17[i] >> s) + (pokey_poly17[i + 1] << (8 - s)));
}

uint8_t pokey_read_register(uint16_t address)
{
	if (pokey_stereo && (address & 0x10))
		return 0;
	int reg = address & 0x0F;
	switch (reg) {
	case 0:
	case 1:
	case 2:
	case 3:
	case 4:
	case 5:
	case 6:
	case 7:
		// The reading climbs with the counter and stops at the paddle's position.
		return pokey_pot_counter < pokey_pot_input[reg] ? (uint8_t)pokey_pot_counter
		                                                : pokey_pot_input[reg];
	case 8: {
		uint8_t all = 0;
		for (int n = 0; n < 8; n++)
			if (pokey_pot_counter < pokey_pot_input[n])
				all |= (uint8_t)(1 << n);
		return all;
	}
	case 9:
		return pokey_kbcode;
	case 10:
		return pokey_random();
	case 13:
		return pokey_serin;
	case 14:
		return pokey_irqst;
	case 15:
		// Bit 4 of pokey_skstat is kept 0 here, so adding the line's level cannot carry into bit
		// 5.
		return (uint8_t)(pokey_skstat + (cassette_get_input_bit() << 4));
	default:
		return 0xFF;
	}
}

static const uint8_t TIMER_IRQ_BIT[4] = {POKEY_IRQ_TIMER1, POKEY_IRQ_TIMER2, 0, POKEY_IRQ_TIMER4};

void pokey_run_scanline(void)
{
	sound_hooks.volume_only();
	input_run_scanline();
	if (pokey_pot_counter < POKEY_POT_MAX)
		pokey_pot_counter++;
	pokey_random_counter += ANTIC_LINE_CYCLES;
	if (!sio_patch_enabled)
		cassette_run_scanline();

	if (pokey_serin_delay > 0 && --pokey_serin_delay == 0 && (pokey_irqen & POKEY_IRQ_SERIN)) {
		// A status bit that is still low means the previous byte was not acknowledged; the overrun
		// is then flagged and no new byte is fetched.
		if (pokey_irqst & POKEY_IRQ_SERIN) {
			pokey_irqst &= (uint8_t)~POKEY_IRQ_SERIN;
			pokey_serin = (uint8_t)sio_get_byte();
		} else
			pokey_skstat &= (uint8_t)~POKEY_SKSTAT_SERIN_OVERRUN;
		cpu_irq = 1;
	}
	if (pokey_serout_delay > 0 && --pokey_serout_delay == 0 && (pokey_irqen & POKEY_IRQ_SEROUT)) {
		pokey_irqst &= (uint8_t)~POKEY_IRQ_SEROUT;
		cpu_irq = 1;
	}
	if (pokey_xmtdone_delay > 0 && --pokey_xmtdone_delay == 0) {
		// The status changes even when the interrupt is disabled, so programs can poll for it.
		pokey_irqst &= (uint8_t)~POKEY_IRQ_XMTDONE;
		if (pokey_irqen & POKEY_IRQ_XMTDONE)
			cpu_irq = 1;
	}
	for (int t = 0; t < 4; t++) {
		// Timer 3 has no interrupt, so nothing would see it run out.
		if (t == 2)
			continue;
		pokey_timer_count[t] -= ANTIC_LINE_CYCLES;
		if (pokey_timer_count[t] < 0) {
			// Adding the period instead of restarting carries the overshoot along and keeps the
			// average rate right.
			pokey_timer_count[t] += pokey_timer_period[t];
			// a count far behind (a period of 0 before any timer write) must not drift
			if (pokey_timer_count[t] < 0)
				pokey_timer_count[t] = pokey_timer_period[t];
			if (pokey_irqen & TIMER_IRQ_BIT[t]) {
				pokey_irqst &= (uint8_t)~TIMER_IRQ_BIT[t];
				cpu_irq = 1;
			}
		}
	}
}

void pokey_run_frame(void)
{
	uint32_t r = (uint32_t)pokey_random_counter;
	// Keeps the counter small without moving the place in the sequence now selected.
	pokey_random_counter = (int32_t)((pokey_audctl[0] & 0x80) ? r % POKEY_POLY9_SIZE : r % POLY17_PERIOD);
}

// The POKEY section of a state file, the last section.
#include "core/state.h"
#include "io/pokey.h"

void pokey_save_state(void)
{
	uint8_t regs[4] = {pokey_kbcode, pokey_irqst, pokey_irqen, pokey_skctl};
	state_save_bytes(regs, 4);
	int32_t ints[5] = {0, 0, pokey_serin_delay, pokey_serout_delay, pokey_xmtdone_delay};
	state_save_ints(ints, 5);
	state_save_bytes(pokey_audf, 4);
	state_save_bytes(pokey_audc, 4);
	state_save_bytes(pokey_audctl, 1);
	state_save_ints(pokey_timer_count, 4);
	state_save_ints(pokey_timer_period, 4);
	state_save_ints(pokey_base_cycles, 1);
}

void pokey_load_state(void)
{
	uint8_t regs[4] = {pokey_kbcode, pokey_irqst, pokey_irqen, pokey_skctl};
	state_load_bytes(regs, 4);
	pokey_kbcode = regs[0];
	pokey_irqst = regs[1];
	pokey_irqen = regs[2];
	pokey_skctl = regs[3];
	int32_t ints[5] = {0, 0, pokey_serin_delay, pokey_serout_delay, pokey_xmtdone_delay};
	state_load_ints(ints, 5);
	pokey_serin_delay = ints[2];
	pokey_serout_delay = ints[3];
	pokey_xmtdone_delay = ints[4];
	uint8_t audf[4], audc[4], audctl = pokey_audctl[0];
	for (int i = 0; i < 4; i++) {
		audf[i] = pokey_audf[i];
		audc[i] = pokey_audc[i];
	}
	state_load_bytes(audf, 4);
	state_load_bytes(audc, 4);
	state_load_bytes(&audctl, 1);
	// replay the audio writes so that the timers and the sound synthesis follow
	for (int i = 0; i < 4; i++) {
		pokey_write_register((uint16_t)(0xD200 + 2 * i), audf[i]);
		pokey_write_register((uint16_t)(0xD201 + 2 * i), audc[i]);
	}
	pokey_write_register(0xD208, audctl);

	int32_t count[4], period[4], base = pokey_base_cycles[0];
	for (int i = 0; i < 4; i++) {
		count[i] = pokey_timer_count[i];
		period[i] = pokey_timer_period[i];
	}
	state_load_ints(count, 4);
	state_load_ints(period, 4);
	state_load_ints(&base, 1);
	for (int i = 0; i < 4; i++) {
		if (i == 2)
			continue;
		// a damaged file must not give a timer faster than one line or a count that never ends
		if (period[i] < POKEY_MIN_TIMER_PERIOD)
			period[i] = POKEY_MIN_TIMER_PERIOD;
		if (count[i] < 0 || count[i] > period[i])
			count[i] = period[i];
		pokey_timer_period[i] = period[i];
		pokey_timer_count[i] = count[i];
	}
	pokey_base_cycles[0] = base == 114 ? 114 : 28;
}

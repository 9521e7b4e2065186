// POKEY at $D200: keyboard registers, paddle counters, timers 1, 2 and 4, the serial
// port and its interrupts, the random generator and the audio registers. Time moves in
// whole scan lines; an optional second chip at $D210 has audio registers only.
#pragma once

#include <cstdint>

// settings
extern int pokey_new_enabled;
extern int pokey_stereo;  // decode the second chip at $D210-$D21F

// interrupt bits, the same in IRQEN and IRQST (IRQST is active low)
enum {
	POKEY_IRQ_TIMER1 = 0x01,
	POKEY_IRQ_TIMER2 = 0x02,
	POKEY_IRQ_TIMER4 = 0x04,
	POKEY_IRQ_XMTDONE = 0x08,
	POKEY_IRQ_SEROUT = 0x10,
	POKEY_IRQ_SERIN = 0x20,
	POKEY_IRQ_KEY = 0x40,
	POKEY_IRQ_BREAK = 0x80,
};

// SKSTAT bits (0 = the condition holds)
enum {
	POKEY_SKSTAT_KEY_OVERRUN = 0x40,
	POKEY_SKSTAT_SERIN_OVERRUN = 0x20,
	POKEY_SKSTAT_SERIAL_IN = 0x10,
	POKEY_SKSTAT_SHIFT = 0x08,
	POKEY_SKSTAT_KEY_HELD = 0x04,
};

#define POKEY_POLY9_SIZE 511
#define POKEY_POLY17_SIZE 16385
#define POKEY_POT_MAX 228
#define POKEY_MIN_TIMER_PERIOD 114  // one scan line

extern uint8_t pokey_kbcode;
extern uint8_t pokey_irqst;
extern uint8_t pokey_irqen;
extern uint8_t pokey_serin;
extern uint8_t pokey_skctl;
extern uint8_t pokey_skstat;     // bit 4 comes from the serial input line on reading
extern uint8_t pokey_audf[8];    // chip 1 in 0-3, chip 2 in 4-7
extern uint8_t pokey_audc[8];
extern uint8_t pokey_audctl[2];
extern int32_t pokey_base_cycles[2];    // processor cycles per base tick: 28 or 114
extern int32_t pokey_timer_period[4];   // timers 1, 2 and 4 (entry 2 unused)
extern int32_t pokey_timer_count[4];
extern int32_t pokey_pot_counter;       // 0 to 228
extern uint8_t pokey_pot_input[8];      // paddle positions from the input devices
extern int32_t pokey_random_counter;
extern int32_t pokey_serin_delay;       // scan lines until the next serial input byte
extern int32_t pokey_serout_delay;      // scan lines until serial output needed
extern int32_t pokey_xmtdone_delay;     // scan lines until transmission done
extern uint8_t pokey_poly9[POKEY_POLY9_SIZE];
extern uint8_t pokey_poly17[POKEY_POLY17_SIZE];  // a bit stream, low bit first

void pokey_init(int *argc, char **argv);
uint8_t pokey_read_register(uint16_t address);
void pokey_write_register(uint16_t address, uint8_t value);
void pokey_update_timers(int mask);  // 1 timer 1, 2 timer 2, 8 timer 4
void pokey_run_scanline(void);
void pokey_run_frame(void);
void pokey_save_state(void);
void pokey_load_state(void);

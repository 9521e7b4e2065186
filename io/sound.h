// Sound synthesis: an event-driven divider model of POKEY's channels plus a timed ring
// of level changes for volume-only writes and the console speaker. The emulation
// thread feeds it through three hooks; the audio thread pulls samples through the
// fourth. All shared state is touched only under sound_lock (see sound.cpp).
#pragma once

#include <cstdint>

struct SoundHooks {
	void (*generate)(uint8_t *buffer, int n);
	void (*register_changed)(int reg, uint8_t value, int chip, int gain);
	void (*console_speaker)(int changed);
	void (*volume_only)(void);
};
extern SoundHooks sound_hooks;

#define SOUND_RING_SIZE 2000
#define SOUND_STOPPED 0x7FFFFFFFu
#define SOUND_RING_UNITS 1280  // ring time units per output sample

// settings
extern int sound_speaker_enabled;  // SPEAKER_SOUND
extern int32_t sound_pokey_clock;
extern uint16_t sound_playback_rate;
extern int sound_num_pokeys;
extern int32_t sound_flags;        // bit 0: 16-bit output
extern uint16_t sound_output_rate;
extern uint8_t sound_chip_count;

// channel state, 0-3 the first chip, 4-7 the second
extern uint8_t sound_channel_volume[8];
extern uint8_t sound_channel_output[8];
extern uint32_t sound_divider_count[8];
extern uint32_t sound_divider_max[8];
extern int32_t sound_volume_only_level[8];
extern uint32_t sound_sample_step;   // POKEY cycles per sample x 256
extern uint32_t sound_sample_count;
extern int32_t sound_poly4_pos, sound_poly5_pos, sound_poly9_pos, sound_poly17_pos;
extern uint16_t sound_last_output[2];
extern const uint8_t sound_poly4[15];
extern const uint8_t sound_poly5[31];

// event rings, one per chip
extern int32_t sound_ring_level[2][SOUND_RING_SIZE];
extern int32_t sound_ring_time[2][SOUND_RING_SIZE];  // 1/1280 sample since the previous event
extern int sound_ring_write[2];
extern int sound_ring_read[2];
extern uint32_t sound_ring_last_time[2];  // processor cycle of the previous event
extern int32_t sound_ring_total[2];
extern int32_t sound_ring_current[2];

// console speaker (ring of the first chip)
extern int32_t sound_speaker_level;
extern int32_t sound_speaker_last_bit;
extern uint32_t sound_speaker_decay_time;

int sound_init(int32_t clock, uint16_t rate, uint8_t chips, int32_t flags);
int sound_reinit(void);
void sound_fill_buffer(uint8_t *buffer, int n);  // audio thread
void sound_generate_8bit(uint8_t *buffer, int n);
void sound_generate_16bit(uint8_t *buffer, int n);
void sound_update_register(int reg, uint8_t value, int chip, int gain);
void sound_set_console_speaker(int changed);
void sound_update_volume_only(void);

void sound_null_generate(uint8_t *buffer, int n);
void sound_null_register(int reg, uint8_t value, int chip, int gain);
void sound_null_speaker(int changed);
void sound_null_volume_only(void);

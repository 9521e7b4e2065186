#include "io/sound.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "core/log.h"
#include "display/gtia.h"
#include "io/pokey.h"
#include "io/pokey_links.h"

// The emulation thread (register, speaker and scan-line hooks) and the audio thread
// (generate) share everything below. Each side holds sound_lock only for one hook call
// or one buffer, never across a frame. The generator reads POKEY's registers through
// the copies made under the lock, and the processor clock through sound_clock, the
// time the emulation side last published (an atomic, so every scan line can publish it
// without the lock).
static std::mutex sound_lock;
static uint8_t sound_audf[8], sound_audc[8], sound_audctl[2];
static int32_t sound_base[2] = {28, 28};
static int sound_stereo_output;
static std::atomic<uint32_t> sound_clock;

void sound_null_generate(uint8_t *, int)
{
}

void sound_null_register(int, uint8_t, int, int)
{
}

void sound_null_speaker(int)
{
}

void sound_null_volume_only(void)
{
}

SoundHooks sound_hooks = {sound_null_generate, sound_null_register, sound_null_speaker, sound_null_volume_only};

int sound_speaker_enabled = 1;
int32_t sound_pokey_clock = 1789790;
uint16_t sound_playback_rate = 44100;
int sound_num_pokeys = 1;
int32_t sound_flags = 0;
uint16_t sound_output_rate = 44100;
uint8_t sound_chip_count = 1;

uint8_t sound_channel_volume[8];
uint8_t sound_channel_output[8];
uint32_t sound_divider_count[8];
uint32_t sound_divider_max[8] = {SOUND_STOPPED, SOUND_STOPPED, SOUND_STOPPED, SOUND_STOPPED,
                                 SOUND_STOPPED, SOUND_STOPPED, SOUND_STOPPED, SOUND_STOPPED};
int32_t sound_volume_only_level[8];
uint32_t sound_sample_step;
uint32_t sound_sample_count;
int32_t sound_poly4_pos, sound_poly5_pos, sound_poly9_pos, sound_poly17_pos;
// the silent level, so the first sample after power-on blends from silence
uint16_t sound_last_output[2] = {0x80, 0x80};

const uint8_t sound_poly4[15] = {1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 1, 1, 0, 1, 0};
const uint8_t sound_poly5[31] = {1, 1, 1, 1, 0, 1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 0,
                                 0, 0, 1, 1, 1, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0};

int32_t sound_ring_level[2][SOUND_RING_SIZE];
int32_t sound_ring_time[2][SOUND_RING_SIZE];
int sound_ring_write[2];
int sound_ring_read[2];
uint32_t sound_ring_last_time[2];
int32_t sound_ring_total[2];
int32_t sound_ring_current[2];

int32_t sound_speaker_level;
int32_t sound_speaker_last_bit;
uint32_t sound_speaker_decay_time;

#define POKEY_CLOCK_TENTH 178979
#define SPEAKER_LEVEL 32
#define SPEAKER_DECAY_CYCLES 114

static void copy_chip_registers(int chip)
{
	for (int i = 0; i < 4; i++) {
		sound_audf[4 * chip + i] = pokey_audf[4 * chip + i];
		sound_audc[4 * chip + i] = pokey_audc[4 * chip + i];
	}
	sound_audctl[chip] = pokey_audctl[chip];
	sound_base[chip] = pokey_base_cycles[chip];
}

int sound_init(int32_t clock, uint16_t rate, uint8_t chips, int32_t flags)
{
	std::lock_guard<std::mutex> hold(sound_lock);
	if (rate == 0) {
		log_print("Sound: playback rate 0, using 44100");
		rate = 44100;
	}
	if (clock <= 0) {
		log_print("Sound: POKEY clock %d, using 1789790", (int)clock);
		clock = 1789790;
	}
	if (chips < 1 || chips > 2) {
		log_print("Sound: %d POKEY chips, using 1", (int)chips);
		chips = 1;
	}
	sound_pokey_clock = clock;
	sound_playback_rate = rate;
	sound_num_pokeys = chips;
	sound_flags = flags;
	sound_output_rate = rate;
	sound_chip_count = chips;
	sound_hooks.register_changed = sound_update_register;
	sound_hooks.console_speaker = sound_set_console_speaker;
	sound_hooks.volume_only = sound_update_volume_only;
	sound_hooks.generate = (flags & 1) ? sound_generate_16bit : sound_generate_8bit;
	for (int c = 0; c < 8; c++) {
		sound_channel_volume[c] = 0;
		sound_channel_output[c] = 0;
		sound_divider_count[c] = 0;
		sound_divider_max[c] = SOUND_STOPPED;
		sound_volume_only_level[c] = 0;
	}
	sound_sample_step = (uint32_t)(((uint64_t)(uint32_t)clock << 8) / rate);
	sound_sample_count = 0;
	sound_poly4_pos = sound_poly5_pos = sound_poly9_pos = sound_poly17_pos = 0;
	copy_chip_registers(0);
	copy_chip_registers(1);
	sound_stereo_output = pokey_stereo;
	// The volume-only levels leave the mix with their channels, the speaker's stays; the
	// events still queued were timed for the old set-up, so the ring starts empty.
	uint32_t now = pokey_cycle_now();
	for (int chip = 0; chip < 2; chip++) {
		sound_ring_total[chip] = sound_ring_current[chip] = chip == 0 ? sound_speaker_level : 0;
		sound_ring_read[chip] = sound_ring_write[chip];
		sound_ring_last_time[chip] = now;
	}
	sound_clock.store(now, std::memory_order_relaxed);
	return 0;
}

int sound_reinit(void)
{
	return sound_init(sound_pokey_clock, sound_playback_rate, (uint8_t)sound_num_pokeys, sound_flags);
}

void sound_fill_buffer(uint8_t *buffer, int n)
{
	// the hook is replaced under the lock by a re-initialisation; read it under the lock too
	void (*generate)(uint8_t *, int);
	{
		std::lock_guard<std::mutex> hold(sound_lock);
		generate = sound_hooks.generate;
	}
	generate(buffer, n);
}

// ---- emulation side ----

// Ring time of an event: 1/1280 sample units since the previous event. The product
// passes 32 bits beyond about 760 cycles, so it is formed in 64 bits (one division per
// volume-only event, not per line).
static int32_t ring_delay(uint32_t now, int chip)
{
	int32_t elapsed = (int32_t)(now - sound_ring_last_time[chip]);
	if (elapsed <= 0)
		return 0;
	uint64_t t = (uint64_t)sound_output_rate * 128u * (uint32_t)elapsed / POKEY_CLOCK_TENTH;
	return t > 0x7FFFFFFF ? 0x7FFFFFFF : (int32_t)t;
}

static void ring_push(int chip, int32_t level, uint32_t now)
{
	int w = sound_ring_write[chip];
	sound_ring_level[chip][w] = level;
	sound_ring_time[chip][w] = ring_delay(now, chip);
	w = w + 1 == SOUND_RING_SIZE ? 0 : w + 1;
	sound_ring_write[chip] = w;
	sound_ring_last_time[chip] = now;
	if (w == sound_ring_read[chip])  // full: the oldest event is dropped
		sound_ring_read[chip] = w + 1 == SOUND_RING_SIZE ? 0 : w + 1;
}

static uint32_t channel_period(int chip, int ch)
{
	const uint8_t *f = sound_audf + 4 * chip;
	uint8_t ctl = sound_audctl[chip];
	uint32_t base = (uint32_t)sound_base[chip];
	switch (ch) {
	case 0:
		return (ctl & 0x40) ? f[0] + 4u : (f[0] + 1u) * base;
	case 1:
		if (ctl & 0x10)
			return (ctl & 0x40) ? f[0] + 256u * f[1] + 7u : (f[0] + 256u * f[1] + 1u) * base;
		return (f[1] + 1u) * base;
	case 2:
		return (ctl & 0x20) ? f[2] + 4u : (f[2] + 1u) * base;
	default:
		if (ctl & 0x08)
			return (ctl & 0x20) ? f[2] + 256u * f[3] + 7u : (f[2] + 256u * f[3] + 1u) * base;
		return (f[3] + 1u) * base;
	}
}

void sound_update_register(int reg, uint8_t value, int chip, int gain)
{
	if (chip < 0 || chip > 1 || reg < 0 || reg > 9)
		return;
	std::lock_guard<std::mutex> hold(sound_lock);
	uint32_t now = pokey_cycle_now();
	sound_clock.store(now, std::memory_order_relaxed);
	copy_chip_registers(chip);
	sound_stereo_output = pokey_stereo;
	int c0 = 4 * chip;
	uint8_t ctl = sound_audctl[chip];
	if (reg & 1 && reg < 8)
		sound_channel_volume[c0 + (reg >> 1)] = (uint8_t)(gain * (value & 0x0F));

	int mask;  // channels to recompute, bit 0 = channel 1
	switch (reg) {
	case 0:
		mask = (ctl & 0x10) ? 3 : 1;
		break;
	case 1:
		mask = 1;
		break;
	case 2:
	case 3:
		mask = 2;
		break;
	case 4:
		mask = (ctl & 0x08) ? 12 : 4;
		break;
	case 5:
		mask = 4;
		break;
	case 6:
	case 7:
		mask = 8;
		break;
	case 8:
		mask = 15;
		break;
	default:
		return;
	}

	for (int ch = 0; ch < 4; ch++) {
		if (!(mask & (1 << ch)))
			continue;
		uint32_t p = channel_period(chip, ch);
		if (p == 0)  // a zero period would fire forever without time passing
			p = 1;
		int c = c0 + ch;
		if (p != sound_divider_max[c]) {
			sound_divider_max[c] = p;
			if (sound_divider_count[c] > p)
				sound_divider_count[c] = p;
		}
	}

	uint32_t limit = sound_sample_step >> 8;
	for (int ch = 0; ch < 4; ch++) {
		if (!(mask & (1 << ch)))
			continue;
		int c = c0 + ch;
		uint8_t audc = sound_audc[c];
		uint32_t p = sound_divider_max[c];
		if (!(audc & 0x10) && sound_volume_only_level[c] != 0) {
			// out of volume-only mode the channel's level leaves the mix
			sound_ring_total[chip] -= sound_volume_only_level[c];
			sound_volume_only_level[c] = 0;
			ring_push(chip, sound_ring_total[chip], now);
		}
		if (!(audc & 0x10) && (audc & 0x0F) && p >= limit)
			continue;
		if (audc & 0x10) {
			sound_ring_total[chip] += sound_channel_volume[c] - sound_volume_only_level[c];
			sound_volume_only_level[c] = sound_channel_volume[c];
			ring_push(chip, sound_ring_total[chip], now);
		}
		sound_channel_output[c] = 1;
		// a channel that clocks a high-pass filter keeps running
		bool clocks_filter = (ch == 2 && (ctl & 0x04) && p >= limit) || (ch == 3 && (ctl & 0x02) && p >= limit);
		if (!clocks_filter)
			sound_divider_count[c] = sound_divider_max[c] = SOUND_STOPPED;
	}
}

void sound_set_console_speaker(int changed)
{
	if (!sound_speaker_enabled || (!changed && sound_speaker_level == 0))
		return;
	std::lock_guard<std::mutex> hold(sound_lock);
	uint32_t now = pokey_cycle_now();
	sound_clock.store(now, std::memory_order_relaxed);
	sound_ring_total[0] -= sound_speaker_level;
	if (gtia_speaker != sound_speaker_last_bit) {
		sound_speaker_level = gtia_speaker ? SPEAKER_LEVEL : 0;
		sound_speaker_decay_time = now;
	} else if (!changed) {
		int32_t elapsed = (int32_t)(now - sound_speaker_decay_time);
		if (elapsed < SPEAKER_DECAY_CYCLES) {
			sound_ring_total[0] += sound_speaker_level;
			return;
		}
		// bounded: the level reaches 0 within a few dozen steps
		do {
			sound_speaker_level = sound_speaker_level * 99 / 100;
			elapsed -= SPEAKER_DECAY_CYCLES;
		} while (elapsed >= SPEAKER_DECAY_CYCLES && sound_speaker_level > 0);
		if (elapsed >= SPEAKER_DECAY_CYCLES)
			elapsed = 0;
		sound_speaker_decay_time = now - (uint32_t)elapsed;
	}
	ring_push(0, sound_ring_total[0] + sound_speaker_level, now);
	sound_speaker_last_bit = gtia_speaker;
	sound_ring_total[0] += sound_speaker_level;
}

void sound_update_volume_only(void)
{
	sound_clock.store(pokey_cycle_now(), std::memory_order_relaxed);
	// the emulation thread alone writes the setting, so it reads it without the lock
	if (sound_stereo_output != pokey_stereo) {
		std::lock_guard<std::mutex> hold(sound_lock);
		sound_stereo_output = pokey_stereo;
	}
	sound_hooks.console_speaker(0);
}

// ---- audio side ----

// The polynomial counters move on by m cycles.
static void advance_polys(uint32_t m)
{
	sound_poly4_pos = (int32_t)((sound_poly4_pos + m) % 15);
	sound_poly5_pos = (int32_t)((sound_poly5_pos + m) % 31);
	sound_poly9_pos = (int32_t)((sound_poly9_pos + m) % POKEY_POLY9_SIZE);
	sound_poly17_pos = (int32_t)((sound_poly17_pos + m) % 131071);
}

static void channel_event(int k, int32_t *mix)
{
	int chip = k >> 2, c0 = k & 4, ch = k & 3;
	uint8_t audc = sound_audc[k];
	uint8_t ctl = sound_audctl[chip];
	uint8_t out = sound_channel_output[k];
	bool toggle;
	if ((audc & 0x10) || (!(audc & 0x80) && sound_poly5[sound_poly5_pos] == 0))
		toggle = false;
	else if (audc & 0x20)
		toggle = true;
	else if (audc & 0x40)
		toggle = sound_poly4[sound_poly4_pos] != out;
	else if (ctl & 0x80)
		toggle = (pokey_poly9[sound_poly9_pos] & 1) != out;
	else
		toggle = ((pokey_poly17[sound_poly17_pos >> 3] >> (sound_poly17_pos & 7)) & 1) != out;

	// high-pass filters: channel 3 resets channel 1, channel 4 resets channel 2
	int filtered = -1;
	if (ch == 2 && (ctl & 0x04))
		filtered = c0;
	else if (ch == 3 && (ctl & 0x02))
		filtered = c0 + 1;
	if (filtered >= 0 && sound_channel_output[filtered]) {
		sound_channel_output[filtered] = 0;
		mix[chip] -= sound_channel_volume[filtered];
	}
	if (toggle) {
		if (out) {
			sound_channel_output[k] = 0;
			mix[chip] -= sound_channel_volume[k];
		} else {
			sound_channel_output[k] = 1;
			mix[chip] += sound_channel_volume[k];
		}
	}
}

// Levels of the volume-only ring due within this sample.
static void consume_ring(int chip)
{
	int r = sound_ring_read[chip], w = sound_ring_write[chip];
	if (r == w)
		return;
	if (sound_ring_time[chip][r] > 0)
		sound_ring_time[chip][r] -= SOUND_RING_UNITS;
	while (r != w && sound_ring_time[chip][r] <= 0) {
		int32_t left = sound_ring_time[chip][r];
		sound_ring_current[chip] = sound_ring_level[chip][r];
		r = r + 1 == SOUND_RING_SIZE ? 0 : r + 1;
		if (r != w)
			sound_ring_time[chip][r] += left;
	}
	sound_ring_read[chip] = r;
}

// The mix saturates at the ends of the byte instead of wrapping round.
static inline uint8_t to_byte(int32_t v)
{
	return (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v);
}

static void generate_locked(uint8_t *buffer, unsigned n)
{
	int chips = sound_chip_count;
	int channels = 4 * chips;
	int32_t mix[2] = {0x80, 0x80};
	// Only running dividers take part in the search for the next event: under the lock
	// no period changes, so a stopped one stays stopped until the end of the buffer.
	int running[8], count_running = 0;
	for (int c = 0; c < channels; c++) {
		if (sound_channel_output[c])
			mix[c >> 2] += sound_channel_volume[c];
		if (sound_divider_count[c] != SOUND_STOPPED)
			running[count_running++] = c;
	}
	// the polynomial counters are moved on only when an event reads them
	uint32_t poly_owed = 0;

	unsigned written = 0;
	while (written < n) {
		uint32_t when = sound_sample_count >> 8;
		int k = -1;
		for (int i = 0; i < count_running; i++) {
			int c = running[i];
			if (sound_divider_count[c] <= when) {
				when = sound_divider_count[c];
				k = c;
			}
		}
		for (int i = 0; i < count_running; i++)
			sound_divider_count[running[i]] -= when;
		sound_sample_count -= when << 8;
		poly_owed += when;
		if (k >= 0) {
			uint32_t max = sound_divider_max[k];
			if (max == SOUND_STOPPED) {
				sound_divider_count[k] = SOUND_STOPPED;
				int i = 0;
				while (running[i] != k)
					i++;
				for (count_running--; i < count_running; i++)
					running[i] = running[i + 1];
			} else {
				sound_divider_count[k] += max;
			}
			advance_polys(poly_owed);
			poly_owed = 0;
			channel_event(k, mix);
			continue;
		}

		uint8_t value[2];
		uint32_t count = sound_sample_count, step = sound_sample_step;
		for (int chip = 0; chip < chips; chip++) {
			uint32_t m = (uint32_t)mix[chip], last = sound_last_output[chip];
			uint32_t v = m;
			if (m != last && count < step)
				v = (m * count + last * (step - count)) / step;
			if (sound_ring_read[chip] != sound_ring_write[chip])
				consume_ring(chip);
			value[chip] = to_byte((int32_t)v + sound_ring_current[chip]);
			sound_last_output[chip] = (uint16_t)m;
		}
		if (chips == 1)
			buffer[written++] = value[0];
		else {
			buffer[written++] = value[0];
			if (written < n)
				buffer[written++] = sound_stereo_output ? value[1] : value[0];
		}
		sound_sample_count += step;
	}
	advance_polys(poly_owed);
	for (int chip = 0; chip < chips; chip++)
		if (sound_ring_read[chip] == sound_ring_write[chip])
			sound_ring_last_time[chip] = sound_clock.load(std::memory_order_relaxed);
}

// A count is taken as unsigned 16-bit; a negative one would become a huge length, so
// it writes nothing.
void sound_generate_8bit(uint8_t *buffer, int n)
{
	if (buffer == nullptr || n <= 0)
		return;
	std::lock_guard<std::mutex> hold(sound_lock);
	generate_locked(buffer, (uint16_t)n);
}

void sound_generate_16bit(uint8_t *buffer, int n)
{
	if (buffer == nullptr || n <= 0)
		return;
	std::lock_guard<std::mutex> hold(sound_lock);
	unsigned count = (uint16_t)n;
	generate_locked(buffer, count);
	// widen in place from the end, so no byte is overwritten before it is read
	for (unsigned i = count; i-- > 0;) {
		int16_t s = (int16_t)((buffer[i] - 128) * 256);
		memcpy(buffer + 2 * i, &s, 2);
	}
}

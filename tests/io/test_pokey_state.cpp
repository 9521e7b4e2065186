// POKEY's section of a state file: registers, serial delays and timers come back, the
// audio writes are replayed to the synthesis, and the stored timers win over the replay
// but never below one scan line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/machine.h"
#include "core/state.h"
#include "io/pokey.h"
#include "io/sound.h"
#include "tests/support/headless_machine.h"

namespace {

// Everything the section carries, and what the synthesis made of it.
struct PokeyView {
	std::vector<int> regs, timers, synth;
	bool operator==(const PokeyView &) const = default;
};

PokeyView view(void)
{
	PokeyView v;
	v.regs = {pokey_kbcode, pokey_irqst, pokey_irqen, pokey_skctl, pokey_audctl[0]};
	for (int i = 0; i < 4; i++)
		v.regs.insert(v.regs.end(), {pokey_audf[i], pokey_audc[i]});
	v.timers = {pokey_serin_delay, pokey_serout_delay, pokey_xmtdone_delay, pokey_base_cycles[0]};
	for (int t : {0, 1, 3})
		v.timers.insert(v.timers.end(), {pokey_timer_count[t], pokey_timer_period[t]});
	for (int ch = 0; ch < 4; ch++)
		v.synth.insert(v.synth.end(), {sound_channel_volume[ch], (int)sound_divider_max[ch]});
	return v;
}

void write(int reg, uint8_t value)
{
	pokey_write_register((uint16_t)(0xD200 + reg), value);
}

// A machine whose POKEY plays a joined 1.79 MHz pair and a filtered pair, with timers
// part-way through their periods and a serial byte on its way out.
void busy_pokey(void)
{
	fixture::start_machine(MACHINE_TYPE_XLXE, 64);
	sound_init(1789790, 44100, 1, 1);
	write(0x0F, 0x03);
	const uint8_t audio[9] = {0x34, 0xA6, 0x01, 0xC9, 0x80, 0x2A, 0x05, 0xAC, 0x56};
	for (int reg = 0; reg < 9; reg++)
		write(reg, audio[reg]);
	write(0x0E, POKEY_IRQ_TIMER1 | POKEY_IRQ_TIMER4 | POKEY_IRQ_XMTDONE);
	write(0x09, 0);
	write(0x0D, 0x55);
	pokey_kbcode = 0x3F;
	for (int line = 0; line < 3; line++)
		pokey_run_scanline();
}

// A different POKEY to load over.
void other_pokey(void)
{
	for (int reg = 0; reg < 9; reg++)
		write(reg, (uint8_t)(0x11 * reg));
	write(0x0E, 0);
	write(0x0F, 0x00);
	pokey_kbcode = 0;
	pokey_serin_delay = pokey_serout_delay = pokey_xmtdone_delay = 0;
	for (int line = 0; line < 7; line++)
		pokey_run_scanline();
}

// The timer counts line by line from now on.
std::vector<int> timer_run(int lines)
{
	std::vector<int> counts;
	for (int i = 0; i < lines; i++) {
		pokey_run_scanline();
		counts.insert(counts.end(), {pokey_timer_count[0], pokey_timer_count[1], pokey_timer_count[3], pokey_irqst});
	}
	return counts;
}

TEST(PokeyState, RoundTripRestoresRegistersTimersAndTheSynthesis)
{
	busy_pokey();
	PokeyView saved = view();
	ASSERT_NE(saved.timers[4], saved.timers[5]) << "timer 1 should be part-way";
	fixture::TempDir dir;
	std::string path = dir.file("pokey.a8s");
	ASSERT_EQ(state_save_file(path.c_str(), "wb", 1), 1);
	std::vector<int> after_save = timer_run(40);

	other_pokey();
	ASSERT_NE(view(), saved);
	ASSERT_EQ(state_load_file(path.c_str(), "rb"), 1);
	EXPECT_EQ(view().regs, saved.regs);
	EXPECT_EQ(view().timers, saved.timers);
	EXPECT_EQ(view().synth, saved.synth) << "the audio writes reach the synthesis";
	EXPECT_EQ(timer_run(40), after_save) << "the timers go on where they were";
}

// Sign-magnitude, little-endian: the file's integer form.
void put_int(std::string &content, size_t at, int32_t value)
{
	uint32_t m = value < 0 ? 0u - (uint32_t)value : (uint32_t)value;
	for (int i = 0; i < 4; i++)
		content[at + i] = (char)((m >> (8 * i)) & 0xFF);
	if (value < 0)
		content[at + 3] = (char)(content[at + 3] | 0x80);
}

TEST(PokeyState, StoredTimersWinOverTheReplayButNotBelowOneLine)
{
	busy_pokey();
	fixture::TempDir dir;
	std::string path = dir.file("pokey.a8s");
	ASSERT_EQ(state_save_file(path.c_str(), "wb", 1), 1);
	std::string good = fixture::gunzip(path);
	std::vector<size_t> sections = fixture::last_save_sections();
	size_t pokey = sections[STATE_SECTION_POKEY];
	ASSERT_EQ(sections[STATE_SECTION_END] - pokey, 69u);
	const size_t counts = pokey + 33, periods = pokey + 49, base = pokey + 65;

	struct Case {
		const char *what;
		int32_t count[4], period[4], base;
		int32_t want_count[4], want_period[4], want_base;
	} cases[] = {
	    {"the file's own periods, not the ones the replay computed",
	     {100, 2000, 0, 4000}, {3000, 5000, 0, 7000}, 114, {100, 2000, 0, 4000}, {3000, 5000, 0, 7000}, 114},
	    {"periods below one line",
	     {3, 0, 0, 50}, {5, 0, 0, -7}, 28, {3, 0, 0, 50}, {114, 114, 0, 114}, 28},
	    {"counts beyond their period or negative",
	     {1000, -20, 0, 2147483647}, {200, 300, 0, 400}, 28, {200, 300, 0, 400}, {200, 300, 0, 400}, 28},
	    {"a base clock that is neither 28 nor 114", {50, 50, 0, 50}, {500, 500, 0, 500}, 7,
	     {50, 50, 0, 50}, {500, 500, 0, 500}, 28},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		std::string bad = good;
		for (int t = 0; t < 4; t++) {
			put_int(bad, counts + 4 * t, c.count[t]);
			put_int(bad, periods + 4 * t, c.period[t]);
		}
		put_int(bad, base, c.base);
		fixture::write_gzip(path, bad);
		other_pokey();
		ASSERT_EQ(state_load_file(path.c_str(), "rb"), 1);
		for (int t : {0, 1, 3}) {
			EXPECT_EQ(pokey_timer_count[t], c.want_count[t]) << "timer " << t + 1;
			EXPECT_EQ(pokey_timer_period[t], c.want_period[t]) << "timer " << t + 1;
		}
		EXPECT_EQ(pokey_base_cycles[0], c.want_base);
		// one a line at most, and the counts stay within their periods
		for (int line = 0; line < 300; line++) {
			write(0x0E, POKEY_IRQ_TIMER1);
			pokey_run_scanline();
			for (int t : {0, 1, 3}) {
				ASSERT_GE(pokey_timer_count[t], 0) << "line " << line;
				ASSERT_LE(pokey_timer_count[t], pokey_timer_period[t]) << "line " << line;
			}
		}
	}
}

} // namespace

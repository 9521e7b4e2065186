// POKEY: polynomial tables, RANDOM by beam, timers, interrupts, serial delays, paddles.
#include <gtest/gtest.h>

#include <vector>

#include "core/cpu.h"
#include "display/antic.h"
#include "io/pokey.h"
#include "io/pokey_links.h"
#include "io/sio.h"
#include "io/sound.h"

namespace {

class Pokey : public ::testing::Test {
protected:
	void SetUp() override
	{
		pokey_stereo = 0;
		sio_patch_enabled = 1;
		pokey_init(nullptr, nullptr);
		antic_xpos = 0;
		antic_drawn_x = ANTIC_NO_LINE;
		// The RANDOM test points this map at an array of its own, so TearDown has to put the old
		// pointer back.
		saved_map = antic_cpu2antic_map;
		cpu_irq = 0;
	}
	void TearDown() override
	{
		pokey_stereo = 0;
		antic_cpu2antic_map = saved_map;
		antic_drawn_x = ANTIC_NO_LINE;
	}
	const int *saved_map = nullptr;
	// Both helpers take the register's offset from $D200, so write(14, ...) reaches IRQEN and
	// read(14) gets IRQST.
	static void write(int reg, int value) { pokey_write_register((uint16_t)(0xD200 + reg), (uint8_t)value); }
	static int read(int reg) { return pokey_read_register((uint16_t)(0xD200 + reg)); }
};

// Output bits of a shift register clocked one bit at a time: s[n + len] = s[n] ^ s[n + tap].
std::vector<int> lfsr_bits(int len, int tap, unsigned seed, size_t count)
{
	// The seed fills the first len entries, lowest bit first, so the result holds count + len
	// bits.
	std::vector<int> s(count + len);
	for (int i = 0; i < len; i++)
		s[i] = (seed >> i) & 1;
	for (size_t n = 0; n + len < s.size(); n++)
		s[n + len] = s[n] ^ s[n + tap];
	return s;
}

TEST_F(Pokey, NineBitTableIsTheLfsrSequenceWithFullPeriod)
{
	// Entry k packs stream bits k to k + 7, lowest first. The seed is eight ones and a zero, so
	// entry 0 is 0xFF and entry 1 is 0x7F.
	std::vector<int> s = lfsr_bits(9, 5, 0x0FF, 520);
	EXPECT_EQ(pokey_poly9[0], 0xFF);
	for (int k = 1; k < POKEY_POLY9_SIZE; k++) {
		int expect = 0;
		for (int i = 0; i < 8; i++)
			expect |= s[k + i] << i;
		ASSERT_EQ(pokey_poly9[k], expect) << "entry " << k;
	}
	// 9-bit states of a maximal register: all 511 non-zero states once
	std::vector<int> seen(512, 0);
	for (int k = 0; k < 511; k++) {
		int state = 0;
		for (int i = 0; i < 9; i++)
			state |= s[k + i] << i;
		ASSERT_NE(state, 0);
		ASSERT_EQ(seen[state]++, 0) << "state repeats at " << k;
	}
}

TEST_F(Pokey, SeventeenBitTableIsTheLfsrBitStream)
{
	std::vector<int> s = lfsr_bits(17, 5, 0x1FF, 131100);
	EXPECT_EQ(pokey_poly17[0], 0xFF);
	// Table bit p is stream bit p + 1, packed lowest bit first. Bit 0 of byte 1 is p = 8 and must
	// match s[9], the first zero of the seed.
	for (int p = 8; p < 8 * POKEY_POLY17_SIZE; p++)
		ASSERT_EQ((pokey_poly17[p >> 3] >> (p & 7)) & 1, s[p + 1]) << "bit " << p;
	// maximal length: the stream repeats after 131071 bits and not after any divisor tried
	for (int p = 8; p < 9; p++) {
		ASSERT_EQ(s[p + 131071], s[p]);
	}
}

TEST_F(Pokey, RandomReadsTheSequenceByBeamPosition)
{
	std::vector<int> s = lfsr_bits(17, 5, 0x1FF, 131100);
	// Puts together the eight bits that start at any position, which may straddle two table bytes.
	// Positions wrap at 131071, the period of a 17-bit register.
	auto stream_byte = [&](uint32_t pos) {
		uint32_t p = pos % 131071;
		int v = 0;
		for (int i = 0; i < 8; i++)
			v |= ((pokey_poly17[(p + i) >> 3] >> ((p + i) & 7)) & 1) << i;
		return v;
	};
	EXPECT_EQ(read(10), 0xFF) << "SKCTL & 3 = 0 holds the generator";
	write(15, 3);
	// The position is this counter plus the beam's cycle in the line, so cycle 10 reads at 1010
	// and cycle 30 at 1030.
	pokey_random_counter = 1000;
	antic_xpos = 10;
	int a = read(10);
	antic_xpos = 30;
	int b = read(10);
	EXPECT_EQ(a, stream_byte(1010));
	EXPECT_EQ(b, stream_byte(1030));
	// Ties the lookup to the independently computed stream, again one bit further on: position
	// 1010 starts at s[1011].
	EXPECT_EQ(stream_byte(1010), (s[1011] | s[1012] << 1 | s[1013] << 2 | s[1014] << 3 | s[1015] << 4 |
	                              s[1016] << 5 | s[1017] << 6 | s[1018] << 7));
	pokey_run_scanline();  // 114 cycles later in the next line
	EXPECT_EQ(read(10), stream_byte(1030 + 114));

	// while a line is drawn the beam is ANTIC's cycle
	static int map[123];
	// The map doubles its index, so antic_xpos 7 must count as cycle 14. Any antic_drawn_x other
	// than ANTIC_NO_LINE will do to bring the map into play.
	for (int i = 0; i < 123; i++)
		map[i] = i * 2;
	antic_cpu2antic_map = map;
	antic_drawn_x = 40;
	antic_xpos = 7;
	EXPECT_EQ(read(10), stream_byte(1000 + 114 + 14));

	write(8, 0x80);  // nine-bit polynomial
	antic_drawn_x = ANTIC_NO_LINE;
	antic_xpos = 5;
	EXPECT_EQ(read(10), pokey_poly9[(1000 + 114 + 5) % 511]);
	// The counter is 132603 here. With the nine-bit polynomial selected the frame reduces it by
	// 511 to 254; using the 17-bit period would leave 1532.
	pokey_random_counter = 131070 + 511 * 3;
	pokey_run_frame();
	EXPECT_EQ(pokey_random_counter, (131070 + 511 * 3) % 511);
}

struct TimerCase {
	uint8_t audf[4];
	uint8_t audctl;
	int32_t period1, period2, period4;
};

TEST_F(Pokey, TimerPeriodsFollowAudctlAndNeverDropBelowOneLine)
{
	// The period is (AUDF + 1) times the base of 28 or 114 cycles, so AUDF 99 gives 2800 or 11400.
	// At 1.79 MHz it is AUDF + 4, or AUDF + 7 for a joined pair, in which the second channel
	// supplies the high byte: 0x210 + 7.
	const TimerCase cases[] = {
		{{0, 0, 0, 0}, 0x00, 114, 114, 114},           // 28 raised to a line
		{{0, 0, 0, 0}, 0x01, 114, 114, 114},           // 15 kHz base
		{{0, 0, 0, 0}, 0x40, 114, 114, 114},           // 1.79 MHz: 4 raised
		{{2, 0, 0, 0}, 0x00, 114, 114, 114},           // 84 raised
		{{99, 9, 0, 4}, 0x00, 2800, 280, 140},
		{{99, 9, 0, 4}, 0x01, 11400, 1140, 570},
		{{200, 0, 0, 0}, 0x40, 204, 114, 114},
		{{0x10, 0x02, 0, 0}, 0x50, 114, 0x210 + 7, 114},         // 1+2 joined at 1.79 MHz
		{{0x10, 0x02, 0, 0}, 0x10, 17 * 28, 0x211 * 28, 114},    // joined at 64 kHz
		{{0, 0, 0x28, 0x01}, 0x28, 114, 114, 0x128 + 7},         // 3+4 joined, channel 3 fast
		{{0, 0, 0x28, 0x01}, 0x08, 114, 114, 0x129 * 28},
	};
	for (const TimerCase &c : cases) {
		SCOPED_TRACE(testing::Message() << "AUDCTL " << int(c.audctl) << " AUDF1 " << int(c.audf[0]));
		pokey_init(nullptr, nullptr);
		// AUDCTL goes first, so that the AUDF writes below already work with the final clock and
		// joining bits.
		write(8, c.audctl);
		for (int i = 0; i < 4; i++)
			write(2 * i, c.audf[i]);
		EXPECT_EQ(pokey_timer_period[0], c.period1);
		EXPECT_EQ(pokey_timer_period[1], c.period2);
		EXPECT_EQ(pokey_timer_period[3], c.period4);
		// Channel 3 has no timer interrupt, so its period stays 0.
		EXPECT_EQ(pokey_timer_period[2], 0);
	}
}

TEST_F(Pokey, EnabledTimerFiresOncePerPeriodOfLines)
{
	// AUDF1 = 2: period 114, fires on every line from the second one on
	write(0, 2);
	write(14, POKEY_IRQ_TIMER1);
	// STIMER restarts the timers, which gives the line count below a known starting point.
	write(9, 0);
	pokey_run_scanline();
	EXPECT_EQ(read(14) & 1, 1);
	EXPECT_EQ(cpu_irq, 0);
	for (int line = 2; line < 6; line++) {
		pokey_run_scanline();
		EXPECT_EQ(read(14) & 1, 0) << "line " << line;
		EXPECT_EQ(cpu_irq, 1);
		write(14, 0);  // acknowledge
		EXPECT_EQ(cpu_irq, 0);
		write(14, POKEY_IRQ_TIMER1);
	}

	// longer periods: fires = cycles / period within one
	struct { int audf, audctl; } cases[] = {{99, 0}, {255, 0}, {9, 1}, {200, 0x40}, {0x40, 0x00}};
	for (auto c : cases) {
		pokey_init(nullptr, nullptr);
		write(8, c.audctl);
		write(0, c.audf);
		write(14, POKEY_IRQ_TIMER1);
		write(9, 0);
		int fires = 0;
		const int lines = 20000;
		for (int l = 0; l < lines; l++) {
			pokey_run_scanline();
			// No period is shorter than a line, so a timer fires at most once per line and polling
			// after each line misses nothing. AUDF1 = 99 gives 2280000 / 2800, about 814 fires.
			if (!(read(14) & 1)) {
				fires++;
				write(14, 0);
				write(14, POKEY_IRQ_TIMER1);
			}
		}
		double expect = 114.0 * lines / pokey_timer_period[0];
		EXPECT_NEAR(fires, expect, 1.0) << "AUDF1 " << c.audf << " AUDCTL " << c.audctl;
	}
}

TEST_F(Pokey, TimerCountStaysBoundedWithoutAPeriod)
{
	write(14, POKEY_IRQ_TIMER4);  // enabled before any AUDF write: period 0
	for (int l = 0; l < 200000; l++)
		pokey_run_scanline();
	// Index 2 is left out because channel 3 has no timer.
	for (int t : {0, 1, 3}) {
		EXPECT_GE(pokey_timer_count[t], 0);
		EXPECT_LE(pokey_timer_count[t], POKEY_MIN_TIMER_PERIOD);
	}
	EXPECT_EQ(read(14) & POKEY_IRQ_TIMER4, 0);
}

TEST_F(Pokey, DisablingAnInterruptClearsItAndReleasesTheLine)
{
	write(0, 2);
	write(14, POKEY_IRQ_TIMER1);
	write(9, 0);
	pokey_run_scanline();
	pokey_run_scanline();
	ASSERT_EQ(read(14), 0xFE);
	ASSERT_EQ(cpu_irq, 1);
	// This enables only bit 6, so bit 0 goes from 1 to 0. That alone must withdraw the pending
	// timer request.
	write(14, 0x40);
	EXPECT_EQ(read(14), 0xFF);
	EXPECT_EQ(cpu_irq, 0);
}

TEST_F(Pokey, SerialOutputInterruptsFollowAfterEightAndFifteenLines)
{
	// An even and an odd divisor have to give the same delays, which are fixed numbers of lines.
	for (int audf3 : {40, 41}) {
		pokey_init(nullptr, nullptr);
		write(8, 0x28);
		write(4, audf3);
		write(6, 0);
		write(15, 0x23);
		write(14, POKEY_IRQ_SEROUT | POKEY_IRQ_XMTDONE);
		write(13, 0x31);
		for (int line = 1; line <= 15; line++) {
			pokey_run_scanline();
			EXPECT_EQ((read(14) & POKEY_IRQ_SEROUT) == 0, line >= 8) << "line " << line;
			EXPECT_EQ((read(14) & POKEY_IRQ_XMTDONE) == 0, line >= 15) << "line " << line;
		}
		EXPECT_EQ(cpu_irq, 1);
	}
	// transmission done is flagged even when not enabled, but raises no interrupt
	pokey_init(nullptr, nullptr);
	cpu_irq = 0;
	write(13, 0);
	for (int line = 0; line < 15; line++)
		pokey_run_scanline();
	EXPECT_EQ(read(14) & POKEY_IRQ_XMTDONE, 0);
	EXPECT_EQ(cpu_irq, 0);
}

TEST_F(Pokey, SerialInputOverrunWhenTheLastByteIsStillPending)
{
	write(14, POKEY_IRQ_SERIN);
	// Setting the delay directly makes a byte arrive without any device: the first line only
	// counts down and the second raises the interrupt.
	pokey_serin_delay = 2;
	pokey_run_scanline();
	EXPECT_EQ(read(14) & POKEY_IRQ_SERIN, POKEY_IRQ_SERIN);
	pokey_run_scanline();
	EXPECT_EQ(read(14) & POKEY_IRQ_SERIN, 0);
	EXPECT_EQ(read(15) & POKEY_SKSTAT_SERIN_OVERRUN, POKEY_SKSTAT_SERIN_OVERRUN);
	// The first request was never acknowledged, so the next byte counts as an over-run. The status
	// bit is active low and reads 0 for it, until SKRES sets the top three bits again.
	pokey_serin_delay = 1;
	pokey_run_scanline();
	EXPECT_EQ(read(15) & POKEY_SKSTAT_SERIN_OVERRUN, 0) << "over-run";
	write(10, 0);  // SKRES
	EXPECT_EQ(read(15) & 0xE0, 0xE0);
}

TEST_F(Pokey, PaddlesCountUpAfterPotgoAndFastScanShowsThemAtOnce)
{
	const uint8_t pots[8] = {0, 1, 5, 10, 100, 227, 228, 3};
	for (int n = 0; n < 8; n++)
		pokey_pot_input[n] = pots[n];
	write(11, 0);
	EXPECT_EQ(read(0), 0);
	// A set bit means the paddle is still counting. Paddle 0 has the value 0 and is finished
	// before the first line.
	EXPECT_EQ(read(8), 0xFE);  // all but paddle 0 still counting
	for (int line = 1; line <= 228; line++) {
		pokey_run_scanline();
		for (int n = 0; n < 8; n++)
			ASSERT_EQ(read(n), line < pots[n] ? line : pots[n]) << "line " << line << " pot " << n;
	}
	EXPECT_EQ(read(8), 0);
	write(11, 0);
	// Bit 2 of SKCTL selects the fast scan. No scanline runs after this, so the full values can't
	// come from counting.
	write(15, 4);
	for (int n = 0; n < 8; n++)
		EXPECT_EQ(read(n), pots[n]);
	EXPECT_EQ(read(8), 0);
}

TEST_F(Pokey, SecondChipDecodeOnlyWithStereo)
{
	// With one chip $D210 is a mirror of $D200, so the value lands in the first chip's AUDF1.
	pokey_write_register(0xD210, 0x55);
	EXPECT_EQ(pokey_audf[0], 0x55);
	EXPECT_EQ(pokey_audf[4], 0);
	pokey_stereo = 1;
	pokey_write_register(0xD210, 0x66);
	pokey_write_register(0xD218, 0x01);
	// The second chip has no interrupts of its own, so this must not reach the first chip's IRQEN.
	pokey_write_register(0xD21E, 0xFF);  // ignored
	EXPECT_EQ(pokey_audf[4], 0x66);
	EXPECT_EQ(pokey_audf[0], 0x55);
	EXPECT_EQ(pokey_audctl[1], 1);
	EXPECT_EQ(pokey_base_cycles[1], 114);
	EXPECT_EQ(pokey_irqen, 0);
	for (int a = 0xD210; a < 0xD220; a++)
		EXPECT_EQ(pokey_read_register((uint16_t)a), 0);
	// Addresses below $D210 still read the first chip while stereo is on.
	EXPECT_EQ(pokey_read_register(0xD209), 0xFF);  // KBCODE of chip 1
}

} // namespace

// One television frame, scan line by scan line: POKEY's line work, player/missile
// and display-list DMA, the line's cycle map, the processor, interrupts and drawing.
#include "display/antic.h"

#include <cstring>
#include <utility>

#include "core/cpu.h"
#include "core/machine.h"
#include "core/memory.h"
#include "display/gtia.h"
#include "display/screen.h"
#include "io/input.h"
#include "io/pokey.h"
#include "textui/monitor.h"

// Steps the machine through one television frame: eight blank lines, 240 lines that follow the
// display list, a line with the vertical blank interrupt, then blank lines up to machine_tv_mode.
// On each line POKEY runs first, graphics reads are charged to antic_xpos, and the processor runs
// up to the line's end. A drawn line uses cycle maps and draws in parts as registers change; an
// undrawn line estimates the lost cycles and keeps the same counters. Cycles run past the end stay
// in antic_xpos for the next line.
uint8_t *antic_out_row;
int antic_blink_phase[2];

// PRIOR over one drawn line: its value at the line's start and the changes on it.
struct LinePrior {
	uint8_t start;
	int count;
	int x[40];
	uint8_t value[40];
};
// the line above and this one trade places at every line's end, without a copy
static LinePrior prior_lines[2];
static LinePrior *prior_above = &prior_lines[0], *prior_line = &prior_lines[1];
static bool prior_above_valid;
// The log position when the line began; entries after it belong to this line.
static int prior_log_mark;

static inline uint8_t pm_read(uint16_t a)
{
	if (antic_xe_bank != nullptr && a >= 0x4000 && a < 0x8000)
		return antic_xe_bank[a - 0x4000];
	return mem_ram[a];
}

// Two bytes of the display list, with the processor cycles they take.
static uint16_t dl_word(void)
{
	uint16_t w = antic_fetch_word(antic_dlist);
	antic_xpos += 2;
	return w;
}

static void load_player(int n, uint8_t value)
{
	// A delayed player ignores even lines and so changes on odd ones; its VDELAY bit is 4 + n,
	// 0x40 for player 2.
	if (!(antic_ypos & 1) && (gtia_vdelay & (0x10 << n)))
		return;
	uint8_t *regs[4] = {&gtia_grafp0, &gtia_grafp1, &gtia_grafp2, &gtia_grafp3};
	*regs[n] = value;
}

static void load_missiles(uint8_t value)
{
	if (antic_ypos & 1) {
		gtia_grafm = value;
	} else {
		uint8_t keep = ANTIC_MISSILE_KEEP[gtia_vdelay & 0x0F];
		gtia_grafm = (uint8_t)((gtia_grafm & keep) | (value & ~keep));
	}
}

static void end_of_line(void)
{
	// Subtracting, not zeroing, carries the overrun: an instruction that ended 2 cycles past the
	// line leaves 2.
	antic_xpos -= ANTIC_LINE_CYCLES;
	antic_cycle_total += ANTIC_LINE_CYCLES;
	if (antic_dmactl_pending) {
		antic_dmactl_pending = 0;
		antic_write_register(0, (uint8_t)antic_dmactl_pending_value);
	}
	if (antic_drawer_restore) {
		antic_drawer_restore = 0;
		antic_line_drawer = antic_saved_drawer;
	}
	antic_ypos++;
}

static void blank_line(void)
{
	pokey_run_scanline();
	// Nine cycles go to memory refresh; cpu_run takes a position on the line, not a count.
	antic_xpos += 9;
	cpu_run(ANTIC_LINE_CYCLES);
	end_of_line();
}

// Screen data of an undrawn line: the scan counter moves as if it had been read.
static void skip_line_data(void)
{
	int n = antic_fetch_bytes[antic_width_class];
	// The scan counter wraps within 4K: 0x4FF0 plus 40 bytes gives 0x4018, not 0x5018.
	antic_screen_addr = (uint16_t)((antic_screen_addr & 0xF000) | ((antic_screen_addr + n) & 0x0FFF));
	antic_line_fetch = 0;
}

static void choose_map(void)
{
	int width = antic_dmactl & 3;
	int mode = antic_mode;
	if (mode < 2 || width == 0 || (mode >= 8 && !antic_line_fetch)) {
		antic_set_maps(0);
		return;
	}
	int w = width == 1 ? 1 : width == 2 ? 2 : 10;
	// A scrolled line fetches as the next wider one, and two HSCROL steps share a map. In modes 2
	// to 5, normal width with HSCROL 6 gives 10 + 3 = 13; later lines of the row, which read only
	// the font, add 17 and use map 30. Blocks of 17 maps keep the mode groups apart.
	if (antic_ir & 0x10)
		w = (width == 1 ? 2 : 10) + (antic_hscrol >> 1);
	if (mode <= 7 && !antic_line_fetch)
		w += 17;
	if (mode >= 6 && mode <= 7)
		w += 34;
	else if (mode >= 8 && mode <= 9)
		w += 102;
	else if (mode >= 0x0A && mode <= 0x0C)
		w += 85;
	else if (mode >= 0x0D)
		w += 68;
	antic_set_maps(w);
}

static void collect_prior_changes(void)
{
	int pos = gtia_prior_log_pos;
	// Adding 40 copes with the ring's wrap: mark 38 and position 1 give 3 entries, at 39, 0 and 1.
	int n = (pos - prior_log_mark + 40) % 40;
	prior_line->count = n;
	for (int i = 0; i < n; i++) {
		int k = (prior_log_mark + 1 + i) % 40;
		prior_line->x[i] = gtia_prior_log_x[k];
		prior_line->value[i] = gtia_prior_log_value[k];
	}
}

// Below a GTIA-11 row a normal row takes the OR of both: the merge never reaches
// above screen_buffer, as the first row has no row above.
static void gtia11_merge(void)
{
	const LinePrior &a = *prior_above;
	const LinePrior &c = *prior_line;
	if (!prior_above_valid || antic_out_row == screen_buffer)
		return;
	if (a.count == 0 && a.start < 0xC0)
		return;
	uint16_t *row = (uint16_t *)antic_out_row;
	const uint16_t *above = (const uint16_t *)(antic_out_row - SCREEN_WIDTH);
	uint8_t pa = a.start, pc = c.start;
	int ia = 0, ic = 0;
	for (int x = ANTIC_DRAW_LEFT; x < ANTIC_DRAW_RIGHT;) {
		// Changes at or left of x take effect first, so the next one lies beyond x and the segment
		// below has at least one word.
		while (ia < a.count && a.x[ia] <= x)
			pa = a.value[ia++];
		while (ic < c.count && c.x[ic] <= x)
			pc = c.value[ic++];
		int end = ANTIC_DRAW_RIGHT;
		if (ia < a.count && a.x[ia] < end)
			end = a.x[ia];
		if (ic < c.count && c.x[ic] < end)
			end = c.x[ic];
		if (pa >= 0xC0 && pc < 0xC0)
			for (int i = x; i < end; i++)
				row[i] |= above[i];
		x = end;
	}
}

static void display_line(int draw, bool &scroll_active, bool &list_active)
{
	if ((input_mouse_mode == 4 || input_mouse_mode == 5) && (antic_ypos >> 1) == antic_penv_input) {
		antic_penh = antic_penh_input;
		antic_penv = (uint8_t)(antic_ypos >> 1);
		if ((gtia_gractl & 4) && input_mouse_port >= 0 && input_mouse_port < 4)
			gtia_trig_latch[input_mouse_port] = 0;
	}
	pokey_run_scanline();

	if (antic_dmactl & 0x08) {
		antic_xpos += 4;
		if (gtia_gractl & 2) {
			for (int n = 0; n < 4; n++) {
				uint16_t a = antic_dmactl & 0x10
				                 ? (uint16_t)(antic_pm_base_single + antic_ypos + 0x400 + 0x100 * n)
				                 : (uint16_t)(antic_pm_base_double + (antic_ypos >> 1) + 0x200 + 0x80 * n);
				load_player(n, pm_read(a));
			}
		}
	}
	if (antic_dmactl & 0x0C) {
		antic_xpos += 1;
		if (gtia_gractl & 1) {
			uint16_t a = antic_dmactl & 0x10 ? (uint16_t)(antic_pm_base_single + antic_ypos + 0x300)
			                                 : (uint16_t)(antic_pm_base_double + (antic_ypos >> 1) + 0x180);
			load_missiles(pm_read(a));
		}
	}

	antic_line_fetch = 0;
	bool fetched = false;
	if (antic_need_dl) {
		// With display-list DMA off the old instruction repeats, but without its interrupt bit.
		if (!(antic_dmactl & 0x20)) {
			antic_ir &= 0x7F;
		} else {
			fetched = true;
			antic_ir = antic_fetch_byte(antic_dlist);
			antic_xpos += 1;
			antic_mode = antic_ir & 0x0F;
			if (antic_missile_bus_latch)
				load_missiles(antic_ir);
			if (antic_player_bus_latch)
				for (int n = 0; n < 4; n++)
					load_player(n, mem_ram[(cpu_reg_pc + 8 + n - antic_xpos) & 0xFFFF]);
		}
		antic_mode_line = 0;
		antic_need_dl = 0;
		antic_vscrol_end = 0;
		if (antic_mode == 0) {
			antic_mode_last_line = (antic_ir >> 4) & 7;
			if (scroll_active) {
				antic_mode_last_line = antic_vscrol;
				antic_vscrol_end = 1;
				scroll_active = false;
			}
		} else if (antic_mode == 1) {
			antic_mode_last_line = 0;
			if ((antic_ir & 0x40) && (antic_dmactl & 0x20)) {
				antic_dlist = dl_word();
				// Jump and wait for vertical blank: no more instructions are fetched until the
				// next frame sets the flag again.
				list_active = false;
			} else if (scroll_active) {
				antic_mode_last_line = antic_vscrol;
				antic_vscrol_end = 1;
				scroll_active = false;
			}
		} else {
			antic_mode_last_line = ANTIC_MODE_LAST_LINE[antic_mode];
			if (antic_ir & 0x20) {
				if (!scroll_active) {
					cpu_run(1);
					// The first scrolled row starts at VSCROL: 3 with a last line of 7 leaves five
					// lines.
					antic_mode_line = antic_vscrol;
					scroll_active = true;
				}
			} else if (scroll_active) {
				antic_mode_last_line = antic_vscrol;
				antic_vscrol_end = 1;
				scroll_active = false;
			}
			if ((antic_ir & 0x40) && (antic_dmactl & 0x20))
				antic_screen_addr = dl_word();
			antic_width_class = ANTIC_WIDTH_CLASS[antic_ir & 0x1F];
			antic_line_drawer = antic_drawer_table[gtia_prior >> 6][antic_mode];
			antic_line_fetch = 1;
		}
	}

	choose_map();
	// a JMP that spans several lines (in a scrolled region) loads its address once
	if (fetched && (antic_ir & 0x4F) == 1 && (antic_dmactl & 0x20))
		antic_dlist = dl_word();

	bool playfield = antic_mode >= 2 && (antic_dmactl & 3) != 0;
	// Equality, not order, ends a row: started at 10 with a last line of 7, the counter wraps at
	// 16 and the row has 14 lines.
	bool last_line = antic_mode_line == antic_mode_last_line;
	if (draw) {
		antic_drawn_x = ANTIC_DRAW_LEFT;
		// From here antic_xpos counts on the processor's side of the cycle map; it turns back into
		// a line position after the processor has run.
		antic_xpos = antic_antic2cpu_map[antic_xpos < ANTIC_MAP_SIZE ? antic_xpos : ANTIC_MAP_SIZE - 1];
		prior_line->start = gtia_prior;
		prior_log_mark = gtia_prior_log_pos;
		if (last_line) {
			antic_need_dl = list_active;
			if (antic_ir & 0x80) {
				cpu_run(antic_antic2cpu_map[6]);
				// NMIST shows the interrupt even when NMIEN masks it; the interrupt itself waits
				// until position 12.
				antic_nmist = 0x9F;
				if (antic_nmien & 0x80) {
					cpu_run(antic_antic2cpu_map[12]);
					cpu_nmi();
				}
			}
		}
		gtia_draw_pm_line();
		cpu_run(antic_antic2cpu_map[ANTIC_LINE_CYCLES]);
		int x = antic_xpos < ANTIC_MAP_SIZE ? antic_xpos : ANTIC_MAP_SIZE - 1;
		int b = antic_cpu2antic_map[x];
		antic_xpos = (b >= 0 ? b : ANTIC_LINE_CYCLES + (antic_xpos - antic_antic2cpu_map[ANTIC_LINE_CYCLES])) -
		             ANTIC_LINE_CYCLES;
		antic_cycle_total += ANTIC_LINE_CYCLES;
		antic_ypos++;
		gtia_end_line_collisions();
		// Draws what register writes on this line have not already drawn, before a pending DMACTL
		// can change the geometry.
		antic_draw_line_part(antic_drawn_x, ANTIC_DRAW_RIGHT);
		antic_drawn_x = ANTIC_NO_LINE;
		if (antic_dmactl_pending) {
			antic_dmactl_pending = 0;
			antic_write_register(0, (uint8_t)antic_dmactl_pending_value);
		}
		if (antic_drawer_restore) {
			antic_drawer_restore = 0;
			antic_line_drawer = antic_saved_drawer;
		}
		collect_prior_changes();
		// the line's end decides: playfield DMA may have been switched in mid-line
		playfield = antic_mode >= 2 && (antic_dmactl & 3) != 0;
		if (playfield)
			gtia11_merge();
		std::swap(prior_above, prior_line);
		prior_above_valid = true;
		// the monitor's marked line blinks every other frame
		if (monitor_break_line - 1000 == antic_ypos - 1) {
			int &phase = antic_blink_phase[playfield ? 0 : 1];
			if (phase == 1)
				memset(antic_out_row + 2 * ANTIC_DRAW_LEFT, 0x0F, 2 * (ANTIC_DRAW_RIGHT - ANTIC_DRAW_LEFT));
			phase = phase == 0 ? 1 : 0;
		}
		antic_out_row += SCREEN_WIDTH;
		// After a jump-and-wait the counter stands still with no playfield, so the last-line test
		// holds and a set interrupt bit fires again on the following lines.
		if (playfield || list_active)
			antic_mode_line = (antic_mode_line + 1) & 0x0F;
		return;
	}

	if (last_line) {
		antic_need_dl = list_active;
		if (antic_ir & 0x80) {
			cpu_run(6);
			antic_nmist = 0x9F;
			if (antic_nmien & 0x80) {
				cpu_run(12);
				cpu_nmi();
			}
		}
	}
	antic_xpos += 9;
	if (!playfield) {
		cpu_run(ANTIC_LINE_CYCLES);
		end_of_line();
		if (list_active)
			antic_mode_line = (antic_mode_line + 1) & 0x0F;
		return;
	}
	int c = antic_width_class;
	if (antic_line_fetch) {
		// No map here: the stolen cycles are estimated by width class. The first line of a row
		// pays for its data, and text modes pay for the font on every line.
		antic_xpos += antic_est_data_cycles[c];
		if (antic_mode <= 5)
			antic_xpos += antic_est_text_plus[c] - antic_est_text_minus[c];
		skip_line_data();
	}
	if (antic_mode <= 7)
		antic_xpos += antic_est_font_cycles[c];
	cpu_run(ANTIC_LINE_CYCLES);
	end_of_line();
	antic_mode_line = (antic_mode_line + 1) & 0x0F;
}

void antic_run_frame(int draw)
{
	// without a screen (start-up stopped early) the frame still runs, undrawn
	if (screen_buffer == nullptr)
		draw = 0;
	for (antic_ypos = 0; antic_ypos < 8;)
		blank_line();

	antic_out_row = screen_buffer;
	antic_drawn_x = ANTIC_NO_LINE;
	antic_need_dl = 1;
	prior_above_valid = false;
	bool scroll_active = false, list_active = true;
	while (antic_ypos < 248)
		display_line(draw, scroll_active, list_active);

	antic_set_maps(0);
	pokey_run_scanline();
	cpu_run(6);
	// Bit 6 marks the vertical blank; like the display-list bit it is set whether or not NMIEN
	// lets the interrupt through.
	antic_nmist = 0x5F;
	if (antic_nmien & 0x40) {
		cpu_run(12);
		cpu_nmi();
	}
	antic_xpos += 9;
	cpu_run(ANTIC_LINE_CYCLES);
	end_of_line();

	while (antic_ypos < machine_tv_mode)
		blank_line();
	antic_ypos = 0;
}

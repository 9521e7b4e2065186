// ANTIC's registers as the processor sees them, the line geometry that DMACTL and
// HSCROL writes derive, reset, start-up and the monitor's DMA fetches.
#include "display/antic.h"

#include <cstring>

#include "core/log.h"
#include "core/memory.h"
#include "core/machine.h"
#include "core/util.h"
#include "display/gtia.h"

int antic_xpos;
int antic_xpos_limit;
int antic_ypos;
// ANTIC_NO_LINE means that no line is being drawn. It also decides the unit of antic_xpos:
// processor cycles while a line is drawn, ANTIC cycles otherwise; antic_beam hides the difference.
int antic_drawn_x = ANTIC_NO_LINE;
const int *antic_cpu2antic_map = antic_cpu2antic_maps[0];
const int *antic_antic2cpu_map = antic_antic2cpu_maps[0];
int antic_wsync_halt;
int antic_wsync_delayed;
std::atomic<int> antic_xpos_published;
uint32_t antic_cycle_total;

uint8_t antic_dmactl, antic_chactl, antic_hscrol, antic_vscrol;
uint8_t antic_pmbase, antic_chbase, antic_nmien, antic_nmist = 0x1F;
uint16_t antic_dlist;
uint8_t antic_penh, antic_penv;
uint8_t antic_penh_input, antic_penv_input;

uint16_t antic_screen_addr;
uint8_t antic_ir, antic_mode, antic_mode_line, antic_mode_last_line, antic_need_dl, antic_vscrol_end;
int antic_width_class;
int antic_line_fetch;

uint8_t antic_pm_single_line, antic_dma_players, antic_dma_missiles;
uint8_t antic_player_bus_latch, antic_missile_bus_latch;
uint16_t antic_pm_base_single, antic_pm_base_double;
uint16_t antic_chbase_addr;
uint8_t antic_invert_mask, antic_blank_mask = 0x60;
// In these arrays entries 0 to 2 describe lines without horizontal scrolling and 3 to 5 the same
// three kinds with it. set_width_geometry fills the first half, and all of antic_fetch_bytes;
// set_hscrol_geometry derives the rest.
int antic_fetch_bytes[6], antic_shown_bytes[6], antic_shown_x[6], antic_shown_offset[6];
int antic_est_data_cycles[6], antic_est_font_cycles[6];
int antic_est_text_plus[6], antic_est_text_minus[6];
int antic_left_border_cells = 5, antic_right_border_x = 160;
// A DMACTL value that came too late to widen the current line, and the flag that it is waiting.
// The next DMACTL write drops it.
int antic_dmactl_pending, antic_dmactl_pending_value;
int antic_artif_mode;

static void set_width_geometry(int width)
{
	// With the playfield off the old geometry stays; the table starts at width 1.
	if (width == 0)
		return;
	const AnticWidthGeometry &g = ANTIC_WIDTH_GEOMETRY[width - 1];
	for (int i = 0; i < 6; i++)
		antic_fetch_bytes[i] = g.fetch[i];
	for (int i = 0; i < 3; i++) {
		antic_shown_bytes[i] = g.shown[i];
		antic_shown_x[i] = g.x[i];
		antic_shown_offset[i] = g.offset[i];
		antic_est_data_cycles[i] = g.est_data[i];
	}
	antic_est_font_cycles[0] = g.est_font[0];
	antic_est_font_cycles[1] = g.est_font[1];
	antic_est_text_plus[0] = g.text_plus[0];
	antic_est_text_plus[3] = g.text_plus[1];
	antic_est_text_minus[0] = g.text_minus[0];
	antic_est_text_minus[3] = g.text_minus[1];
	antic_left_border_cells = g.left_cells;
	antic_right_border_x = g.right_x;
}

static void set_hscrol_geometry(void)
{
	// Entries 3 to 5 are built from 0 to 2, so set_width_geometry must have run for the current
	// width before this.
	int h = antic_hscrol;
	int width = antic_dmactl & 3;
	if (width == 0)
		return;
	antic_shown_bytes[3] = antic_shown_bytes[0];
	antic_shown_offset[3] = 4 - (h >> 2);
	antic_shown_x[3] = antic_shown_x[0];
	// A scroll that is no multiple of 4 shows part of one more byte at the left. With h = 6 the
	// offset is first 3; then x moves 2 to the left, one byte is added and the offset becomes 2.
	if (h & 3) {
		antic_shown_x[3] += (h & 3) - 4;
		antic_shown_bytes[3]++;
		antic_shown_offset[3]--;
	}
	if (width == 3) {
		antic_shown_offset[3]--;
		// Only h = 4 and h = 12 start at x 12, the furthest right of all, and so need one byte
		// less.
		antic_shown_bytes[4] = h == 4 || h == 12 ? 21 : 22;
		if (h <= 4) {
			antic_shown_x[4] = h + 8;
			antic_shown_offset[4] = 1;
		} else if (h <= 12) {
			antic_shown_x[4] = h;
			antic_shown_offset[4] = 0;
		} else {
			antic_shown_x[4] = h - 8;
			antic_shown_offset[4] = -1;
		}
		antic_shown_x[5] = h;
		antic_shown_offset[5] = 0;
		antic_shown_bytes[5] = 12;  // all that is fetched: the window is covered for every h
	} else {
		antic_shown_bytes[5] = antic_shown_bytes[2];
		antic_shown_bytes[4] = antic_shown_bytes[1];
		antic_shown_offset[4] = 2 - (h >> 3);
		antic_shown_x[4] = antic_shown_x[0];
		if (h == 0) {
			antic_shown_x[5] = antic_shown_x[2];
			antic_shown_offset[5] = 1;
		} else {
			if (h & 7) {
				// The same for units of 8: h = 10 moves x by 6 to the left, adds a byte and takes
				// offset 0.
				antic_shown_x[4] += (h & 7) - 8;
				antic_shown_bytes[4]++;
				antic_shown_offset[4] = h < 8 ? 1 : 0;
			}
			antic_shown_x[5] = antic_shown_x[2] + h - 16;
			antic_shown_bytes[5]++;
			antic_shown_offset[5] = 0;
		}
	}
	// At widths 2 and 3 the figures shrink as h grows: antic_est_data_cycles[3] is 47 for h = 0
	// and 44 for h = 12. Width 1 has fixed ones.
	if (antic_dmactl & 2) {
		antic_est_font_cycles[4] = (193 - h) >> 3;
		antic_est_data_cycles[5] = h < 12 ? 12 : 11;
		antic_est_data_cycles[3] = 47 - (h >> 2);
		antic_est_font_cycles[3] = (189 - h) >> 2;
		antic_est_data_cycles[4] = (195 - h) >> 3;
	} else {
		antic_est_font_cycles[4] = 20;
		antic_est_data_cycles[5] = 16;
		antic_est_font_cycles[3] = 40;
		antic_est_data_cycles[3] = 40;
		antic_est_data_cycles[4] = 20;
	}
}

static inline bool drawing(void)
{
	return antic_drawn_x != ANTIC_NO_LINE;
}

static void write_hscrol(uint8_t value)
{
	// Catching up comes before the change, so that it still runs with the old scroll value. The
	// other register writes keep the same order.
	if (drawing())
		antic_catch_up();
	antic_hscrol = value & 0x0F;
	set_hscrol_geometry();
}

void antic_update_bus_latches(void)
{
	// Set when GTIA is told to take graphics that ANTIC does not fetch, so that it picks up
	// whatever is on the bus. Player DMA brings missile DMA with it, hence the mask 0x0C. Must be
	// called again after either side changes.
	antic_player_bus_latch = (antic_dmactl & 0x08) == 0 && gtia_gractl_players;
	antic_missile_bus_latch = (antic_dmactl & 0x0C) == 0 && gtia_gractl_missiles;
}

// Processor cycle -> ANTIC cycle through the current map, safe past the table's end.
static int cpu_to_antic(int x)
{
	if (x < 0)
		return x;
	if (x >= ANTIC_MAP_SIZE)
		x = ANTIC_MAP_SIZE - 1;
	int b = antic_cpu2antic_map[x];
	while (b < 0 && x > 0)
		b = antic_cpu2antic_map[--x] + 1;
	return b;
}

int antic_beam(void)
{
	return antic_drawn_x == ANTIC_NO_LINE ? antic_xpos : cpu_to_antic(antic_xpos);
}

static int antic_to_cpu0(int b)
{
	if (b < 0)
		return 0;
	// Past the table each ANTIC cycle counts as one processor cycle: ANTIC_MAP_SIZE + 2 gives the
	// last entry plus 3.
	if (b >= ANTIC_MAP_SIZE)
		return antic_antic2cpu_maps[0][ANTIC_MAP_SIZE - 1] + (b - ANTIC_MAP_SIZE + 1);
	return antic_antic2cpu_maps[0][b];
}

// The case is chosen by the old and new width bits: unchanged, switched on, switched off,
// narrowed, or widened. Every path but a late widening then reaches the common end, which
// refreshes the player and missile flags, the latches and the scroll geometry from the new value.
static void write_dmactl(uint8_t v)
{
	uint8_t o = antic_dmactl;
	int nw = v & 3;
	int beam = antic_beam();
	antic_dmactl_pending = 0;
	if (((v ^ o) & 3) == 0) {
		antic_dmactl = v;
		set_width_geometry(nw);
	} else if ((o & 3) == 0) {
		// The last cycle to switch on in time is below 27, 19 or 11 for widths 1, 2 and 3. A
		// scrolled line fetches as much as the next wider one, so widths 1 and 2 then use 19 and
		// 11.
		int limit = 35 - 8 * nw;
		if ((antic_ir & 0x10) && nw != 3)
			limit -= 8;
		if (beam < limit) {
			if (drawing())
				antic_catch_up();
		} else if (drawing()) {
			antic_catch_up();
			antic_playfield_off_midline();
		}
		antic_dmactl = v;
		set_width_geometry(nw);
	} else if (nw == 0) {
		if (drawing()) {
			// Both positions are turned into ANTIC cycles while the old map is current, then back
			// through map 0. After antic_set_maps they would be read through the wrong map.
			int bx = cpu_to_antic(antic_xpos);
			int bl = cpu_to_antic(antic_xpos_limit);
			antic_catch_up();
			antic_set_maps(0);
			antic_xpos = antic_to_cpu0(bx);
			antic_xpos_limit = antic_to_cpu0(bl);
		}
		antic_dmactl = v;
	} else if (nw < (o & 3) || (antic_ir & 0x10)) {
		if (drawing())
			antic_catch_up();
		antic_dmactl = v;
		set_width_geometry(nw);
	} else {
		int ow = o & 3;
		// Widening from 1 to 2 takes effect normally before cycle 19, turns the playfield off for
		// the line from 19 to 27 (in modes from 2 up), and waits from 28 on.
		int late = ow == 2 ? 18 : nw == 2 ? 27 : 26;
		int early = ow == 2 ? 11 : nw == 2 ? 19 : 11;
		if (beam > late) {
			antic_dmactl_pending_value = v;
			antic_dmactl_pending = 1;
			// Returning here leaves the whole value waiting, its player and missile bits included.
			return;
		}
		if (!(beam < early || antic_mode < 2))
			antic_playfield_off_midline();
		antic_dmactl = v;
		set_width_geometry(nw);
	}
	antic_pm_single_line = v & 0x10;
	antic_dma_players = v & 0x08;
	antic_dma_missiles = v & 0x0C;
	antic_update_bus_latches();
	// Writing the unchanged scroll value again rebuilds entries 3 to 5 for the new width.
	write_hscrol(antic_hscrol);
}

static void write_wsync(void)
{
	if (!drawing()) {
		antic_wsync_delayed = 0;
		// When cycle 106 is within reach, time jumps there: from 50 with a limit of 114,
		// antic_xpos becomes 106. Otherwise it runs to the limit, and antic_wsync_halt records
		// that the halt is still open.
		if (antic_xpos < 107) {
			if (antic_xpos_limit < 106) {
				antic_xpos = antic_xpos_limit;
				antic_wsync_halt = 1;
			} else {
				antic_xpos = 106;
			}
		} else {
			antic_xpos = antic_xpos_limit;
			antic_wsync_halt = 1;
		}
		return;
	}
	const int *m = antic_antic2cpu_map;
	const int *c = antic_cpu2antic_map;
	if (antic_xpos > m[106] || antic_xpos_limit < m[106]) {
		int limit = antic_xpos_limit;
		antic_xpos = limit;
		antic_wsync_halt = 1;
		// No delay when the next processor cycle is also the next ANTIC cycle; with a gap between
		// them the delay is 1. The bound keeps the look-ahead inside the map.
		antic_wsync_delayed = limit + 1 < ANTIC_MAP_SIZE && c[limit + 1] == c[limit] + 1 ? 0 : 1;
	} else {
		int x = antic_xpos;
		antic_xpos = c[x + 1] == c[x] + 1 ? m[107] - 1 : m[107];
	}
}

uint8_t antic_read_register(uint16_t address)
{
	switch (address & 0x0F) {
	case 0x0B: {
		if (antic_beam() < 114)
			return (uint8_t)((antic_ypos >> 1) & 0xFF);
		if (antic_ypos + 1 < machine_tv_mode)
			return (uint8_t)(((antic_ypos + 1) >> 1) & 0xFF);
		return 0;
	}
	case 0x0C:
		return antic_penh;
	case 0x0D:
		return antic_penv;
	case 0x0F:
		return antic_nmist;
	default:
		return 0xFF;
	}
}

void antic_write_register(uint16_t address, uint8_t value)
{
	switch (address & 0x0F) {
	case 0x00:
		write_dmactl(value);
		break;
	case 0x01:
		// Each catch-up runs just before the part of CHACTL it concerns changes, so the three
		// steps cannot be merged into one assignment.
		if (drawing())
			antic_catch_up_chactl_invert();
		antic_invert_mask = (value & 2) ? 0x80 : 0;
		if (drawing())
			antic_catch_up_chactl_blank();
		antic_blank_mask = (value & 1) ? 0xE0 : 0x60;
		if ((value ^ antic_chactl) & 4) {
			if (drawing())
				antic_catch_up_charset();
			// The low three bits are either 0 or 7, so this flips them only when bit 2 of CHACTL
			// really changes; antic_chactl must therefore be updated last.
			antic_chbase_addr ^= 7;
		}
		antic_chactl = value;
		break;
	case 0x02:
		antic_dlist = (uint16_t)((antic_dlist & 0xFF00) | value);
		break;
	case 0x03:
		antic_dlist = (uint16_t)((antic_dlist & 0x00FF) | value << 8);
		break;
	case 0x04:
		write_hscrol(value);
		break;
	case 0x05:
		antic_vscrol = value & 0x0F;
		// The mode line in progress ends by VSCROL, so a write moves its end at once. Whether a
		// new instruction is needed is decided again only before cycle 112; later the earlier
		// decision stands.
		if (antic_vscrol_end) {
			antic_mode_last_line = antic_vscrol;
			if (antic_beam() < 112)
				antic_need_dl = antic_mode_line == antic_vscrol;
		}
		break;
	case 0x07:
		antic_pmbase = value;
		// The base is aligned to 2K for single-line and 1K for double-line resolution: 0xFF gives
		// 0xF800 and 0xFC00.
		antic_pm_base_single = (uint16_t)((value << 8) & 0xF800);
		antic_pm_base_double = (uint16_t)((value & 0xFC) << 8);
		break;
	case 0x09:
		if (drawing())
			antic_catch_up_charset();
		antic_chbase = value;
		antic_chbase_addr = (uint16_t)((value & 0xFE) << 8);
		if (antic_chactl & 4)
			antic_chbase_addr ^= 7;
		break;
	case 0x0A:
		write_wsync();
		break;
	case 0x0E:
		antic_nmien = value;
		break;
	case 0x0F:
		antic_nmist = 0x1F;
		break;
	default:
		break;
	}
}

void antic_reset(void)
{
	antic_nmist = 0x1F;
	antic_nmien = 0;
	// Going through the register also clears a pending value and the flags and latches derived
	// from DMACTL.
	antic_write_register(0, 0);
}

static int antic_option(const char *option, const char *value)
{
	if (strcmp(option, "-artif") == 0) {
		// a missing value counts as bad text
		int mode = value != nullptr ? util_parse_dec(value) : -1;
		if (mode < 0 || mode > 4) {
			log_print("Invalid artifacting mode, using default.");
			mode = 0;
		}
		antic_artif_mode = mode;
		return value != nullptr ? 2 : 1;
	}
	if (strcmp(option, "-help") == 0)
		log_print("\t-artif <num>     Set artifacting mode 0-4 (0 = disable)");
	// "-help" is left in the vector, so other option handlers can still see it.
	return 0;
}

void antic_init(int *argc, char **argv)
{
	// Options come first, since antic_set_artifacting needs the chosen mode; the cycle maps are
	// built before one is selected.
	util_scan_options(argc, argv, antic_option);
	antic_init_drawing();
	antic_set_artifacting();
	antic_build_cycle_maps();
	antic_set_maps(0);
}

// One byte as ANTIC sees memory.
static inline uint8_t antic_read(uint16_t a)
{
	// ANTIC can have a bank of its own at 0x4000 to 0x7FFF, which goes before the memory the
	// processor sees.
	if (antic_xe_bank != nullptr && a >= 0x4000 && a < 0x8000)
		return antic_xe_bank[a - 0x4000];
	if (mem_attrib[a] == MEM_ATTR_HARDWARE)
		return machine_read_hardware(a);
	return mem_ram[a];
}

uint8_t antic_fetch_byte(uint16_t &address)
{
	uint8_t b = antic_read(address);
	// The address wraps inside its 1K block: 0x07FF is followed by 0x0400.
	address = ((address + 1) & 0x3FF) == 0 ? (uint16_t)(address - 1023) : (uint16_t)(address + 1);
	return b;
}

uint16_t antic_fetch_word(uint16_t &address)
{
	uint8_t lo = antic_fetch_byte(address);
	uint8_t hi = antic_fetch_byte(address);
	// With player DMA off, player 3 takes the low byte from the bus; if its vertical delay bit is
	// set, this happens on odd lines only.
	if (antic_player_bus_latch && (!(gtia_vdelay & 0x80) || (antic_ypos & 1)))
		gtia_grafp3 = lo;
	return (uint16_t)(lo | hi << 8);
}

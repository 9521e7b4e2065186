// ANTIC: the display-DMA chip. Registers at 0xD400 (low four address bits), the
// per-frame display-list interpreter with player/missile DMA, the DMA cycle maps
// between processor time and beam time, and the lazy line drawing into screen_buffer.
#pragma once

#include <atomic>
#include <cstdint>

#define ANTIC_NO_LINE (-999)
#define ANTIC_LINE_CYCLES 114
#define ANTIC_MAP_COUNT 120
#define ANTIC_MAP_SIZE 123        // 114 cycles and 9 beyond the line's end
#define ANTIC_DRAW_LEFT 12        // the drawn window in colour clocks
#define ANTIC_DRAW_RIGHT 180

// --- the beam shared with the processor ---
// cpu_run keeps antic_xpos in a local and stores it before every hardware access, so
// the chips see the end of the current instruction; a WSYNC or DMACTL write may move
// antic_xpos and antic_xpos_limit.
extern int antic_xpos;                   // processor cycle within the scan line
extern int antic_xpos_limit;             // where the current slice of processor time ends
extern int antic_ypos;                   // scan line
extern int antic_drawn_x;                // ANTIC_NO_LINE outside a drawn line, else drawn up to here
extern const int *antic_cpu2antic_map;   // current line: processor cycle -> ANTIC cycle (123 entries)
extern const int *antic_antic2cpu_map;   // current line: ANTIC cycle -> processor cycles before it
extern int antic_wsync_halt;             // the processor waits for the WSYNC point
extern int antic_wsync_delayed;          // that point is one cycle later
// A copy of antic_xpos for the audio thread, stored by the processor at the end of
// every slice and at every hardware access; the main thread alone writes it.
extern std::atomic<int> antic_xpos_published;
extern uint32_t antic_cycle_total; // +114 per line, wrapping: the time base of sound

// --- write registers ---
extern uint8_t antic_dmactl, antic_chactl, antic_hscrol, antic_vscrol;
extern uint8_t antic_pmbase, antic_chbase, antic_nmien, antic_nmist;
extern uint16_t antic_dlist;
extern uint8_t antic_penh, antic_penv;             // latched light pen
extern uint8_t antic_penh_input, antic_penv_input; // the pen's position, set by the input devices

// --- display-list interpreter ---
extern uint16_t antic_screen_addr;   // memory scan counter
extern uint8_t antic_ir;             // current instruction
extern uint8_t antic_mode;           // instruction & 0x0F
extern uint8_t antic_mode_line;      // scan line within the mode line
extern uint8_t antic_mode_last_line;
extern uint8_t antic_need_dl;
extern uint8_t antic_vscrol_end;
extern int antic_width_class;        // 0-2: 40/20/10 bytes, 3-5 the same with HSCROL
extern int antic_line_fetch;         // the line's screen data is still to be read
extern uint8_t *antic_xe_bank;       // ANTIC's own view of 0x4000-0x7FFF, or null (owned by the memory unit)
extern uint8_t *antic_out_row;       // current row of screen_buffer
extern int antic_blink_phase[2];

// --- derived from register writes ---
extern uint8_t antic_pm_single_line, antic_dma_players, antic_dma_missiles;
extern uint8_t antic_player_bus_latch, antic_missile_bus_latch;
extern uint16_t antic_pm_base_single, antic_pm_base_double;
extern uint16_t antic_chbase_addr;   // XOR 7 while CHACTL reflects
extern uint8_t antic_invert_mask, antic_blank_mask;
extern int antic_fetch_bytes[6], antic_shown_bytes[6], antic_shown_x[6], antic_shown_offset[6];
extern int antic_est_data_cycles[6], antic_est_font_cycles[6];
extern int antic_est_text_plus[6], antic_est_text_minus[6];
extern int antic_left_border_cells, antic_right_border_x;
extern int antic_dmactl_pending, antic_dmactl_pending_value;
void antic_update_bus_latches(void);  // from DMACTL and GRACTL

// --- DMA cycle maps ---
extern int antic_cpu2antic_maps[ANTIC_MAP_COUNT][ANTIC_MAP_SIZE];
extern int antic_antic2cpu_maps[ANTIC_MAP_COUNT][ANTIC_MAP_SIZE];

// --- drawing ---
// A mode-line drawer: byte count, first screen byte, first output word, first pm byte.
typedef void (*AnticDrawFn)(int count, const uint8_t *data, uint16_t *out, const uint8_t *pm);
extern AnticDrawFn antic_drawer_table[4][16];
extern AnticDrawFn antic_line_drawer, antic_blank_drawer, antic_saved_drawer;
extern int antic_drawer_restore;
extern int antic_draw_left, antic_draw_right;
extern uint8_t antic_line_data[4 + 48 + 4];
extern uint16_t antic_color_lookup[128];  // by byte offset / 2; +0x1A of a block: its hit byte
extern uint8_t antic_prior_rows[20][256];
extern const uint8_t *antic_prior_row;
extern uint8_t antic_pixel_block[0x101];
extern uint16_t antic_hires_masks[256], antic_hires_lum[256];  // by pixel pair 0x00/0x40/0x80/0xC0
extern uint8_t antic_gtia_pair_codes[256];
extern uint8_t antic_hires_last_byte;
extern int antic_artif_mode;   // "-artif", 0 to 4

// Word of a colour byte at offset off of the lookup (off even, 0x00-0xFE).
#define ANTIC_LOOKUP(off) antic_color_lookup[(off) >> 1]

// --- constant tables (antic_tables.cpp) ---
// Geometry by playfield width 1-3 (narrow, normal, wide).
struct AnticWidthGeometry {
	int fetch[6], shown[3], x[3], offset[3], est_data[3], est_font[2];
	int text_plus[2], text_minus[2];  // classes 0 and 3
	int left_cells, right_x;
};
extern const AnticWidthGeometry ANTIC_WIDTH_GEOMETRY[3];
extern const uint8_t ANTIC_MODE_LAST_LINE[16];  // lines per mode line minus one, by mode
extern const uint8_t ANTIC_WIDTH_CLASS[32];     // by instruction & 0x1F
extern const uint8_t ANTIC_MISSILE_KEEP[16];    // GRAFM bits kept on even lines, by VDELAY & 0x0F
extern const uint8_t ANTIC_PRIOR_TEMPLATES[10][16];
extern const uint8_t ANTIC_PRIOR_REMAP[13];
extern const uint8_t ANTIC_PRIOR_ROW_OF[64];
extern const uint8_t ANTIC_ARTIFACT_COLOURS[4][8];

void antic_init(int *argc, char **argv);
void antic_reset(void);
void antic_run_frame(int draw);
uint8_t antic_read_register(uint16_t address);
void antic_write_register(uint16_t address, uint8_t value);
uint8_t antic_fetch_byte(uint16_t &address);
uint16_t antic_fetch_word(uint16_t &address);
void antic_save_state(void);
void antic_load_state(void);  // a mode, line or beam field out of range fails the load

void antic_build_cycle_maps(void);
void antic_build_cycle_map(int width, int rate_class, int delay, int names, int font, int screen_data,
                           char *plan, int *cpu2antic, int *antic2cpu);
void antic_set_maps(int number);

// The beam as an ANTIC cycle: the processor's cycle translated while a line is drawn.
int antic_beam(void);

void antic_init_drawing(void);
void antic_draw_line_part(int from, int to);
void antic_catch_up(void);
void antic_catch_up_prior(void);
void antic_catch_up_chactl_blank(void);
void antic_catch_up_chactl_invert(void);
void antic_catch_up_charset(void);
void antic_prior_changed(uint8_t prior);
void antic_playfield_off_midline(void);
void antic_draw_blank(int count, const uint8_t *data, uint16_t *out, const uint8_t *pm);
void antic_draw_blank_gtia10(int count, const uint8_t *data, uint16_t *out, const uint8_t *pm);
void antic_draw_blank_gtia11(int count, const uint8_t *data, uint16_t *out, const uint8_t *pm);
void antic_draw_blank_current(int count, const uint8_t *data, uint16_t *out, const uint8_t *pm);
void antic_draw_border(void);  // the borders of the current piece, background with players
void antic_gtia10_border(void);  // the same under GTIA 10: COLPM0, one colour clock late

// Normal mode-line drawers (row 0 of the drawer table) and artifacting.
void antic_set_artifacting(void);
void antic_draw_mode_2(int count, const uint8_t *data, uint16_t *out, const uint8_t *pm);
void antic_draw_mode_4(int count, const uint8_t *data, uint16_t *out, const uint8_t *pm);
void antic_draw_mode_6(int count, const uint8_t *data, uint16_t *out, const uint8_t *pm);
void antic_draw_mode_8(int count, const uint8_t *data, uint16_t *out, const uint8_t *pm);
void antic_draw_mode_9(int count, const uint8_t *data, uint16_t *out, const uint8_t *pm);
void antic_draw_mode_a(int count, const uint8_t *data, uint16_t *out, const uint8_t *pm);
void antic_draw_mode_b(int count, const uint8_t *data, uint16_t *out, const uint8_t *pm);
void antic_draw_mode_d(int count, const uint8_t *data, uint16_t *out, const uint8_t *pm);
void antic_draw_mode_f(int count, const uint8_t *data, uint16_t *out, const uint8_t *pm);
void antic_draw_artif_mode_2(int count, const uint8_t *data, uint16_t *out, const uint8_t *pm);
void antic_draw_artif_mode_f(int count, const uint8_t *data, uint16_t *out, const uint8_t *pm);
void antic_draw_hires_dma_off(int count, const uint8_t *data, uint16_t *out, const uint8_t *pm);
void antic_draw_mode_f_after_gtia(int count, const uint8_t *data, uint16_t *out, const uint8_t *pm);

// GTIA-mode drawers (rows 1-3 of the drawer table: GTIA 9, 10, 11); modes 9, B and C share one.
#define ANTIC_GTIA_DRAWERS(n)                                                                          \
	void antic_draw_gtia##n##_mode_2(int count, const uint8_t *data, uint16_t *out, const uint8_t *pm); \
	void antic_draw_gtia##n##_mode_4(int count, const uint8_t *data, uint16_t *out, const uint8_t *pm); \
	void antic_draw_gtia##n##_mode_6(int count, const uint8_t *data, uint16_t *out, const uint8_t *pm); \
	void antic_draw_gtia##n##_mode_8(int count, const uint8_t *data, uint16_t *out, const uint8_t *pm); \
	void antic_draw_gtia##n##_mode_9(int count, const uint8_t *data, uint16_t *out, const uint8_t *pm); \
	void antic_draw_gtia##n##_mode_a(int count, const uint8_t *data, uint16_t *out, const uint8_t *pm); \
	void antic_draw_gtia##n##_mode_d(int count, const uint8_t *data, uint16_t *out, const uint8_t *pm); \
	void antic_draw_gtia##n##_mode_f(int count, const uint8_t *data, uint16_t *out, const uint8_t *pm);
ANTIC_GTIA_DRAWERS(9)
ANTIC_GTIA_DRAWERS(10)
ANTIC_GTIA_DRAWERS(11)
#undef ANTIC_GTIA_DRAWERS

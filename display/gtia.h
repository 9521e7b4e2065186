// GTIA: colours and priorities, players and missiles, collisions, console keys,
// triggers and the console speaker. Registers at 0xD000 (low five address bits).
#pragma once

#include <cstdint>

#define GTIA_PM_LINE_SIZE 208  // by screen colour clock, HPOS - 32

// --- write registers (colours stored with bit 0 clear) ---
extern uint8_t gtia_hposp0, gtia_hposp1, gtia_hposp2, gtia_hposp3;
extern uint8_t gtia_hposm0, gtia_hposm1, gtia_hposm2, gtia_hposm3;
extern uint8_t gtia_sizep0, gtia_sizep1, gtia_sizep2, gtia_sizep3, gtia_sizem;
extern uint8_t gtia_grafp0, gtia_grafp1, gtia_grafp2, gtia_grafp3, gtia_grafm;
extern uint8_t gtia_colpm0, gtia_colpm1, gtia_colpm2, gtia_colpm3;
extern uint8_t gtia_colpf0, gtia_colpf1, gtia_colpf2, gtia_colpf3, gtia_colbk;
extern uint8_t gtia_prior, gtia_vdelay, gtia_gractl;
extern uint8_t gtia_gractl_players, gtia_gractl_missiles;  // GRACTL & 2, GRACTL & 1

// --- console keys, speaker and triggers ---
extern uint8_t gtia_consol_out;        // last CONSOL write's low bits, inverted
extern int gtia_speaker;               // 1 while CONSOL bit 3 is written 0
extern uint8_t gtia_consol_table[3];   // live keys, then the keys forced at cold start
extern int gtia_consol_countdown;
extern uint8_t gtia_trig[4];           // 1 = not pressed
extern uint8_t gtia_trig_latch[4];     // 1 = no press latched

// --- the player/missile line ---
extern uint8_t gtia_pm_line[GTIA_PM_LINE_SIZE];  // bits 0-3 players, 4-7 missiles
extern uint8_t gtia_pm_present;                  // 0: the line holds no pixels
extern int gtia_pm_start[8];                     // first pixel's index, P0-P3 then M0-M3
extern uint32_t gtia_player_clip[4];
extern uint32_t gtia_spread_tables[4][256];
extern const uint32_t *gtia_player_spread[4];
extern int gtia_missile_width[4];

// --- collisions ---
extern uint8_t gtia_player_hits[4], gtia_missile_hits[4];
extern uint8_t gtia_line_player_hits[4], gtia_line_missile_hits[4];  // players 1-3
extern int gtia_collision_x, gtia_hitclr_x;
extern const uint8_t gtia_collision_mask[4];

// --- colour words for the drawers ---
extern uint32_t gtia_lum_words[16];  // COLBK four times, luminance k
extern uint32_t gtia_hue_words[16];  // COLBK four times, hue k
// The 2-bit code of each colour clock of the current GTIA-mode line, by screen colour
// clock; 16 more on either side for the neighbours of a piece's first and last byte.
extern uint8_t *const gtia_pixel_codes;
extern int gtia_prior_log_pos;
extern int gtia_prior_log_x[40];
extern uint8_t gtia_prior_log_value[40];

void gtia_init(int *argc, char **argv);
void gtia_frame(void);
uint8_t gtia_read_register(uint16_t address);
void gtia_write_register(uint16_t address, uint8_t value);
void gtia_draw_pm_line(void);
void gtia_update_collisions(void);
void gtia_end_line_collisions(void);
void gtia_update_prior_words(uint8_t prior);  // every word of the lookup for this PRIOR
void gtia_save_state(void);
void gtia_load_state(void);

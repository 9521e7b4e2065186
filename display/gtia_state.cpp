// GTIA's section of the state file.
#include "display/gtia.h"

#include "core/state.h"
#include "display/antic.h"

// Packs positions, collision hits and registers into one 42-byte block, followed by the console
// byte and two ints; loading consumes the same sequence. Loaded registers are replayed through the
// write handler to rebuild derived state, and the hits are put back afterwards. Table order fixes
// both the saved layout and the register numbers used in the replay.
static uint8_t *const FIELDS[] = {
	&gtia_hposp0, &gtia_hposp1, &gtia_hposp2, &gtia_hposp3, &gtia_hposm0, &gtia_hposm1, &gtia_hposm2, &gtia_hposm3,
};
static uint8_t *const REGS[] = {
	&gtia_sizep0, &gtia_sizep1, &gtia_sizep2, &gtia_sizep3, &gtia_sizem,
	&gtia_grafp0, &gtia_grafp1, &gtia_grafp2, &gtia_grafp3, &gtia_grafm,
	&gtia_colpm0, &gtia_colpm1, &gtia_colpm2, &gtia_colpm3,
	&gtia_colpf0, &gtia_colpf1, &gtia_colpf2, &gtia_colpf3, &gtia_colbk,
	&gtia_prior, &gtia_vdelay, &gtia_gractl,
};

// Playfield hits live inside the colour lookup, where the drawers OR in player/missile bits:
// playfield 2 uses 0x80 + 0x40 + 0x1A = 0xDA.
static inline uint16_t &pf_hits(int pf)
{
	return ANTIC_LOOKUP(0x80 + 0x20 * pf + 0x1A);
}

void gtia_save_state(void)
{
	uint8_t b[8 + 4 + 8 + 22];
	int n = 0;
	for (uint8_t *f : FIELDS)
		b[n++] = *f;
	for (int pf = 0; pf < 4; pf++)
		b[n++] = (uint8_t)pf_hits(pf);
	for (int i = 0; i < 4; i++)
		b[n++] = gtia_missile_hits[i];
	for (int i = 0; i < 4; i++)
		b[n++] = gtia_player_hits[i];
	for (uint8_t *f : REGS)
		b[n++] = *f;
	state_save_bytes(b, n);
	state_save_bytes(&gtia_consol_out, 1);
	int32_t ints[2] = {gtia_speaker, 7};
	state_save_ints(ints, 2);
}

void gtia_load_state(void)
{
	uint8_t b[8 + 4 + 8 + 22] = {};
	state_load_bytes(b, (int)sizeof b);
	uint8_t consol = 0;
	state_load_bytes(&consol, 1);
	int32_t ints[2] = {};
	state_load_ints(ints, 2);
	// Nothing live has changed yet, so leaving here keeps the current state.
	if (!state_reading())
		return;

	// registers 0-27 and 29 go through the write path so everything derived follows
	const uint8_t *hpos = b, *regs = b + 20;
	uint8_t values[32] = {};
	for (int i = 0; i < 8; i++)
		values[i] = hpos[i];
	// REGS entry 20, VDELAY, lands at 8 + 20 = 28, the register stored directly below.
	for (int i = 0; i < 22; i++)
		values[8 + i] = regs[i];
	int saved_drawn = antic_drawn_x;
	antic_drawn_x = ANTIC_NO_LINE;
	for (int reg = 0; reg <= 29; reg++)
		if (reg != 28)
			gtia_write_register((uint16_t)reg, values[reg]);
	gtia_vdelay = values[28];
	antic_drawn_x = saved_drawn;
	// PRIOR re-applied with its own value changes nothing: recompute every word it governs
	gtia_update_prior_words(gtia_prior);

	// Restored last, so the replayed writes cannot alter the loaded hits.
	for (int pf = 0; pf < 4; pf++)
		pf_hits(pf) = b[8 + pf];
	for (int i = 0; i < 4; i++) {
		gtia_missile_hits[i] = b[12 + i];
		gtia_player_hits[i] = b[16 + i];
	}
	gtia_consol_out = consol & 0x0F;
	gtia_speaker = ints[0] ? 1 : 0;
}

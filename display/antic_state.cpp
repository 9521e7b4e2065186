// ANTIC's section of the state file.
#include "display/antic.h"

#include "core/machine.h"
#include "core/state.h"

// Writes ANTIC's registers and beam position to the state file and reads them back. The two
// functions share one order, 14 bytes, 2 words, 3 ints, so a change to one must be matched in the
// other. Loading first checks the table indexes, flags and positions and stops there unless
// state_reading() holds; then it sets the plain variables and sends DMACTL, CHACTL, PMBASE and
// CHBASE through antic_write_register.
void antic_save_state(void)
{
	uint8_t bytes[14] = {antic_dmactl, antic_chactl, antic_hscrol, antic_vscrol, antic_pmbase,
	                     antic_chbase, antic_nmien, antic_nmist, antic_ir, antic_mode,
	                     antic_mode_line, antic_mode_last_line, antic_need_dl, antic_vscrol_end};
	state_save_bytes(bytes, 14);
	uint16_t words[2] = {antic_dlist, antic_screen_addr};
	state_save_words(words, 2);
	int32_t ints[3] = {antic_xpos, antic_xpos_limit, antic_ypos};
	state_save_ints(ints, 3);
}

void antic_load_state(void)
{
	uint8_t b[14] = {};
	uint16_t words[2] = {};
	int32_t ints[3] = {};
	state_load_bytes(b, 14);
	state_load_words(words, 2);
	state_load_ints(ints, 3);
	// the frame loop indexes tables with these: a bad file must not reach it
	if (b[9] > 0x0F)
		state_report_invalid("ANTIC mode", b[9]);
	if (b[10] > 0x0F)
		state_report_invalid("ANTIC mode line", b[10]);
	if (b[11] > 0x0F)
		state_report_invalid("ANTIC last mode line", b[11]);
	if (b[12] > 1 || b[13] > 1)
		state_report_invalid("ANTIC display-list flag", b[12] > 1 ? b[12] : b[13]);
	if (ints[0] < 0 || ints[0] >= ANTIC_MAP_SIZE)
		state_report_invalid("ANTIC beam position", ints[0]);
	if (ints[1] < 0 || ints[1] >= ANTIC_MAP_SIZE)
		state_report_invalid("ANTIC slice limit", ints[1]);
	if (ints[2] < 0 || ints[2] >= machine_tv_mode)
		state_report_invalid("ANTIC scan line", ints[2]);
	// Up to here ANTIC is untouched, so a call that is not really reading changes nothing.
	if (!state_reading())
		return;
	antic_hscrol = b[2] & 0x0F;
	antic_vscrol = b[3] & 0x0F;
	antic_nmien = b[6];
	antic_nmist = b[7];
	antic_ir = b[8];
	antic_mode = b[9];
	antic_mode_line = b[10] & 0x0F;
	antic_mode_last_line = b[11];
	antic_need_dl = b[12] ? 1 : 0;
	antic_vscrol_end = b[13] ? 1 : 0;
	antic_dlist = words[0];
	antic_screen_addr = words[1];
	antic_xpos = ints[0];
	antic_xpos_limit = ints[1];
	antic_ypos = ints[2];
	// Set before the register writes, so that no line counts as being drawn while they run.
	antic_drawn_x = ANTIC_NO_LINE;
	antic_dmactl = b[0];  // an unchanged width: the write stores it and sets the geometry
	antic_write_register(0x00, b[0]);
	antic_write_register(0x01, b[1]);
	antic_write_register(0x07, b[4]);
	antic_write_register(0x09, b[5]);
}

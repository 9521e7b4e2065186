// Character data as ANTIC's drawers read it, shared by the normal and the GTIA-mode
// drawers of modes 2 to 7.
#pragma once

#include <cstdint>

#include "core/memory.h"
#include "display/antic.h"

// Font bytes as ANTIC reads them: from its own bank for 0x4000-0x7FFF.
static inline const uint8_t *antic_font_at(uint16_t a)
{
	if (antic_xe_bank != nullptr && a >= 0x4000 && a < 0x8000)
		return antic_xe_bank + (a - 0x4000);
	return mem_ram + a;
}

// Mode 2/3 glyph pattern of a character for the current scan line, with inverse video
// and blanked characters. Both masks test bits 7-5 of the character only, so their
// effect is looked up by ch >> 5. The masks are copied in: stores into the screen may
// alias any byte global.
struct AnticTextPattern {
	const uint8_t *font;
	uint8_t keep[8];  // the font bits shown by the class, 0xFF or 0
	uint8_t flip[8];  // 0xFF for inverse video
	AnticTextPattern()
	{
		font = antic_font_at((uint16_t)((antic_chbase_addr ^ antic_mode_line) & 0xFC07));
		uint8_t invert = antic_invert_mask, blank = antic_blank_mask;
		uint8_t shows[8];  // 0xFF where the class (ch & blank mask) >> 5 shows its glyph
		uint8_t low = (antic_mode_line & 0x0E) != 8 ? 0xFF : 0;
		shows[0] = shows[1] = shows[2] = low;
		shows[3] = antic_mode == 3 && antic_mode_line < 2 ? 0 : 0xFF;
		shows[4] = shows[5] = shows[6] = shows[7] = 0;
		for (int k = 0; k < 8; k++) {
			uint8_t ch = (uint8_t)(k << 5);
			keep[k] = shows[(ch & blank) >> 5];
			flip[k] = (ch & invert) ? 0xFF : 0;
		}
	}
	uint8_t operator()(uint8_t ch) const { return (uint8_t)((font[(ch & 0x7F) * 8] & keep[ch >> 5]) ^ flip[ch >> 5]); }
};

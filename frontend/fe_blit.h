// The conversion of the 8-bit screen buffer into the device's 16-bit picture. It needs
// no media layer, so the frame benchmark measures it without a window.
//
// A conversion into the same picture as the last one converts only the pixels whose
// screen byte or colour changed since. Whatever else draws into that picture (overlays,
// menus, a new surface) must ask for the rows it covered to be converted again.
#pragma once

#include <cstdint>

// Display pixel x shows byte x - FE_SCREEN_SHIFT of a screen row.
#define FE_SCREEN_SHIFT 8

// The 240 rows of screen into a 400x240 16-bit picture, moved 8 pixels right so the
// visible window is centred; two pixels per 32-bit store. pitch is in bytes.
void fe_convert_screen(const uint8_t *screen, const uint16_t *colour16, uint8_t *pixels, int pitch);
// The next conversion draws every row, or rows first to first + count - 1, whole.
void fe_blit_redraw_all(void);
void fe_blit_redraw_rows(int first, int count);

// The media layer: display mode, surfaces, drawing and PNG images.
// Not built yet: the display mode, the screen and emulator surfaces, the flip; text and
// screenshots are empty.
#pragma once

#include <cstdint>

struct SDL_Surface;

#define FE_SCREEN_WIDTH 400
#define FE_SCREEN_HEIGHT 240

extern SDL_Surface *fe_screen;
extern SDL_Surface *fe_emulator_surface;

int fe_init_video(void);
[[noreturn]] void fe_quit(int status);
void draw_flip(void);
void draw_text_colours(int x, int y, const char *text, uint16_t fg, uint16_t bg);
void draw_save_screenshot(void);

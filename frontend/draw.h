// The media layer: display mode, surfaces, drawing and PNG images.
// Not built yet: the display mode and the screen surface.
#pragma once

struct SDL_Surface;

#define FE_SCREEN_WIDTH 400
#define FE_SCREEN_HEIGHT 240

extern SDL_Surface *fe_screen;

int fe_init_video(void);
[[noreturn]] void fe_quit(int status);

// The media layer and the front end's drawing: display mode and surfaces, splash, the
// primitives and 6x10 bitmap text of the front end's screens, their background pictures,
// PNG reading and writing (slot thumbnails, screenshots), and the orderly quit.
// Everything draws into fe_screen; nothing shows until draw_flip.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

struct SDL_Surface;

#define FE_SCREEN_WIDTH 400
#define FE_SCREEN_HEIGHT 240
#define DRAW_THUMB_WIDTH 128
#define DRAW_THUMB_HEIGHT 80
#define FE_VERSION "1.1.0"

// Surfaces, made once in the screen's pixel format
extern SDL_Surface *fe_screen;
extern SDL_Surface *fe_emulator_surface;  // the emulated picture, sampled for thumbnails
extern SDL_Surface *fe_preview_surface;   // the file browser's thumbnail preview, 128x80

// Pictures, kept for the life of the process; null when missing or unusable
extern SDL_Surface *draw_menu_image;
extern SDL_Surface *draw_thumb_image;
extern SDL_Surface *draw_help_image;
extern SDL_Surface *draw_splash_image;
extern int32_t draw_menu_images_pending;
extern SDL_Surface *draw_background;  // text takes its unset pixels from here

// Font
extern const std::array<uint8_t, 2560> draw_font_6x10;
extern const uint8_t *draw_font;
extern int draw_font_width;
extern int draw_font_height;

uint16_t draw_map_rgb(int r, int g, int b);
void draw_clear(uint16_t colour);
// Columns x..x+w and rows y..y+h, ends included, clipped to the screen; mode 1 XORs the
// colour into every pixel but the four corners, any other mode sets it.
void draw_fill_rect(int x, int y, int w, int h, uint16_t colour, int mode);
void draw_glyph(int x, int y, uint16_t fg, uint16_t bg, int ch, int draw_on, int draw_off);
void draw_text(int x, int y, const char *text, uint16_t colour);
void draw_text_colours(int x, int y, const char *text, uint16_t fg, uint16_t bg);
void draw_fill_from_background(int x, int y, int w, int h);
void draw_blit_at(int x, int y, SDL_Surface *s);
void draw_flip(void);
// Flips so far: the emulator's picture is redrawn whole after any other screen was shown.
extern uint32_t draw_flips;
void draw_clear_both_buffers(void);
void draw_show_menu_background(void);
void draw_show_help_background(void);
void draw_clear_emulator_surface(uint16_t colour);

// PNG into the top-left corner of a 16-bit surface (1 when read), and a surface out
// (1 when written; written beside the target first, so a failed save leaves no file).
int draw_load_png(SDL_Surface *s, const char *path);
int draw_load_png_file(SDL_Surface *s, const char *path);
int draw_save_png(SDL_Surface *s, const char *path);
int draw_save_thumbnail(SDL_Surface *thumb, const char *path);
void draw_save_screenshot(void);
// A picture through the image library in the screen's format, with the smallest and
// largest size its use allows (0 for no limit); null when missing or outside them.
SDL_Surface *draw_load_picture(const char *path, int min_w, int min_h, int max_w, int max_h, int keep_alpha);

// The PNG codec, without the media layer: 8-bit red, green and blue per pixel, rows top down.
struct DrawPicture {
	int width = 0, height = 0;
	std::vector<uint8_t> rgb;
};
// 1 when path holds a PNG no larger than max_w x max_h (checked before decoding)
int draw_read_png_rgb(const char *path, int max_w, int max_h, DrawPicture *out);
// with alpha the pixels are red, green, blue and alpha
int draw_write_png_rgb(const char *path, int width, int height, const uint8_t *pixels, int alpha = 0);

int fe_init_video(void);
void fe_show_splash(void);
[[noreturn]] void fe_quit(int status);

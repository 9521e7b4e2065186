/*
 * Draws the front end's screens into fe_screen, a 16-bit surface that fe_init_video has to create
 * first. Rectangles, text and background copies write its pixels directly after clipping or
 * testing positions, and draw_flip puts the result on the display. Showing a background also makes
 * it current in draw_background, from which later text and erasing take the pixels behind them.
 * Pictures move between files and surfaces by packing or unpacking colours with the surface's own
 * masks and shifts.
 */
#include "frontend/draw.h"

#include <SDL.h>
#include <SDL_image.h>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "core/log.h"
#include "frontend/fe_display.h"
#include "frontend/fe_game.h"
#include "frontend/fe_sound.h"
#include "frontend/pad.h"
#include "frontend/vkbd.h"

SDL_Surface *fe_screen;
SDL_Surface *fe_emulator_surface;
SDL_Surface *fe_preview_surface;

SDL_Surface *draw_menu_image;
SDL_Surface *draw_thumb_image;
SDL_Surface *draw_help_image;
SDL_Surface *draw_splash_image;
// Non-zero makes the next menu background call read both files. It is cleared even when they are
// missing, so a failed load is not repeated on every visit.
int32_t draw_menu_images_pending = 1;
SDL_Surface *draw_background;

const uint8_t *draw_font;
int draw_font_width;
int draw_font_height;

namespace {

const int SPLASH_POLLS = 50;

// The pitch counts bytes and may exceed the width times two, so the row is found in bytes before
// the cast to pixels. The caller has to pass a row that is on the screen.
uint16_t *screen_row(int y)
{
	return reinterpret_cast<uint16_t *>(static_cast<uint8_t *>(fe_screen->pixels) + y * fe_screen->pitch);
}

// The background's pixel at a screen position (pictures are kept in the screen's format);
// black where there is no picture.
uint16_t background_pixel(int x, int y)
{
	SDL_Surface *b = draw_background;
	if (b == nullptr || x >= b->w || y >= b->h || b->format->BytesPerPixel != 2)
		return 0;
	return reinterpret_cast<const uint16_t *>(static_cast<const uint8_t *>(b->pixels) + y * b->pitch)[x];
}

bool on_screen(int x, int y)
{
	return fe_screen != nullptr && x >= 0 && y >= 0 && x < fe_screen->w && y < fe_screen->h;
}

// Copies the screen's masks, without alpha, so that pixels can be moved between the two
// unconverted. Needs fe_screen to exist.
SDL_Surface *make_surface(int w, int h)
{
	const SDL_PixelFormat *f = fe_screen->format;
	return SDL_CreateRGBSurface(0, w, h, f->BitsPerPixel, f->Rmask, f->Gmask, f->Bmask, 0);
}

// What a glyph's unset pixels become
enum OffPixels { OFF_KEEP, OFF_COLOUR, OFF_BACKGROUND };

void put_glyph(int x, int y, int ch, bool draw_on, uint16_t fg, OffPixels off, uint16_t bg)
{
	// A glyph takes one byte per row, so with 10 rows the glyph for code 65 starts at byte 650.
	const uint8_t *rows = draw_font + (size_t)(ch & 0xFF) * draw_font_height;
	for (int r = 0; r < draw_font_height; r++)
		for (int k = 0; k < draw_font_width; k++) {
			int px = x + k, py = y + r;
			if (!on_screen(px, py))
				continue;
			// The leftmost column is the highest bit used: bit 5 for a font 6 pixels wide.
			bool on = rows[r] >> (draw_font_width - 1 - k) & 1;
			if (on && draw_on)
				screen_row(py)[px] = fg;
			else if (!on && off == OFF_COLOUR)
				screen_row(py)[px] = bg;
			else if (!on && off == OFF_BACKGROUND)
				screen_row(py)[px] = background_pixel(px, py);
		}
}

// Draws a string glyph by glyph, going on at the starting column one glyph height lower when a row
// is full, and stopping when the next row of glyphs would pass the bottom of the screen.
void text(int x, int y, const char *s, uint16_t fg, OffPixels off, uint16_t bg)
{
	if (fe_screen == nullptr || draw_font == nullptr)
		return;
	int cx = x, cy = y;
	const unsigned char *p = reinterpret_cast<const unsigned char *>(s);
	while (*p != 0) {
		int ch = *p++;
		// two-byte UTF-8 of ISO 8859-1
		if ((ch == 0xC2 || ch == 0xC3) && *p != 0)
			ch = ch == 0xC2 ? *p++ : (*p++ | 0x40);
		if (cy + draw_font_height > FE_SCREEN_HEIGHT)
			break;
		put_glyph(cx, cy, ch, true, fg, off, bg);
		// Moves on only if the next glyph would end before the right edge. From column 0 with
		// 6-pixel glyphs the last one starts at 390, which gives 66 to a row.
		if (cx + 2 * draw_font_width < FE_SCREEN_WIDTH) {
			cx += draw_font_width;
		} else {
			cx = x;
			cy += draw_font_height;
		}
	}
}

// Clip columns x..x+w and rows y..y+h to the screen; false when nothing is left.
bool clip(int &x0, int &y0, int &x1, int &y1, int x, int y, int w, int h)
{
	if (fe_screen == nullptr || w < 0 || h < 0)
		return false;
	// The ends are inclusive, so a width of 0 is still one column, and x = 390 with w = 20 gives
	// columns 390 to 399.
	x0 = x < 0 ? 0 : x;
	y0 = y < 0 ? 0 : y;
	x1 = x + w >= fe_screen->w ? fe_screen->w - 1 : x + w;
	y1 = y + h >= fe_screen->h ? fe_screen->h - 1 : y + h;
	return x0 <= x1 && y0 <= y1;
}

void fill_surface(SDL_Surface *s, uint16_t colour)
{
	if (s != nullptr)
		SDL_FillRect(s, nullptr, colour);
}

} // namespace

uint16_t draw_map_rgb(int r, int g, int b)
{
	if (fe_screen == nullptr)
		return 0;
	return (uint16_t)SDL_MapRGB(fe_screen->format, (Uint8)r, (Uint8)g, (Uint8)b);
}

void draw_clear(uint16_t colour)
{
	fill_surface(fe_screen, colour);
}

// Because mode 1 XORs, drawing the same rectangle again with the same colour restores what was
// there, which suits a movable highlight.
void draw_fill_rect(int x, int y, int w, int h, uint16_t colour, int mode)
{
	int x0, y0, x1, y1;
	if (!clip(x0, y0, x1, y1, x, y, w, h))
		return;
	for (int py = y0; py <= y1; py++) {
		uint16_t *row = screen_row(py);
		for (int px = x0; px <= x1; px++) {
			if (mode != 1) {
				row[px] = colour;
				continue;
			}
			// Corners are those of the unclipped rectangle, so one cut off by the screen edge gets
			// no false corners there.
			bool corner = (px == x || px == x + w) && (py == y || py == y + h);
			if (!corner)
				row[px] ^= colour;
		}
	}
}

void draw_glyph(int x, int y, uint16_t fg, uint16_t bg, int ch, int draw_on, int draw_off)
{
	if (fe_screen != nullptr && draw_font != nullptr)
		put_glyph(x, y, ch, draw_on, fg, draw_off ? OFF_COLOUR : OFF_KEEP, bg);
}

void draw_text(int x, int y, const char *s, uint16_t colour)
{
	text(x, y, s, colour, OFF_BACKGROUND, 0);
}

void draw_text_colours(int x, int y, const char *s, uint16_t fg, uint16_t bg)
{
	text(x, y, s, fg, OFF_COLOUR, bg);
}

// Erases whatever was drawn over the current background, or blackens the area where there is no
// picture.
void draw_fill_from_background(int x, int y, int w, int h)
{
	int x0, y0, x1, y1;
	if (!clip(x0, y0, x1, y1, x, y, w, h))
		return;
	for (int py = y0; py <= y1; py++)
		for (int px = x0; px <= x1; px++)
			screen_row(py)[px] = background_pixel(px, py);
}

void draw_blit_at(int x, int y, SDL_Surface *s)
{
	if (fe_screen == nullptr || s == nullptr)
		return;
	// SDL uses only the position of this rectangle; the size comes from the source.
	SDL_Rect dst = {(Sint16)x, (Sint16)y, 0, 0};
	SDL_BlitSurface(s, nullptr, fe_screen, &dst);
}

uint32_t draw_flips;

// The count rises even without a screen, so code comparing draw_flips still sees that a flip was
// asked for.
void draw_flip(void)
{
	if (fe_screen != nullptr)
		SDL_Flip(fe_screen);
	draw_flips++;
}

// With two display buffers a flip brings up the other one, so one clear would leave an old picture
// in it.
void draw_clear_both_buffers(void)
{
	for (int i = 0; i < 2; i++) {
		fill_surface(fe_screen, 0);
		draw_flip();
	}
}

void draw_show_menu_background(void)
{
	if (draw_menu_images_pending) {
		draw_menu_image = draw_load_picture("./menu.png", FE_SCREEN_WIDTH, FE_SCREEN_HEIGHT, 0, 0, 0);
		draw_thumb_image = draw_load_picture("./thumb.png", 1, 1, DRAW_THUMB_WIDTH, DRAW_THUMB_HEIGHT, 0);
		draw_menu_images_pending = 0;
	}
	// Set even when the picture is null, so that text then takes black behind it, matching the
	// cleared screen.
	draw_background = draw_menu_image;
	if (draw_menu_image != nullptr)
		draw_blit_at(0, 0, draw_menu_image);
	else
		draw_clear(0);
}

void draw_show_help_background(void)
{
	if (draw_help_image == nullptr)
		draw_help_image = draw_load_picture("./help.png", FE_SCREEN_WIDTH, FE_SCREEN_HEIGHT, 0, 0, 0);
	draw_background = draw_help_image;
	draw_blit_at(0, 0, draw_help_image);
}

void draw_clear_emulator_surface(uint16_t colour)
{
	fill_surface(fe_emulator_surface, colour);
}

// The caller owns the result. Without a screen the picture keeps its file format, because SDL's
// display conversion needs a video mode.
SDL_Surface *draw_load_picture(const char *path, int min_w, int min_h, int max_w, int max_h, int keep_alpha)
{
	SDL_Surface *raw = IMG_Load(path);
	if (raw == nullptr)
		return nullptr;
	if (raw->w < min_w || raw->h < min_h || (max_w > 0 && raw->w > max_w) || (max_h > 0 && raw->h > max_h)) {
		log_print("%s: a picture of %dx%d cannot be used here", path, raw->w, raw->h);
		SDL_FreeSurface(raw);
		return nullptr;
	}
	SDL_Surface *s = raw;
	if (fe_screen != nullptr) {
		s = keep_alpha && raw->format->Amask != 0 ? SDL_DisplayFormatAlpha(raw) : SDL_DisplayFormat(raw);
		SDL_FreeSurface(raw);
	}
	return s;
}

int draw_load_png(SDL_Surface *s, const char *path)
{
	if (s == nullptr || s->format->BytesPerPixel != 2)
		return 0;
	DrawPicture picture;
	// The surface's size is the limit, so the rows written below fit; pixels outside a smaller
	// picture keep their old values.
	if (!draw_read_png_rgb(path, s->w, s->h, &picture)) {
		log_print("Cannot read the picture %s", path);
		return 0;
	}
	const SDL_PixelFormat *f = s->format;
	if (SDL_MUSTLOCK(s))
		SDL_LockSurface(s);
	for (int r = 0; r < picture.height; r++) {
		uint16_t *row = reinterpret_cast<uint16_t *>(static_cast<uint8_t *>(s->pixels) + r * s->pitch);
		const uint8_t *src = picture.rgb.data() + (size_t)r * picture.width * 3;
		// Each component loses its low bits and is moved to its place: with 5 bits of red at the
		// top, 255 >> 3 = 31, and 31 << 11 = F800.
		for (int c = 0; c < picture.width; c++, src += 3)
			row[c] = (uint16_t)(((src[0] >> f->Rloss) << f->Rshift & f->Rmask) | ((src[1] >> f->Gloss) << f->Gshift & f->Gmask) |
			                    ((src[2] >> f->Bloss) << f->Bshift & f->Bmask));
	}
	if (SDL_MUSTLOCK(s))
		SDL_UnlockSurface(s);
	return 1;
}

int draw_load_png_file(SDL_Surface *s, const char *path)
{
	return draw_load_png(s, path);
}

int draw_save_png(SDL_Surface *s, const char *path)
{
	if (s == nullptr || s->format->BytesPerPixel != 2)
		return 0;
	const SDL_PixelFormat *f = s->format;
	std::vector<uint8_t> rgb((size_t)s->w * s->h * 3);
	uint8_t *dst = rgb.data();
	for (int r = 0; r < s->h; r++) {
		const uint16_t *row = reinterpret_cast<const uint16_t *>(static_cast<const uint8_t *>(s->pixels) + r * s->pitch);
		// The reverse of the packing when loading, with the lost low bits left at zero: a full
		// 5-bit component of 31 is written as 248.
		for (int c = 0; c < s->w; c++) {
			*dst++ = (uint8_t)(((row[c] & f->Rmask) >> f->Rshift) << f->Rloss);
			*dst++ = (uint8_t)(((row[c] & f->Gmask) >> f->Gshift) << f->Gloss);
			*dst++ = (uint8_t)(((row[c] & f->Bmask) >> f->Bshift) << f->Bloss);
		}
	}
	return draw_write_png_rgb(path, s->w, s->h, rgb.data());
}

int draw_save_thumbnail(SDL_Surface *thumb, const char *path)
{
	if (thumb == nullptr || fe_emulator_surface == nullptr || thumb->w != DRAW_THUMB_WIDTH ||
	    thumb->h != DRAW_THUMB_HEIGHT)
		return 0;
	// Brings the emulated picture up to date before it is sampled.
	fe_render_emulator_surface();
	const SDL_Surface *e = fe_emulator_surface;
	// Takes every third pixel of every third row: 80 rows reach source row 237 and 128 columns
	// reach source column 381, both inside 400x240. The thumbnail surface keeps the result as well
	// as the file.
	for (int j = 0; j < DRAW_THUMB_HEIGHT; j++) {
		const uint16_t *src = reinterpret_cast<const uint16_t *>(static_cast<const uint8_t *>(e->pixels) + 3 * j * e->pitch);
		uint16_t *dst = reinterpret_cast<uint16_t *>(static_cast<uint8_t *>(thumb->pixels) + j * thumb->pitch);
		for (int i = 0; i < DRAW_THUMB_WIDTH; i++)
			dst[i] = src[3 * i];
	}
	return draw_save_png(thumb, path);
}

void draw_save_screenshot(void)
{
	char name[260];
	int n = snprintf(name, sizeof name, "%s/scr/screenshot_%d.png", fe_state.base_dir, fe_state.screenshot_counter);
	// Numbers run from 0 to 9 and start again, so the eleventh screenshot replaces the first.
	if (++fe_state.screenshot_counter >= 10)
		fe_state.screenshot_counter = 0;
	if (n >= 0 && (size_t)n < sizeof name)
		draw_save_png(fe_screen, name);
}

void fe_show_splash(void)
{
	uint16_t black = draw_map_rgb(0, 0, 0);
	if (draw_splash_image == nullptr)
		draw_splash_image = draw_load_picture("./splash.png", FE_SCREEN_WIDTH, FE_SCREEN_HEIGHT, 0, 0, 0);
	// Drawn and flipped twice so that both display buffers hold the splash.
	for (int i = 0; i < 2; i++) {
		draw_blit_at(0, 0, draw_splash_image);
		text(24, 216, FE_VERSION, black, OFF_KEEP, 0);
		draw_flip();
	}
	PadState pad;
	for (int i = 0; i < SPLASH_POLLS; i++) {
		pad_read(&pad);
		if (pad.buttons & (PAD_START | PAD_B))
			break;
	}
}

// Returns 0 at the first step that fails. The font precedes the splash, which draws text, and the
// video mode precedes the surfaces, which copy its pixel format.
int fe_init_video(void)
{
	// without an audio device the program still runs, silently
	if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_NOPARACHUTE) < 0 &&
	    SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_NOPARACHUTE) < 0)
		return 0;
	SDL_JoystickEventState(SDL_ENABLE);
	if (SDL_NumJoysticks() > 0)
		SDL_JoystickOpen(0);
	if (SDL_InitSubSystem(SDL_INIT_VIDEO) < 0)
		return 0;
	draw_font = draw_font_6x10.data();
	draw_font_width = 6;
	draw_font_height = 10;
	fe_screen = SDL_SetVideoMode(FE_SCREEN_WIDTH, FE_SCREEN_HEIGHT, 16, 0);
	if (fe_screen == nullptr)
		return 0;
	// made once; a second set-up (tests) keeps them
	if (fe_emulator_surface == nullptr && (fe_emulator_surface = make_surface(FE_SCREEN_WIDTH, FE_SCREEN_HEIGHT)) == nullptr)
		return 0;
	SDL_WM_SetCaption("Korbelin", "Korbelin");
	SDL_ShowCursor(SDL_DISABLE);
	fe_show_splash();
	vkbd_load_skins();
	vkbd_attach(fe_screen);
	for (FeSlot &slot : fe_state.slots)
		if (slot.thumbnail == nullptr && (slot.thumbnail = make_surface(DRAW_THUMB_WIDTH, DRAW_THUMB_HEIGHT)) == nullptr)
			return 0;
	if (fe_preview_surface == nullptr && (fe_preview_surface = make_surface(DRAW_THUMB_WIDTH, DRAW_THUMB_HEIGHT)) == nullptr)
		return 0;
	fe_open_sound();
	return 1;
}

void fe_quit(int status)
{
	SDL_CloseAudio();
	SDL_Quit();
	sleep(1);
	exit(status);
}

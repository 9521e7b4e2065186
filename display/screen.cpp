/*
 * Owns the frame buffer of one palette index per byte, saves its visible 336 by 240 window as a
 * PCX or PNG picture, and draws small status digits over it. A screenshot goes from the name
 * counter to the save routine, which picks a writer by extension; indices become RGB through
 * palette_current only inside the writers. An interlaced shot temporarily swaps the global buffer
 * pointer so that a second frame is drawn elsewhere. The initialiser must run before the store and
 * fill routines, which index the buffer without a check, while the two overlay routines test for a
 * missing buffer themselves.
 */
#include "display/screen.h"

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <png.h>
#include <unistd.h>

#include "core/log.h"
#include "core/machine.h"
#include "core/util.h"
#include "display/antic.h"
#include "display/palette.h"
#include "io/sio.h"

uint8_t *screen_buffer;
char screen_shot_pattern[UTIL_PATH_MAX] = "atari%03d.png";
int screen_shot_limit = 1000;
// Incremented before use, so the first name tried carries number 0.
int screen_shot_counter = -1;
int screen_shot_wrapped = 0;

// The span 24 to 360 is 336 pixels and has to stay equal to SHOT_WIDTH, since the writers take
// that many from the left edge on.
const int screen_visible_left = 24;
const int screen_visible_right = 360;
const int screen_visible_height = 240;
int screen_show_disk_led = 1;
int screen_show_sector = 0;
int screen_show_speed = 0;
int screen_speed_percent = 100;
int screen_speed_shown = 100;
int screen_speed_updated = 0;

namespace {

const int SHOT_WIDTH = 336;
const int SHOT_HEIGHT = 240;

// digits 0-9 and the percent sign, 7 rows of 5 pixels (bit 4 leftmost)
const uint8_t SCREEN_GLYPHS_5X7[11][7] = {
	{0x00, 0x04, 0x0A, 0x0A, 0x0A, 0x04, 0x00}, {0x00, 0x04, 0x0C, 0x04, 0x04, 0x04, 0x00},
	{0x00, 0x0C, 0x02, 0x04, 0x08, 0x0E, 0x00}, {0x00, 0x0C, 0x02, 0x04, 0x02, 0x0C, 0x00},
	{0x00, 0x02, 0x06, 0x0A, 0x0E, 0x02, 0x00}, {0x00, 0x0E, 0x08, 0x0E, 0x02, 0x0C, 0x00},
	{0x00, 0x04, 0x08, 0x0C, 0x0A, 0x04, 0x00}, {0x00, 0x0E, 0x02, 0x04, 0x04, 0x04, 0x00},
	{0x00, 0x04, 0x0A, 0x04, 0x0A, 0x04, 0x00}, {0x00, 0x04, 0x0A, 0x06, 0x02, 0x04, 0x00},
	{0x00, 0x0A, 0x02, 0x04, 0x08, 0x0A, 0x00},
};
const int GLYPH_PERCENT = 10;

// "#" runs become the number; 0 when the pattern is unusable.
int convert_pattern(const char *pattern, char *out, int *limit)
{
	// "shot##.png" becomes "shot%02d.png" with limit 100. Without a "#" the limit stays 1, so
	// number 0 is the only one in use.
	size_t n = 0;
	bool seen_run = false;
	*limit = 1;
	for (const char *p = pattern; *p; p++) {
		// One step adds at most four characters, so this leaves room for them and the terminator.
		if (n + 5 >= UTIL_PATH_MAX)
			return 0;
		if (*p == '#') {
			int run = 0;
			while (p[run] == '#')
				run++;
			// The name is formatted with a single number, so a second run has no argument. Nine
			// digits give 1000000000, which still fits an int; ten would overflow it.
			if (seen_run || run > 9)
				return 0;
			seen_run = true;
			out[n++] = '%';
			out[n++] = '0';
			out[n++] = (char)('0' + run);
			out[n++] = 'd';
			for (int i = 0; i < run; i++)
				*limit *= 10;
			p += run - 1;
		} else if (*p == '%') {
			// The result serves as a printf format, so a literal percent sign has to be doubled.
			out[n++] = '%';
			out[n++] = '%';
		} else {
			out[n++] = *p;
		}
	}
	out[n] = '\0';
	return n <= 4085;
}

int screen_option(const char *option, const char *value)
{
	if (strcmp(option, "-screenshots") == 0) {
		char converted[UTIL_PATH_MAX];
		int limit;
		// Conversion goes into a local buffer because a rejected pattern can leave it half filled.
		if (value != nullptr && convert_pattern(value, converted, &limit)) {
			util_strlcpy(screen_shot_pattern, converted, sizeof screen_shot_pattern);
			screen_shot_limit = limit;
		} else {
			log_print("Invalid filename pattern for screenshots, using default.");
			util_strlcpy(screen_shot_pattern, "atari%03d.png", sizeof screen_shot_pattern);
			screen_shot_limit = 1000;
		}
		return 2;
	}
	if (strcmp(option, "-help") == 0)
		log_print("\t-screenshots <p> Set filename pattern for screenshots");
	return 0;
}

uint8_t channel(int32_t rgb, int shift)
{
	return (uint8_t)(rgb >> shift);
}

// average of the two pictures' colours, channel by channel
uint8_t blend(uint8_t a, uint8_t b, int shift)
{
	// The sum is computed as int, so 255 + 255 does not wrap; halving rounds down.
	return (uint8_t)((channel(palette_current[a], shift) + channel(palette_current[b], shift)) / 2);
}

// Expects ext to be four characters including the dot; case is ignored.
bool has_extension(const char *name, const char *ext)
{
	size_t n = strlen(name);
	if (n < 4)
		return false;
	for (int i = 0; i < 4; i++)
		if (!util_char_equal_nocase(name[n - 4 + i], ext[i]))
			return false;
	return true;
}

// Frees the libpng structures on each return path, including when only the first was created.
struct PngWriter {
	png_structp png = nullptr;
	png_infop info = nullptr;
	~PngWriter() { png_destroy_write_struct(&png, info != nullptr ? &info : nullptr); }
};

void png_error_to_log(png_structp png, png_const_charp message)
{
	log_print("PNG error: %s", message);
	// libpng requires its error handler not to return; this lands at the setjmp in
	// screen_write_png.
	png_longjmp(png, 1);
}

void png_warning_to_log(png_structp, png_const_charp message)
{
	log_print("PNG warning: %s", message);
}

void draw_glyph(int column, int row, int glyph, int colour, bool inverted)
{
	for (int y = 0; y < 7; y++)
		for (int x = 0; x < 5; x++) {
			bool set = SCREEN_GLYPHS_5X7[glyph][y] & (0x10 >> x);
			// Both states are written, so a glyph overwrites its whole 5 by 7 cell. Inverted, the
			// digit is 0 on a cell of the given colour.
			int value = set != inverted ? colour : 0;
			screen_store_byte((row + y) * SCREEN_WIDTH + column + x, value);
		}
}

// decimal digits of value from the last one leftwards, the last at column
void draw_number(int value, int column, int row, int colour, bool inverted)
{
	// The test comes last so that 0 still draws one digit. For 120 the 0 lands at column, the 2 at
	// column - 5 and the 1 at column - 10. Callers clamp negative values to 0 first.
	do {
		draw_glyph(column, row, value % 10, colour, inverted);
		value /= 10;
		column -= 5;
	} while (value > 0);
}

} // namespace

void screen_init(int *argc, char **argv)
{
	util_scan_options(argc, argv, screen_option);
	// allocated also after "-help": the program goes on running and draws into it
	if (screen_buffer == nullptr)
		screen_buffer = (uint8_t *)util_malloc(SCREEN_BUFFER_SIZE);
}

void screen_store_byte(int address, int value)
{
	screen_buffer[address] = (uint8_t)value;
}

void screen_fill(int address, int value, int length)
{
	memset(screen_buffer + address, value & 0xFF, (size_t)length);
}

int screen_write_pcx(FILE *file, const uint8_t *first, const uint8_t *second)
{
	uint8_t header[128] = {10, 5, 1, 8};
	auto word = [&](int at, int v) {
		header[at] = (uint8_t)v;
		header[at + 1] = (uint8_t)(v >> 8);
	};
	// The header holds the last coordinates, inclusive, hence 335 and 239.
	word(8, SHOT_WIDTH - 1);
	word(10, SHOT_HEIGHT - 1);
	// Two pictures blend into colours outside the palette, so they need three RGB planes; one
	// picture keeps its indices in a single plane.
	header[65] = second != nullptr ? 3 : 1;
	word(66, SHOT_WIDTH);
	word(68, 1);
	word(70, SHOT_WIDTH);
	word(72, SHOT_HEIGHT);
	bool ok = fwrite(header, 1, sizeof header, file) == sizeof header;

	uint8_t line[SHOT_WIDTH];
	// Worst case: each pixel is a lone value of 0xC0 or more and takes two bytes.
	uint8_t packed[2 * SHOT_WIDTH];
	const int shifts[3] = {16, 8, 0};
	for (int r = 0; r < SHOT_HEIGHT && ok; r++) {
		for (int plane = 0; plane < (second != nullptr ? 3 : 1) && ok; plane++) {
			const uint8_t *row = first + r * SCREEN_WIDTH;
			for (int x = 0; x < SHOT_WIDTH; x++)
				line[x] = second != nullptr ? blend(row[x], second[r * SCREEN_WIDTH + x], shifts[plane]) : row[x];
			size_t n = 0;
			for (int x = 0; x < SHOT_WIDTH;) {
				int run = 1;
				while (x + run < SHOT_WIDTH && run < 63 && line[x + run] == line[x])
					run++;
				// The top two bits mark a count and the low six hold it, hence runs of at most 63.
				// Five bytes 0x28 pack to C5 28 and a lone 0x28 stays as it is, but a lone 0xC5
				// needs C1 C5 or it would read as a count.
				if (run > 1 || line[x] >= 0xC0)
					packed[n++] = (uint8_t)(0xC0 + run);
				packed[n++] = line[x];
				x += run;
			}
			ok = fwrite(packed, 1, n, file) == n;
		}
	}
	if (ok && second == nullptr) {
		uint8_t palette[1 + 768];
		palette[0] = 0x0C;
		for (int i = 0; i < 256; i++) {
			palette[1 + 3 * i] = channel(palette_current[i], 16);
			palette[2 + 3 * i] = channel(palette_current[i], 8);
			palette[3 + 3 * i] = channel(palette_current[i], 0);
		}
		ok = fwrite(palette, 1, sizeof palette, file) == sizeof palette;
	}
	return ok;
}

int screen_write_png(FILE *file, const uint8_t *first, const uint8_t *second)
{
	PngWriter w;
	w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_error_to_log, png_warning_to_log);
	if (w.png == nullptr)
		return 0;
	w.info = png_create_info_struct(w.png);
	if (w.info == nullptr)
		return 0;
	png_bytep rows[SHOT_HEIGHT];
	// allocated before the jump point and never changed after it, so a libpng error can free it
	uint8_t *const rgb = second != nullptr ? (uint8_t *)util_malloc(SHOT_WIDTH * SHOT_HEIGHT * 3) : nullptr;
	// Reached a second time, with a nonzero result, when libpng reports an error; rgb may be null
	// here, which free accepts.
	if (setjmp(png_jmpbuf(w.png))) {
		free(rgb);
		return 0;
	}
	png_init_io(w.png, file);
	if (second == nullptr) {
		png_set_IHDR(w.png, w.info, SHOT_WIDTH, SHOT_HEIGHT, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
		             PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
		png_color palette[256];
		for (int i = 0; i < 256; i++) {
			palette[i].red = channel(palette_current[i], 16);
			palette[i].green = channel(palette_current[i], 8);
			palette[i].blue = channel(palette_current[i], 0);
		}
		png_set_PLTE(w.png, w.info, palette, 256);
		// These rows point straight into the frame buffer, stepping by its full width to pass over
		// the hidden margins.
		for (int r = 0; r < SHOT_HEIGHT; r++)
			rows[r] = const_cast<png_bytep>(first + r * SCREEN_WIDTH);
	} else {
		png_set_IHDR(w.png, w.info, SHOT_WIDTH, SHOT_HEIGHT, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
		             PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
		for (int r = 0; r < SHOT_HEIGHT; r++) {
			uint8_t *out = rgb + r * SHOT_WIDTH * 3;
			for (int x = 0; x < SHOT_WIDTH; x++) {
				uint8_t a = first[r * SCREEN_WIDTH + x], b = second[r * SCREEN_WIDTH + x];
				out[3 * x] = blend(a, b, 16);
				out[3 * x + 1] = blend(a, b, 8);
				out[3 * x + 2] = blend(a, b, 0);
			}
			rows[r] = out;
		}
	}
	png_set_rows(w.png, w.info, rows);
	png_write_png(w.png, w.info, PNG_TRANSFORM_IDENTITY, nullptr);
	// The row pointers refer to this block, so it must outlive png_write_png.
	free(rgb);
	return 1;
}

int screen_save_screenshot(const char *name, int interlaced)
{
	// Checked before opening, so an unsupported extension does not create or truncate a file.
	bool pcx = has_extension(name, ".pcx");
	if (!pcx && !has_extension(name, ".png"))
		return 0;
	FILE *f = fopen(name, "wb");
	if (f == nullptr)
		return 0;

	uint8_t *first = screen_buffer;
	uint8_t *second = nullptr;
	if (interlaced) {
		second = (uint8_t *)util_malloc(SCREEN_BUFFER_SIZE);
		// The frame is drawn through the global pointer, so this redirects it and leaves the first
		// picture intact. The pointer must be put back before returning, because the second buffer
		// is freed.
		screen_buffer = second;
		antic_run_frame(1);
	}
	const int start = screen_visible_left;
	int ok = pcx ? screen_write_pcx(f, first + start, second != nullptr ? second + start : nullptr)
	             : screen_write_png(f, first + start, second != nullptr ? second + start : nullptr);
	// The calls stand left of && so that flushing and closing happen even after a failed write.
	ok = fflush(f) == 0 && ok;
	ok = fclose(f) == 0 && ok;
	if (interlaced) {
		free(second);
		screen_buffer = first;
	}
	if (!ok) {
		// a half-written picture is worse than none
		remove(name);
		log_print("Cannot write screenshot %s", name);
	}
	return ok;
}

void screen_save_next_screenshot(int interlaced)
{
	char name[UTIL_PATH_MAX];
	// Skips names already on disk until the counter wraps. With limit 1000, number 999 is followed
	// by 0, and from then on existing files are overwritten, which also keeps the loop from
	// running forever.
	do {
		if (++screen_shot_counter >= screen_shot_limit) {
			screen_shot_counter = 0;
			screen_shot_wrapped = 1;
		}
		snprintf(name, sizeof name, screen_shot_pattern, screen_shot_counter);
	} while (!screen_shot_wrapped && util_file_exists(name));
	screen_save_screenshot(name, interlaced);
}

void screen_draw_disk_led(void)
{
	if (sio_led_frames <= 0)
		return;
	// Counted down before the drawing checks, so the light expires even when nothing is shown.
	sio_led_frames--;
	// without a screen (start-up stopped early) the light's frames pass undrawn
	if (screen_buffer == nullptr)
		return;
	int column = screen_visible_right - 5;
	int row = screen_visible_height - 7;
	if (screen_show_disk_led) {
		// a drive number outside 1-8 would index past the glyphs
		int drive = sio_led_drive < 0 ? 0 : sio_led_drive > 9 ? 9 : sio_led_drive;
		draw_glyph(column, row, drive, sio_led_writing ? 0x2B : 0xAC, true);
	}
	if (screen_show_sector)
		draw_number(sio_led_sector < 0 ? 0 : sio_led_sector, column - 5, row, 0x88, true);
}

void screen_draw_speed(void)
{
	if (!screen_show_speed)
		return;
	// The displayed figure is renewed only once at least 25 frames have passed.
	if (machine_frame_count - screen_speed_updated > 24) {
		screen_speed_shown = screen_speed_percent;
		screen_speed_updated = machine_frame_count;
	}
	// Within one percent of full speed nothing is drawn.
	if ((screen_speed_shown >= 99 && screen_speed_shown <= 101) || screen_buffer == nullptr)
		return;
	int row = screen_visible_height - 7;
	// The percent sign stays fixed and the number grows leftwards from the cell beside it; five
	// digits just reach the visible left edge.
	draw_glyph(screen_visible_left + 25, row, GLYPH_PERCENT, 0x0C, false);
	draw_number(screen_speed_shown < 0 ? 0 : screen_speed_shown, screen_visible_left + 20, row, 0x0C, false);
}

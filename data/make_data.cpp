// Draws the program's pictures: the menu, help, splash and empty-slot pictures and the
// default keyboard skin, whose cells follow the keyboard's own layout table.
// Usage: make_data OUTPUT_DIRECTORY
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "frontend/draw.h"
#include "frontend/vkbd.h"

namespace {

struct Rgba {
	uint8_t r, g, b, a;
};

// A picture of w x h pixels, four bytes each in the order R, G, B, A, row by row from the top.
// Drawing ends in set, which drops points outside the picture, so shapes may reach over the edges.
// A pixel is replaced and not blended: a translucent colour overwrites what was there, alpha
// included.
struct Canvas {
	int w, h;
	std::vector<uint8_t> px;
	Canvas(int width, int height, Rgba fill) : w(width), h(height), px((size_t)width * height * 4)
	{
		for (int y = 0; y < h; y++)
			for (int x = 0; x < w; x++)
				set(x, y, fill);
	}
	void set(int x, int y, Rgba c)
	{
		if (x < 0 || y < 0 || x >= w || y >= h)
			return;
		uint8_t *p = &px[((size_t)y * w + x) * 4];
		p[0] = c.r;
		p[1] = c.g;
		p[2] = c.b;
		p[3] = c.a;
	}
	void rect(int x, int y, int rw, int rh, Rgba c)
	{
		for (int j = y; j < y + rh; j++)
			for (int i = x; i < x + rw; i++)
				set(i, j, c);
	}
	// a rectangle with its corners cut by radius r
	void rounded(int x, int y, int rw, int rh, int r, Rgba c)
	{
		for (int j = 0; j < rh; j++)
			for (int i = 0; i < rw; i++) {
				// dx and dy tell how far a pixel lies inside a corner zone, and are 0 between the
				// corners. With rw 40 and r 5, i = 0 gives 5, i = 4 and i = 35 give 1, and i = 39
				// gives 5. The outermost corner pixel has 25 + 25 > 25 and is left out.
				int dx = i < r ? r - i : i >= rw - r ? i - (rw - r - 1) : 0;
				int dy = j < r ? r - j : j >= rh - r ? j - (rh - r - 1) : 0;
				if (dx * dx + dy * dy <= r * r)
					set(x + i, y + j, c);
			}
	}
	void frame(int x, int y, int rw, int rh, int t, Rgba c)
	{
		rect(x, y, rw, t, c);
		rect(x, y + rh - t, rw, t, c);
		rect(x, y, t, rh, c);
		rect(x + rw - t, y, t, rh, c);
	}
	void vertical_gradient(Rgba top, Rgba bottom)
	{
		for (int y = 0; y < h; y++) {
			// The difference is taken as int, so a channel may fall as well as rise. The first row
			// gets exactly a and the last exactly b; h must be at least 2, or this divides by
			// zero.
			auto mix = [&](uint8_t a, uint8_t b) { return (uint8_t)(a + (b - a) * y / (h - 1)); };
			rect(0, y, w, 1, {mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), 255});
		}
	}
	// text in the front end's own font, each pixel drawn as a scale x scale square
	void text(int x, int y, const char *s, Rgba c, int scale = 1)
	{
		for (; *s != '\0'; s++, x += 6 * scale)
			for (int row = 0; row < 10; row++) {
				// Ten bytes per character, one for each row, with the leftmost pixel in bit 5. The
				// cast keeps a character above 127 from becoming a negative index.
				uint8_t bits = draw_font_6x10[(size_t)(unsigned char)*s * 10 + row];
				for (int k = 0; k < 6; k++)
					if (bits >> (5 - k) & 1)
						rect(x + k * scale, y + row * scale, scale, scale, c);
			}
	}
	void text_centred(int cx, int y, const char *s, Rgba c, int scale = 1)
	{
		// Half of a character's 6 pixels is 3: eight characters at scale 5 are 240 wide and start
		// 120 left of cx.
		text(cx - (int)strlen(s) * 3 * scale, y, s, c, scale);
	}
	bool save(const std::string &path, bool alpha) const
	{
		// Without alpha the writer is given three bytes per pixel, so every fourth byte is dropped
		// into a copy first.
		std::vector<uint8_t> rgb;
		if (!alpha)
			for (size_t i = 0; i < px.size(); i += 4)
				rgb.insert(rgb.end(), {px[i], px[i + 1], px[i + 2]});
		bool ok = draw_write_png_rgb(path.c_str(), w, h, alpha ? px.data() : rgb.data(), alpha);
		if (!ok)
			fprintf(stderr, "make_data: cannot write %s\n", path.c_str());
		return ok;
	}
};

const Rgba BORDER = {255, 160, 0, 255};  // the keyboard's frame, in every variant

// What a key shows: its character, or a short name for a control code.
std::string key_label(int c)
{
	switch (c) {
	case 0:
		return "";
	case ' ':
		return "SP";
	case 3:
		return "CTL";
	case 4:
		return "CLR";
	case 9:
		return "BS";
	case 11:
		return "ESC";
	case 12:
		return "UI";
	case 13:
	case 14:
	case 15:
	case 16:
		// Codes 13 to 16 become F1 to F4.
		return "F" + std::to_string(c - 12);
	case 17:
		return "DEL";
	case 22:
		return "SH";
	case 23:
		return "RET";
	case 24:
		return "TAB";
	case 26:
		return "CAP";
	case 28:
		return "OPT";
	case 29:
		return "SEL";
	case 30:
		return "STA";
	default:
		return c < 32 ? "" : std::string(1, (char)c);
	}
}

// The four characters of a cell around its centre, in the places of the buttons
// X (top), Y (left), B (bottom) and A (right).
void cell_labels(Canvas &cv, int cx, int cy, const int32_t *chars, Rgba letter, Rgba control)
{
	for (int place = 0; place < 4; place++) {
		std::string s = key_label(chars[place]);
		// A space is code 32, so its "SP" takes the letter colour although it is a name.
		Rgba c = chars[place] < 32 ? control : letter;
		int width = 6 * (int)s.size();
		// The left label starts at cx - 18 and the right one ends at cx + 18; the other two are
		// centred. Three letters are 18 wide, so the longest left and right names meet at cx
		// without overlapping.
		int x = place == 1 ? cx - 18 : place == 3 ? cx + 18 - width : cx - width / 2;
		// Text is 10 high, so the three rows cover cy - 17 to cy - 8, cy - 5 to cy + 4 and cy + 7
		// to cy + 16, all inside the 40 pixel cell.
		int y = place == 0 ? cy - 17 : place == 2 ? cy + 7 : cy - 5;
		cv.text(x, y, s.c_str(), c);
	}
}

Canvas keyboard(int layout, bool see_through)
{
	// Cells replace the panel's pixels, so a see-through cell ends with alpha 128 and not with a
	// mix of 128 and 96. Labels and frame stay opaque.
	uint8_t panel_alpha = see_through ? 96 : 255, cell_alpha = see_through ? 128 : 255;
	Canvas cv(VKBD_SIZE, VKBD_SIZE, {0, 0, 0, 0});
	cv.rounded(0, 0, VKBD_SIZE, VKBD_SIZE, 8, {36, 36, 44, panel_alpha});
	cv.frame(2, 2, VKBD_SIZE - 4, VKBD_SIZE - 4, 2, BORDER);
	for (int row = 0; row < 3; row++)
		for (int col = 0; col < 3; col++) {
			// The first centre lies half a tile in, so a selection tile laid at VKBD_CELL_STEP *
			// col, VKBD_CELL_STEP * row is centred on its cell.
			int cx = VKBD_TILE / 2 + VKBD_CELL_STEP * col, cy = VKBD_TILE / 2 + VKBD_CELL_STEP * row;
			cv.rounded(cx - 20, cy - 20, 40, 40, 5, {70, 70, 86, cell_alpha});
			cell_labels(cv, cx, cy, vkbd_layouts[layout][row][col], {255, 255, 255, 255}, {255, 220, 80, 255});
		}
	return cv;
}

// One 64 x 64 tile per cell, the cell lit, drawn where the keyboard puts it.
Canvas selection(int layout)
{
	Canvas cv(3 * VKBD_TILE, 3 * VKBD_TILE, {0, 0, 0, 0});
	for (int row = 0; row < 3; row++)
		for (int col = 0; col < 3; col++) {
			int cx = VKBD_TILE * col + VKBD_TILE / 2, cy = VKBD_TILE * row + VKBD_TILE / 2;
			// The lit cell is 3 pixels larger on each side than the keyboard's 40 pixel cell and
			// so covers it; the labels use the same offsets and fall on the same spots.
			cv.rounded(cx - 23, cy - 23, 46, 46, 6, {255, 200, 40, 255});
			cell_labels(cv, cx, cy, vkbd_layouts[layout][row][col], {0, 0, 0, 255}, {120, 0, 0, 255});
		}
	return cv;
}

// The frame is 2 thick and 4 larger than a thumbnail both ways, which leaves its inside at (228,
// 125) for the picture.
Canvas menu_picture(void)
{
	Canvas cv(FE_SCREEN_WIDTH, FE_SCREEN_HEIGHT, {0, 0, 0, 255});
	cv.vertical_gradient({12, 18, 48, 255}, {4, 6, 20, 255});
	cv.rect(40, 10, 2, 225, {60, 80, 150, 255});
	// the slot thumbnail's place
	cv.frame(226, 123, DRAW_THUMB_WIDTH + 4, DRAW_THUMB_HEIGHT + 4, 2, {60, 80, 150, 255});
	cv.text(250, 218, "KORBELIN", {40, 56, 110, 255}, 2);
	return cv;
}

Canvas help_picture(void)
{
	Canvas cv(FE_SCREEN_WIDTH, FE_SCREEN_HEIGHT, {0, 0, 0, 255});
	cv.vertical_gradient({10, 28, 34, 255}, {2, 8, 12, 255});
	for (int y = 9; y < FE_SCREEN_HEIGHT; y += 10)
		cv.rect(0, y, FE_SCREEN_WIDTH, 1, {14, 36, 44, 255});
	return cv;
}

Canvas splash_picture(void)
{
	Canvas cv(FE_SCREEN_WIDTH, FE_SCREEN_HEIGHT, {16, 32, 96, 255});
	// Six bars 4 high with gaps of 4, from y 150 to 193, run from (255, 120, 0) to (155, 210, 0).
	for (int i = 0; i < 6; i++)
		cv.rect(0, 150 + 8 * i, FE_SCREEN_WIDTH, 4, {(uint8_t)(255 - 20 * i), (uint8_t)(120 + 18 * i), 0, 255});
	cv.text_centred(FE_SCREEN_WIDTH / 2, 50, "KORBELIN", {240, 240, 255, 255}, 5);
	cv.text_centred(FE_SCREEN_WIDTH / 2, 112, "8-bit computers and the 5200", {170, 190, 255, 255});
	// the version number is written here in black
	cv.rect(16, 210, 80, 20, {220, 220, 228, 255});
	return cv;
}

Canvas empty_slot_picture(void)
{
	Canvas cv(DRAW_THUMB_WIDTH, DRAW_THUMB_HEIGHT, {24, 24, 32, 255});
	cv.frame(0, 0, DRAW_THUMB_WIDTH, DRAW_THUMB_HEIGHT, 1, {80, 80, 100, 255});
	cv.text_centred(DRAW_THUMB_WIDTH / 2, 35, "no picture", {120, 120, 150, 255});
	return cv;
}

} // namespace

int main(int argc, char **argv)
{
	if (argc != 2) {
		fprintf(stderr, "usage: %s OUTPUT_DIRECTORY\n", argv[0]);
		return 2;
	}
	std::string out = argv[1];
	std::string skin = out + "/graphics/default/";
	// The results are ignored because the directories may exist already; if one could not be made,
	// saving into it fails and is reported. The parent has to come first.
	mkdir((out + "/graphics").c_str(), 0755);
	mkdir(skin.c_str(), 0755);
	// The first picture that cannot be written stops the rest, and the program returns 1.
	bool ok = menu_picture().save(out + "/menu.png", false) && help_picture().save(out + "/help.png", false) &&
	          splash_picture().save(out + "/splash.png", false) && empty_slot_picture().save(out + "/thumb.png", false);
	// VKBD_SKIN_FILES holds three names in a row per layout: opaque, see-through and selection.
	// Layout 2 uses entries 6, 7 and 8.
	for (int layout = 0; layout < 4 && ok; layout++)
		ok = keyboard(layout, false).save(skin + VKBD_SKIN_FILES[3 * layout], true) &&
		     keyboard(layout, true).save(skin + VKBD_SKIN_FILES[3 * layout + 1], true) &&
		     selection(layout).save(skin + VKBD_SKIN_FILES[3 * layout + 2], true);
	return ok ? 0 : 1;
}

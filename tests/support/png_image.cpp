/*
 * Cuts rows out of the screen buffer as colour bytes, maps such bytes to RGB and encodes the
 * result as a PNG, leaving only compression and checksums to zlib. Comparing two images ends in
 * the same encoder: equal images return before anything is written, while unequal ones are drawn
 * side by side into one RGB buffer. The colour map is a plain formula, so a byte looks the same in
 * each picture written here.
 */
#include "tests/support/png_image.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <zlib.h>

#include "display/screen.h"

namespace fixture {

ColourImage screen_rows(int y0, int h)
{
	ColourImage img;
	img.width = 336;
	img.height = h;
	for (int y = y0; y < y0 + h; y++)
		for (int x = 24; x < 360; x++)
			img.pixels.push_back(screen_buffer[y * SCREEN_WIDTH + x]);
	return img;
}

static void rgb_of(uint8_t c, uint8_t *rgb)
{
	double lum = (c & 0x0F) / 15.0;
	int hue = c >> 4;
	if (hue == 0) {
		rgb[0] = rgb[1] = rgb[2] = (uint8_t)(lum * 255);
		return;
	}
	// Hues 1 to 15 are spread evenly over the circle, with red, green and blue a third of it
	// apart. Byte 1F has angle 0, so red gets weight 1.0 and the others 0.6 - 0.2 = 0.4, giving
	// 255, 102, 102. The weight stays within 0.2 to 1.0, so the result fits a byte.
	double angle = (hue - 1) * 2 * M_PI / 15;
	for (int k = 0; k < 3; k++) {
		double v = lum * (0.6 + 0.4 * std::cos(angle - k * 2 * M_PI / 3));
		rgb[k] = (uint8_t)std::lround(v * 255);
	}
}

static void put_be32(std::vector<uint8_t> &out, uint32_t v)
{
	for (int s = 24; s >= 0; s -= 8)
		out.push_back((uint8_t)(v >> s));
}

static void chunk(std::vector<uint8_t> &out, const char *type, const std::vector<uint8_t> &data)
{
	put_be32(out, (uint32_t)data.size());
	// Taken after the length is written, because a PNG checksum covers the chunk's type and data
	// but not its length.
	size_t start = out.size();
	out.insert(out.end(), type, type + 4);
	out.insert(out.end(), data.begin(), data.end());
	uLong crc = crc32(0, out.data() + start, (uInt)(out.size() - start));
	put_be32(out, (uint32_t)crc);
}

static bool write_rgb_png(const std::string &path, int w, int h, const std::vector<uint8_t> &rgb)
{
	std::vector<uint8_t> raw;
	for (int y = 0; y < h; y++) {
		// Each PNG row begins with a filter byte; 0 means the pixels follow unfiltered.
		raw.push_back(0);
		raw.insert(raw.end(), rgb.begin() + (size_t)y * w * 3, rgb.begin() + (size_t)(y + 1) * w * 3);
	}
	// The worst-case size; compress then lowers it to the bytes really used, and z is cut to that.
	uLongf size = compressBound((uLong)raw.size());
	std::vector<uint8_t> z(size);
	if (compress(z.data(), &size, raw.data(), (uLong)raw.size()) != Z_OK)
		return false;
	z.resize(size);
	std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
	std::vector<uint8_t> ihdr;
	put_be32(ihdr, (uint32_t)w);
	put_be32(ihdr, (uint32_t)h);
	// Eight bits per sample, colour type 2 (RGB), then the standard compression and filter methods
	// and no interlacing.
	ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
	chunk(out, "IHDR", ihdr);
	chunk(out, "IDAT", z);
	chunk(out, "IEND", {});
	FILE *f = fopen(path.c_str(), "wb");
	if (f == nullptr)
		return false;
	bool ok = fwrite(out.data(), 1, out.size(), f) == out.size();
	// Closing comes first so that the file is closed even after a short write, and so that an
	// error while flushing counts as failure.
	return fclose(f) == 0 && ok;
}

bool write_png(const std::string &path, const ColourImage &image)
{
	std::vector<uint8_t> rgb((size_t)image.width * image.height * 3);
	for (size_t i = 0; i < image.pixels.size(); i++)
		rgb_of(image.pixels[i], &rgb[i * 3]);
	return write_rgb_png(path, image.width, image.height, rgb);
}

bool same_image(const ColourImage &got, const ColourImage &expected, const std::string &name, std::string *why)
{
	int diffs = 0, fx = -1, fy = -1;
	// Pixels are compared only when the sizes agree. With different sizes diffs stays 0, which
	// later selects the size message.
	if (got.width == expected.width && got.height == expected.height) {
		for (int y = 0; y < got.height; y++)
			for (int x = 0; x < got.width; x++)
				if (got.at(x, y) != expected.at(x, y) && diffs++ == 0)
					fx = x, fy = y;
		if (diffs == 0)
			return true;
	}
	const char *env = getenv("KORBELIN_TEST_OUTPUT");
	std::string dir = env != nullptr && *env ? env : std::filesystem::temp_directory_path().string();
	std::string path = dir + "/" + name + ".png";
	// Two images 336 wide give 336 + 4 + 336 = 676 columns. Where one image is shorter, the area
	// below it stays black.
	int w = got.width + 4 + expected.width, h = std::max(got.height, expected.height);
	std::vector<uint8_t> rgb((size_t)w * h * 3, 0);
	for (int y = 0; y < h; y++) {
		for (int x = 0; x < w; x++) {
			uint8_t *p = &rgb[((size_t)y * w + x) * 3];
			if (x < got.width && y < got.height)
				rgb_of(got.at(x, y), p);
			else if (x >= got.width && x < got.width + 4)
				p[0] = 255;
			else if (x >= got.width + 4 && y < expected.height)
				rgb_of(expected.at(x - got.width - 4, y), p);
		}
	}
	write_rgb_png(path, w, h, rgb);
	char buf[256];
	if (diffs > 0)
		snprintf(buf, sizeof buf, "%d pixels differ, first at (%d, %d): got %02X, expected %02X; see %s", diffs,
		         fx, fy, got.at(fx, fy), expected.at(fx, fy), path.c_str());
	else
		snprintf(buf, sizeof buf, "size %dx%d, expected %dx%d; see %s", got.width, got.height, expected.width,
		         expected.height, path.c_str());
	if (why != nullptr)
		*why = buf;
	return false;
}

} // namespace fixture

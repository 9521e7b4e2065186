// Images of screen_buffer for tests: written as PNG files so a person can look.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixture {

// An image of Atari colour bytes, one per pixel.
struct ColourImage {
	int width = 0, height = 0;
	std::vector<uint8_t> pixels;
	uint8_t at(int x, int y) const { return pixels[(size_t)y * width + x]; }
};

// Rows y0..y0+h of screen_buffer, pixels 24..359 (the visible 336).
ColourImage screen_rows(int y0, int h);
// Write as RGB through a fixed hue/luminance map; false when the file cannot be written.
bool write_png(const std::string &path, const ColourImage &image);
// Compare; on a difference write got and expected side by side (a red column between)
// into $KORBELIN_TEST_OUTPUT (default: the temp directory) and describe the first one.
bool same_image(const ColourImage &got, const ColourImage &expected, const std::string &name, std::string *why);

} // namespace fixture

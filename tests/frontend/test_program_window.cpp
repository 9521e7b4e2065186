#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/machine.h"
#include "display/palette.h"
#include "tests/support/machine_fixture.h"

namespace {


struct Rgb {
	int r, g, b;
};

Rgb pixel_of(const std::string &png, int x, int y)
{
	std::string v = fixture::run_command("/usr/bin/convert " + png + " -format '%[fx:int(255*p{" + std::to_string(x) + "," +
	                    std::to_string(y) + "}.r)],%[fx:int(255*p{" + std::to_string(x) + "," + std::to_string(y) +
	                    "}.g)],%[fx:int(255*p{" + std::to_string(x) + "," + std::to_string(y) + "}.b)]' info:");
	Rgb c = {-1, -1, -1};
	sscanf(v.c_str(), "%d,%d,%d", &c.r, &c.g, &c.b);
	return c;
}

// The palette's colour as a 16-bit screen shows it: 5, 6 and 5 bits per channel.
bool close_to(Rgb c, int32_t rgb)
{
	int r = rgb >> 16 & 255, g = rgb >> 8 & 255, b = rgb & 255;
	return abs(c.r - r) <= 10 && abs(c.g - g) <= 6 && abs(c.b - b) <= 10;
}

// What is wrong with the READY screen of the program in a real window, "" when nothing.
std::string check_ready_window(const std::string &tv, const std::string &png)
{
	std::string script = std::string(KORBELIN_SOURCE_DIR) + "/tests/frontend/program_ready_xvfb.sh";
	std::string roms = fixture::testdata_dir() + "/roms";
	std::string out = fixture::run_command("bash " + script + " " KORBELIN_PROGRAM " " + roms + " " + tv + " " + png);
	if (out.find("no READY screen") != std::string::npos || out.find(png) == std::string::npos)
		return "no READY screenshot: " + out;
	const int32_t *palette = tv == "PAL" ? palette_pal : palette_ntsc;
	const int32_t *other = tv == "PAL" ? palette_ntsc : palette_pal;
	Rgb field = pixel_of(png, 200, 150);
	Rgb border = pixel_of(png, 8, 120);
	auto text = [](Rgb c) { return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b); };
	if (!close_to(field, palette[0x94]) || close_to(field, other[0x94]))
		return "field " + text(field);
	if (!close_to(border, palette[0x00]))
		return "border " + text(border);
	return "";
}

// The program in a real window with the free OS and BASIC: the READY screen in the
// TV system's colours (BASIC's field is colour 0x94, the border 0x00).
TEST(ProgramWindow, ReadyScreenInTheTvSystemsColours)
{
	palette_init(nullptr, nullptr);
	fixture::TempDir dir;
	for (const char *tv : {"NTSC", "PAL"}) {
		std::string png = dir.file(std::string(tv) + ".png");
		std::string problem = check_ready_window(tv, png);
		EXPECT_EQ(problem, "") << tv << ", screenshot " << png;
		if (!problem.empty())
			fixture::run_command("cp " + png + " " + std::string(KORBELIN_ASM_DIR) + "/../ready-window-" + tv + ".png");
	}
}

} // namespace

#include "tests/support/headless_machine.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <png.h>

#include "core/config.h"
#include "core/machine.h"
#include "core/memory.h"
#include "display/palette.h"
#include "display/screen.h"
#include "io/input.h"

namespace fixture {

MachineSetup xl_with_free_roms(bool basic)
{
	return {MACHINE_TYPE_XLXE, 64, TV_MODE_NTSC, true, basic, {}};
}

MachineSetup xl_without_roms()
{
	return {MACHINE_TYPE_XLXE, 64, TV_MODE_NTSC, false, false, {}};
}

HeadlessMachine::HeadlessMachine(const MachineSetup &setup)
{
	reset_settings();
	old_cwd_ = std::filesystem::current_path().string();
	std::filesystem::current_path(home_.path());

	const char *types[] = {"Atari OS/A", "Atari OS/B", "Atari XL/XE", "Atari 5200"};
	std::string ram = setup.ram_kb == 320 ? "320 (RAMBO)" : setup.ram_kb == 321 ? "320 (COMPY SHOP)"
	                                                                             : std::to_string(setup.ram_kb);
	std::string cfg = std::string(CONFIG_BANNER) + "\n";
	std::string roms = setup.free_roms ? testdata_dir() + "/roms/" : home_.path() + "/missing/";
	cfg += "OS/A_ROM=" + roms + "atariosb.rom\n";
	cfg += "OS/B_ROM=" + roms + "atariosb.rom\n";
	cfg += "XL/XE_ROM=" + roms + "atarixl.rom\n";
	cfg += "5200_ROM=" + roms + "5200.rom\n";
	cfg += "BASIC_ROM=" + roms + "ataribas.rom\n";
	cfg += std::string("MACHINE_TYPE=") + types[setup.type] + "\n";
	cfg += "RAM_SIZE=" + ram + "\n";
	cfg += std::string("DEFAULT_TV_MODE=") + (setup.tv_mode == TV_MODE_PAL ? "PAL" : "NTSC") + "\n";
	cfg += std::string("DISABLE_BASIC=") + (setup.basic_enabled ? "0" : "1") + "\n";
	home_.write(".korbelin.cfg", cfg);

	setenv("HOME", home_.path().c_str(), 1);
	std::vector<std::string> args = {"korbelin"};
	args.insert(args.end(), setup.args.begin(), setup.args.end());
	std::vector<char *> argv;
	for (std::string &a : args)
		argv.push_back(a.data());
	argv.push_back(nullptr);
	int argc = (int)args.size();
	machine_initialise(&argc, argv.data());
	input_key_code = MACHINE_KEY_NONE;
}

HeadlessMachine::~HeadlessMachine()
{
	std::filesystem::current_path(old_cwd_);
	reset_settings();
}

void HeadlessMachine::run_frames(int n)
{
	for (int i = 0; i < n; i++) {
		input_key_code = MACHINE_KEY_NONE;
		machine_run_frame();
	}
}

void HeadlessMachine::frame_with_key(int key_code)
{
	input_key_code = key_code;
	machine_run_frame();
	input_key_code = MACHINE_KEY_NONE;
}

uint8_t HeadlessMachine::peek(uint16_t address) const
{
	return mem_ram[address];
}

uint16_t HeadlessMachine::peek_word(uint16_t address) const
{
	return (uint16_t)(mem_ram[address] | mem_ram[(uint16_t)(address + 1)] << 8);
}

void HeadlessMachine::poke(uint16_t address, uint8_t value)
{
	mem_ram[address] = value;
}

void HeadlessMachine::load(uint16_t address, const std::vector<uint8_t> &bytes)
{
	for (size_t i = 0; i < bytes.size(); i++)
		mem_ram[(uint16_t)(address + i)] = bytes[i];
}

std::vector<std::string> HeadlessMachine::screen_text() const
{
	std::vector<std::string> rows;
	uint16_t savmsc = peek_word(0x58);
	for (int r = 0; r < 24; r++) {
		std::string row;
		for (int c = 0; c < 40; c++) {
			uint8_t code = mem_ram[(uint16_t)(savmsc + r * 40 + c)] & 0x7F;
			// internal codes: 0x00-0x3F are ASCII 0x20-0x5F, 0x60-0x7F lower case
			char ch = code < 0x40 ? (char)(code + 0x20) : code >= 0x60 ? (char)code : '?';
			row.push_back(ch);
		}
		while (!row.empty() && row.back() == ' ')
			row.pop_back();
		rows.push_back(row);
	}
	return rows;
}

bool HeadlessMachine::screen_contains(const std::string &text) const
{
	for (const std::string &row : screen_text())
		if (row.find(text) != std::string::npos)
			return true;
	return false;
}

std::vector<uint8_t> screen_picture()
{
	std::vector<uint8_t> pixels(336 * 240);
	for (int r = 0; r < 240; r++)
		memcpy(&pixels[r * 336], screen_buffer + r * SCREEN_WIDTH + 24, 336);
	return pixels;
}

bool write_picture_png(const std::string &path, const std::vector<uint8_t> &pixels, int width, int height)
{
	FILE *f = fopen(path.c_str(), "wb");
	if (f == nullptr)
		return false;
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
	bool ok = png != nullptr && info != nullptr && !setjmp(png_jmpbuf(png));
	if (ok) {
		png_init_io(png, f);
		png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB,
		             PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
		png_write_info(png, info);
		std::vector<uint8_t> row((size_t)width * 3);
		for (int r = 0; r < height; r++) {
			for (int x = 0; x < width; x++) {
				int32_t c = palette_current[pixels[(size_t)r * width + x]];
				row[3 * x] = (uint8_t)(c >> 16);
				row[3 * x + 1] = (uint8_t)(c >> 8);
				row[3 * x + 2] = (uint8_t)c;
			}
			png_write_row(png, row.data());
		}
		png_write_end(png, nullptr);
	}
	png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
	fclose(f);
	return ok;
}

std::string compare_pictures(const std::string &name, const std::vector<uint8_t> &actual,
                             const std::vector<uint8_t> &expected, int width, int height)
{
	if (actual == expected)
		return "";
	std::string dir = std::string(KORBELIN_ASM_DIR) + "/../picture-failures";
	std::filesystem::create_directories(dir);
	std::vector<uint8_t> diff(actual.size());
	size_t first = actual.size();
	for (size_t i = 0; i < actual.size() && i < expected.size(); i++) {
		diff[i] = actual[i] == expected[i] ? 0x00 : 0x0F;
		if (actual[i] != expected[i] && first == actual.size())
			first = i;
	}
	write_picture_png(dir + "/" + name + "-actual.png", actual, width, height);
	write_picture_png(dir + "/" + name + "-expected.png", expected, width, height);
	write_picture_png(dir + "/" + name + "-diff.png", diff, width, height);
	return "pictures differ first at x=" + std::to_string(first % width) + " y=" + std::to_string(first / width) +
	       "; see " + dir + "/" + name + "-{actual,expected,diff}.png";
}

} // namespace fixture

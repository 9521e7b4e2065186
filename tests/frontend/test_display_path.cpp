#include <gtest/gtest.h>

#include <SDL.h>
#include <cstdint>

#include "core/cpu.h"
#include "display/palette.h"
#include "display/screen.h"
#include "frontend/draw.h"
#include "frontend/fe_display.h"
#include "frontend/fe_game.h"
#include "tests/support/headless_machine.h"
#include "tests/support/png_image.h"

namespace {

uint16_t surface_pixel(int row, int x)
{
	const uint8_t *p = static_cast<const uint8_t *>(fe_screen->pixels) + row * fe_screen->pitch;
	return reinterpret_cast<const uint16_t *>(p)[x];
}

// A real 6502 program sets its colours and a mode-F picture; the device's surface must be
// the colour table applied to the screen buffer, with the window at columns 32-367.
TEST(DisplayPath, ModeFProgramReachesTheSurface)
{
	// the media layer reads its pictures from the program's folder, before the machine moves away
	ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
	ASSERT_EQ(fe_init_video(), 1);
	fixture::HeadlessMachine m(fixture::xl_with_free_roms(false));
	m.run_frames(30);
	std::vector<unsigned char> image = fixture::read_file(fixture::asm_path("modef_picture"));
	ASSERT_GT(image.size(), 0x2000u);
	m.load(0x2000, std::vector<uint8_t>(image.begin() + 0x2000, image.end()));
	cpu_reg_pc = 0x2000;
	m.run_frames(5);

	fe_init_display(nullptr, nullptr);
	fe_state.skip_max_frame = 0;
	fe_state.skip_countdown = 0;
	fe_state.speed_limiter = 0;
	fe_display_frame();

	for (int r = 0; r < SCREEN_HEIGHT; r++)
		for (int x = 0; x < 400; x++) {
			int src = r * SCREEN_WIDTH + x - 8;
			uint16_t expect = src < 0 ? fe_colour16[0] : fe_colour16[screen_buffer[src]];
			ASSERT_EQ(surface_pixel(r, x), expect) << r << "," << x;
		}

	// the program's colours are on screen: border 0x36, field 0x94, pixels 0x9E
	std::vector<uint8_t> picture = fixture::screen_rows(0, SCREEN_HEIGHT).pixels;
	int border = 0, field = 0, pixels = 0;
	for (uint8_t c : picture) {
		border += c == 0x36;
		field += c == 0x94;
		pixels += c == 0x9E;
	}
	EXPECT_GT(border, 336 * 100) << "border rows above and below the picture";
	EXPECT_GT(field, 10000);
	EXPECT_GT(pixels, 10000);
	// the window's first column shows the picture's first column; left of it is not the picture
	int row = 120;
	EXPECT_EQ(surface_pixel(row, 32), fe_colour16[screen_buffer[row * SCREEN_WIDTH + 24]]);
	EXPECT_EQ(surface_pixel(row, 367), fe_colour16[screen_buffer[row * SCREEN_WIDTH + 359]]);
	if (HasFailure())
		fixture::write_png(std::string(KORBELIN_ASM_DIR) + "/../display-path.png", fixture::screen_rows(0, SCREEN_HEIGHT));
	SDL_Quit();
}

} // namespace

#include "core/machine.h"
#include "core/state.h"
#include "frontend/fe_main.h"

namespace {

// Loading a state saved under the other TV system brings the display colours along.
TEST(DisplayPath, StateLoadRebuildsTheDisplayColours)
{
	ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
	ASSERT_EQ(fe_init_video(), 1);
	fixture::MachineSetup pal = fixture::xl_with_free_roms(false);
	pal.tv_mode = TV_MODE_PAL;
	fixture::TempDir dir;
	std::string path = dir.file("pal.a8s");
	{
		fixture::HeadlessMachine m(pal);
		m.run_frames(2);
		ASSERT_EQ(state_save_file(path.c_str(), "wb", 1), 1);
	}
	fixture::HeadlessMachine m(fixture::xl_with_free_roms(false));
	MachineFrontend saved = machine_frontend;
	fe_install_frontend();
	machine_frontend.start = saved.start;  // the headless machine is already up
	fe_init_display(nullptr, nullptr);
	uint16_t ntsc_blue = fe_colour16[0x94];
	ASSERT_EQ(state_load_file(path.c_str(), "rb"), 1);
	EXPECT_EQ(machine_tv_mode, TV_MODE_PAL);
	EXPECT_EQ(palette_current, palette_pal);
	int32_t c = palette_pal[0x94];
	uint16_t pal_blue = (uint16_t)(((c >> 19) & 0x1F) << 11 | ((c >> 10) & 0x3F) << 5 | ((c >> 3) & 0x1F));
	EXPECT_EQ(fe_colour16[0x94], pal_blue);
	EXPECT_NE(fe_colour16[0x94], ntsc_blue);
	machine_frontend = saved;
	SDL_Quit();
}

} // namespace

// A whole session with the program in a real window, driven by key events through its
// menus: a disk image this test makes is loaded from the browser, its program runs, a
// slot is saved, the machine is changed, the slot brings the program's marker back, a
// comment is written in the editor, and the program quits with status 0. The boot
// program is checked on the headless machine first; a failing session keeps a
// screenshot of each step.
#include <gtest/gtest.h>

#include <string>

#include "core/machine.h"
#include "display/palette.h"
#include "frontend/fe_loader.h"
#include "display/screen.h"
#include "io/sio.h"
#include "textui/ui.h"
#include "tests/support/disk_images.h"
#include "tests/support/headless_machine.h"

namespace {

const uint8_t RED = 0x34, GREEN = 0xC8, BLUE = 0x84, YELLOW = 0xEA;  // as menu_marker.s sets them
const uint16_t COLOR2 = 0x2C6, COLOR4 = 0x2C8, STRIG0 = 0x284;

std::string rgb_text(uint8_t colour)
{
	int32_t c = palette_ntsc[colour];
	return std::to_string(c >> 16 & 255) + "," + std::to_string(c >> 8 & 255) + "," + std::to_string(c & 255);
}

std::string marker_disk(const fixture::TempDir &dir)
{
	fixture::Bytes boot = fixture::read_file(fixture::asm_path("menu_marker"));
	std::map<int, fixture::Bytes> sectors;
	for (int s = 1; s <= 2; s++)
		sectors[s] = fixture::Bytes(boot.begin() + (s - 1) * 128, boot.begin() + s * 128);
	fixture::Bytes disk = fixture::make_disk({true, 128, 720, SIO_BOOT_LAYOUT_PACKED, false}, sectors);
	return fixture::write_bytes(dir.file("marker.atr"), disk);
}

// The disk boots into its program: red field, and a border that tells an 800XL from a
// 130XE by the extended memory.
TEST(ProgramMenus, TheDisksProgramTellsTheMachines)
{
	fixture::TempDir dir;
	std::string atr = marker_disk(dir);
	for (int ram : {64, 128}) {
		fixture::MachineSetup setup = fixture::xl_with_free_roms(false);
		setup.ram_kb = ram;
		fixture::HeadlessMachine m(setup);
		ASSERT_NE(machine_open_file(atr.c_str(), 1, 1, 0), FILE_TYPE_UNKNOWN);
		uint8_t border = ram == 64 ? BLUE : YELLOW;
		EXPECT_TRUE(m.run_until([&] { return m.peek(COLOR2) == RED && m.peek(COLOR4) == border; }, 600)) << ram;
		EXPECT_EQ(m.peek(STRIG0), 1) << "the trigger is not held";
		// on the screen: the field where the window test looks (200, 150), the border at (36, 120)
		m.run_frames(10);
		EXPECT_EQ(screen_buffer[150 * 400 + 200 - 8], RED) << ram;
		EXPECT_EQ(screen_buffer[120 * 400 + 36 - 8], border) << ram;
	}
}

TEST(ProgramMenus, AWholeSessionThroughTheMenus)
{
	palette_init(nullptr, nullptr);
	fixture::TempDir dir;
	std::string atr = marker_disk(dir);
	std::string keep = dir.file("steps");
	fixture::run_command("mkdir -p " + keep);
	fixture::SetEnv red("FIELD_RED", rgb_text(RED).c_str());
	fixture::SetEnv green("FIELD_GREEN", rgb_text(GREEN).c_str());
	fixture::SetEnv blue("BORDER_BLUE", rgb_text(BLUE).c_str());
	fixture::SetEnv yellow("BORDER_YELLOW", rgb_text(YELLOW).c_str());
	fixture::SetEnv fg("UI_FG", rgb_text(UI_COLOR_FG).c_str());
	std::string script = std::string(KORBELIN_SOURCE_DIR) + "/tests/frontend/program_menus_xvfb.sh";
	std::string roms = fixture::testdata_dir() + "/roms";
	std::string out = fixture::run_command("bash " + script + " " KORBELIN_PROGRAM " " + roms + " " + atr + " " + keep);
	EXPECT_NE(out.find("session done"), std::string::npos) << out;
	if (HasFailure()) {
		std::string kept = std::string(KORBELIN_ASM_DIR) + "/../program-menus-steps";
		fixture::run_command("rm -rf " + kept + " && cp -r " + keep + " " + kept);
		ADD_FAILURE() << "the steps' screenshots: " << kept;
	}
}

} // namespace

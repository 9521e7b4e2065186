// What the front end's tests start from: the program's folder, where the build puts the
// pictures, keyboard skins and help text the program reads from its current directory,
// wherever the test program was started; and after each test the media layer and the
// front end's settings, hooks and modes as the test found them.
#include <gtest/gtest.h>

#include <SDL.h>
#include <filesystem>

#include "frontend/fe_clock.h"
#include "frontend/fe_display.h"
#include "frontend/fe_game.h"
#include "frontend/keymap.h"
#include "frontend/menu.h"
#include "frontend/mixer.h"
#include "frontend/pad.h"
#include "frontend/vkbd.h"
#include "tests/support/test_state.h"

namespace {

class ProgramFolder : public ::testing::Environment {
public:
	void SetUp() override { std::filesystem::current_path(std::filesystem::path(KORBELIN_PROGRAM).parent_path()); }
};

::testing::Environment *const program_folder = ::testing::AddGlobalTestEnvironment(new ProgramFolder);

const bool front_end_saved = [] {
	fixture::save_with_each_test({
		SAVED_VALUE(fe_clock_ticks), SAVED_VALUE(fe_clock_delay), SAVED_VALUE(fe_kbd_joy0_enabled),
		SAVED_VALUE(fe_kbd_joy1_enabled), SAVED_VALUE(fe_screenshot_countdown), SAVED_VALUE(mixer_volume),
		SAVED_VALUE(pad_buttons), SAVED_VALUE(keymap_layer_base), SAVED_VALUE(keymap_layer_l),
		SAVED_VALUE(keymap_layer_r), SAVED_VALUE(keymap_hold_l), SAVED_VALUE(keymap_hold_r),
		SAVED_VALUE(keymap_button_action), SAVED_VALUE(keymap_prev_buttons), SAVED_VALUE(keymap_key_code),
		SAVED_VALUE(keymap_key_held), SAVED_VALUE(keymap_joy_state), SAVED_VALUE(keymap_ui_active),
		SAVED_VALUE(keymap_first_poll), SAVED_VALUE(keymap_keyboard_visible), SAVED_VALUE(vkbd_shift),
		SAVED_VALUE(vkbd_numbers), SAVED_VALUE(vkbd_column), SAVED_VALUE(vkbd_row),
		SAVED_VALUE(vkbd_prev_buttons), SAVED_VALUE(vkbd_presses), SAVED_VALUE(vkbd_press_count),
		SAVED_VALUE(vkbd_press_kept),
		// the slot the menus chose: the hot keys save to it
		SAVED_VALUE(menu_slot),
	});
	// the settings and the game; the slots' thumbnails are made once and kept
	fixture::save_with_each_test([] {
		FeState saved = fe_state;
		return [saved] {
			FeSlot slots[FE_SLOT_COUNT];
			std::copy(std::begin(fe_state.slots), std::end(fe_state.slots), slots);
			fe_state = saved;
			for (int i = 0; i < FE_SLOT_COUNT; i++)
				fe_state.slots[i].thumbnail = slots[i].thumbnail;
		};
	});
	// the media layer's parts a test started are shut again
	fixture::save_with_each_test([] {
		Uint32 before = SDL_WasInit(SDL_INIT_EVERYTHING);
		return [before] {
			if (before == 0)
				SDL_Quit();
			else if (Uint32 started = SDL_WasInit(SDL_INIT_EVERYTHING) & ~before)
				SDL_QuitSubSystem(started);
		};
	});
	return true;
}();

} // namespace

#include "tests/support/test_state.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <unistd.h>

#include "core/cart.h"
#include "core/config.h"
#include "core/cpu.h"
#include "core/log.h"
#include "core/machine.h"
#include "display/antic.h"
#include "display/gtia.h"
#include "display/screen.h"
#include "io/binload.h"
#include "io/cassette.h"
#include "io/devices.h"
#include "io/hdev.h"
#include "io/input.h"
#include "io/pdev.h"
#include "io/pokey.h"
#include "io/rtime.h"
#include "io/sio.h"
#include "io/sound.h"
#include "tests/support/headless_machine.h"
#include "textui/monitor.h"
#include "textui/ui.h"

extern char **environ;

namespace fixture {

namespace {

// Plain values that tests, the command line, the configuration file and the menus set,
// and the hooks tests replace. A test that sets another one adds it here.
const SavedValue VALUES[] = {
	// the configuration file
	SAVED_VALUE(config_os_a_rom), SAVED_VALUE(config_os_b_rom), SAVED_VALUE(config_xlxe_rom),
	SAVED_VALUE(config_5200_rom), SAVED_VALUE(config_basic_rom), SAVED_VALUE(config_atari_files_dirs),
	SAVED_VALUE(config_atari_files_dir_count), SAVED_VALUE(config_saved_files_dirs),
	SAVED_VALUE(config_saved_files_dir_count), SAVED_VALUE(config_file_name), SAVED_VALUE(machine_type),
	SAVED_VALUE(machine_ram_kb), SAVED_VALUE(machine_tv_mode), SAVED_VALUE(machine_disable_basic),
	SAVED_VALUE(machine_refresh_ratio), SAVED_VALUE(hdev_dirs), SAVED_VALUE(hdev_read_only),
	SAVED_VALUE(hdev_patch_enabled), SAVED_VALUE(pdev_print_command), SAVED_VALUE(pdev_patch_enabled),
	SAVED_VALUE(devices_r_patch_enabled), SAVED_VALUE(sio_patch_enabled), SAVED_VALUE(pokey_new_enabled),
	SAVED_VALUE(pokey_stereo), SAVED_VALUE(sound_speaker_enabled),
	// the command line and the menus
	SAVED_VALUE(hdev_exe_path), SAVED_VALUE(devices_debug), SAVED_VALUE(rtime_enabled),
	SAVED_VALUE(antic_artif_mode), SAVED_VALUE(machine_accurate_skipped), SAVED_VALUE(machine_rom_share_dir),
	SAVED_VALUE(screen_shot_pattern), SAVED_VALUE(screen_shot_limit), SAVED_VALUE(screen_show_disk_led),
	SAVED_VALUE(screen_show_sector), SAVED_VALUE(screen_show_speed), SAVED_VALUE(screen_speed_percent),
	SAVED_VALUE(screen_speed_shown), SAVED_VALUE(screen_speed_updated), SAVED_VALUE(input_mouse_mode),
	SAVED_VALUE(input_mouse_port), SAVED_VALUE(input_mouse_speed), SAVED_VALUE(input_pen_cursor_shown),
	SAVED_VALUE(input_multijoy), SAVED_VALUE(input_joy_autofire), SAVED_VALUE(cassette_boot_setting),
	SAVED_VALUE(cassette_hold_start),
	SAVED_VALUE(cassette_press_space), SAVED_VALUE(monitor_break_addr), SAVED_VALUE(monitor_break_line),
	SAVED_VALUE(monitor_break_step), SAVED_VALUE(monitor_break_ret), SAVED_VALUE(monitor_break_brk),
	SAVED_VALUE(monitor_step_over), SAVED_VALUE(monitor_labels_builtin), SAVED_VALUE(ui_program_path),
	SAVED_VALUE(ui_cart_path), SAVED_VALUE(ui_tape_path), SAVED_VALUE(ui_state_path),
	SAVED_VALUE(ui_screenshot_path), SAVED_VALUE(ui_disk_path), SAVED_VALUE(ui_diskset_path),
	SAVED_VALUE(ui_game_path), SAVED_VALUE(ui_game_files_pending), SAVED_VALUE(ui_pending_action),
	// the program waiting to be loaded, a crash the dialog has not taken yet
	SAVED_VALUE(binload_basic_type), SAVED_VALUE(binload_loading), SAVED_VALUE(cpu_crash_code),
	SAVED_VALUE(cpu_crash_addr), SAVED_VALUE(cpu_crash_next_addr),
	// the input a frame takes, and the mouse's motion the input unit keeps between frames
	SAVED_VALUE(input_key_code), SAVED_VALUE(input_consol), SAVED_VALUE(input_shift_pressed),
	SAVED_VALUE(input_mouse_delta_x), SAVED_VALUE(input_mouse_delta_y), SAVED_VALUE(input_mouse_buttons),
	SAVED_VALUE(input_mouse_x), SAVED_VALUE(input_mouse_y), SAVED_VALUE(input_mouse_move_x),
	SAVED_VALUE(input_mouse_move_y), SAVED_VALUE(input_mouse_error), SAVED_VALUE(input_last_mouse_buttons),
	SAVED_VALUE(input_mouse_step_lines), SAVED_VALUE(input_mouse_step_countdown),
	// the console speaker's level and the sound's level ring: a level left raised shifts
	// every sample of the next test's tone, which sound_init keeps
	SAVED_VALUE(gtia_speaker), SAVED_VALUE(sound_speaker_level), SAVED_VALUE(sound_speaker_last_bit),
	SAVED_VALUE(sound_speaker_decay_time), SAVED_VALUE(sound_ring_read), SAVED_VALUE(sound_ring_write),
	SAVED_VALUE(sound_ring_last_time), SAVED_VALUE(sound_ring_total), SAVED_VALUE(sound_ring_current),
	SAVED_VALUE(sound_last_output),
	// the disk light a transfer lit: it draws into the next test's frames
	SAVED_VALUE(sio_led_frames), SAVED_VALUE(sio_led_drive), SAVED_VALUE(sio_led_writing),
	SAVED_VALUE(sio_led_sector),
	// where in the frame the chips are: start-up takes it as a fresh process leaves it
	SAVED_VALUE(antic_xpos), SAVED_VALUE(antic_xpos_limit), SAVED_VALUE(antic_ypos),
	SAVED_VALUE(antic_drawn_x), SAVED_VALUE(antic_wsync_halt), SAVED_VALUE(antic_wsync_delayed),
	SAVED_VALUE(antic_cycle_total), SAVED_VALUE(antic_ir), SAVED_VALUE(antic_mode),
	SAVED_VALUE(antic_mode_line),
	// hooks
	SAVED_VALUE(machine_frontend), SAVED_VALUE(sound_hooks), SAVED_VALUE(input_joysticks),
	SAVED_VALUE(log_sink), SAVED_VALUE(rtime_clock), SAVED_VALUE(cpu_rts_hook),
	SAVED_VALUE(monitor_console_in), SAVED_VALUE(monitor_console_out),
};

std::vector<SavedValue> &program_values()
{
	static std::vector<SavedValue> values(std::begin(VALUES), std::end(VALUES));
	return values;
}

std::vector<std::function<std::function<void()>()>> &program_state()
{
	static std::vector<std::function<std::function<void()>()>> saves;
	return saves;
}

// The loader, the drives, the tape and the cartridge slot as start-up leaves them, their
// files closed.
void reset_devices()
{
	if (binload_file != nullptr) {
		fclose(binload_file);
		binload_file = nullptr;
	}
	char name[] = "korbelin";
	char *argv[] = {name, nullptr};
	int argc = 1;
	sio_init(&argc, argv);
	cassette_init(&argc, argv);
	cart_remove();
	hdev_close_all();
}

std::map<std::string, std::string> split(const std::vector<std::string> &environment)
{
	std::map<std::string, std::string> out;
	for (const std::string &entry : environment) {
		size_t eq = entry.find('=');
		if (eq != std::string::npos)
			out[entry.substr(0, eq)] = entry.substr(eq + 1);
	}
	return out;
}

std::vector<std::string> environment_now()
{
	std::vector<std::string> out;
	for (char **e = environ; *e != nullptr; e++)
		out.emplace_back(*e);
	return out;
}

} // namespace

void save_with_each_test(const std::vector<SavedValue> &values)
{
	program_values().insert(program_values().end(), values.begin(), values.end());
}

void save_with_each_test(std::function<std::function<void()>()> save)
{
	program_state().push_back(std::move(save));
}

SavedState::SavedState()
{
	cwd_ = std::filesystem::current_path().string();
	environment_ = environment_now();
	for (const SavedValue &v : program_values()) {
		const unsigned char *p = static_cast<const unsigned char *>(v.at);
		values_.emplace_back(p, p + v.size);
	}
	std::vector<MonitorLabel> labels = monitor_user_labels;
	restores_.push_back([labels] { monitor_user_labels = labels; });
	for (auto &save : program_state())
		restores_.push_back(save());
}

SavedState::~SavedState()
{
	for (auto r = restores_.rbegin(); r != restores_.rend(); ++r)
		(*r)();
	release_machine();
	if (chdir(cwd_.c_str()) != 0) {
		perror(cwd_.c_str());
		abort();
	}
	reset_devices();
	for (size_t i = 0; i < values_.size(); i++)
		memcpy(program_values()[i].at, values_[i].data(), values_[i].size());

	std::map<std::string, std::string> before = split(environment_), now = split(environment_now());
	for (const auto &[name, value] : now)
		if (before.count(name) == 0)
			unsetenv(name.c_str());
	for (const auto &[name, value] : before) {
		auto n = now.find(name);
		if (n == now.end() || n->second != value)
			setenv(name.c_str(), value.c_str(), 1);
	}
}

} // namespace fixture

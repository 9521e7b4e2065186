#include "frontend/fe_game.h"

#include <cstdio>
#include <cstring>

#include "core/util.h"
#include "frontend/soc.h"

FeState fe_state;

namespace {

void apply_default_settings(void)
{
	fe_state.kbd_transparency = 1;
	fe_state.speed_limiter = 60;
	fe_state.snd_enable = 1;
	fe_state.render_mode = 0;
	fe_state.vsync = 0;
	fe_state.skip_countdown = 0;
	fe_state.skip_max_frame = 0;
	fe_state.cpu_clock = SOC_DEFAULT_MHZ;
	fe_state.screenshot_counter = 0;
	fe_state.view_fps = 0;
}

} // namespace

void fe_default_settings(void)
{
	apply_default_settings();
	if (fe_state.clock_applied != SOC_DEFAULT_MHZ) {
		soc_set_cpu_mhz(SOC_DEFAULT_MHZ);
		fe_state.clock_applied = SOC_DEFAULT_MHZ;
	}
}

int fe_game_file_path(char *out, const char *folder, const char *ext)
{
	int n = snprintf(out, 256, "%s/%s/%s.%s", fe_state.base_dir, folder, fe_state.game_name, ext);
	return n >= 0 && n < 256;
}

void fe_set_current_game(const char *name)
{
	util_strlcpy(fe_state.game_name, name != nullptr && name[0] != '\0' ? name : "default",
	             sizeof fe_state.game_name);
}

int fe_read_settings(const char *)
{
	return 1;
}

int cheat_read_file(const char *)
{
	return 1;
}

void fe_apply_cpu_clock(int mhz)
{
	if (mhz == fe_state.clock_applied)
		return;
	soc_set_cpu_mhz(mhz);
	fe_state.clock_applied = mhz;
}

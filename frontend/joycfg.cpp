#include "frontend/joycfg.h"

#include <algorithm>
#include <cstdlib>
#include <strings.h>

#include "frontend/fe_game.h"

void joycfg_reset(void)
{
	fe_state.autofire_period = JOYCFG_DEFAULT_AUTOFIRE_PERIOD;
	fe_state.reverse_analog = 0;
	fe_state.autofire_enabled = 0;
	fe_state.autofire_phase = 0;
}

int joycfg_write_file(const char *path)
{
	FILE *f = fopen(path, "w");
	if (f == nullptr)
		return 1;
	fprintf(f, "kvo_reverse_analog=%d\n", fe_state.reverse_analog);
	fprintf(f, "atari_auto_fire_period=%d\n", fe_state.autofire_period);
	return fclose(f) == 0 ? 0 : 1;
}

int joycfg_read_file(const char *path)
{
	FILE *f = fopen(path, "r");
	if (f == nullptr)
		return 1;
	joycfg_parse(f);
	fclose(f);
	return 0;
}

void joycfg_parse(FILE *f)
{
	fe_read_setting_lines(f, [](const char *key, const char *value) {
		if (strcasecmp(key, "kvo_reverse_analog") == 0) {
			fe_state.reverse_analog = atoi(value);
		} else if (strcasecmp(key, "atari_auto_fire_period") == 0) {
			// the period divides a second: kept to the range the auto-fire can use
			int period = atoi(value);
			fe_state.autofire_period = std::clamp(period, 0, JOYCFG_AUTOFIRE_PERIOD_MAX);
		}
	});
}

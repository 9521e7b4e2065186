#include "io/rtime.h"

#include <cstring>

#include "core/log.h"
#include "core/util.h"

int rtime_enabled = 1;

static int rtime_option(const char *option, const char *)
{
	if (strcmp(option, "-rtime") == 0) {
		rtime_enabled = 1;
		return 1;
	}
	if (strcmp(option, "-nortime") == 0) {
		rtime_enabled = 0;
		return 1;
	}
	if (strcmp(option, "-help") == 0) {
		log_print("\t-rtime           Enable R-Time 8 emulation");
		log_print("\t-nortime         Disable R-Time 8 emulation");
	}
	return 0;
}

void rtime_init(int *argc, char **argv)
{
	util_scan_options(argc, argv, rtime_option);
}

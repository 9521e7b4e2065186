#include "io/cassette.h"

#include <cstring>

#include "core/log.h"
#include "core/util.h"

int cassette_hold_start = 0;

int cassette_insert(const char *path)
{
	log_print("Cannot insert tape %s: cassette images are not supported yet", path);
	return 0;
}

static int cassette_option(const char *option, const char *value)
{
	bool boot = strcmp(option, "-boottape") == 0;
	if (boot || strcmp(option, "-tape") == 0) {
		if (value == nullptr) {
			log_print("Missing argument for '%s'", option);
			return 1;
		}
		if (cassette_insert(value) && boot)
			cassette_hold_start = 1;
		return 2;
	}
	if (strcmp(option, "-help") == 0) {
		log_print("\t-tape <file>     Insert cassette image");
		log_print("\t-boottape <file> Insert cassette image and boot it");
	}
	return 0;
}

void cassette_init(int *argc, char **argv)
{
	util_scan_options(argc, argv, cassette_option);
}

void cassette_handle_load_leader(void)
{
}

void cassette_handle_save_leader(void)
{
}

#include "io/devices.h"

#include <cstring>

#include "core/log.h"
#include "core/util.h"
#include "io/hdev.h"

int devices_r_patch_enabled = 0;
int devices_debug = 0;

static int devices_option(const char *option, const char *value)
{
	if (strncmp(option, "-H", 2) == 0 && option[2] >= '1' && option[2] <= '4' && option[3] == '\0') {
		if (value == nullptr) {
			log_print("Missing argument for '%s'", option);
			return 1;
		}
		util_strlcpy(hdev_dirs[option[2] - '1'], value, HDEV_PATH_SIZE);
		return 2;
	}
	if (strcmp(option, "-Hpath") == 0) {
		if (value == nullptr) {
			log_print("Missing argument for '%s'", option);
			return 1;
		}
		util_strlcpy(hdev_exe_path, value, HDEV_PATH_SIZE);
		return 2;
	}
	if (strcmp(option, "-hreadonly") == 0) {
		hdev_read_only = 1;
		return 1;
	}
	if (strcmp(option, "-hreadwrite") == 0) {
		hdev_read_only = 0;
		return 1;
	}
	if (strcmp(option, "-devbug") == 0) {
		devices_debug = 1;
		return 1;
	}
	if (strcmp(option, "-help") == 0) {
		for (int i = 1; i <= 4; i++)
			log_print("\t-H%d <path>       Set path for H%d: device", i, i);
		log_print("\t-Hpath <path>    Set path for Atari executables on the H: device");
		log_print("\t-hreadonly       Enable read-only mode for H: device");
		log_print("\t-hreadwrite      Disable read-only mode for H: device");
		log_print("\t-devbug          Debugging messages for H: and P: devices");
	}
	return 0;
}

void devices_init(int *argc, char **argv)
{
	util_scan_options(argc, argv, devices_option);
}

void devices_run_frame(void)
{
}

void devices_update_patches(void)
{
}

int devices_patch_rom_handlers(void)
{
	return 0;
}

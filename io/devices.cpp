/*
 * Ties the H:, P: and E: devices to the emulated machine. Options from the command line land in
 * globals of the H: device, and the frame and memory-map hooks install its handlers and keep them
 * listed while hdev_patch_enabled is set. For E: and P:, the OS's device table is located in
 * memory first, then the address of the matching handler table goes to edev_arm or pdev_patch.
 * Handler results go back to the emulated program through the Y register and the N flag.
 */
#include "io/devices.h"

#include <cstring>

#include "core/cpu.h"
#include "core/log.h"
#include "core/machine.h"
#include "core/memory.h"
#include "core/util.h"
#include "io/binload.h"
#include "io/edev.h"
#include "io/hdev.h"
#include "io/pdev.h"

int devices_r_patch_enabled = 0;
int devices_debug = 0;
int devices_h_entry = 0;

// The result counts the arguments used: 2 for an option with its value, 1 for an option alone, 0
// for one not handled here. -help prints its lines and still gives 0.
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
	if (devices_debug)
		log_print("HHINIT");
	// With empty current directories, relative names start at the top of each unit again.
	memset(hdev_current_dirs, 0, sizeof hdev_current_dirs);
	hdev_close_all();
}

void devices_run_frame(void)
{
	if (hdev_patch_enabled)
		hdev_keep_hatabs_entry();
}

void devices_update_patches(void)
{
	if (hdev_patch_enabled)
		hdev_install();
	else
		hdev_remove();
}

uint16_t devices_handler_entry(unsigned table, int word)
{
	// Handler tables store each address minus 1. Bytes 0x9F 0xF2 make 0xF29F, so the entry is
	// 0xF2A0.
	unsigned at = table + 2 * word;
	return (uint16_t)((mem_ram[at & 0xFFFF] | mem_ram[(at + 1) & 0xFFFF] << 8) + 1);
}

void devices_set_status(int status)
{
	// Bit 7 of the status becomes the N flag: 136 sets it, 1 clears it.
	cpu_reg_y = (uint8_t)status;
	if (status >= 128)
		cpu_reg_p |= 0x80;
	else
		cpu_reg_p &= 0x7F;
}

void devices_log_call(const char *name)
{
	if (devices_debug)
		log_print("%s", name);
}

namespace {

bool holds_device_table(unsigned at)
{
	static const char letters[5] = {'P', 'C', 'E', 'S', 'K'};
	// the OS's own image, not RAM that a program uses while the OS is switched out
	if (mem_attrib[at] != MEM_ATTR_ROM)
		return false;
	// An entry takes three bytes: the letter, then the handler table's address, low byte first.
	for (int i = 0; i < 5; i++)
		if (mem_ram[at + 3 * i] != letters[i])
			return false;
	return true;
}

} // namespace

unsigned devices_os_device_table(void)
{
	unsigned known, first;
	if (machine_type == MACHINE_TYPE_XLXE) {
		known = 0xC42E;
		first = 0xC000;
	} else if (machine_type == MACHINE_TYPE_OSA || machine_type == MACHINE_TYPE_OSB) {
		known = 0xF0E3;
		first = 0xD800;
	} else {
		return 0;
	}
	if (holds_device_table(known))
		return known;
	// an OS of its own making keeps the table elsewhere: look for it
	for (unsigned at = first; at + 15 <= 0x10000; at++) {
		if (at >= 0xD000 && at < 0xD800)
			continue;  // the chips, not the OS
		if (holds_device_table(at))
			return at;
	}
	return 0;
}

int devices_patch_rom_handlers(void)
{
	unsigned table = devices_os_device_table();
	if (table == 0)
		return 0;
	int patched = 0;
	for (int i = 0; i < 5; i++) {
		unsigned at = table + 3 * i;
		unsigned handlers = mem_ram[at + 1] | mem_ram[at + 2] << 8;
		// E: is hooked only while a BASIC program waits to be started; P: does not depend on that.
		if (mem_ram[at] == 'E' && binload_basic_type != BINLOAD_BASIC_NONE) {
			edev_arm(handlers);
			patched = 1;
		} else if (mem_ram[at] == 'P') {
			patched |= pdev_patch(handlers);
		}
	}
	return patched;
}

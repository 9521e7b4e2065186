// The patched OS devices H:, P: and E:: their options, the per-frame HATABS entry and
// the patches that follow every memory-map build and OS patching.
#pragma once

#include <cstdint>

extern int devices_r_patch_enabled;
extern int devices_debug;
// The HATABS entry that holds H: (0: none yet).
extern int devices_h_entry;

void devices_init(int *argc, char **argv);
void devices_run_frame(void);
// Install or remove the H: handler table (after every memory-map build).
void devices_update_patches(void);
// Patch P: and arm the E: injection in the OS's device table: 1 when something was patched.
int devices_patch_rom_handlers(void);
// Where the OS image in memory keeps its device table; 0 when it has none.
unsigned devices_os_device_table(void);
// Entry `word` of an OS handler table: its word plus 1.
uint16_t devices_handler_entry(unsigned table, int word);
// A handler's result: the status in Y, N set for errors.
void devices_set_status(int status);
// The handler's name in the log under -devbug.
void devices_log_call(const char *name);

// The patched OS devices H:, P: and E: and their escapes. Not built yet: the options,
// the per-frame entry and the patch entry points.
#pragma once

extern int devices_r_patch_enabled;
extern int devices_debug;

void devices_init(int *argc, char **argv);
void devices_run_frame(void);
void devices_update_patches(void);
int devices_patch_rom_handlers(void);

// SIO disk drives, the serial bus and the SIO patch. Not built yet: the patch setting,
// the SIOV escape entry and closing the drives.
#pragma once

extern int sio_patch_enabled;

void sio_init(int *argc, char **argv);
void sio_exit(void);
void sio_handle_siov(void);

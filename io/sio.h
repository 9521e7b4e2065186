// SIO disk drives, the serial bus and the SIO patch. Not built yet: the patch setting,
// the activity record, the SIOV escape entry and closing the drives.
#pragma once

extern int sio_patch_enabled;

// disk activity for the on-screen indicator
extern int sio_led_frames;   // drawn frames left to show it
extern int sio_led_drive;    // 1-8
extern int sio_led_writing;  // 1 write, 0 read
extern int sio_led_sector;

void sio_init(int *argc, char **argv);
void sio_exit(void);
void sio_handle_siov(void);

#include "io/sio.h"

int sio_patch_enabled = 1;
int sio_led_frames;
int sio_led_drive;
int sio_led_writing;
int sio_led_sector;

void sio_init(int *, char **)
{
}

void sio_exit(void)
{
}

void sio_handle_siov(void)
{
}

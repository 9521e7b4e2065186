#include "io/sio.h"

int sio_patch_enabled = 1;

void sio_init(int *, char **)
{
}

void sio_exit(void)
{
}

void sio_handle_siov(void)
{
}

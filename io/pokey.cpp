#include "io/pokey.h"

int pokey_new_enabled = 0;
int pokey_stereo = 0;

void pokey_init(int *, char **)
{
}

void pokey_run_scanline(void)
{
}

void pokey_run_frame(void)
{
}

uint8_t pokey_read_register(uint16_t)
{
	return 0xFF;
}

void pokey_write_register(uint16_t, uint8_t)
{
}

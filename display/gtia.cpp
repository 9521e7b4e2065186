#include "display/gtia.h"

uint8_t gtia_consol_table[3] = {0x0F, 0x0F, 0x0F};
int gtia_consol_countdown;

void gtia_init(int *, char **)
{
}

void gtia_frame(void)
{
}

uint8_t gtia_read_register(uint16_t)
{
	return 0x0F;
}

void gtia_write_register(uint16_t, uint8_t)
{
}

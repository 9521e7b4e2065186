#include "io/pia.h"

uint8_t pia_portb = 0xFF;

void pia_init(int *, char **)
{
}

void pia_reset(void)
{
	pia_portb = 0xFF;
}

uint8_t pia_read_register(uint16_t)
{
	return 0xFF;
}

void pia_write_register(uint16_t, uint8_t)
{
}

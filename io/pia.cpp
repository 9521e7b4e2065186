#include "io/pia.h"

uint8_t pia_portb = 0xFF;

void pia_init(int *, char **)
{
}

void pia_reset(void)
{
	pia_portb = 0xFF;
}

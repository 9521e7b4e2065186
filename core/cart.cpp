#include "core/cart.h"

void cart_start(void)
{
}

uint8_t cart_read_d5xx(uint16_t)
{
	return 0xFF;
}

void cart_write_d5xx(uint16_t, uint8_t)
{
}

void cart_switch_bank_8000(uint16_t)
{
}

void cart_switch_bank_9000(uint16_t)
{
}

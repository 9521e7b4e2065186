#include "core/cart.h"

#include "core/state.h"
#include "core/util.h"
#include "io/rtime.h"

int cart_type;
uint8_t *cart_image;
char cart_file_name[UTIL_PATH_MAX];
const int cart_type_kb[43] = {};

int cart_insert(const char *)
{
	return -2;
}

void cart_remove(void)
{
	cart_type = 0;
}

uint32_t cart_checksum(const uint8_t *data, int length)
{
	uint32_t sum = 0;
	for (int i = 0; i < length; i++)
		sum += data[i];
	return sum;
}

int cart_is_5200_type(int)
{
	return 0;
}

static bool is_rtime_address(uint16_t address)
{
	return rtime_enabled && (address == 0xD5B8 || address == 0xD5B9);
}

void cart_start(void)
{
}

uint8_t cart_read_d5xx(uint16_t address)
{
	if (is_rtime_address(address))
		return rtime_read_register();
	return 0xFF;
}

void cart_write_d5xx(uint16_t address, uint8_t value)
{
	if (is_rtime_address(address))
		rtime_write_register(value);
}

void cart_switch_bank_8000(uint16_t)
{
}

void cart_switch_bank_9000(uint16_t)
{
}

void cart_save_state(void)
{
	const int32_t type = 0;
	state_save_ints(&type, 1);
}

void cart_load_state(void)
{
	int32_t type = 0;
	state_load_ints(&type, 1);
	if (type != 0) {
		char name[UTIL_PATH_MAX];
		state_load_fname(name);
	}
}

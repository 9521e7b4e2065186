/*
 * Answers a clock cartridge's single port, over which a register number and then two nibbles
 * travel in turn. rtime_state is shared by reads and writes, so a program must first write the
 * register number and then transfer the high nibble before the low one. The time fields come from
 * the host on reading; values written to them are stored but not read back.
 */
#include "io/rtime.h"

#include <cstring>

#include "core/log.h"
#include "core/util.h"

int rtime_enabled = 1;
int rtime_state = 0;
int rtime_register = 0;
int rtime_high_nibble = 0;
uint8_t rtime_registers[16];

static time_t host_clock(void)
{
	return time(nullptr);
}

time_t (*rtime_clock)(void) = host_clock;

static int rtime_option(const char *option, const char *)
{
	if (strcmp(option, "-rtime") == 0) {
		rtime_enabled = 1;
		return 1;
	}
	if (strcmp(option, "-nortime") == 0) {
		rtime_enabled = 0;
		return 1;
	}
	if (strcmp(option, "-help") == 0) {
		log_print("\t-rtime           Enable R-Time 8 emulation");
		log_print("\t-nortime         Disable R-Time 8 emulation");
	}
	return 0;
}

void rtime_init(int *argc, char **argv)
{
	util_scan_options(argc, argv, rtime_option);
}

static uint8_t bcd(int v)
{
	// Puts the tens in the high nibble: 47 becomes 0x47.
	return (uint8_t)(((v / 10) << 4) | (v % 10));
}

uint8_t rtime_read_clock(int field)
{
	if (field < 0 || field > 6)
		return 0;
	time_t now = rtime_clock();
	struct tm t;
	if (localtime_r(&now, &t) == nullptr)
		return 0;
	switch (field) {
	case 0:
		return bcd(t.tm_sec > 59 ? 59 : t.tm_sec);  // a leap second stays a valid BCD second
	case 1:
		return bcd(t.tm_min);
	case 2:
		return bcd(t.tm_hour);
	case 3:
		return bcd(t.tm_mday);
	case 4:
		return bcd(t.tm_mon + 1);
	case 5:
		// tm_year counts from 1900, so 2024 is 124 and gives 24.
		return bcd(t.tm_year % 100);
	default:
		// The cartridge's week starts with Friday as 1: Friday, tm_wday 5, gives 1 and Sunday, 0,
		// gives 3.
		return bcd((t.tm_wday + 2) % 7 + 1);
	}
}

static uint8_t selected_value(void)
{
	return rtime_register <= 6 ? rtime_read_clock(rtime_register) : rtime_registers[rtime_register];
}

uint8_t rtime_read_register(void)
{
	switch (rtime_state) {
	case 1:
		rtime_state = 2;
		return (uint8_t)(selected_value() >> 4);
	case 2:
		rtime_state = 0;
		return (uint8_t)(selected_value() & 0x0F);
	default:
		// No register has been selected, so the state stays put.
		return 0;
	}
}

void rtime_write_register(uint8_t value)
{
	switch (rtime_state) {
	case 0:
		rtime_register = value & 0x0F;
		rtime_state = 1;
		break;
	case 1:
		rtime_high_nibble = value << 4;
		rtime_state = 2;
		break;
	default:
		// Surplus high bits fall away here: nibble writes 0x35 and 0x07 give 0x357, stored as
		// 0x57.
		rtime_registers[rtime_register] = (uint8_t)((rtime_high_nibble | (value & 0x0F)) & 0xFF);
		rtime_state = 0;
		break;
	}
}

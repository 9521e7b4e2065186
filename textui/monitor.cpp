#include "textui/monitor.h"

uint16_t monitor_break_addr = 0xD000;
int monitor_break_line = 999;
uint8_t monitor_break_step;
uint8_t monitor_break_ret;
uint8_t monitor_break_brk;
int monitor_ret_nesting;

int monitor_run(void)
{
	return 0;
}

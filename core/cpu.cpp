#include "core/cpu.h"

#include "core/memory.h"
#include "display/antic.h"

uint8_t cpu_reg_a, cpu_reg_x, cpu_reg_y, cpu_reg_s = 0xFF, cpu_reg_p = 0x34;
uint16_t cpu_reg_pc;
uint8_t cpu_flag_n, cpu_flag_v, cpu_flag_z, cpu_flag_c;
int cpu_irq;

void cpu_run(int limit)
{
	// no instruction set yet: the slice simply passes
	antic_xpos_limit = limit;
	if (antic_xpos < limit)
		antic_xpos = limit;
}

void cpu_nmi(void)
{
}

void cpu_reset(void)
{
	cpu_reg_p = 0x34;
	cpu_flag_n = 0x34;
	cpu_flag_z = 2;
	cpu_flag_v = 0;
	cpu_flag_c = 0;
	cpu_reg_s = 0xFF;
	cpu_reg_pc = (uint16_t)(mem_ram[0xFFFC] | mem_ram[0xFFFD] << 8);
	cpu_irq = 0;
}

void cpu_pack_status(void)
{
	cpu_reg_p = (uint8_t)((cpu_flag_n & 0x80) + (cpu_flag_v ? 0x40 : 0) + (cpu_reg_p & 0x3C) +
	                      (cpu_flag_z == 0 ? 2 : 0) + cpu_flag_c);
}

void cpu_unpack_status(void)
{
	cpu_flag_n = cpu_reg_p;
	cpu_flag_v = cpu_reg_p & 0x40;
	cpu_flag_z = ~cpu_reg_p & 2;
	cpu_flag_c = cpu_reg_p & 1;
}

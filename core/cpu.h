// The 6502 processor. Not built yet: registers, reset and NMI entry only.
#pragma once

#include <cstdint>

extern uint8_t cpu_reg_a, cpu_reg_x, cpu_reg_y, cpu_reg_s, cpu_reg_p;
extern uint16_t cpu_reg_pc;
extern uint8_t cpu_flag_n, cpu_flag_v, cpu_flag_z, cpu_flag_c;
extern int cpu_irq;

void cpu_run(int limit);
void cpu_nmi(void);
void cpu_reset(void);
void cpu_pack_status(void);
void cpu_unpack_status(void);

// The processor's section of a state file; the memory section sits inside it.
void cpu_save_state(int with_roms);
void cpu_load_state(int with_roms);

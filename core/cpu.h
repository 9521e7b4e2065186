// The 6502 processor: registers, the slice loop with interrupts and monitor hooks,
// the histories and the crash record.
#pragma once

#include <cstdint>

// Registers; valid whenever cpu_run is not executing. Between runs N, V, Z and C live
// in the flag bytes: cpu_pack_status before reading cpu_reg_p as a whole,
// cpu_unpack_status after changing N, V, Z or C in it.
extern uint8_t cpu_reg_a, cpu_reg_x, cpu_reg_y, cpu_reg_s, cpu_reg_p;
extern uint16_t cpu_reg_pc;
extern uint8_t cpu_flag_n;  // last result for N (bit 7)
extern uint8_t cpu_flag_z;  // last result for Z (Z set when 0)
extern uint8_t cpu_flag_v;  // nonzero: V set
extern uint8_t cpu_flag_c;  // 0 or 1
extern uint8_t cpu_irq;     // the IRQ line; nonzero while a source is asserted

// Run once by the next RTS, then cleared.
typedef void (*CpuRtsHook)(void);
extern CpuRtsHook cpu_rts_hook;

// Histories for the monitor.
enum { CPU_PC_HISTORY = 64, CPU_JUMP_HISTORY = 16 };
extern uint16_t cpu_pc_history[CPU_PC_HISTORY];
extern int32_t cpu_pc_history_pos[CPU_PC_HISTORY];  // (scan line << 8) + beam
extern int cpu_pc_history_index;
extern uint16_t cpu_jump_history[CPU_JUMP_HISTORY];  // JMP and JSR addresses
extern int cpu_jump_history_index;

// Crash record for the crash dialog (jam opcodes and stray escapes).
extern uint16_t cpu_crash_addr;
extern uint16_t cpu_crash_next_addr;
extern int32_t cpu_crash_code;  // -1: none

extern const int32_t cpu_opcode_cycles[256];

// Execute whole instructions while antic_xpos < limit.
void cpu_run(int limit);
void cpu_nmi(void);
void cpu_reset(void);
void cpu_pack_status(void);
void cpu_unpack_status(void);
void cpu_save_state(uint8_t with_roms);
void cpu_load_state(uint8_t with_roms);

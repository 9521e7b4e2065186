// The processor's section of the state file, with the memory section inside it.
#include "core/cpu.h"

#include "core/memory.h"
#include "core/state.h"

void cpu_save_state(uint8_t with_roms)
{
	// This field order is the format: cpu_load_state must read the same items in the same
	// sequence.
	cpu_pack_status();
	state_save_bytes(&cpu_reg_a, 1);
	state_save_bytes(&cpu_reg_p, 1);
	state_save_bytes(&cpu_reg_s, 1);
	state_save_bytes(&cpu_reg_x, 1);
	state_save_bytes(&cpu_reg_y, 1);
	state_save_bytes(&cpu_irq, 1);
	mem_save_state(with_roms);
	state_save_words(&cpu_reg_pc, 1);
}

void cpu_load_state(uint8_t with_roms)
{
	state_load_bytes(&cpu_reg_a, 1);
	state_load_bytes(&cpu_reg_p, 1);
	// Needs cpu_reg_p already loaded: the flag bytes are rebuilt from it, and would otherwise keep
	// the flags from before the load.
	cpu_unpack_status();
	state_load_bytes(&cpu_reg_s, 1);
	state_load_bytes(&cpu_reg_x, 1);
	state_load_bytes(&cpu_reg_y, 1);
	state_load_bytes(&cpu_irq, 1);
	mem_load_state(with_roms);
	state_load_words(&cpu_reg_pc, 1);
}

// Weak stand-ins for entry points of units that are not built yet, so that the library
// links while they are missing. A unit's own definition replaces its stand-in at link
// time; delete each one here when its unit lands.
#include <cstdint>

#include "core/cpu.h"
#include "core/memory.h"
#include "core/state.h"
#include "display/gtia.h"
#include "display/palette.h"
#include "io/input.h"
#include "io/sio.h"

#define STANDIN __attribute__((weak))

STANDIN uint8_t gtia_trig[4] = {1, 1, 1, 1};
STANDIN uint8_t gtia_trig_latch[4] = {1, 1, 1, 1};
STANDIN uint8_t gtia_gractl;

STANDIN void sio_set_tape_motor(int) {}
STANDIN void sio_set_command_line(int) {}
STANDIN void input_select_multijoy_port(int) {}
STANDIN void palette_set_tv_mode(int) {}

// The processor's section as the processor keeps it: registers, the memory section, PC.
STANDIN void cpu_save_state(int with_roms)
{
	cpu_pack_status();
	const uint8_t regs[6] = {cpu_reg_a, cpu_reg_p, cpu_reg_s, cpu_reg_x, cpu_reg_y, (uint8_t)cpu_irq};
	state_save_bytes(regs, 6);
	mem_save_state(with_roms);
	state_save_words(&cpu_reg_pc, 1);
}

STANDIN void cpu_load_state(int with_roms)
{
	uint8_t regs[6] = {cpu_reg_a, cpu_reg_p, cpu_reg_s, cpu_reg_x, cpu_reg_y, (uint8_t)cpu_irq};
	state_load_bytes(regs, 6);
	cpu_reg_a = regs[0];
	cpu_reg_p = regs[1];
	cpu_unpack_status();
	cpu_reg_s = regs[2];
	cpu_reg_x = regs[3];
	cpu_reg_y = regs[4];
	cpu_irq = regs[5];
	mem_load_state(with_roms);
	state_load_words(&cpu_reg_pc, 1);
}

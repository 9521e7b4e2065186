/*
 * Plants two-byte escapes in emulated memory and runs the host handler when the processor reaches
 * one. Two tables indexed by the code byte link planting to dispatch. A code has one address at a
 * time, so planting it elsewhere turns the earlier spot into a crash.
 */
#include "core/escape.h"

#include "core/cpu.h"
#include "core/memory.h"
#include "textui/ui.h"

uint16_t esc_addresses[256];
EscapeHook esc_handlers[256];

static void plant(uint16_t address, uint8_t opcode, uint8_t code, EscapeHook hook)
{
	mem_ram[address] = opcode;
	mem_ram[(uint16_t)(address + 1)] = code;
	esc_addresses[code] = address;
	esc_handlers[code] = hook;
}

void esc_add(uint16_t address, uint8_t code, EscapeHook hook)
{
	plant(address, ESC_OPCODE_ESCAPE, code, hook);
}

void esc_add_with_rts(uint16_t address, uint8_t code, EscapeHook hook)
{
	plant(address, ESC_OPCODE_ESCAPE, code, hook);
	mem_ram[(uint16_t)(address + 2)] = 0x60;
}

void esc_add_escrts(uint16_t address, uint8_t code, EscapeHook hook)
{
	plant(address, ESC_OPCODE_ESCRTS, code, hook);
}

void esc_remove(uint8_t code)
{
	esc_handlers[code] = nullptr;
}

void esc_clear_all(void)
{
	for (EscapeHook &h : esc_handlers)
		h = nullptr;
}

int esc_dispatch(uint8_t code)
{
	uint16_t pc = cpu_reg_pc;
	// The PC is already past both bytes: 0xE45B gives 0xE459, the address that was planted.
	uint16_t at = (uint16_t)(pc - 2);
	if (esc_addresses[code] == at && esc_handlers[code] != nullptr) {
		esc_handlers[code]();
		return 1;
	}
	// an escape anywhere else is a crash like a jam opcode
	cpu_reg_pc = at;
	cpu_crash_addr = at;
	cpu_crash_next_addr = pc;
	cpu_crash_code = mem_ram[at];
	ui_run();
	return 0;
}

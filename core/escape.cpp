#include "core/escape.h"

#include "core/memory.h"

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
	plant(address, 0xF2, code, hook);
}

void esc_add_with_rts(uint16_t address, uint8_t code, EscapeHook hook)
{
	plant(address, 0xF2, code, hook);
	mem_ram[(uint16_t)(address + 2)] = 0x60;
}

void esc_add_escrts(uint16_t address, uint8_t code, EscapeHook hook)
{
	plant(address, 0xD2, code, hook);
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

void esc_dispatch(uint8_t)
{
}

// Escape hooks: host code bound to escape opcodes planted in emulated memory.
// Not built yet: the table and its registration only.
#pragma once

#include <cstdint>

typedef void (*EscapeHook)(void);

extern uint16_t esc_addresses[256];
extern EscapeHook esc_handlers[256];

void esc_add(uint16_t address, uint8_t code, EscapeHook hook);
void esc_add_with_rts(uint16_t address, uint8_t code, EscapeHook hook);
void esc_add_escrts(uint16_t address, uint8_t code, EscapeHook hook);
void esc_remove(uint8_t code);
void esc_clear_all(void);
void esc_dispatch(uint8_t code);

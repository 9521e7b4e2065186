// Escape hooks: host code bound to escape opcodes planted in emulated memory.
#pragma once

#include <cstdint>

// Two jam codes that no 6502 program uses, each followed by the escape code byte.
enum { ESC_OPCODE_ESCAPE = 0xF2, ESC_OPCODE_ESCRTS = 0xD2 };

typedef void (*EscapeHook)(void);

extern uint16_t esc_addresses[256];  // where each code was planted
extern EscapeHook esc_handlers[256];  // null: none

// Planting writes mem_ram directly, ROM or not, and does not check that the code is free.
void esc_add(uint16_t address, uint8_t code, EscapeHook hook);          // ESCAPE code
void esc_add_with_rts(uint16_t address, uint8_t code, EscapeHook hook); // ESCAPE code RTS
void esc_add_escrts(uint16_t address, uint8_t code, EscapeHook hook);   // ESCRTS code
void esc_remove(uint8_t code);  // the bytes in memory stay
void esc_clear_all(void);       // handlers only; the addresses stay
// Called by the processor with cpu_reg_pc past the code byte. Runs the handler when
// the escape sits where its code was planted, else takes the crash path; returns 1
// when a handler ran, 0 after a crash.
int esc_dispatch(uint8_t code);

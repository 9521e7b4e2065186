// A bare processor on 64 KB of RAM, for the processor's tests and benchmark.
#pragma once

#include <cstdint>
#include <vector>

namespace fixture {

// All RAM (zeroed, no ROM or hardware), an undrawn line at cycle 0, no breakpoints,
// no interrupt, no escape handlers, registers as after a reset with PC = pc.
void cpu_flat_machine(uint16_t pc = 0x0200);
// Bytes into mem_ram from address on.
void cpu_poke(uint16_t address, const std::vector<uint8_t> &bytes);
// Run exactly one instruction (and any interrupt it takes); returns its cycles.
int cpu_step(void);
// The status register as a whole, packed from the flag bytes.
uint8_t cpu_status(void);
void cpu_set_status(uint8_t p);

// Runs the functional-test image from 0x0400 until the program loops on one
// instruction; returns that address and adds the cycles run to *cycles.
uint16_t cpu_run_functional_test(const std::vector<uint8_t> &image, long long *cycles);

} // namespace fixture

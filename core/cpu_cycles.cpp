// Base cycles per opcode, added before the handler runs.
#include "core/cpu.h"

const int32_t cpu_opcode_cycles[256] = {
#include "core/cpu_cycles.inc"
};

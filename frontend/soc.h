// The device's processor clock and memory refresh, set through the system-on-chip's registers.
#pragma once

#include <cstdint>

#define SOC_CLOCK_BASE 0x10000000u
#define SOC_CLOCK_SIZE 0x80u
#define SOC_MEMCTL_BASE 0x13010000u
#define SOC_MEMCTL_SIZE 0x90u
#define SOC_DEFAULT_MHZ 336

extern int soc_cpu_mhz;

void soc_map_registers(void);
void soc_set_cpu_mhz(int mhz);
void soc_apply_cpu_mhz(int mhz);
void soc_set_clock(uint32_t hz);
void soc_restore(void);

// What the host platform layer recorded, for tests.
#pragma once

#include <cstdint>
#include <vector>

struct HostRegisterBlock {
	uint32_t phys = 0;
	std::vector<uint8_t> memory;
	bool unmapped = false;
};

struct HostRegisterWrite {
	uint32_t address;  // physical
	int bits;
	uint32_t value;
};

extern std::vector<HostRegisterBlock> platform_host_blocks;
extern std::vector<int> platform_host_mixer_writes;
extern std::vector<HostRegisterWrite> platform_host_register_writes;

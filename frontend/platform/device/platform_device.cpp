// The handheld: registers through /dev/mem, the OSS mixer, console key numbers as they come.
#include "frontend/platform/platform.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {
int mem_fd = -1;
const unsigned long MIXER_WRITE_VOLUME = 0xC0044D00UL;
}

volatile uint8_t *platform_map_registers(uint32_t phys, size_t len)
{
	// One descriptor serves all mappings: it is opened by the first call and kept for the later
	// ones.
	if (mem_fd < 0)
		mem_fd = open("/dev/mem", O_RDWR | O_SYNC);
	if (mem_fd < 0)
		return nullptr;
	// mmap needs phys to be a multiple of the page size. O_SYNC and MAP_SHARED let the stores
	// reach the registers themselves.
	void *p = mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_SHARED, mem_fd, (off_t)phys);
	return p == MAP_FAILED ? nullptr : static_cast<volatile uint8_t *>(p);
}

void platform_unmap_registers(volatile uint8_t *block, size_t len)
{
	if (block != nullptr)
		munmap(const_cast<uint8_t *>(block), len);
}

// Existing mappings outlive the descriptor, so they are unmapped separately. The reset to -1 lets
// a later mapping open it again.
void platform_close_registers(void)
{
	if (mem_fd >= 0)
		close(mem_fd);
	mem_fd = -1;
}

void platform_write_register(volatile uint8_t *block, uint32_t offset, int bits, uint32_t value)
{
	// Each value is stored in one access of its own width; any width other than 32 is stored as 16
	// bits.
	if (bits == 32)
		*reinterpret_cast<volatile uint32_t *>(block + offset) = value;
	else
		*reinterpret_cast<volatile uint16_t *>(block + offset) = (uint16_t)value;
}

bool platform_write_mixer_volume(int value)
{
	int fd = open("/dev/mixer", O_WRONLY);
	if (fd < 0)
		return false;
	bool ok = ioctl(fd, MIXER_WRITE_VOLUME, &value) == 0;
	close(fd);
	return ok;
}

int platform_key_number(int scancode)
{
	return scancode;
}

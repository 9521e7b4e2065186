#include "display/antic.h"

#include <cstring>

#include "core/cpu.h"
#include "core/log.h"
#include "core/util.h"
#include "core/machine.h"
#include "io/pokey.h"

// the beam shared with the processor
namespace {
// one-to-one until the DMA cycle maps take over
struct IdentityMap {
	int cycles[ANTIC_LINE_CYCLES + 9];
	constexpr IdentityMap() : cycles()
	{
		for (int i = 0; i < ANTIC_LINE_CYCLES + 9; i++)
			cycles[i] = i;
	}
};
constexpr IdentityMap identity_map;
} // namespace
int antic_xpos;
int antic_xpos_limit;
int antic_ypos;
int antic_drawn_x = ANTIC_NO_LINE;
const int *antic_cpu2antic_map = identity_map.cycles;
const int *antic_antic2cpu_map = identity_map.cycles;
int antic_wsync_halt;
int antic_wsync_delayed;
std::atomic<int> antic_xpos_published;
uint8_t antic_nmien;
uint8_t antic_nmist = 0x1F;
int antic_artif_mode;

static int antic_option(const char *option, const char *value)
{
	if (strcmp(option, "-artif") == 0) {
		int mode = value != nullptr ? util_parse_dec(value) : -1;
		if (mode < 0 || mode > 4) {
			log_print("Invalid artifacting mode, using default.");
			mode = 0;
		}
		antic_artif_mode = mode;
		return 2;
	}
	if (strcmp(option, "-help") == 0)
		log_print("\t-artif <num>     Set artifacting mode 0-4 (0 = disable)");
	return 0;
}

void antic_init(int *argc, char **argv)
{
	util_scan_options(argc, argv, antic_option);
}

void antic_reset(void)
{
	antic_nmist = 0x1F;
	antic_nmien = 0;
}

void antic_run_frame(int)
{
	for (antic_ypos = 0; antic_ypos < machine_tv_mode; antic_ypos++) {
		pokey_run_scanline();
		if (antic_ypos == 248) {
			antic_nmist = (uint8_t)((antic_nmist & 0x1F) | 0x40);
			if (antic_nmien & 0x40)
				cpu_nmi();
		}
		cpu_run(ANTIC_LINE_CYCLES);
		antic_xpos -= ANTIC_LINE_CYCLES;
	}
}

uint8_t antic_read_register(uint16_t address)
{
	switch (address & 0x0F) {
	case 0x0B:
		return (uint8_t)(antic_ypos >> 1);
	case 0x0F:
		return antic_nmist;
	default:
		return 0xFF;
	}
}

void antic_write_register(uint16_t address, uint8_t value)
{
	switch (address & 0x0F) {
	case 0x0E:
		antic_nmien = value;
		break;
	case 0x0F:
		antic_nmist = 0x1F;
		break;
	default:
		break;
	}
}

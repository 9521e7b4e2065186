/*
 * Sets the core's globals so that ANTIC, GTIA and the processor can run without the machine's own
 * start-up. display_start comes first, because it clears RAM and the registers;
 * display_load_program and poke then lay bytes over that. Both write mem_ram directly, so an
 * address in the hardware range reaches no chip register.
 */
#include "tests/support/display_fixture.h"

#include <cstring>

#include "core/cpu.h"
#include "core/machine.h"
#include "core/memory.h"
#include "display/antic.h"
#include "display/gtia.h"
#include "display/screen.h"

namespace fixture {

void display_start(int tv_mode, int artif_mode)
{
	machine_tv_mode = tv_mode;
	antic_artif_mode = artif_mode;
	char name[] = "test";
	char *argv[] = {name, nullptr};
	int argc = 1;
	screen_init(&argc, argv);
	memset(screen_buffer, 0x55, SCREEN_WIDTH * SCREEN_HEIGHT);
	memset(mem_ram, 0, sizeof mem_ram);
	memset(mem_attrib, MEM_ATTR_RAM, sizeof mem_attrib);
	// Has to follow the fill of the whole map, which would turn these 0x800 bytes back into RAM.
	memset(&mem_attrib[0xD000], MEM_ATTR_HARDWARE, 0x800);
	antic_xe_bank = nullptr;
	antic_init(&argc, argv);
	gtia_init(&argc, argv);
	antic_reset();
	antic_xpos = 0;
	antic_ypos = 0;
	antic_drawn_x = ANTIC_NO_LINE;
	antic_wsync_halt = antic_wsync_delayed = 0;
	antic_dlist = 0;
	antic_write_register(0x01, 0);
	antic_write_register(0x04, 0);
	antic_write_register(0x05, 0);
	antic_write_register(0x07, 0);
	antic_write_register(0x09, 0);
	for (int n = 0; n < 4; n++)
		gtia_trig[n] = gtia_trig_latch[n] = 1;
	// JMP 0x0600, a jump to itself.
	poke(0x0600, {0x4C, 0x00, 0x06});
	cpu_reset();
	cpu_reg_pc = 0x0600;
	cpu_reg_p = 0x34;
	cpu_irq = 0;
}

void display_load_program(const std::vector<unsigned char> &code, uint16_t address)
{
	// The cast wraps the address, so a byte after 0xFFFF goes to 0x0000.
	for (size_t i = 0; i < code.size(); i++)
		mem_ram[(uint16_t)(address + i)] = code[i];
	cpu_reg_pc = address;
	cpu_reg_p = 0x34;
}

void poke(uint16_t address, std::initializer_list<uint8_t> bytes)
{
	for (uint8_t b : bytes)
		mem_ram[address++] = b;
}

void poke(uint16_t address, const std::vector<uint8_t> &bytes)
{
	for (uint8_t b : bytes)
		mem_ram[address++] = b;
}

} // namespace fixture

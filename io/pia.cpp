/*
 * Emulates two parallel ports behind a four-register window. Bit 2 of each control register
 * decides whether an access to its port reaches the output latch or the direction register. Writes
 * also act on the rest of the machine: port A selects a MultiJoy4 stick, port B drives the XL/XE
 * memory map, and bit 3 of the control registers switches the tape motor and the command line.
 */
#include "io/pia.h"

#include "core/machine.h"
#include "core/memory.h"
#include "core/state.h"
#include "io/input.h"
#include "io/sio.h"

uint8_t pia_porta = 0xFF;
uint8_t pia_portb = 0xFF;
uint8_t pia_porta_mask = 0xFF;
uint8_t pia_portb_mask = 0xFF;
uint8_t pia_pactl = 0x3F;
uint8_t pia_pbctl = 0x3F;
uint8_t pia_porta_input = 0xFF;
uint8_t pia_portb_input = 0xFF;

void pia_init(int *, char **)
{
	pia_porta = pia_portb = 0xFF;
	pia_porta_mask = pia_portb_mask = 0xFF;
	pia_pactl = pia_pbctl = 0x3F;
	pia_porta_input = pia_portb_input = 0xFF;
}

uint8_t pia_portb_effective(void)
{
	return (uint8_t)(pia_portb | pia_portb_mask);
}

void pia_reset(void)
{
	pia_porta = 0xFF;
	// The memory code needs the old effective value, so the latch may change only after this call.
	if (machine_type == MACHINE_TYPE_XLXE)
		mem_handle_portb(0xFF, pia_portb_effective());
	pia_portb = 0xFF;
}

uint8_t pia_read_register(uint16_t address)
{
	switch (address & 3) {
	case 0:
		// Input lines have mask 1 and float high until a device pulls them low: mask 0xF0, latch
		// 0x05 and input 0xFE give 0xF5 & 0xFE = 0xF4.
		if (pia_pactl & 0x04)
			return (uint8_t)((pia_porta_mask | pia_porta) & pia_porta_input);
		return (uint8_t)~pia_porta_mask;
	case 1:
		if ((pia_pbctl & 0x04) == 0)
			return (uint8_t)~pia_portb_mask;
		// on the XL/XE the port B lines carry the memory control, not joysticks
		if (machine_type == MACHINE_TYPE_XLXE)
			return pia_portb_effective();
		return (uint8_t)(pia_portb_effective() & pia_portb_input);
	case 2:
		return (uint8_t)(pia_pactl & 0x3F);
	default:
		return (uint8_t)(pia_pbctl & 0x3F);
	}
}

void pia_write_register(uint16_t address, uint8_t value)
{
	switch (address & 3) {
	case 0:
		if (pia_pactl & 0x04)
			pia_porta = value;
		else
			pia_porta_mask = (uint8_t)~value;
		// Latch and direction writes can both change the upper lines, so both pass the new level;
		// input lines count as 1.
		input_select_multijoy_port((pia_porta_mask | pia_porta) >> 4);
		break;
	case 1:
		if (machine_type == MACHINE_TYPE_XLXE) {
			// the memory follows the port's effective value before the register changes
			uint8_t old = pia_portb_effective();
			if (pia_pbctl & 0x04) {
				mem_handle_portb((uint8_t)(value | pia_portb_mask), old);
				pia_portb = value;
			} else {
				// The stored mask is the complement of the value, so writing 0xFF makes all lines
				// outputs and the memory sees the bare latch.
				mem_handle_portb((uint8_t)(~value | pia_portb), old);
				pia_portb_mask = (uint8_t)~value;
			}
		} else if (pia_pbctl & 0x04)
			pia_portb = value;
		else
			pia_portb_mask = (uint8_t)~value;
		break;
	case 2:
		// Only a change of bit 3 is passed on, so rewriting the same control value does not
		// restart or stop the motor.
		if ((value ^ pia_pactl) & 0x08)
			sio_set_tape_motor((value & 0x08) == 0);
		pia_pactl = value;
		break;
	default:
		if ((value ^ pia_pbctl) & 0x08)
			sio_set_command_line((value & 0x08) == 0);
		pia_pbctl = value;
		break;
	}
}

namespace {

// 320 KB memory kind in the state file
enum { KIND_OTHER = 0, KIND_RAMBO = 1, KIND_COMPY_SHOP = 2 };

} // namespace

void pia_save_state(void)
{
	uint8_t regs[4] = {pia_pactl, pia_pbctl, pia_porta, pia_portb};
	// The two 320 KB kinds are told apart by machine_ram_kb, 320 or 321.
	int32_t kind = machine_ram_kb == 320 ? KIND_RAMBO : machine_ram_kb == 321 ? KIND_COMPY_SHOP : KIND_OTHER;
	int32_t ints[4] = {mem_xe_bank, mem_selftest_enabled, kind, mem_cart_a0bf_enabled};
	uint8_t masks[2] = {pia_porta_mask, pia_portb_mask};
	state_save_bytes(regs, 4);
	state_save_ints(ints, 4);
	state_save_bytes(masks, 2);
}

void pia_load_state(void)
{
	uint8_t regs[4] = {pia_pactl, pia_pbctl, pia_porta, pia_portb};
	int32_t ints[4] = {mem_xe_bank, mem_selftest_enabled, 0, mem_cart_a0bf_enabled};
	uint8_t masks[2] = {pia_porta_mask, pia_portb_mask};
	state_load_bytes(regs, 4);
	state_load_ints(ints, 4);
	state_load_bytes(masks, 2);
	if (!state_reading())
		return;

	// the bank is an index into extended RAM: it must name a slot that exists
	int slots = mem_ext_slots(machine_ram_kb);
	// Without extended RAM there are no slots, yet bank 0 must still pass.
	if (ints[0] < 0 || ints[0] >= (slots > 0 ? slots : 1)) {
		state_report_invalid("extended RAM bank", ints[0]);
		return;
	}
	if (ints[1] != 0 && ints[1] != 1) {
		state_report_invalid("self-test flag", ints[1]);
		return;
	}
	if (ints[2] < KIND_OTHER || ints[2] > KIND_COMPY_SHOP) {
		state_report_invalid("memory kind", ints[2]);
		return;
	}
	if (ints[3] != 0 && ints[3] != 1) {
		state_report_invalid("cartridge flag", ints[3]);
		return;
	}

	pia_pactl = regs[0];
	pia_pbctl = regs[1];
	pia_porta = regs[2];
	pia_portb = regs[3];
	mem_xe_bank = ints[0];
	mem_selftest_enabled = ints[1];
	// Both kinds have the same size, so a machine set up as 321 can switch to 320 without a change
	// of capacity.
	if (ints[2] == KIND_RAMBO && machine_type == MACHINE_TYPE_XLXE && machine_ram_kb == 321)
		machine_ram_kb = 320;
	mem_cart_a0bf_enabled = ints[3];
	pia_porta_mask = masks[0];
	pia_portb_mask = masks[1];
	// Runs last, once the port, masks and bank all hold their restored values.
	mem_portb_restored();
}

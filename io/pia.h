// The PIA at D300-D3FF: two ports with direction registers and two control registers.
// Port A: joysticks 0 and 1 (and the MultiJoy4 choice); port B: joysticks 2 and 3 on the
// 400/800, memory banking on the XL/XE. PACTL bit 3 drives the tape motor, PBCTL bit 3
// the serial bus command line (both active low). The four registers repeat through the page.
#pragma once

#include <cstdint>

extern uint8_t pia_porta;        // output latches
extern uint8_t pia_portb;
extern uint8_t pia_porta_mask;   // direction registers, complemented: 1 = input line
extern uint8_t pia_portb_mask;
extern uint8_t pia_pactl;        // as last written
extern uint8_t pia_pbctl;
extern uint8_t pia_porta_input;  // levels on the lines, set by the input devices (0 = active)
extern uint8_t pia_portb_input;

void pia_init(int *argc, char **argv);
void pia_reset(void);
uint8_t pia_read_register(uint16_t address);
void pia_write_register(uint16_t address, uint8_t value);
// What port B presents: the latch on output lines, 1 on input lines.
uint8_t pia_portb_effective(void);
void pia_save_state(void);
void pia_load_state(void);

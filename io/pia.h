// The PIA: joystick ports, PORTB banking and the peripheral control lines.
// Not built yet: PORTB, reset and the register entry points.
#pragma once

#include <cstdint>

extern uint8_t pia_portb;
extern uint8_t pia_porta_input;  // stick lines 0 and 1 (0 = active)
extern uint8_t pia_portb_input;  // stick lines 2 and 3

void pia_init(int *argc, char **argv);
void pia_reset(void);
uint8_t pia_read_register(uint16_t address);
void pia_write_register(uint16_t address, uint8_t value);

// The PIA: joystick ports, PORTB banking and the peripheral control lines.
// Not built yet: PORTB, reset and the register entry points.
#pragma once

#include <cstdint>

extern uint8_t pia_portb;

void pia_init(int *argc, char **argv);
void pia_reset(void);
uint8_t pia_read_register(uint16_t address);
void pia_write_register(uint16_t address, uint8_t value);

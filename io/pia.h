// The PIA: joystick ports, PORTB banking and the peripheral control lines.
// Not built yet: PORTB and reset only.
#pragma once

#include <cstdint>

extern uint8_t pia_portb;

void pia_init(int *argc, char **argv);
void pia_reset(void);

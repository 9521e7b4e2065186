// GTIA: colours, players and missiles, collisions, console keys and triggers.
// Not built yet: the console keys held after a cold start and the register entry points.
#pragma once

#include <cstdint>

extern uint8_t gtia_consol_table[3];
extern int gtia_consol_countdown;
extern uint8_t gtia_trig[4];  // TRIG0-3 inputs, 1 = not pressed
extern int gtia_speaker;      // 1 when the last CONSOL write had bit 3 clear

void gtia_init(int *argc, char **argv);
void gtia_frame(void);
uint8_t gtia_read_register(uint16_t address);
void gtia_write_register(uint16_t address, uint8_t value);

extern uint8_t gtia_trig[4];        // TRIG0-3 inputs, 1 = not pressed (TRIG3: cartridge present on the XL/XE)
extern uint8_t gtia_trig_latch[4];  // 1 = no press latched
extern uint8_t gtia_gractl;

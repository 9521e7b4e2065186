// GTIA: colours, players and missiles, collisions, console keys and triggers.
// Not built yet: the console keys held after a cold start.
#pragma once

#include <cstdint>

extern uint8_t gtia_consol_table[3];
extern int gtia_consol_countdown;

void gtia_init(int *argc, char **argv);
void gtia_frame(void);

// ANTIC: display DMA, the display list and the beam. Not built yet: the beam, NMI
// registers and a frame that runs the processor line by line without DMA or drawing.
#pragma once

#include <cstdint>

#define ANTIC_NO_LINE (-999)
#define ANTIC_LINE_CYCLES 114

extern int antic_xpos;        // processor cycle within the scan line
extern int antic_xpos_limit;  // where the current slice of processor time ends
extern int antic_ypos;        // scan line
extern int antic_drawn_x;     // ANTIC_NO_LINE outside a drawn line

extern int antic_artif_mode;   // "-artif", 0 to 4
extern uint8_t antic_nmien;
extern uint8_t antic_nmist;

void antic_init(int *argc, char **argv);
void antic_reset(void);
void antic_run_frame(int draw);
uint8_t antic_read_register(uint16_t address);
void antic_write_register(uint16_t address, uint8_t value);

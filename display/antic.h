// ANTIC: display DMA, the display list and the beam. Not built yet: the beam, NMI
// registers and a frame that runs the processor line by line without DMA or drawing.
#pragma once

#include <atomic>
#include <cstdint>

#define ANTIC_NO_LINE (-999)
#define ANTIC_LINE_CYCLES 114

// The beam shared with the processor. cpu_run keeps antic_xpos in a local and
// stores it before every hardware access, so the chips see the end of the current
// instruction; a WSYNC or DMACTL write may move antic_xpos and antic_xpos_limit.
extern int antic_xpos;                   // processor cycle within the scan line
extern int antic_xpos_limit;             // where the current slice of processor time ends
extern int antic_ypos;                   // scan line
extern int antic_drawn_x;                // ANTIC_NO_LINE outside a drawn line
extern const int *antic_cpu2antic_map;   // current line: processor cycle -> ANTIC cycle (123 entries)
extern const int *antic_antic2cpu_map;   // current line: ANTIC cycle -> processor cycles before it
extern int antic_wsync_halt;             // the processor waits for the WSYNC point
extern int antic_wsync_delayed;          // that point is one cycle later
// A copy of antic_xpos for the audio thread, stored by the processor at the end of
// every slice and at every hardware access; the main thread alone writes it.
extern std::atomic<int> antic_xpos_published;

extern int antic_artif_mode;   // "-artif", 0 to 4
extern uint8_t antic_nmien;
extern uint8_t antic_nmist;

void antic_init(int *argc, char **argv);
void antic_reset(void);
void antic_run_frame(int draw);
uint8_t antic_read_register(uint16_t address);
void antic_write_register(uint16_t address, uint8_t value);

// Display output: the emulated picture on the device's screen, pacing and overlays.
// Not built yet: the start-up call, the frame hook and a plain flip.
#pragma once

void fe_init_display(int *argc, char **argv);
void fe_display_frame(void);
void fe_frame_hook(void);

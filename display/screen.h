// The emulated screen buffer, screenshots and on-screen indicators.
// Not built yet: the buffer only.
#pragma once

#include <cstdint>

#define SCREEN_WIDTH 400
#define SCREEN_HEIGHT 240

extern uint8_t *screen_buffer;  // SCREEN_HEIGHT rows of SCREEN_WIDTH colour bytes
extern char screen_shot_pattern[4096];  // printf pattern of numbered screenshots
extern int screen_shot_limit;

void screen_init(int *argc, char **argv);
int screen_save_next_screenshot(int interlaced);
void screen_draw_speed(void);
void screen_draw_disk_led(void);

// The emulated screen buffer, screenshots (PCX and PNG) and the on-screen indicators.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/util.h"

#define SCREEN_WIDTH 400
#define SCREEN_HEIGHT 240
#define SCREEN_BUFFER_SIZE (SCREEN_WIDTH * SCREEN_HEIGHT)

extern uint8_t *screen_buffer;  // SCREEN_HEIGHT rows of SCREEN_WIDTH colour bytes

// Screenshots
extern char screen_shot_pattern[UTIL_PATH_MAX];  // printf pattern of numbered screenshots
extern int screen_shot_limit;
extern int screen_shot_counter;         // the last number used
extern int screen_shot_wrapped;

// Indicators
extern const int screen_visible_left;    // 24
extern const int screen_visible_right;   // 360
extern const int screen_visible_height;  // 240
extern int screen_show_disk_led;
extern int screen_show_sector;
extern int screen_show_speed;
extern int screen_speed_percent;
extern int screen_speed_shown;
extern int screen_speed_updated;

void screen_init(int *argc, char **argv);
void screen_store_byte(int address, int value);
void screen_fill(int address, int value, int length);

// 1 when the whole file was written; a failed shot leaves no file behind
int screen_save_screenshot(const char *name, int interlaced);
void screen_save_next_screenshot(int interlaced);
// first and second point at byte 24 of row 0 of one or two screen buffers
int screen_write_png(FILE *file, const uint8_t *first, const uint8_t *second);
int screen_write_pcx(FILE *file, const uint8_t *first, const uint8_t *second);

void screen_draw_disk_led(void);
void screen_draw_speed(void);

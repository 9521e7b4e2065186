#include "display/screen.h"

#include <cstring>

#include "core/log.h"
#include "core/util.h"

uint8_t *screen_buffer;
char screen_shot_pattern[UTIL_PATH_MAX] = "atari%03d.png";
int screen_shot_limit = 1000;

// "#" runs become the number; 0 when the pattern is unusable.
static int convert_pattern(const char *pattern, char *out, int *limit)
{
	size_t n = 0;
	bool seen_run = false;
	*limit = 1;
	for (const char *p = pattern; *p; p++) {
		if (n + 5 >= UTIL_PATH_MAX)
			return 0;
		if (*p == '#') {
			int run = 0;
			while (p[run] == '#')
				run++;
			if (seen_run || run > 9)
				return 0;
			seen_run = true;
			out[n++] = '%';
			out[n++] = '0';
			out[n++] = (char)('0' + run);
			out[n++] = 'd';
			for (int i = 0; i < run; i++)
				*limit *= 10;
			p += run - 1;
		} else if (*p == '%') {
			out[n++] = '%';
			out[n++] = '%';
		} else {
			out[n++] = *p;
		}
	}
	out[n] = '\0';
	return n <= 4085;
}

static int screen_option(const char *option, const char *value)
{
	if (strcmp(option, "-screenshots") == 0) {
		char converted[UTIL_PATH_MAX];
		int limit;
		if (value != nullptr && convert_pattern(value, converted, &limit)) {
			util_strlcpy(screen_shot_pattern, converted, sizeof screen_shot_pattern);
			screen_shot_limit = limit;
		} else {
			log_print("Invalid filename pattern for screenshots, using default.");
			util_strlcpy(screen_shot_pattern, "atari%03d.png", sizeof screen_shot_pattern);
			screen_shot_limit = 1000;
		}
		return 2;
	}
	if (strcmp(option, "-help") == 0)
		log_print("\t-screenshots <p> Set filename pattern for screenshots");
	return 0;
}

void screen_init(int *argc, char **argv)
{
	util_scan_options(argc, argv, screen_option);
	// allocated also after "-help": the program goes on running and draws into it
	if (screen_buffer == nullptr)
		screen_buffer = (uint8_t *)util_malloc(SCREEN_WIDTH * SCREEN_HEIGHT);
}

int screen_save_next_screenshot(int)
{
	return 0;
}

void screen_draw_speed(void)
{
}

void screen_draw_disk_led(void)
{
}

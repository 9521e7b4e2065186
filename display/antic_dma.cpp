// DMA cycle maps: every DMA pattern a scan line can have, planned once at start-up
// and turned into lookup tables between processor time and beam time.
#include "display/antic.h"

#include <cstring>

int antic_cpu2antic_maps[ANTIC_MAP_COUNT][ANTIC_MAP_SIZE];
int antic_antic2cpu_maps[ANTIC_MAP_COUNT][ANTIC_MAP_SIZE];

// "M", "D" and "P" are charged by the frame loop itself, so they count as usable.
static inline bool usable(char c)
{
	return c != 'R' && c != 'S' && c != 'F' && c != 'I';
}

void antic_build_cycle_map(int width, int rate_class, int delay, int names, int font, int screen_data,
                           char *plan, int *cpu2antic, int *antic2cpu)
{
	memset(plan, '.', ANTIC_LINE_CYCLES);
	plan[ANTIC_LINE_CYCLES] = '\0';
	plan[0] = 'M';
	plan[1] = 'D';
	for (int c = 2; c <= 5; c++)
		plan[c] = 'P';
	plan[6] = plan[7] = 'D';

	int first = width == 3 ? 13 : width == 2 ? 21 : 29;
	int first_names = first + delay, first_data = first + 2 + delay, first_font = first + 3 + delay;
	int bytes = width == 3 ? 48 : width == 2 ? 40 : 32;
	int step = 2 << rate_class;
	int span = (bytes >> rate_class) * step;
	auto on = [&](int flag, int f, int c) {
		return flag && c >= f && (c - f) % step == 0 && c - f < span;
	};
	bool refresh_due = false;
	for (int c = 0; c <= 108; c++) {
		if (c >= 28 && c <= 60 && (c - 28) % 4 == 0)
			refresh_due = true;
		char fetch = 0;
		if (on(names, first_names, c))
			fetch = 'I';
		if (on(font, first_font, c))
			fetch = 'F';
		if (on(screen_data, first_data, c))
			fetch = 'S';
		if (fetch) {
			plan[c] = fetch;
		} else if (refresh_due && plan[c] == '.') {
			plan[c] = 'R';
			refresh_due = false;
		}
	}

	int count = 0;
	for (int i = 0; i < ANTIC_MAP_SIZE; i++)
		cpu2antic[i] = -1;
	for (int i = 0; i < ANTIC_MAP_SIZE; i++) {
		antic2cpu[i] = count;
		if (i >= ANTIC_LINE_CYCLES || usable(plan[i]))
			cpu2antic[count++] = i;
	}
}

void antic_build_cycle_maps(void)
{
	char plan[ANTIC_LINE_CYCLES + 1];
	int n = 0;
	antic_build_cycle_map(1, 0, 0, 0, 0, 0, plan, antic_cpu2antic_maps[n], antic_antic2cpu_maps[n]);
	n++;
	// blocks of 17 in number order: names and font, font only (both rates), then screen data
	static const struct {
		int rate, names, font, data;
	} BLOCKS[7] = {{0, 1, 1, 0}, {0, 0, 1, 0}, {1, 1, 1, 0}, {1, 0, 1, 0}, {0, 0, 0, 1}, {1, 0, 0, 1}, {2, 0, 0, 1}};
	for (const auto &b : BLOCKS) {
		for (int k = 0; k < 17; k++, n++) {
			int width = k == 0 ? 1 : k <= 8 ? 2 : 3;
			int delay = k == 0 ? 0 : (k - 1) & 7;
			antic_build_cycle_map(width, b.rate, delay, b.names, b.font, b.data, plan,
			                      antic_cpu2antic_maps[n], antic_antic2cpu_maps[n]);
		}
	}
}

void antic_set_maps(int number)
{
	antic_cpu2antic_map = antic_cpu2antic_maps[number];
	antic_antic2cpu_map = antic_antic2cpu_maps[number];
}

// The file browser over a folder of 10,000 games: each key press handled and the screen
// drawn, for entering the folder (listing and sorting), leaving it, and moving through the
// listing a row and a page at a time. Runs in its own folder, where the program's pictures
// are built, with the media layer's dummy drivers.
// Usage: bench_browser [files]. The last line is the slowest key press in milliseconds.
#include <SDL.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "frontend/browser.h"
#include "frontend/draw.h"
#include "frontend/pad.h"
#include "tests/support/machine_fixture.h"

namespace {

struct Timing {
	double worst_ms = 0, total_ms = 0;
	int presses = 0;
	void add(double ms)
	{
		worst_ms = std::max(worst_ms, ms);
		total_ms += ms;
		presses++;
	}
};

char path[BROWSER_PATH_SIZE], folder[BROWSER_PATH_SIZE];

// one press: handled, then the screen drawn as browser_run draws it
double press(uint32_t buttons)
{
	auto start = std::chrono::steady_clock::now();
	browser_press(buttons, path, folder);
	browser_draw();
	return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char **argv)
{
	int files = argc > 1 ? atoi(argv[1]) : 10000;
	if (files < 1)
		files = 1;
	setenv("SDL_VIDEODRIVER", "dummy", 0);
	setenv("SDL_AUDIODRIVER", "dummy", 0);
	std::string here = argv[0];
	here = here.find('/') == std::string::npos ? "." : here.substr(0, here.rfind('/'));
	if (chdir(here.c_str()) != 0 || !fe_init_video()) {
		printf("cannot set up the media layer beside %s\n", argv[0]);
		return 1;
	}
	fixture::TempDir dir;
	for (int i = 0; i < files; i++)
		dir.write("games/game " + std::to_string(i * 7919 % files) + ".atr", "");
	if (chdir(dir.path().c_str()) != 0)
		return 1;

	browser_kind = BROWSER_KIND_PROGRAM;
	browser_cursor = 0;
	snprintf(folder, sizeof folder, "./");
	browser_open(folder);
	browser_draw();
	Timing enter, leave, rows, pages;
	for (int round = 0; round < 10; round++) {
		enter.add(press(PAD_A));  // into "games/": read, shuffle, sort
		for (int i = 0; i < 200; i++)
			rows.add(press(PAD_DOWN));
		for (int i = 0; i < 50; i++)
			pages.add(press(PAD_RIGHT));
		for (int i = 0; i < 50; i++)
			pages.add(press(PAD_LEFT));
		leave.add(press(PAD_X));
	}
	if (browser_count != 1 || enter.presses != 10) {
		printf("the browser did not take the presses as scripted\n");
		return 1;
	}
	printf("%d files (%d listed): entering %.2f ms, leaving %.2f ms, a row %.3f ms, a page %.3f ms on average\n",
	       files, BROWSER_MAX_ENTRIES, enter.total_ms / enter.presses, leave.total_ms / leave.presses,
	       rows.total_ms / rows.presses, pages.total_ms / pages.presses);
	double worst = std::max({enter.worst_ms, leave.worst_ms, rows.worst_ms, pages.worst_ms});
	printf("%.2f ms for the slowest key press\n", worst);
	SDL_Quit();
	return 0;
}

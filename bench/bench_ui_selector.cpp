// The file selector of the built-in menus over a directory of 10,000 files: the time to
// open it (list, stat, sort, first screen) and the time per key moving through it.
// Usage: bench_ui_selector [files]. The last line is the milliseconds per opening.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "textui/ui.h"
#include "tests/support/headless_machine.h"
#include "tests/support/ui_screen.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start)
{
	return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char **argv)
{
	int files = argc > 1 ? atoi(argv[1]) : 10000;
	if (files < 1)
		files = 1;
	fixture::HeadlessMachine machine(fixture::xl_with_free_roms(false));
	fixture::TempDir dir;
	for (int i = 0; i < files; i++)
		dir.write("game " + std::to_string(i * 7919 % files) + ".atr", "");
	ui_driver->init();
	char path[UI_PATH_SIZE];

	const int openings = 10;
	auto start = std::chrono::steady_clock::now();
	for (int i = 0; i < openings; i++) {
		fixture::UiScript script({fixture::ui_key::ESCAPE}, false);
		snprintf(path, sizeof path, "%s/x", dir.path().c_str());
		ui_driver->get_load_filename(path, nullptr, 0);
	}
	double open_ms = seconds_since(start) * 1000 / openings;

	// page right to the end and back, then step down a column
	const int pages = files / 40 + 1;
	fixture::UiScript script({}, false);
	script.press(fixture::ui_key::RIGHT, 2 * pages).press(fixture::ui_key::LEFT, 2 * pages);
	script.press(fixture::ui_key::DOWN, 200).press(fixture::ui_key::ESCAPE);
	int keys = 4 * pages + 201;
	start = std::chrono::steady_clock::now();
	ui_driver->get_load_filename(path, nullptr, 0);
	double key_us = seconds_since(start) * 1e6 / keys;
	if (!script.exact()) {
		printf("the selector did not take the keys as scripted\n");
		return 1;
	}
	printf("%d files: %.0f us per key (%d keys)\n", files, key_us, keys);
	printf("%.1f ms to open the selector on %d files\n", open_ms, files);
	return 0;
}

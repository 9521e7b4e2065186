// The built-in text menus drawn into the emulated screen. Not built yet: the entry point.
#pragma once

void ui_run(void);

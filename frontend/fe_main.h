// The process's spine: start-up, the main loop, the platform exit hook and the exit handler.
#pragma once

// The front end's part of start-up: state, settings, media layer, the "default" game's files.
void fe_start(void);
// Hand the core the front end's operations (start, display, exit, sound pause, frame hook).
void fe_install_frontend(void);
int fe_main_loop(int argc, char **argv);
int fe_exit(int run_monitor);
void fe_at_exit(void);

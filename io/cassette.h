// The cassette recorder. Not built yet: its options, the boot request and the leader escapes.
#pragma once

extern int cassette_hold_start;

void cassette_init(int *argc, char **argv);
int cassette_insert(const char *path);
void cassette_handle_load_leader(void);
void cassette_handle_save_leader(void);

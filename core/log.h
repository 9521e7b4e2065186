// The core's log. On the handheld nothing reads it, so messages are discarded;
// a test build may install a sink to look at them.
#pragma once

void log_print(const char *format, ...) __attribute__((format(printf, 1, 2)));
void log_flush(void);

// Where messages go when a sink is installed (tests); null discards them.
extern void (*log_sink)(const char *line);

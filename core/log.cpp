/*
 * Formats each message into a fixed buffer for the sink, cutting text beyond 8191 characters.
 */
#include "core/log.h"

#include <cstdarg>
#include <cstdio>

void (*log_sink)(const char *line) = nullptr;

void log_print(const char *format, ...)
{
	if (log_sink == nullptr)
		return;
	char line[8192];
	va_list args;
	va_start(args, format);
	vsnprintf(line, sizeof line, format, args);
	va_end(args);
	log_sink(line);
}

void log_flush(void)
{
}

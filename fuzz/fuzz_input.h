// The loaders under fuzzing read files: each input goes to one temporary file, made
// once and removed at exit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace fuzz {

inline char input_path[] = "/tmp/korbelin-fuzz-XXXXXX";

inline void make_input_file()
{
	int fd = mkstemp(input_path);
	if (fd < 0)
		abort();
	close(fd);
	atexit([] { unlink(input_path); });
}

// The input's bytes as the whole file; returns its path.
inline const char *write_input(const uint8_t *data, size_t size)
{
	FILE *f = fopen(input_path, "wb");
	if (f == nullptr)
		abort();
	if (size > 0 && fwrite(data, 1, size, f) != size)
		abort();
	fclose(f);
	return input_path;
}

} // namespace fuzz

// Small shared routines: parsing, paths, trimming, bounded copies, files, allocation.
#pragma once

#include <cstddef>
#include <cstdio>

#define UTIL_PATH_MAX 4096
#define UTIL_TEMP_TEMPLATE "a8XXXXXX"

int util_char_equal_nocase(char a, char b);
void util_str_upper(char *s);
void util_str_lower(char *s);
// -1 for text that is not a valid value (also for values beyond 32-bit signed range)
int util_parse_dec(const char *s);
int util_parse_hex(const char *s);
int util_parse_bool(const char *s);
FILE *util_open_temp_file(char *name, const char *mode);
long util_file_length(FILE *f);
int util_is_directory(const char *path);
int util_file_exists(const char *path);
// Write size bytes to a new file beside path and rename it over path once it is
// complete; 0 on success, else the errno of the failure (path then stays as it was).
// A replaced file keeps its permissions.
int util_replace_file(const char *path, const void *data, size_t size);
void util_chomp(char *s);
// out holds out_size bytes (UTIL_PATH_MAX for the core's path buffers)
void util_join_path(char *out, const char *dir, const char *name, size_t out_size = UTIL_PATH_MAX);
char *util_copy_to_end(char *dst, const char *src);
// dir and file hold dir_size and file_size bytes; either may be null
void util_split_path(const char *path, char *dir, char *file,
                     size_t dir_size = UTIL_PATH_MAX, size_t file_size = UTIL_PATH_MAX);
void *util_realloc(void *p, size_t n);
void *util_malloc(size_t n);
char *util_strdup(const char *s);
void util_trim(char *s);
char *util_strlcpy(char *dst, const char *src, size_t n);

// Option scanning for the unit initialisers. The handler sees each argument from
// index 1 with the next one (null when it is the last) and returns how many it
// consumed: 0 leaves the argument, 1 takes the option, 2 the option and its value.
// Consumed arguments leave the vector and the gap is closed.
typedef int (*UtilOptionHandler)(const char *option, const char *value);
void util_scan_options(int *argc, char **argv, UtilOptionHandler handler);

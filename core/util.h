// Small shared routines: parsing, paths, trimming, bounded copies, files, allocation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <signal.h>
#include <string>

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

// A file written beside its target and renamed over it only once every byte reached the
// disk, so a failed write leaves the old file (or none) and never half a file. A target
// that is a symbolic link is followed (the file it names is replaced, the link stays); a
// replaced file keeps its permissions; an existing file that may not be written is not
// replaced (EACCES).
// A file with other hard links is written into the temporary file too, and only commit
// copies it into the target's own inode, so every name sees the new bytes and a writer that
// gives up or fails leaves the old ones under every name. The part beyond the old end is
// copied first and cut off again when it fails (a full disk), so the old bytes stay whole
// then; a failure while the old bytes are overwritten (an I/O error) is reported and may
// leave a mixture. Where the target's directory takes no new file the temporary file is
// an anonymous one of the system's.
// A pipe or a device is written in place: a failed write there is reported but may leave
// it partly written. A pipe without a reader is refused at once (ENXIO) rather than waited
// for, and a reader that goes away fails the write (EPIPE) instead of ending the process.
class UtilOutputFile {
public:
	explicit UtilOutputFile(const char *path);
	~UtilOutputFile();  // an uncommitted file is removed (one written in place stays)
	UtilOutputFile(const UtilOutputFile &) = delete;
	UtilOutputFile &operator=(const UtilOutputFile &) = delete;

	FILE *stream() const { return file_; }  // null when it could not be made (see error)
	bool write(const void *data, size_t n);
	// Flush, sync, close and rename (or copy) onto the target: 0, else the errno of the
	// first failure.
	int commit();
	int error() const { return error_; }

private:
	void open_in_place();
	bool open_target();
	int copy_back();
	void close_stream();

	std::string target_, temp_;  // temp_ empty: no file of our own to rename or remove
	FILE *file_ = nullptr;
	int target_fd_ = -1;         // the file with other names that commit copies into
	int error_ = 0;
	bool sync_ = true;           // pipes and devices cannot be synced
	bool holds_sigpipe_ = false;
	bool sigpipe_was_pending_ = false;
	sigset_t old_signal_mask_;
};
// size bytes as the whole new content of path, through a UtilOutputFile: 0 or an errno.
int util_replace_file(const char *path, const void *data, size_t size);
void util_chomp(char *s);
// One line of a text file, ended by LF, CR or CR LF (not kept); false at the end of the
// file. Characters after the first max are dropped and set *too_long (when given).
bool util_read_line(FILE *f, std::string &line, size_t max = SIZE_MAX, bool *too_long = nullptr);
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

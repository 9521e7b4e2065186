#include "core/util.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <pthread.h>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/machine.h"

int util_char_equal_nocase(char a, char b)
{
	if (a == b)
		return 1;
	// Upper and lower case differ only in bit 0x20: 'a' (0x61) ^ 'A' (0x41) is 0x20. The letter
	// test below is still needed, since '@' (0x40) and '`' (0x60) differ by the same bit.
	if ((a ^ b) != 0x20)
		return 0;
	char upper = a & ~0x20;
	return upper >= 'A' && upper <= 'Z';
}

void util_str_upper(char *s)
{
	for (; *s; s++)
		if (*s >= 'a' && *s <= 'z')
			*s -= 0x20;
}

void util_str_lower(char *s)
{
	for (; *s; s++)
		if (*s >= 'A' && *s <= 'Z')
			*s += 0x20;
}

static int parse_digits(const char *s, int base)
{
	// Without this test an empty string would pass the loop and count as 0.
	if (*s == '\0')
		return -1;
	int64_t value = 0;
	for (; *s; s++) {
		int digit;
		if (*s >= '0' && *s <= '9')
			digit = *s - '0';
		else if (base == 16 && *s >= 'a' && *s <= 'f')
			digit = *s - 'a' + 10;
		else if (base == 16 && *s >= 'A' && *s <= 'F')
			digit = *s - 'A' + 10;
		else
			return -1;
		// value is at most INT32_MAX before this step, so the 64-bit result cannot overflow before
		// the range test sees it.
		value = value * base + digit;
		if (value > INT32_MAX)
			return -1;
	}
	return (int)value;
}

int util_parse_dec(const char *s)
{
	return parse_digits(s, 10);
}

int util_parse_hex(const char *s)
{
	return parse_digits(s, 16);
}

int util_parse_bool(const char *s)
{
	if (strcmp(s, "0") == 0)
		return 0;
	if (strcmp(s, "1") == 0)
		return 1;
	return -1;
}

FILE *util_open_temp_file(char *name, const char *mode)
{
	// mkstemp replaces the X's in place, so name must be a writable buffer of at least 9 bytes; it
	// holds the real name on return.
	strcpy(name, UTIL_TEMP_TEMPLATE);
	int fd = mkstemp(name);
	if (fd < 0)
		return nullptr;
	FILE *f = fdopen(fd, mode);
	if (f == nullptr) {
		// a name nobody holds open any more is of no use to the caller
		close(fd);
		unlink(name);
	}
	return f;
}

long util_file_length(FILE *f)
{
	// The position stays at the end, so a caller that reads on must seek back first.
	fseek(f, 0, SEEK_END);
	return ftell(f);
}

int util_is_directory(const char *path)
{
	struct stat st;
	if (stat(path, &st) != 0)
		return 0;
	return S_ISDIR(st.st_mode) ? 1 : 0;
}

int util_file_exists(const char *path)
{
	// The test is whether the file opens for reading; one without read permission gives 0.
	FILE *f = fopen(path, "rb");
	if (f == nullptr)
		return 0;
	fclose(f);
	return 1;
}

namespace {

// The file a chain of symbolic links ends at (the path itself when it is none); a loop
// or an unreadable link ends the walk where it stands.
std::string follow_links(const char *path)
{
	namespace fs = std::filesystem;
	fs::path p = path;
	for (int hops = 0; hops < 40; hops++) {
		std::error_code error;
		if (!fs::is_symlink(fs::symlink_status(p, error)))
			break;
		fs::path next = fs::read_symlink(p, error);
		if (error)
			break;
		// A relative link counts from the directory that holds it: /a/b pointing to c leads to
		// /a/c.
		p = next.is_absolute() ? next : p.parent_path() / next;
	}
	return p.string();
}

} // namespace

UtilOutputFile::UtilOutputFile(const char *path) : target_(follow_links(path))
{
	// The rename would replace a file that may not be written: one this process may not
	// write, or one its owner has write-protected (a process that may write anything, as
	// root on the device, would otherwise replace it).
	struct stat old;
	bool exists = stat(path, &old) == 0;
	// written in place through the name as given: the kernel also follows the links that
	// name no file of their own (/dev/stdout, a descriptor's pipe)
	bool in_place = exists && !S_ISREG(old.st_mode);
	// a rename would split the other names off: the bytes are copied into the file instead
	bool shared = exists && !in_place && old.st_nlink > 1;
	if (in_place)
		target_ = path;
	if (exists && !(old.st_mode & S_IWUSR))
		error_ = EACCES;
	else if (exists && faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0)
		error_ = errno;
	if (error_ != 0)
		return;
	if (in_place) {
		open_in_place();
		return;
	}
	if (shared && !open_target())
		return;
	temp_ = target_ + ".XXXXXX";
	int fd = mkstemp(temp_.data());
	if (fd < 0) {
		error_ = errno;
		temp_.clear();
		// a file with other names may stand in a directory that takes no new file
		if (shared && (error_ == EACCES || error_ == EPERM || error_ == EROFS) && (file_ = tmpfile()) != nullptr)
			error_ = 0;
		return;
	}
	if (!shared) {
		mode_t mask = umask(0);
		umask(mask);
		fchmod(fd, exists ? (old.st_mode & 07777) : (0666 & ~mask));  // best effort
	}
	file_ = fdopen(fd, "wb");
	if (file_ == nullptr) {
		error_ = errno;
		close(fd);
	}
}

void UtilOutputFile::open_in_place()
{
	sync_ = false;
	// a reader that closes its end would otherwise end the process with SIGPIPE
	sigset_t pipe_signal, pending;
	sigemptyset(&pipe_signal);
	sigaddset(&pipe_signal, SIGPIPE);
	sigpending(&pending);
	sigpipe_was_pending_ = sigismember(&pending, SIGPIPE) == 1;
	holds_sigpipe_ = pthread_sigmask(SIG_BLOCK, &pipe_signal, &old_signal_mask_) == 0;
	// without O_NONBLOCK a pipe nobody reads would hold the open (and the emulator) forever
	int fd = open(target_.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_NONBLOCK);
	if (fd < 0 || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
		error_ = errno;
		if (fd >= 0)
			close(fd);
		close_stream();
		return;
	}
	file_ = fdopen(fd, "wb");
	if (file_ == nullptr) {
		error_ = errno;
		close(fd);
		close_stream();
	}
}

// The file with other names, held open (not truncated) from here, so that commit copies
// into the file that was checked; false with error_ set when it does not open as one.
bool UtilOutputFile::open_target()
{
	target_fd_ = open(target_.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
	struct stat st;
	if (target_fd_ >= 0 && fstat(target_fd_, &st) == 0 && S_ISREG(st.st_mode))
		return true;
	error_ = target_fd_ < 0 ? errno : EAGAIN;  // EAGAIN: something else took its place meanwhile
	if (target_fd_ >= 0)
		close(target_fd_);
	target_fd_ = -1;
	return false;
}

namespace {

// Bytes begin to end of one file to the same place in another: 0 or an errno.
int copy_range(int from, int to, off_t begin, off_t end)
{
	std::vector<char> buffer(65536);
	for (off_t pos = begin; pos < end;) {
		size_t want = (size_t)std::min<off_t>(end - pos, (off_t)buffer.size());
		ssize_t got = pread(from, buffer.data(), want, pos);
		if (got < 0 && errno == EINTR)
			continue;
		if (got <= 0)
			return got < 0 ? errno : EIO;
		for (ssize_t done = 0; done < got;) {
			ssize_t n = pwrite(to, buffer.data() + done, (size_t)(got - done), pos + done);
			if (n < 0 && errno == EINTR)
				continue;
			if (n <= 0)
				return n < 0 ? errno : EIO;
			done += n;
		}
		pos += got;
	}
	return 0;
}

} // namespace

// The finished temporary file into the target: 0 or an errno. What lies beyond the old
// end goes first, as only it needs new space; while it fails the old bytes are untouched
// and the file is cut back to them.
int UtilOutputFile::copy_back()
{
	int from = fileno(file_);
	struct stat src, dst;
	if (fstat(from, &src) != 0 || fstat(target_fd_, &dst) != 0)
		return errno;
	off_t size = src.st_size, old = dst.st_size;
	if (size > old) {
		int err = copy_range(from, target_fd_, old, size);
		if (err == 0 && fsync(target_fd_) != 0)
			err = errno;
		if (err != 0) {
			if (ftruncate(target_fd_, old) == 0)
				fsync(target_fd_);
			return err;
		}
	}
	int err = copy_range(from, target_fd_, 0, std::min(size, old));
	if (err == 0 && size < old && ftruncate(target_fd_, size) != 0)
		err = errno;
	if (err == 0 && fsync(target_fd_) != 0)
		err = errno;
	return err;
}

// Close the stream (when open) and give back the signal mask; the close's result in
// error_ unless an earlier failure is there.
void UtilOutputFile::close_stream()
{
	if (file_ != nullptr && fclose(file_) != 0 && error_ == 0)
		error_ = errno;
	file_ = nullptr;
	if (target_fd_ >= 0 && close(target_fd_) != 0 && error_ == 0)
		error_ = errno;
	target_fd_ = -1;
	if (!holds_sigpipe_)
		return;
	holds_sigpipe_ = false;
	sigset_t pipe_signal, pending;
	sigemptyset(&pipe_signal);
	sigaddset(&pipe_signal, SIGPIPE);
	sigpending(&pending);
	if (!sigpipe_was_pending_ && sigismember(&pending, SIGPIPE) == 1) {
		// raised by our own write, which has already failed with EPIPE
		const struct timespec now = {0, 0};
		sigtimedwait(&pipe_signal, nullptr, &now);
	}
	pthread_sigmask(SIG_SETMASK, &old_signal_mask_, nullptr);
}

UtilOutputFile::~UtilOutputFile()
{
	close_stream();
	if (!temp_.empty())
		unlink(temp_.c_str());
}

bool UtilOutputFile::write(const void *data, size_t n)
{
	if (error_ != 0 || file_ == nullptr)
		return false;
	// A short fwrite need not set errno, so a stale value is cleared first and EIO stands in when
	// none appears.
	errno = 0;
	if (fwrite(data, 1, n, file_) != n)
		error_ = errno != 0 ? errno : EIO;
	return error_ == 0;
}

int UtilOutputFile::commit()
{
	if (file_ == nullptr)
		return error_ != 0 ? error_ : EIO;
	bool copy = target_fd_ >= 0;  // the temporary file is read back, never kept: no sync of its own
	errno = 0;
	if (error_ == 0 &&
	    (fflush(file_) != 0 || ferror(file_) != 0 || (sync_ && !copy && fsync(fileno(file_)) != 0)))
		error_ = errno != 0 ? errno : EIO;
	if (error_ == 0 && copy)
		error_ = copy_back();
	close_stream();
	if (copy && !temp_.empty())
		unlink(temp_.c_str());
	else if (error_ == 0 && !temp_.empty() && rename(temp_.c_str(), target_.c_str()) != 0)
		error_ = errno;
	if (error_ == 0 || copy)
		temp_.clear();
	return error_;
}

int util_replace_file(const char *path, const void *data, size_t size)
{
	UtilOutputFile out(path);
	out.write(data, size);
	return out.commit();
}

bool util_read_line(FILE *f, std::string &line, size_t max, bool *too_long)
{
	line.clear();
	bool cut = false;
	int c;
	while ((c = getc(f)) != EOF && c != '\n') {
		if (c == '\r') {
			int next = getc(f);
			if (next != '\n' && next != EOF)
				ungetc(next, f);
			break;
		}
		if (line.size() < max)
			line.push_back((char)c);
		else
			cut = true;
	}
	if (too_long != nullptr)
		*too_long = cut;
	// A last line without a line end still counts. cut matters when max is 0: characters were read
	// although line stayed empty.
	return c != EOF || !line.empty() || cut;
}

void util_chomp(char *s)
{
	size_t n = strlen(s);
	if (n >= 2 && s[n - 2] == '\r' && s[n - 1] == '\n')
		s[n - 2] = '\0';
	else if (n >= 1 && (s[n - 1] == '\n' || s[n - 1] == '\r'))
		s[n - 1] = '\0';
}

void util_join_path(char *out, const char *dir, const char *name, size_t out_size)
{
	size_t dir_len = strlen(dir);
	bool separate = dir_len > 0 && name[0] != '/' && dir[dir_len - 1] != '/';
	// The result is cut to 4094 characters and the terminator, even when out_size is larger.
	size_t limit = out_size < UTIL_PATH_MAX - 1 ? out_size : UTIL_PATH_MAX - 1;
	snprintf(out, limit, separate ? "%s/%s" : "%s%s", dir, name);
}

char *util_copy_to_end(char *dst, const char *src)
{
	size_t n = strlen(src);
	memcpy(dst, src, n + 1);
	return dst + n;
}

void util_split_path(const char *path, char *dir, char *file, size_t dir_size, size_t file_size)
{
	size_t len = strlen(path);
	long sep = -1;
	// Starting at the second last character keeps a trailing slash with the file part: "/a/b/"
	// splits into "/a" and "b/".
	for (long i = (long)len - 2; i >= 0; i--)
		if (path[i] == '/') {
			sep = i;
			break;
		}
	if (sep < 0) {
		if (dir != nullptr)
			util_strlcpy(dir, "", dir_size);
		if (file != nullptr)
			util_strlcpy(file, path, file_size);
		return;
	}
	if (dir != nullptr) {
		size_t keep = (size_t)sep;
		// A root keeps its slash: "/x" gives "/" and "C:/x" gives "C:/".
		if (sep == 0 || (sep == 2 && path[1] == ':'))
			keep++;
		if (keep >= dir_size)
			keep = dir_size - 1;
		memcpy(dir, path, keep);
		dir[keep] = '\0';
	}
	if (file != nullptr)
		util_strlcpy(file, path + sep + 1, file_size);
}

[[noreturn]] static void out_of_memory(void)
{
	machine_exit(0);
	puts("Fatal error: out of memory");
	exit(1);
}

void *util_realloc(void *p, size_t n)
{
	void *q = realloc(p, n);
	// realloc may return null for a size of 0, which is no failure.
	if (q == nullptr && n != 0)
		out_of_memory();
	return q;
}

void *util_malloc(size_t n)
{
	void *p = malloc(n);
	if (p == nullptr)
		out_of_memory();
	memset(p, 0, n);
	return p;
}

char *util_strdup(const char *s)
{
	size_t n = strlen(s) + 1;
	char *p = (char *)util_malloc(n);
	memcpy(p, s, n);
	return p;
}

void util_trim(char *s)
{
	auto blank = [](char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; };
	char *start = s;
	while (*start && blank(*start))
		start++;
	if (*start == '\0') {
		*s = '\0';
		return;
	}
	char *end = start + strlen(start);
	while (end > start && blank(end[-1]))
		end--;
	size_t n = (size_t)(end - start);
	// Source and destination overlap, so memcpy would not do.
	memmove(s, start, n);
	s[n] = '\0';
}

char *util_strlcpy(char *dst, const char *src, size_t n)
{
	// n must be at least 1; longer text is cut to n - 1 characters.
	strncpy(dst, src, n);
	dst[n - 1] = '\0';
	return dst;
}

void util_scan_options(int *argc, char **argv, UtilOptionHandler handler)
{
	int kept = 1;
	for (int i = 1; i < *argc;) {
		const char *value = i + 1 < *argc ? argv[i + 1] : nullptr;
		int taken = handler(argv[i], value);
		// A handler may claim a value that is not there; counting only the option keeps i from
		// passing the end.
		if (taken == 2 && value == nullptr)
			taken = 1;
		if (taken <= 0) {
			argv[kept++] = argv[i];
			taken = 1;
		}
		i += taken;
	}
	if (*argc > 0) {
		// kept never exceeds the argument count, so this lands at the latest on the vector's
		// closing null.
		argv[kept] = nullptr;
		*argc = kept;
	}
}

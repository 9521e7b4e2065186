// The headless machine: every test and benchmark starts the emulator through this.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace fixture {

// Test data directory: $KORBELIN_TESTDATA, else the project's ../shared/testdata.
std::string testdata_dir();
// Path of a file below the test data directory; fails the test when it is missing.
std::string testdata_path(const std::string &relative);
// Path of an assembled 6502 program from tests/asm.
std::string asm_path(const std::string &name);
// Path of a C program from tests/c, compiled into an Atari executable.
std::string c_program_path(const std::string &name);
std::vector<unsigned char> read_file(const std::string &path);
// Run a shell command of the test's own making; its standard output and error.
std::string run_command(const std::string &command);
// A date and time of the local time zone as the C library counts it.
time_t local_time(int year, int month, int day, int hour, int minute, int second = 0);

} // namespace fixture

namespace fixture {

// A fresh directory removed with everything in it at the end of the scope.
class TempDir {
public:
	TempDir();
	~TempDir();
	TempDir(const TempDir &) = delete;
	TempDir &operator=(const TempDir &) = delete;
	const std::string &path() const { return path_; }
	std::string file(const std::string &name) const { return path_ + "/" + name; }
	// write bytes (creating parent folders) and return the full path
	std::string write(const std::string &name, const std::string &bytes) const;
	std::string write(const std::string &name, size_t size, unsigned char fill) const;

private:
	std::string path_;
};

// Work in another directory for the scope, then return.
class ChangeDir {
public:
	explicit ChangeDir(const std::string &dir);
	~ChangeDir();

private:
	std::string old_;
};

// Set (or unset, with null) an environment variable for the scope.
class SetEnv {
public:
	SetEnv(const char *name, const char *value);
	~SetEnv();

private:
	std::string name_;
	std::string old_;
	bool had_;
};

// Permission checks as an ordinary user meets them, for the scope. Root passes every
// check, so under root the scope runs as the effective user and group nobody (65534),
// who is given the tree first; any other user is ordinary already.
class AsOrdinaryUser {
public:
	explicit AsOrdinaryUser(const std::string &tree);
	~AsOrdinaryUser();
	AsOrdinaryUser(const AsOrdinaryUser &) = delete;
	AsOrdinaryUser &operator=(const AsOrdinaryUser &) = delete;

private:
	bool switched_ = false;
	std::string cwd_;
};

// Files of this process may not grow beyond bytes for the scope, as a full disk: a write
// past it fails with EFBIG instead of raising a signal.
class FileSizeLimit {
public:
	explicit FileSizeLimit(rlim_t bytes);
	~FileSizeLimit();
	FileSizeLimit(const FileSizeLimit &) = delete;
	FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
	struct rlimit old_;
	void (*old_handler_)(int);
};

// A reader on a thread for a named pipe (made at path, removed at the end of the scope)
// or for a descriptor it is given (such as a terminal's master side, closed at the end).
// It collects what writers send until the last writer closes, it has stop_after bytes
// (it then closes its end, as a reader that goes away), or the deadline passes, so a
// writer that never comes or never ends cannot hang a test.
class PipeReader {
public:
	explicit PipeReader(const std::string &fifo_path, size_t stop_after = SIZE_MAX, int deadline_ms = 10000);
	explicit PipeReader(int fd, size_t stop_after = SIZE_MAX, int deadline_ms = 10000);
	~PipeReader();
	PipeReader(const PipeReader &) = delete;
	PipeReader &operator=(const PipeReader &) = delete;
	// Wait for the reader to end; what it read.
	const std::vector<unsigned char> &bytes();
	// The reader ended because the last writer closed (not by the deadline or stop_after).
	bool writer_closed();

private:
	void start(int fd, size_t stop_after, int deadline_ms);

	std::string path_;
	std::thread thread_;
	std::vector<unsigned char> bytes_;
	bool writer_closed_ = false;
};

// Collect what the core logs for the scope.
class LogCapture {
public:
	LogCapture();
	~LogCapture();
	const std::vector<std::string> &lines() const;
	bool contains(const std::string &text) const;
	void clear();
};

} // namespace fixture

namespace fixture {

// Every setting of the configuration file back to its built-in default.
void reset_settings();

} // namespace fixture

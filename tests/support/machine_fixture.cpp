/*
 * Gives the tests their files, a temporary place to work and changes to the process that undo
 * themselves. The small classes each change one thing in the constructor and put it back in the
 * destructor: directory, environment, user, file size limit or log sink. These are properties of
 * the whole process, so nested objects must end in reverse order. PipeReader differs in that it
 * collects data on a thread of its own, and reset_settings() returns the emulator's global
 * settings to fixed values.
 */
#include "tests/support/machine_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace fixture {

std::string testdata_dir()
{
	const char *env = getenv("KORBELIN_TESTDATA");
	// An empty variable counts as unset.
	return env != nullptr && env[0] != '\0' ? env : KORBELIN_TESTDATA_DEFAULT;
}

// Stops the run when the file cannot be opened, so a test fails here with the path and not later
// with a puzzling result.
std::string testdata_path(const std::string &relative)
{
	std::string path = testdata_dir() + "/" + relative;
	if (FILE *f = fopen(path.c_str(), "rb"))
		fclose(f);
	else {
		fprintf(stderr, "missing test data: %s\n", path.c_str());
		abort();
	}
	return path;
}

std::string asm_path(const std::string &name)
{
	return std::string(KORBELIN_ASM_DIR) + "/" + name + ".bin";
}

std::string c_program_path(const std::string &name)
{
	return std::string(KORBELIN_C_DIR) + "/" + name + ".xex";
}

// The exit status is dropped, and a command that cannot be started gives an empty string. The
// redirection applies to the last command of a list: for "a; b" only b's error output is caught.
std::string run_command(const std::string &command)
{
	std::string out;
	FILE *p = popen((command + " 2>&1").c_str(), "r");
	char buf[512];
	while (p != nullptr && fgets(buf, sizeof buf, p) != nullptr)
		out += buf;
	if (p != nullptr)
		pclose(p);
	return out;
}

time_t local_time(int year, int month, int day, int hour, int minute, int second)
{
	struct tm t = {};
	t.tm_year = year - 1900;
	t.tm_mon = month - 1;
	t.tm_mday = day;
	t.tm_hour = hour;
	t.tm_min = minute;
	t.tm_sec = second;
	// -1 lets mktime work out whether daylight saving time applies on that date.
	t.tm_isdst = -1;
	return mktime(&t);
}

// A file that cannot be opened gives an empty vector, just like an empty file; callers that care
// have to check.
std::vector<unsigned char> read_file(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

} // namespace fixture

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/log.h"

namespace fixture {

TempDir::TempDir()
{
	std::string tmpl = (std::filesystem::temp_directory_path() / "korbelin-XXXXXX").string();
	// mkdtemp replaces the X characters in place, so it needs the string's own writable buffer.
	if (mkdtemp(tmpl.data()) == nullptr)
		abort();
	path_ = tmpl;
}

TempDir::~TempDir()
{
	// The error code form keeps a failed removal from throwing out of a destructor.
	std::error_code ec;
	std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string &name, const std::string &bytes) const
{
	std::filesystem::path p = std::filesystem::path(path_) / name;
	// A name such as "a/b.txt" works because its directories are made first.
	std::filesystem::create_directories(p.parent_path());
	std::ofstream out(p, std::ios::binary);
	out.write(bytes.data(), (std::streamsize)bytes.size());
	return p.string();
}

std::string TempDir::write(const std::string &name, size_t size, unsigned char fill) const
{
	return write(name, std::string(size, (char)fill));
}

ChangeDir::ChangeDir(const std::string &dir)
{
	old_ = std::filesystem::current_path().string();
	std::filesystem::current_path(dir);
}

ChangeDir::~ChangeDir()
{
	std::filesystem::current_path(old_);
}

SetEnv::SetEnv(const char *name, const char *value) : name_(name)
{
	const char *old = getenv(name);
	had_ = old != nullptr;
	// The value is copied before setenv, which may invalidate the pointer getenv returned. had_
	// tells a variable that was unset from one that was empty.
	if (had_)
		old_ = old;
	if (value != nullptr)
		setenv(name, value, 1);
	else
		unsetenv(name);
}

SetEnv::~SetEnv()
{
	if (had_)
		setenv(name_.c_str(), old_.c_str(), 1);
	else
		unsetenv(name_.c_str());
}

// Does nothing unless the process is root, for whom file permissions would not apply. The tree is
// handed to the new user first, since it could not be changed after the switch.
AsOrdinaryUser::AsOrdinaryUser(const std::string &tree)
{
	if (geteuid() != 0)
		return;
	const uid_t nobody = 65534;
	std::error_code ec;
	// lchown changes a symbolic link itself and leaves its target, perhaps outside the tree,
	// alone.
	for (const auto &entry : std::filesystem::recursive_directory_iterator(tree, ec))
		if (lchown(entry.path().c_str(), nobody, nobody) != 0)
			abort();
	// the current directory may be one that only root can enter: work from the tree
	cwd_ = std::filesystem::current_path().string();
	std::filesystem::current_path(tree);
	// The group goes before the user: once the effective user is no longer root, setegid would be
	// refused.
	if (lchown(tree.c_str(), nobody, nobody) != 0 || setegid(nobody) != 0 || seteuid(nobody) != 0)
		abort();
	switched_ = true;
}

AsOrdinaryUser::~AsOrdinaryUser()
{
	if (!switched_)
		return;
	// In the reverse order, root comes back first, as it is needed to restore the group and to
	// enter the old directory.
	if (seteuid(0) != 0 || setegid(0) != 0)
		abort();
	std::filesystem::current_path(cwd_);
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
	getrlimit(RLIMIT_FSIZE, &old_);
	struct rlimit small = old_;
	// Only the soft limit is lowered; the hard limit stays, so the destructor can raise the soft
	// one again.
	small.rlim_cur = bytes;
	// By default SIGXFSZ ends the process. With it ignored, a write past the limit fails with an
	// error the tested code can handle.
	old_handler_ = signal(SIGXFSZ, SIG_IGN);
	setrlimit(RLIMIT_FSIZE, &small);
}

FileSizeLimit::~FileSizeLimit()
{
	setrlimit(RLIMIT_FSIZE, &old_);
	signal(SIGXFSZ, old_handler_);
}

PipeReader::PipeReader(const std::string &fifo_path, size_t stop_after, int deadline_ms) : path_(fifo_path)
{
	// opened without waiting: the open itself must not wait for a writer
	int fd = mkfifo(fifo_path.c_str(), 0644) == 0 ? open(fifo_path.c_str(), O_RDONLY | O_NONBLOCK) : -1;
	if (fd < 0) {
		fprintf(stderr, "cannot make the pipe %s\n", fifo_path.c_str());
		abort();
	}
	start(fd, stop_after, deadline_ms);
}

PipeReader::PipeReader(int fd, size_t stop_after, int deadline_ms)
{
	start(fd, stop_after, deadline_ms);
}

void PipeReader::start(int fd, size_t stop_after, int deadline_ms)
{
	// The thread owns fd and closes it. bytes_ and writer_closed_ are written here without a lock,
	// so they may be read only after the thread is joined.
	thread_ = std::thread([this, fd, stop_after, deadline_ms] {
		auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_ms);
		for (;;) {
			// The deadline covers the whole reading, not each wait; every round waits only for the
			// time left.
			auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
			if (left.count() <= 0)
				break;
			// before any writer came poll waits; after the last one left it reports a hang-up
			struct pollfd p = {fd, POLLIN, 0};
			int ready = poll(&p, 1, (int)left.count());
			if (ready < 0 && errno == EINTR)
				continue;
			if (ready <= 0)
				break;
			unsigned char buf[4096];
			ssize_t n = read(fd, buf, sizeof buf);
			if (n > 0) {
				bytes_.insert(bytes_.end(), buf, buf + n);
				// Checked after a whole read, so bytes_ can exceed stop_after: with a limit of 10,
				// one read may bring 4096.
				if (bytes_.size() >= stop_after)
					break;
			} else if (n == 0) {
				writer_closed_ = true;
				break;
			} else if (errno != EAGAIN && errno != EINTR) {
				break;  // a terminal's master side reads EIO once the other side closed
			}
		}
		close(fd);
	});
}

PipeReader::~PipeReader()
{
	// A std::thread destroyed while joinable ends the program, so this waits even when nobody
	// asked for the bytes.
	if (thread_.joinable())
		thread_.join();
	if (!path_.empty())
		unlink(path_.c_str());
}

const std::vector<unsigned char> &PipeReader::bytes()
{
	if (thread_.joinable())
		thread_.join();
	return bytes_;
}

bool PipeReader::writer_closed()
{
	// Called for its join, which makes the flag final.
	bytes();
	return writer_closed_;
}

// Shared by all LogCapture objects, so use one at a time: a second one clears the first one's
// lines, and its end switches capturing off for both.
static std::vector<std::string> captured_lines;

static void capture_line(const char *line)
{
	captured_lines.emplace_back(line);
}

LogCapture::LogCapture()
{
	captured_lines.clear();
	log_sink = capture_line;
}

LogCapture::~LogCapture()
{
	log_sink = nullptr;
}

const std::vector<std::string> &LogCapture::lines() const
{
	return captured_lines;
}

bool LogCapture::contains(const std::string &text) const
{
	for (const std::string &line : captured_lines)
		if (line.find(text) != std::string::npos)
			return true;
	return false;
}

void LogCapture::clear()
{
	captured_lines.clear();
}

} // namespace fixture

#include <cstring>

#include "core/config.h"
#include "core/machine.h"
#include "core/util.h"
#include "io/devices.h"
#include "io/hdev.h"
#include "io/pdev.h"
#include "io/pokey.h"
#include "io/rtime.h"
#include "io/sio.h"
#include "io/sound.h"

namespace fixture {

// These globals outlive a test. HeadlessMachine calls this before it writes its configuration and
// again when it ends, so a setting missing from this list would carry over into the next test.
void reset_settings()
{
	for (char *p : config_rom_paths)
		strcpy(p, "\n");
	memset(config_atari_files_dirs, 0, sizeof config_atari_files_dirs);
	memset(config_saved_files_dirs, 0, sizeof config_saved_files_dirs);
	config_atari_files_dir_count = config_saved_files_dir_count = 0;
	memset(hdev_dirs, 0, sizeof hdev_dirs);
	util_strlcpy(hdev_exe_path, "H1:>DOS;>DOS", HDEV_PATH_SIZE);
	devices_debug = 0;
	hdev_read_only = 1;
	hdev_patch_enabled = 1;
	pdev_set_print_command("lpr %s");
	pdev_patch_enabled = 1;
	devices_r_patch_enabled = 0;
	machine_refresh_ratio = 1;
	machine_type = MACHINE_TYPE_XLXE;
	machine_ram_kb = 64;
	machine_tv_mode = TV_MODE_NTSC;
	machine_disable_basic = 1;
	sio_patch_enabled = 1;
	pokey_new_enabled = 0;
	pokey_stereo = 0;
	sound_speaker_enabled = 1;
	rtime_enabled = 1;
}

} // namespace fixture

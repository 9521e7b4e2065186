// The headless machine: every test and benchmark starts the emulator through this.
#pragma once

#include <string>
#include <vector>

namespace fixture {

// Test data directory: $KORBELIN_TESTDATA, else the project's ../shared/testdata.
std::string testdata_dir();
// Path of a file below the test data directory; fails the test when it is missing.
std::string testdata_path(const std::string &relative);
// Path of an assembled 6502 program from tests/asm.
std::string asm_path(const std::string &name);
std::vector<unsigned char> read_file(const std::string &path);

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

#include <cstdint>

namespace fixture {

// A headless machine of the given type, RAM size and TV system (TV_MODE_NTSC or
// TV_MODE_PAL), built with the free ROMs of the test data (OS/A has none there and
// gets the built-in OS). The unit initialisers run once per process.
void start_machine(int type, int ram_kb, int tv_mode = 262);
void run_frames(int n);
// Copy an assembled program from tests/asm to load_address (0 for the images that
// default.cfg makes) and point the processor at start.
void load_program(const std::string &name, uint16_t load_address, uint16_t start);
// Whether cpu_run executes instructions yet; the tests that run 6502 code skip until it does.
bool cpu_executes();

// Everything a state file restores of the memory, the processor and the PIA.
struct MachineSnapshot {
	int type, ram_kb, tv_mode;
	std::vector<uint8_t> ram, attrib, under_os, under_basic, os_rom, basic_rom, ext_ram;
	uint8_t a, x, y, s, p;
	uint16_t pc;
	int irq;
	uint8_t pia[8];
	int32_t xe_bank, selftest, cart_a0bf;
	long antic_view;  // offset of ANTIC's 4000-7FFF into extended RAM, -1 for the processor's view
};
MachineSnapshot snapshot();
// Empty when equal, else a description of the first difference.
std::string compare(const MachineSnapshot &expected, const MachineSnapshot &actual);

// The uncompressed content of a gzip (or plain) file; empty when it cannot be read.
std::string gunzip(const std::string &path);
void write_gzip(const std::string &path, const std::string &content);

// State files that every load must refuse, made from a valid content of a 64 KB XL/XE
// (xl64) and of a 130XE (xe130): each with the file's bytes as they go to disk.
struct BadState {
	std::string name;
	std::string bytes;
};
std::vector<BadState> bad_states(const std::string &xl64, const std::string &xe130);

} // namespace fixture

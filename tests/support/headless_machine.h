// The headless machine: start-up with chosen machine, RAM, TV system and ROMs, frames,
// input for a frame, memory, the screen as text and as a picture. It calls the
// system's own start-up and frame functions and never the media layer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/machine_fixture.h"

namespace fixture {

struct MachineSetup {
	int type;             // MACHINE_TYPE_*
	int ram_kb;
	int tv_mode;          // TV_MODE_NTSC or TV_MODE_PAL
	bool free_roms;       // the free OS and BASIC from the test data; false: no ROM at all
	bool basic_enabled;   // start with BASIC (DISABLE_BASIC=0)
	std::vector<std::string> args;  // extra command-line options
};

MachineSetup xl_with_free_roms(bool basic = true);
MachineSetup xl_without_roms();

class HeadlessMachine {
public:
	explicit HeadlessMachine(const MachineSetup &setup);
	~HeadlessMachine();
	HeadlessMachine(const HeadlessMachine &) = delete;
	HeadlessMachine &operator=(const HeadlessMachine &) = delete;

	void run_frames(int n);
	// one frame with this key code (or special code) handed in, as the front end does
	void frame_with_key(int key_code);
	// run frames until pred holds or max frames pass; true when it held
	template <class Pred> bool run_until(Pred pred, int max_frames)
	{
		for (int i = 0; i < max_frames; i++) {
			if (pred())
				return true;
			run_frames(1);
		}
		return pred();
	}

	uint8_t peek(uint16_t address) const;
	uint16_t peek_word(uint16_t address) const;
	void poke(uint16_t address, uint8_t value);
	void load(uint16_t address, const std::vector<uint8_t> &bytes);

	// The OS text screen (SAVMSC, 24 rows of 40) decoded from internal codes to ASCII.
	std::vector<std::string> screen_text() const;
	bool screen_contains(const std::string &text) const;
	// The row below the first that contains text; null when there is none.
	std::optional<std::string> row_below(const std::string &text) const;

	const TempDir &home() const { return home_; }

private:
	TempDir home_;
	SetEnv home_env_;
	std::string old_cwd_;
};

// Replace the machine the test works on: a HeadlessMachine with the free ROMs and
// BASIC disabled, kept until the next call or release_machine, which the tests' main
// calls at the end of each test.
void start_machine(int type, int ram_kb, int tv_mode = 262);
void release_machine();
// Frames of the machine start_machine made.
void run_frames(int n);
// Copy an assembled program from tests/asm to load_address (0 for the images that
// default.cfg makes) and point the processor at start.
void load_program(const std::string &name, uint16_t load_address, uint16_t start);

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
// Where the sections of the last saved state file began (STATE_SECTION_*).
std::vector<size_t> last_save_sections();
std::vector<BadState> bad_states(const std::string &xl64, const std::vector<size_t> &xl64_sections,
                                 const std::string &xe130, const std::vector<size_t> &xe130_sections);

} // namespace fixture

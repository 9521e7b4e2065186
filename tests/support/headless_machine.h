// The headless machine: start-up with chosen machine, RAM, TV system and ROMs, frames,
// input for a frame, memory, the screen as text and as a picture. It calls the
// system's own start-up and frame functions and never the media layer.
#pragma once

#include <cstdint>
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

	const TempDir &home() const { return home_; }

private:
	TempDir home_;
	std::string old_cwd_;
};

// The visible 336x240 window of screen_buffer as 8-bit colour indexes.
std::vector<uint8_t> screen_picture();
// Write a 336x240 (or any w x h) indexed picture as PNG through the current palette.
bool write_picture_png(const std::string &path, const std::vector<uint8_t> &pixels, int width, int height);
// Compare two pictures; on a difference write both and a diff as PNG next to the build and
// return a message naming them; "" when equal.
std::string compare_pictures(const std::string &name, const std::vector<uint8_t> &actual,
                             const std::vector<uint8_t> &expected, int width, int height);

} // namespace fixture

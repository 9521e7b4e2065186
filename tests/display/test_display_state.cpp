// The ANTIC and GTIA sections of a state file: a round trip continues the same
// picture, PRIOR-dependent colours come back, and bad ANTIC fields refuse the load.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/state.h"
#include "display/antic.h"
#include "display/gtia.h"
#include "display/screen.h"
#include "tests/support/headless_machine.h"
#include "tests/support/png_image.h"

namespace {

std::vector<uint16_t> lookup(void)
{
	return std::vector<uint16_t>(antic_color_lookup, antic_color_lookup + 128);
}

TEST(DisplayState, RoundTripContinuesTheSamePicture)
{
	fixture::HeadlessMachine m(fixture::xl_with_free_roms(true));
	m.run_frames(200);
	std::string path = m.home().file("a.a8s");
	ASSERT_EQ(state_save_file(path.c_str(), "wb", 1), 1);
	m.run_frames(5);
	fixture::ColourImage after_save = fixture::screen_rows(0, 240);
	std::vector<uint16_t> words = lookup();
	m.run_frames(50);
	gtia_write_register(0xD01A, 0x34);  // a change the load must undo
	ASSERT_EQ(state_load_file(path.c_str(), "rb"), 1);
	m.run_frames(5);
	std::string why;
	EXPECT_TRUE(fixture::same_image(fixture::screen_rows(0, 240), after_save, "state_round_trip", &why)) << why;
	EXPECT_EQ(lookup(), words);
}

TEST(DisplayState, PriorDependentColoursComeBack)
{
	fixture::HeadlessMachine m(fixture::xl_with_free_roms(false));
	m.run_frames(5);
	// PRIOR 0 with the fifth player: the words of PF3 with players 2/3 are in use
	for (auto [reg, v] : {std::pair<int, int>{0x14, 0x74}, {0x15, 0x98}, {0x19, 0xC8}, {0x1B, 0x10}})
		gtia_write_register((uint16_t)reg, (uint8_t)v);
	std::vector<uint16_t> words = lookup();
	std::string path = m.home().file("p.a8s");
	ASSERT_EQ(state_save_file(path.c_str(), "wb", 1), 1);
	for (auto [reg, v] : {std::pair<int, int>{0x1B, 0x01}, {0x14, 0x12}, {0x19, 0x22}, {0x1B, 0x04}})
		gtia_write_register((uint16_t)reg, (uint8_t)v);
	ASSERT_EQ(state_load_file(path.c_str(), "rb"), 1);
	EXPECT_EQ(gtia_prior, 0x10);
	std::vector<uint16_t> loaded = lookup();
	for (int off = 0; off < 256; off += 2) {
		if ((off & 0x1F) != 0x1A) {  // collision bytes travel separately
			EXPECT_EQ(loaded[off >> 1], words[off >> 1]) << "word 0x" << std::hex << off;
		}
	}
}

TEST(DisplayState, OutOfRangeAnticFieldsRefuseTheLoad)
{
	fixture::HeadlessMachine m(fixture::xl_with_free_roms(false));
	m.run_frames(5);
	// distinctive PMBASE and CHBASE find the section in the file
	antic_write_register(0xD407, 0xA7);
	antic_write_register(0xD409, 0xB2);
	std::string path = m.home().file("b.a8s");
	ASSERT_EQ(state_save_file(path.c_str(), "wb", 1), 1);
	std::string good = fixture::gunzip(path);
	size_t at = std::string::npos;
	for (size_t i = 0; i + 6 < good.size(); i++)
		if ((uint8_t)good[i] == antic_dmactl && (uint8_t)good[i + 4] == 0xA7 && (uint8_t)good[i + 5] == 0xB2) {
			at = i;
			break;
		}
	ASSERT_NE(at, std::string::npos);
	struct Case {
		const char *what;
		size_t offset;  // from the section's start; ints are 4 bytes, magnitude first
		uint8_t value;
	} cases[] = {
		{"mode", 9, 0x10}, {"mode line", 10, 0x20}, {"last line", 11, 0x10},
		{"beam", 14 + 4 + 0, 200}, {"scan line", 14 + 4 + 8, 250},
	};
	for (const Case &c : cases) {
		std::string bad = good;
		bad[at + c.offset] = (char)c.value;
		if (c.offset >= 18)
			bad[at + c.offset + 1] = (char)(c.what[0] == 's' ? 0x01 : 0x00);
		fixture::write_gzip(path, bad);
		uint8_t mode = antic_mode, pmbase = antic_pmbase;
		EXPECT_EQ(state_load_file(path.c_str(), "rb"), 0) << c.what;
		EXPECT_EQ(antic_mode, mode) << c.what;
		EXPECT_EQ(antic_pmbase, pmbase) << c.what;
	}
	fixture::write_gzip(path, good);
	EXPECT_EQ(state_load_file(path.c_str(), "rb"), 1);
}

} // namespace

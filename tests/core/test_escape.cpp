// Escape hooks: planting, dispatch from running code, and the crash path.
#include <gtest/gtest.h>

#include <vector>

#include "core/cpu.h"
#include "core/escape.h"
#include "core/memory.h"
#include "display/antic.h"
#include "tests/support/cpu_fixture.h"

namespace {

// Plants escape instructions in flat RAM, runs them and checks whether the registered hook was
// called. An escape is two bytes: an opcode, 0xF2 or 0xD2, and a code that selects an entry in the
// address and handler tables. It reaches its hook when it runs at the address registered for that
// code, and otherwise takes the crash path. The hook records its calls in globals, which SetUp
// clears.
int hook_calls;
uint16_t hook_pc;
void hook(void)
{
	hook_calls++;
	hook_pc = cpu_reg_pc;
	cpu_reg_y = 1;      // status 1 with N clear, as device handlers return it
	cpu_reg_p &= 0x7F;
}

struct Escape : testing::Test {
	void SetUp() override
	{
		fixture::cpu_flat_machine(0x0700);
		hook_calls = 0;
		hook_pc = 0;
	}
};

struct PlantCase {
	const char *what;
	void (*plant)(uint16_t, uint8_t, EscapeHook);
	std::vector<uint8_t> bytes;
};

TEST_F(Escape, PlantersWriteTheirBytesEvenIntoRom)
{
	const PlantCase cases[] = {
	    {"esc_add", esc_add, {0xF2, 0x0D, 0x11}},
	    {"esc_add_with_rts", esc_add_with_rts, {0xF2, 0x0D, 0x60}},
	    {"esc_add_escrts", esc_add_escrts, {0xD2, 0x0D, 0x11}},
	};
	for (const PlantCase &c : cases) {
		SCOPED_TRACE(c.what);
		SetUp();
		mem_attrib[0x0706] = mem_attrib[0x0707] = mem_attrib[0x0708] = MEM_ATTR_ROM;
		// 0x11 marks the third byte: esc_add and esc_add_escrts write two bytes and must leave it,
		// while esc_add_with_rts replaces it with 0x60, an RTS.
		mem_ram[0x0708] = 0x11;
		c.plant(0x0706, 0x0D, hook);
		EXPECT_EQ(std::vector<uint8_t>(&mem_ram[0x0706], &mem_ram[0x0709]), c.bytes);
		EXPECT_EQ(esc_addresses[0x0D], 0x0706);
		EXPECT_EQ(esc_handlers[0x0D], hook);
	}
}

TEST_F(Escape, RunningTheEscapeCallsTheHook)
{
	// ESCAPE code RTS, called by JSR from 0x0700
	fixture::cpu_poke(0x0700, {0x20, 0x00, 0x30, 0xEA});
	esc_add_with_rts(0x3000, 0xC0, hook);
	fixture::cpu_set_status(0xB0);
	antic_xpos = 0;
	cpu_run(16);
	EXPECT_EQ(hook_calls, 1);
	EXPECT_EQ(hook_pc, 0x3002) << "past the code byte";
	EXPECT_EQ(cpu_reg_pc, 0x0704);
	EXPECT_EQ(cpu_reg_y, 1);
	EXPECT_FALSE(fixture::cpu_status() & 0x80) << "the hook's N came back into the flags";
	EXPECT_EQ(antic_xpos, 6 + 2 + 6 + 2);
}

TEST_F(Escape, EscrtsReturnsLikeRts)
{
	fixture::cpu_poke(0x0700, {0x20, 0x00, 0x30, 0xEA});
	esc_add_escrts(0x3000, 0xB6, hook);
	antic_xpos = 0;
	// JSR ends at cycle 6. A final PC of 0x0704 means the NOP at 0x0703 ran too, so ESCRTS has to
	// end by cycle 8, below the limit of 9.
	cpu_run(9);
	EXPECT_EQ(hook_calls, 1);
	EXPECT_EQ(cpu_reg_pc, 0x0704);
	EXPECT_EQ(cpu_reg_s, 0xFF);
}

// Escapes that must take the crash path.
struct StrayCase {
	const char *what;
	void (*arrange)(void);
	uint8_t opcode;
};

TEST_F(Escape, StrayEscapesCrash)
{
	// A code holds one address, so registering 0x21 again at 0x3000 orphans the bytes still
	// standing at 0x0700.
	const StrayCase cases[] = {
	    {"planted elsewhere", [] { esc_add(0x3000, 0x21, hook); fixture::cpu_poke(0x0700, {0xF2, 0x21}); }, 0xF2},
	    {"removed", [] { esc_add(0x0700, 0x21, hook); esc_remove(0x21); }, 0xF2},
	    {"cleared", [] { esc_add(0x0700, 0x21, hook); esc_clear_all(); }, 0xF2},
	    {"re-registered at a new address", [] { esc_add(0x0700, 0x21, hook); esc_add(0x3000, 0x21, hook); }, 0xF2},
	    {"ESCRTS planted elsewhere", [] { esc_add_escrts(0x3000, 0x22, hook); fixture::cpu_poke(0x0700, {0xD2, 0x22}); }, 0xD2},
	};
	for (const StrayCase &c : cases) {
		SCOPED_TRACE(c.what);
		SetUp();
		c.arrange();
		EXPECT_EQ(mem_ram[0x0700], c.opcode) << "the planted bytes stay";
		EXPECT_EQ(fixture::cpu_step(), 2);
		EXPECT_EQ(hook_calls, 0);
		EXPECT_EQ(cpu_crash_addr, 0x0700);
		EXPECT_EQ(cpu_crash_next_addr, 0x0702);
		EXPECT_EQ(cpu_crash_code, c.opcode);
		// the crash dialog kept the registers: no return, the escape repeats
		EXPECT_EQ(cpu_reg_pc, 0x0700);
		EXPECT_EQ(cpu_reg_s, 0xFF);
	}
	// The last case leaves code 0x22 registered; later tests must not inherit it.
	esc_clear_all();
}

} // namespace

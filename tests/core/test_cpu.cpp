// The instruction set against published test programs and a real chip's recordings.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "core/cpu.h"
#include "core/memory.h"
#include "display/antic.h"
#include "tests/support/cpu_fixture.h"
#include "tests/support/machine_fixture.h"
#include "textui/monitor.h"

namespace {

// The test program checks itself and ends in a jump to itself. The address of that loop tells the
// result: 3469 is the end of the program, and any other address marks the check that failed.
TEST(CpuFunctional, RunsToTheSuccessLoop)
{
	std::vector<uint8_t> image =
	    fixture::read_file(fixture::testdata_path("cpu/klaus/6502_functional_test.bin"));
	// The image covers the full 64 KB address space. A missing or short file stops the test here
	// instead of showing up as a strange trap address.
	ASSERT_EQ(image.size(), 65536u);
	long long cycles = 0;
	uint16_t trap = fixture::cpu_run_functional_test(image, &cycles);
	EXPECT_EQ(trap, 0x3469) << "trapped at " << std::hex << trap;
}

// One recorded case: registers, RAM contents and the bus cycles of one instruction.
struct StepState {
	// Used for the state before and the state after an instruction. The RAM list holds only the
	// addresses the recording names, so it may be empty.
	uint16_t pc;
	uint8_t s, a, x, y, p;
	std::vector<std::pair<uint16_t, uint8_t>> ram;
};
struct StepCase {
	std::string name;
	StepState before, after;
	int cycles;
};

// Reads eight bytes (PC with the high byte first, S, A, X, Y, P and a count), then three bytes for
// each RAM entry, and moves i past them. Two entries take 8 + 6 = 14 bytes. False means that the
// data ended too early, and the state may then be half filled.
bool parse_state(const std::vector<uint8_t> &f, size_t &i, StepState &st)
{
	if (i + 8 > f.size())
		return false;
	st.pc = (uint16_t)(f[i] << 8 | f[i + 1]);
	st.s = f[i + 2];
	st.a = f[i + 3];
	st.x = f[i + 4];
	st.y = f[i + 5];
	st.p = f[i + 6];
	int n = f[i + 7];
	i += 8;
	if (i + 3 * (size_t)n > f.size())
		return false;
	st.ram.clear();
	for (int k = 0; k < n; k++, i += 3)
		st.ram.emplace_back((uint16_t)(f[i] << 8 | f[i + 1]), f[i + 2]);
	return true;
}

// Each case is a ten-byte name, the two states, a cycle count and four bytes for each cycle. A
// cut-off file ends the loop quietly, and the caller notices by counting the cases.
std::vector<StepCase> load_cases(int opcode)
{
	char name[32];
	snprintf(name, sizeof name, "cpu/single-step/%02x.bin", opcode);
	std::vector<uint8_t> f = fixture::read_file(fixture::testdata_path(name));
	std::vector<StepCase> cases;
	size_t i = 0;
	while (i + 10 <= f.size()) {
		StepCase c;
		// A name of the full ten characters has no NUL at its end, so the length is bounded.
		c.name.assign((const char *)&f[i], strnlen((const char *)&f[i], 10));
		i += 10;
		if (!parse_state(f, i, c.before) || !parse_state(f, i, c.after) || i >= f.size())
			break;
		c.cycles = f[i];
		// The bus cycles themselves are not compared, only their number, so they are skipped: 1 +
		// 4 * 2 = 9 bytes for a two-cycle case.
		i += 1 + 4 * (size_t)c.cycles;
		cases.push_back(c);
	}
	return cases;
}

// The operand byte of a recorded case.
uint8_t operand(const StepState &st)
{
	for (auto &e : st.ram)
		if (e.first == (uint16_t)(st.pc + 1))
			return e.second;
	return 0;
}

// Opcodes whose definition here differs from the chip's behaviour, and what of the
// recorded cases still holds for them.
struct Differing {
	const char *why;
	bool cycles;  // the recorded cycle count holds
	bool a;       // the recorded A holds
	bool (*compared)(const StepState &before);  // the cases compared; null: all
};

// ANE and ANX OR A with a constant that varies from chip to chip and with its
// temperature; where A has every bit set that the operand (and X) let through, the
// constant makes no difference.
bool ane_stable(const StepState &st)
{
	return (~st.a & st.x & operand(st)) == 0;
}
bool anx_stable(const StepState &st)
{
	return (~st.a & operand(st)) == 0;
}

const std::map<int, Differing> &differing_opcodes()
{
	// the chip stops for good and its recording ends after three cycles; the registers
	// and memory stay as they were there and here
	static const Differing jam = {"jam: opens the crash dialog", false, true, nullptr};
	static const std::map<int, Differing> list = {
	    {0x02, jam}, {0x12, jam}, {0x22, jam}, {0x32, jam}, {0x42, jam}, {0x52, jam}, {0x62, jam},
	    {0x72, jam}, {0x92, jam}, {0xB2, jam},
	    {0xD2, {"jam on the chip, ESCRTS here", false, true, nullptr}},
	    {0xF2, {"jam on the chip, ESCAPE here", false, true, nullptr}},
	    {0x8B, {"ANE: A fixed as A AND X AND (# OR 0xEF)", true, false, ane_stable}},
	    {0xAB, {"ANX: A = X = A AND #", true, true, anx_stable}},
	};
	return list;
}

// SHA, SHS, SHX, SHY: on the chip a carry into the high byte replaces the address's
// high byte with the stored value; here the address never changes. The cases without
// that carry must agree.
bool unstable_store(int opcode)
{
	return opcode == 0x93 || opcode == 0x9B || opcode == 0x9C || opcode == 0x9E || opcode == 0x9F;
}

// Works out from the recorded RAM whether adding the index leaves the page. A low byte of F0 with
// an index of 20 gives 110, which carries; DF with 20 gives FF, which does not.
bool index_carries(int opcode, const StepState &st)
{
	uint16_t pc = st.pc;
	auto mem = [&](uint16_t a) {
		for (auto &e : st.ram)
			if (e.first == a)
				return e.second;
		return (uint8_t)0;
	};
	unsigned index = opcode == 0x9C ? st.x : st.y;
	unsigned low;
	// Opcode 93 finds its address through a zero-page pointer, so the low byte is one step further
	// away than in the absolute forms.
	if (opcode == 0x93)
		low = mem(mem((uint16_t)(pc + 1)));
	else
		low = mem((uint16_t)(pc + 1));
	return low + index > 0xFF;
}

// The recordings of NOP abs, and of NOP abs,X when the index crosses a page, lack
// the final read of the operand address, which the chip does perform.
int recorded_cycle_shortfall(int opcode, const StepState &st)
{
	switch (opcode) {
	case 0x0C:
		return 1;
	// One cycle is missing only when the page is crossed: operand low byte FE with X = 3 gives
	// 101, so one is added.
	case 0x1C: case 0x3C: case 0x5C: case 0x7C: case 0xDC: case 0xFC:
		for (auto &e : st.ram)
			if (e.first == (uint16_t)(st.pc + 1))
				return e.second + st.x > 0xFF;
		return 0;
	default:
		return 0;
	}
}

class CpuSingleStep : public testing::TestWithParam<int> {};

TEST_P(CpuSingleStep, MatchesTheRecordedChip)
{
	int opcode = GetParam();
	auto differing = differing_opcodes().find(opcode);
	const Differing *differs = differing != differing_opcodes().end() ? &differing->second : nullptr;
	SCOPED_TRACE(differs != nullptr ? differs->why : "the chip's own definition");
	std::vector<StepCase> cases = load_cases(opcode);
	ASSERT_EQ(cases.size(), 1000u);
	fixture::cpu_flat_machine();
	int failures = 0, compared = 0;
	for (const StepCase &c : cases) {
		if (unstable_store(opcode) && index_carries(opcode, c.before))
			continue;
		if (differs != nullptr && differs->compared != nullptr && !differs->compared(c.before))
			continue;
		compared++;
		for (auto &e : c.before.ram)
			mem_ram[e.first] = e.second;
		cpu_reg_pc = c.before.pc;
		cpu_reg_s = c.before.s;
		cpu_reg_a = c.before.a;
		cpu_reg_x = c.before.x;
		cpu_reg_y = c.before.y;
		// B and bit 5 are always set in the held status outside an interrupt push
		fixture::cpu_set_status((uint8_t)(c.before.p | 0x30));
		monitor_break_addr = (uint16_t)(c.before.pc ^ 0x8000);
		int cycles = fixture::cpu_step();
		std::string diff;
		char buf[96];
		auto check = [&](const char *what, unsigned got, unsigned want) {
			if (got != want) {
				snprintf(buf, sizeof buf, " %s=%02X(want %02X)", what, got, want);
				diff += buf;
			}
		};
		check("PC", cpu_reg_pc, c.after.pc);
		check("S", cpu_reg_s, c.after.s);
		if (differs == nullptr || differs->a)
			check("A", cpu_reg_a, c.after.a);
		check("X", cpu_reg_x, c.after.x);
		check("Y", cpu_reg_y, c.after.y);
		check("P", fixture::cpu_status() | 0x30u, c.after.p | 0x30u);
		if (differs == nullptr || differs->cycles)
			check("cycles", (unsigned)cycles, (unsigned)(c.cycles + recorded_cycle_shortfall(opcode, c.before)));
		for (auto &e : c.after.ram) {
			char where[16];
			snprintf(where, sizeof where, "[%04X]", e.first);
			check(where, mem_ram[e.first], e.second);
		}
		if (!diff.empty() && ++failures <= 5)
			ADD_FAILURE() << "case " << c.name << ":" << diff;
		for (auto &e : c.before.ram)
			mem_ram[e.first] = 0;
		for (auto &e : c.after.ram)
			mem_ram[e.first] = 0;
	}
	EXPECT_EQ(failures, 0) << "of " << compared << " cases";
	EXPECT_GT(compared, 100);
}

// The end of the range is exclusive, which gives opcodes 00 to FF, with test names such as opA9.
INSTANTIATE_TEST_SUITE_P(AllOpcodes, CpuSingleStep, testing::Range(0, 256),
                         [](const testing::TestParamInfo<int> &info) {
	                         char name[8];
	                         snprintf(name, sizeof name, "op%02X", info.param);
	                         return std::string(name);
                         });

} // namespace

namespace {

// Hand-checked rows for the opcodes whose definition here is not the chip's, and for
// the zero-page pointer wrap. Program at 0x0200; status 0x30 unless given.
struct HandRow {
	// The columns follow this order: code, registers and status before, RAM before, registers and
	// status after, RAM after, cycles. S has no starting value of its own.
	const char *what;
	std::vector<uint8_t> code;
	uint8_t a, x, y, p;
	std::vector<std::pair<uint16_t, uint8_t>> ram_before;
	uint8_t want_a, want_x, want_s, want_p;
	std::vector<std::pair<uint16_t, uint8_t>> ram_after;
	int cycles;
};

TEST(CpuDefinedUnstable, HandCheckedRows)
{
	// In the first row A AND X AND (00 OR EF) leaves EF in A, while the flags come from FF AND FF
	// AND 00 = 0, so Z is set and the status is 32. SHX at 12F0 + 20 writes to 1310 the value X
	// AND (12 + 1) = 13. With a high byte of FF that sum wraps to 00, so SHY stores 0.
	const HandRow rows[] = {
	    {"ANE flags from A&X&#, A keeps bit 4", {0x8B, 0x00}, 0xFF, 0xFF, 0, 0x30, {}, 0xEF, 0xFF, 0xFF, 0x32, {}, 2},
	    {"ANE N from A&X&#", {0x8B, 0xF0}, 0x3C, 0xFF, 0, 0x30, {}, 0x3C, 0xFF, 0xFF, 0x30, {}, 2},
	    {"ANE high bit", {0x8B, 0x80}, 0xC3, 0x81, 0, 0x30, {}, 0x81, 0x81, 0xFF, 0xB0, {}, 2},
	    {"ANX A = X = A AND #", {0xAB, 0x3C}, 0xF0, 0x00, 0, 0x30, {}, 0x30, 0x30, 0xFF, 0x30, {}, 2},
	    {"ANX zero", {0xAB, 0x0F}, 0xF0, 0x55, 0, 0x30, {}, 0x00, 0x00, 0xFF, 0x32, {}, 2},
	    {"SHX abs,Y crossing keeps the address", {0x9E, 0xF0, 0x12}, 0, 0xFF, 0x20, 0x30, {}, 0, 0xFF, 0xFF, 0x30, {{0x1310, 0x13}}, 5},
	    {"SHY abs,X crossing keeps the address", {0x9C, 0xF0, 0x12}, 0, 0x20, 0xFF, 0x30, {}, 0, 0x20, 0xFF, 0x30, {{0x1310, 0x13}}, 5},
	    {"SHY high byte FF stores 0", {0x9C, 0x10, 0xFF}, 0, 0x01, 0xFF, 0x30, {{0xFF11, 0x55}}, 0, 0x01, 0xFF, 0x30, {{0xFF11, 0x00}}, 5},
	    {"SHA abs,Y", {0x9F, 0xF0, 0x12}, 0xFF, 0x0F, 0x20, 0x30, {}, 0xFF, 0x0F, 0xFF, 0x30, {{0x1310, 0x03}}, 5},
	    {"SHA (zp),Y", {0x93, 0x80}, 0xFF, 0xFF, 0x20, 0x30, {{0x80, 0xF0}, {0x81, 0x12}}, 0xFF, 0xFF, 0xFF, 0x30, {{0x1310, 0x13}}, 6},
	    {"SHS sets S = A AND X", {0x9B, 0xF0, 0x12}, 0xF7, 0x3F, 0x20, 0x30, {}, 0xF7, 0x3F, 0x37, 0x30, {{0x1310, 0x13}}, 5},
	    {"(zp),Y pointer at FF wraps to 00", {0xB1, 0xFF}, 0, 0, 0, 0x30, {{0xFF, 0x34}, {0x00, 0x12}, {0x100, 0x56}, {0x1234, 0x77}, {0x5634, 0x99}}, 0x77, 0, 0xFF, 0x30, {}, 5},
	    {"(zp,X) pointer at FF wraps to 00", {0xA1, 0xFE}, 0, 1, 0, 0x30, {{0xFF, 0x34}, {0x00, 0x12}, {0x100, 0x56}, {0x1234, 0x77}}, 0x77, 1, 0xFF, 0x30, {}, 6},
	};
	for (const HandRow &r : rows) {
		SCOPED_TRACE(r.what);
		// A new machine for each row, since the rows check S as well and SHS changes it.
		fixture::cpu_flat_machine(0x0200);
		fixture::cpu_poke(0x0200, r.code);
		for (auto &e : r.ram_before)
			mem_ram[e.first] = e.second;
		cpu_reg_a = r.a;
		cpu_reg_x = r.x;
		cpu_reg_y = r.y;
		fixture::cpu_set_status(r.p);
		EXPECT_EQ(fixture::cpu_step(), r.cycles);
		// None of these opcodes jumps, so PC must stand right behind the instruction.
		EXPECT_EQ(cpu_reg_pc, 0x0200 + r.code.size());
		EXPECT_EQ(cpu_reg_a, r.want_a);
		EXPECT_EQ(cpu_reg_x, r.want_x);
		EXPECT_EQ(cpu_reg_s, r.want_s);
		// Compared without a mask, unlike the recorded cases: the expected values include bits 4
		// and 5.
		EXPECT_EQ(fixture::cpu_status(), r.want_p);
		for (auto &e : r.ram_after)
			EXPECT_EQ(mem_ram[e.first], e.second) << std::hex << e.first;
	}
}

TEST(CpuDefinedUnstable, JamOpcodesRecordACrash)
{
	// D2 and F2 are absent because they have their own meaning here, ESCRTS and ESCAPE, and do not
	// record a jam.
	for (int op : {0x02, 0x12, 0x22, 0x32, 0x42, 0x52, 0x62, 0x72, 0x92, 0xB2}) {
		SCOPED_TRACE(op);
		fixture::cpu_flat_machine(0x3000);
		mem_ram[0x3000] = (uint8_t)op;
		EXPECT_EQ(fixture::cpu_step(), 2);
		// The crash record keeps the address of the opcode and that of the byte after it, while PC
		// itself must stay on the opcode.
		EXPECT_EQ(cpu_crash_addr, 0x3000);
		EXPECT_EQ(cpu_crash_next_addr, 0x3001);
		EXPECT_EQ(cpu_crash_code, op);
		// the crash dialog left the registers alone: the jam repeats
		EXPECT_EQ(cpu_reg_pc, 0x3000);
	}
}

} // namespace

// The monitor's opcode and label tables: consistent with themselves and with the
// processor, the disassembly equal to cc65's da65, the assembler's round trip.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/cpu.h"
#include "core/memory.h"
#include "tests/support/cpu_fixture.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/monitor_console.h"
#include "textui/monitor.h"

namespace {

std::string disassembly(uint16_t addr)
{
	FILE *f = tmpfile();
	monitor_disassemble(f, addr);
	rewind(f);
	char line[128] = "";
	if (fgets(line, sizeof line, f) == nullptr)
		line[0] = '\0';
	fclose(f);
	return line;
}

// The instruction text of a listing line: from column 16, without the label comment.
std::string instruction_text(const std::string &line)
{
	std::string text = line.substr(16, line.find_first_of(";\n") - 16);
	while (!text.empty() && text.back() == ' ')
		text.pop_back();
	return text;
}

// The template's operand form without an undocumented mark.
std::string operand_form(const char *t)
{
	std::string s = t;
	if (s.size() >= 2 && s.compare(s.size() - 2, 2, " !") == 0)
		s.resize(s.size() - 2);
	else if (s.size() == 5 && s.compare(3, 2, " !") == 0)
		s.resize(3);
	size_t blank = s.find(' ');
	return blank == std::string::npos ? "" : s.substr(blank + 1);
}

bool is_jam(int op)
{
	return strcmp(monitor_opcode_templates[op], "CIM") == 0;
}

TEST(MonitorTables, TemplatesMatchTheirAddressingClassAndLength)
{
	// operand form by addressing class (bits 4-7 of the mode byte)
	const char *form[16] = {"", "2", "1", "2,X", "2,Y", "(1,X)", "(1),Y", "1,X",
	                        "1,Y", "0", "#1", "", "", "(2)", "#1", "#1"};
	const std::set<int> jams = {0x02, 0x12, 0x22, 0x32, 0x42, 0x52, 0x62, 0x72, 0x92, 0xB2};
	for (int op = 0; op < 256; op++) {
		SCOPED_TRACE(testing::Message() << "opcode " << std::hex << op << " " << monitor_opcode_templates[op]);
		uint8_t mode = monitor_opcode_modes[op];
		std::string f = operand_form(monitor_opcode_templates[op]);
		EXPECT_EQ(f, form[mode >> 4]);
		int length = f.find('2') != std::string::npos ? 3 : f.find_first_of("01") != std::string::npos ? 2 : 1;
		EXPECT_EQ(mode & 3, length);
		EXPECT_EQ(is_jam(op), jams.count(op) == 1);
		EXPECT_LT(strlen(monitor_opcode_templates[op]), 10u);
	}
	EXPECT_STREQ(monitor_opcode_templates[0xD2], "ESCRTS #1");
	EXPECT_STREQ(monitor_opcode_templates[0xF2], "ESCAPE #1");
	EXPECT_EQ(monitor_opcode_modes[0xD2] >> 4, 0xE);
	EXPECT_EQ(monitor_opcode_modes[0xF2] >> 4, 0xF);
}

// Each opcode run once by the processor: the program counter moves by the table's
// length, and memory outside the stack changes exactly when the table says it writes.
TEST(MonitorTables, LengthsAndWritesAgreeWithTheProcessor)
{
	const std::set<int> moves_pc = {0x00, 0x20, 0x40, 0x4C, 0x60, 0x6C};
	int checked = 0;
	for (int op = 0; op < 256; op++) {
		int cls = monitor_opcode_modes[op] >> 4;
		if (is_jam(op) || cls >= 0xE || moves_pc.count(op))
			continue;
		SCOPED_TRACE(testing::Message() << "opcode " << std::hex << op << " " << monitor_opcode_templates[op]);
		fixture::cpu_flat_machine(0x0200);
		memset(mem_ram, 0x55, sizeof mem_ram);
		bool branch = cls == 9;
		// zero page 40 (pointers there read 5555), absolute 3040; a branch to the next instruction
		fixture::cpu_poke(0x0200, {(uint8_t)op, (uint8_t)(branch ? 0x00 : 0x40), 0x30});
		cpu_reg_a = 0xA6;
		cpu_reg_x = 0x0B;
		cpu_reg_y = 0x07;
		std::vector<uint8_t> before(mem_ram, mem_ram + 65536);
		fixture::cpu_step();
		EXPECT_EQ(cpu_reg_pc, 0x0200 + (monitor_opcode_modes[op] & 3));
		bool wrote = false;
		for (int a = 0; a < 65536; a++)
			if ((a >> 8) != 1 && mem_ram[a] != before[a])
				wrote = true;
		EXPECT_EQ(wrote, (monitor_opcode_modes[op] & MONITOR_MODE_WRITES) != 0);
		checked++;
	}
	EXPECT_EQ(checked, 256 - 10 - 2 - 6);
}

// da65 names every documented opcode; its text must be ours. Each opcode gets a slot of
// six bytes (operand 1234, then NOPs that bring da65 back into step after any length).
TEST(MonitorTables, DocumentedOpcodesDisassembleAsDa65Does)
{
	const uint16_t base = 0x1000;
	std::string image;
	for (int op = 0; op < 256; op++)
		image += std::string{(char)op, 0x34, 0x12, (char)0xEA, (char)0xEA, (char)0xEA};
	fixture::TempDir dir;
	std::string bin = dir.write("opcodes.bin", image);
	std::string listing = fixture::run_command("da65 --comments 4 --start-addr 0x1000 " + bin);

	// "        lda     $1234,x      ; 1000 BD 34 12   ..." -> address, instruction
	std::map<int, std::string> da65;
	std::regex line_re(R"(^(?:L[0-9A-F]{4}:)?\s+([a-z]{3})\b([^;]*?)\s*; ([0-9A-F]{4}) )");
	std::regex label_re(R"(L([0-9A-F]{4}))");
	size_t start = 0;
	while (start < listing.size()) {
		size_t end = listing.find('\n', start);
		std::string line = listing.substr(start, end - start);
		start = end == std::string::npos ? listing.size() : end + 1;
		std::smatch m;
		if (!std::regex_search(line, m, line_re))
			continue;
		std::string text = m[1].str() + m[2].str();
		text = std::regex_replace(text, label_re, "$$$1");
		text = std::regex_replace(text, std::regex(R"(\s+)"), " ");
		for (char &c : text)
			c = (char)toupper((unsigned char)c);
		if (text.size() == 5 && text.compare(3, 2, " A") == 0)
			text.resize(3);  // accumulator: ASL A is our ASL
		da65[std::stoi(m[3].str(), nullptr, 16)] = text;
	}
	ASSERT_FALSE(da65.empty()) << listing;

	fixture::cpu_flat_machine(0x0200);
	memcpy(&mem_ram[base], image.data(), image.size());
	int documented = 0;
	for (int op = 0; op < 256; op++) {
		auto it = da65.find(base + 6 * op);
		if (it == da65.end())
			continue;
		documented++;
		EXPECT_EQ(instruction_text(disassembly((uint16_t)(base + 6 * op))), it->second) << "opcode " << std::hex << op;
	}
	EXPECT_EQ(documented, 151);
}

// Every distinct template the assembler can reach, assembled from its own text, gives the
// first opcode of that template, and disassembles back to the same text.
TEST(MonitorTables, AssemblerRoundTripsEveryTemplate)
{
	std::map<std::string, int> first;
	for (int op = 255; op >= 0; op--)
		first[monitor_opcode_templates[op]] = op;
	int assembled = 0;
	for (const auto &[templ, op] : first) {
		if (templ.find('!') != std::string::npos || templ.compare(0, 3, "ESC") == 0)
			continue;
		SCOPED_TRACE(templ);
		std::string text = templ;
		size_t d = text.find_first_of("012", 3);
		if (d != std::string::npos)
			text.replace(d, 1, text[d] == '0' ? "$2050" : text[d] == '1' ? "$12" : "$1234");
		fixture::cpu_flat_machine(0x0200);
		fixture::MonitorSession s = fixture::monitor_session("A 2000\n" + text + "\n");
		EXPECT_EQ(mem_ram[0x2000], op) << s.output;
		EXPECT_EQ(instruction_text(disassembly(0x2000)), text);
		assembled++;
	}
	EXPECT_EQ(assembled, 221);
}

TEST(MonitorTables, BuiltinLabelsAreTheOsAndHardwareNamesInOrder)
{
	ASSERT_EQ(monitor_builtin_labels[MONITOR_BUILTIN_LABEL_COUNT].name, nullptr);
	std::set<std::string> names;
	std::map<std::string, uint16_t> value;
	std::map<std::string, int> index;
	for (int i = 0; i < MONITOR_BUILTIN_LABEL_COUNT; i++) {
		const MonitorBuiltinLabel &l = monitor_builtin_labels[i];
		ASSERT_NE(l.name, nullptr) << i;
		if (i > 0) {
			EXPECT_LE(monitor_builtin_labels[i - 1].value, l.value) << l.name;
		}
		EXPECT_TRUE(names.insert(l.name).second) << l.name;
		value[l.name] = l.value;
		index[l.name] = i;
	}
	struct Range {
		int lo, hi, count;
	} ranges[] = {{0x0000, 0x0100, 205}, {0x0200, 0x0300, 225}, {0x0300, 0x0400, 171},
	              {0xD000, 0xD100, 53},  {0xD200, 0xD300, 29},  {0xD300, 0xD400, 4},
	              {0xD400, 0xD500, 15},  {0xD800, 0xE000, 22},  {0xE000, 0x10000, 21}};
	for (const Range &r : ranges) {
		int n = 0;
		for (int i = 0; i < MONITOR_BUILTIN_LABEL_COUNT; i++)
			n += monitor_builtin_labels[i].value >= r.lo && monitor_builtin_labels[i].value < r.hi;
		EXPECT_EQ(n, r.count) << std::hex << r.lo;
	}
	const std::pair<const char *, uint16_t> spots[] = {
	    {"NGFLAG", 0x0001},   {"RTCLOK+2", 0x0014}, {"MEOLFLG", 0x0092},  {"POKADR+1", 0x0096},
	    {"FPTR2+1", 0x00FF},  {"VDSLST", 0x0200},   {"COLDST", 0x0244},   {"PADDL7", 0x0277},
	    {"NEWADR", 0x028E},   {"TABMAP+E", 0x02B1}, {"RUNAD", 0x02E0},    {"INITAD+1", 0x02E3},
	    {"DDEVIC", 0x0300},   {"HATABS", 0x031A},   {"B0-ICHID", 0x0340}, {"B7-ICAX6", 0x03BF},
	    {"PRNBUF", 0x03C0},   {"CASBUF", 0x03FD},   {"HPOSP0", 0xD000},   {"PAL", 0xD014},
	    {"CONSOL", 0xD01F},   {"SKREST", 0xD20A},   {"POTGO", 0xD20B},    {"SKCTL", 0xD20F},
	    {"PBCTL", 0xD303},    {"PMBASE", 0xD407},   {"NMIRES", 0xD40F},   {"AFP", 0xD800},
	    {"LOG10", 0xDED1},    {"DSKINV", 0xE453},   {"CIOV", 0xE456},     {"SIOV", 0xE459},
	    {"GPDVV", 0xE48F},
	};
	for (const auto &[name, v] : spots)
		EXPECT_EQ(value[name], v) << name;
	// a read and a write register at one address: the read name first
	const std::pair<const char *, const char *> pairs[] = {
	    {"M0PF", "HPOSP0"}, {"TRIG0", "GRAFP3"}, {"KBCODE", "STIMER"}, {"SERIN", "SEROUT"}, {"NMIST", "NMIRES"}};
	for (const auto &[read, write] : pairs) {
		EXPECT_EQ(index[read] + 1, index[write]) << read;
		EXPECT_EQ(value[read], value[write]) << read;
	}
	EXPECT_EQ(index["NGFLAG"], 0);
	EXPECT_STREQ(monitor_builtin_labels[MONITOR_BUILTIN_LABEL_COUNT - 1].name, "GPDVV");
}

} // namespace

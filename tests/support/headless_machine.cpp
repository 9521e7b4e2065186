/*
 * Starts the emulated machine inside a temporary home directory, runs it frame by frame and reads
 * its memory and screen. The machine's memory, registers and settings are globals, so
 * HeadlessMachine is a handle on shared state and two of them would work on the same memory. The
 * free functions keep one current machine for tests that need no object of their own. snapshot()
 * and compare() check a restored state, and bad_states() damages valid state contents in chosen
 * places.
 */
#include "tests/support/headless_machine.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/cart.h"
#include "core/config.h"
#include "core/machine.h"
#include "core/memory.h"
#include "core/state.h"
#include "io/input.h"

namespace fixture {

MachineSetup xl_with_free_roms(bool basic)
{
	return {MACHINE_TYPE_XLXE, 64, TV_MODE_NTSC, true, basic, {}};
}

MachineSetup xl_without_roms()
{
	return {MACHINE_TYPE_XLXE, 64, TV_MODE_NTSC, false, false, {}};
}

// home_ is declared before home_env_, so the directory exists by the time HOME is pointed at it.
// The settings are written to a configuration file there instead of being set directly, and
// start-up takes them from that file.
HeadlessMachine::HeadlessMachine(const MachineSetup &setup) : home_env_("HOME", home_.path().c_str())
{
	reset_settings();
	old_cwd_ = std::filesystem::current_path().string();
	std::filesystem::current_path(home_.path());

	// Indexed by setup.type, so the order has to follow the values of MACHINE_TYPE_*.
	const char *types[] = {"Atari OS/A", "Atari OS/B", "Atari XL/XE", "Atari 5200"};
	// Two kinds of 320 KB expansion exist; 321 is only a code that picks the second one.
	std::string ram = setup.ram_kb == 320 ? "320 (RAMBO)" : setup.ram_kb == 321 ? "320 (COMPY SHOP)"
	                                                                             : std::to_string(setup.ram_kb);
	std::string cfg = std::string(CONFIG_BANNER) + "\n";
	// The directory "missing" is not created in the new home, so without free ROMs each path names
	// a file that does not exist.
	std::string roms = setup.free_roms ? testdata_dir() + "/roms/" : home_.path() + "/missing/";
	cfg += "OS/A_ROM=" + roms + "atariosb.rom\n";
	cfg += "OS/B_ROM=" + roms + "atariosb.rom\n";
	cfg += "XL/XE_ROM=" + roms + "atarixl.rom\n";
	cfg += "5200_ROM=" + roms + "5200.rom\n";
	cfg += "BASIC_ROM=" + roms + "ataribas.rom\n";
	cfg += std::string("MACHINE_TYPE=") + types[setup.type] + "\n";
	cfg += "RAM_SIZE=" + ram + "\n";
	cfg += std::string("DEFAULT_TV_MODE=") + (setup.tv_mode == TV_MODE_PAL ? "PAL" : "NTSC") + "\n";
	// The option is a negative one: basic_enabled true is written as 0.
	cfg += std::string("DISABLE_BASIC=") + (setup.basic_enabled ? "0" : "1") + "\n";
	home_.write(".korbelin.cfg", cfg);

	std::vector<std::string> args = {"korbelin"};
	args.insert(args.end(), setup.args.begin(), setup.args.end());
	// argv points into the strings of args, so args must not change from here on. The closing null
	// is left out of argc, as for a program's main.
	std::vector<char *> argv;
	for (std::string &a : args)
		argv.push_back(a.data());
	argv.push_back(nullptr);
	int argc = (int)args.size();
	cart_remove();
	machine_initialise(&argc, argv.data());
	input_key_code = MACHINE_KEY_NONE;
}

HeadlessMachine::~HeadlessMachine()
{
	// a machine outliving the one whose home it started in cannot go back there; the
	// tests' main returns to where the test started
	std::error_code ec;
	std::filesystem::current_path(old_cwd_, ec);
	reset_settings();
}

// The key is cleared before each frame, so a key code set from outside does not reach these
// frames.
void HeadlessMachine::run_frames(int n)
{
	for (int i = 0; i < n; i++) {
		input_key_code = MACHINE_KEY_NONE;
		machine_run_frame();
	}
}

// The key is present for exactly one frame; a test that needs it held longer has to call this
// repeatedly.
void HeadlessMachine::frame_with_key(int key_code)
{
	input_key_code = key_code;
	machine_run_frame();
	input_key_code = MACHINE_KEY_NONE;
}

uint8_t HeadlessMachine::peek(uint16_t address) const
{
	return mem_ram[address];
}

// Low byte first. The second address wraps, so a word at 0xFFFF takes its high byte from 0x0000.
uint16_t HeadlessMachine::peek_word(uint16_t address) const
{
	return (uint16_t)(mem_ram[address] | mem_ram[(uint16_t)(address + 1)] << 8);
}

// Writes the array directly and does not look at mem_attrib, so it also changes bytes that the map
// marks as ROM or hardware, and no hardware register reacts.
void HeadlessMachine::poke(uint16_t address, uint8_t value)
{
	mem_ram[address] = value;
}

void HeadlessMachine::load(uint16_t address, const std::vector<uint8_t> &bytes)
{
	for (size_t i = 0; i < bytes.size(); i++)
		mem_ram[(uint16_t)(address + i)] = bytes[i];
}

std::vector<std::string> HeadlessMachine::screen_text() const
{
	std::vector<std::string> rows;
	// The OS keeps the address of the screen memory at 0x58-0x59, so the text is found wherever
	// the OS placed it. The result means something only while a 40-column text screen is up.
	uint16_t savmsc = peek_word(0x58);
	for (int r = 0; r < 24; r++) {
		std::string row;
		for (int c = 0; c < 40; c++) {
			// Bit 7 is inverse video and is dropped: 0xA1 becomes 0x21, which decodes to 0x41,
			// 'A'. The graphics codes 0x40-0x5F come out as '?'.
			uint8_t code = mem_ram[(uint16_t)(savmsc + r * 40 + c)] & 0x7F;
			// internal codes: 0x00-0x3F are ASCII 0x20-0x5F, 0x60-0x7F lower case
			char ch = code < 0x40 ? (char)(code + 0x20) : code >= 0x60 ? (char)code : '?';
			row.push_back(ch);
		}
		// Blanks at the end of a row are removed, so an empty row is an empty string and a search
		// text ending in a blank can miss.
		while (!row.empty() && row.back() == ' ')
			row.pop_back();
		rows.push_back(row);
	}
	return rows;
}

bool HeadlessMachine::screen_contains(const std::string &text) const
{
	for (const std::string &row : screen_text())
		if (row.find(text) != std::string::npos)
			return true;
	return false;
}

// The loop stops one row early because the bottom row has none below it; text found only there
// gives no result.
std::optional<std::string> HeadlessMachine::row_below(const std::string &text) const
{
	std::vector<std::string> rows = screen_text();
	for (size_t r = 0; r + 1 < rows.size(); r++)
		if (rows[r].find(text) != std::string::npos)
			return rows[r + 1];
	return std::nullopt;
}

} // namespace fixture

#include <cstdlib>
#include <memory>
#include <sstream>
#include <zlib.h>

#include "core/cpu.h"
#include "io/pia.h"

namespace fixture {

namespace {

std::unique_ptr<HeadlessMachine> current_machine;

} // namespace

void start_machine(int type, int ram_kb, int tv_mode)
{
	// The old machine must be gone before the new one is built. Assigning alone would run the old
	// destructor last, and it would reset the settings and the current directory under the new
	// machine.
	current_machine.reset();
	current_machine = std::make_unique<HeadlessMachine>(MachineSetup{type, ram_kb, tv_mode, true, false, {}});
}

void release_machine()
{
	current_machine.reset();
}

void run_frames(int n)
{
	current_machine->run_frames(n);
}

void load_program(const std::string &name, uint16_t address, uint16_t start)
{
	std::vector<unsigned char> code = read_file(asm_path(name));
	// A program may end exactly at the top of memory: address 0 with 65536 bytes still fits.
	if (code.empty() || address + code.size() > 65536) {
		fprintf(stderr, "cannot load 6502 program %s\n", name.c_str());
		abort();
	}
	memcpy(&mem_ram[address], code.data(), code.size());
	cpu_reg_pc = start;
}

MachineSnapshot snapshot()
{
	MachineSnapshot s;
	s.type = machine_type;
	s.ram_kb = machine_ram_kb;
	s.tv_mode = machine_tv_mode;
	s.ram.assign(mem_ram, mem_ram + 65536);
	s.attrib.assign(mem_attrib, mem_attrib + 65536);
	s.under_os.assign(mem_under_os, mem_under_os + sizeof mem_under_os);
	s.under_basic.assign(mem_under_basic, mem_under_basic + sizeof mem_under_basic);
	s.os_rom.assign(mem_os_rom, mem_os_rom + sizeof mem_os_rom);
	s.basic_rom.assign(mem_basic_rom, mem_basic_rom + sizeof mem_basic_rom);
	if (mem_ext_ram != nullptr)
		s.ext_ram.assign(mem_ext_ram, mem_ext_ram + mem_ext_ram_size);
	// The status flags live in separate variables; without packing them first, cpu_reg_p would
	// hold an outdated value.
	cpu_pack_status();
	s.a = cpu_reg_a;
	s.x = cpu_reg_x;
	s.y = cpu_reg_y;
	s.s = cpu_reg_s;
	s.p = cpu_reg_p;
	s.pc = cpu_reg_pc;
	s.irq = cpu_irq;
	// The order must match pia_names in compare(), which labels the bytes by index.
	const uint8_t pia[8] = {pia_porta, pia_portb, pia_porta_mask, pia_portb_mask,
	                        pia_pactl, pia_pbctl, pia_porta_input, pia_portb_input};
	memcpy(s.pia, pia, sizeof pia);
	s.xe_bank = mem_xe_bank;
	s.selftest = mem_selftest_enabled;
	s.cart_a0bf = mem_cart_a0bf_enabled;
	// Stored as an offset, since the address of the extended RAM may differ between two machines
	// that are otherwise equal.
	s.antic_view = antic_xe_bank == nullptr ? -1 : (long)(antic_xe_bank - mem_ext_ram);
	return s;
}

namespace {

// Does nothing once out holds text, so only the first difference is reported. This also keeps the
// hex mode set below from affecting later output.
void compare_bytes(std::ostringstream &out, const char *what, const std::vector<uint8_t> &e,
                   const std::vector<uint8_t> &a)
{
	if (!out.str().empty())
		return;
	if (e.size() != a.size()) {
		out << what << ": size " << a.size() << ", expected " << e.size();
		return;
	}
	for (size_t i = 0; i < e.size(); i++)
		if (e[i] != a[i]) {
			out << what << "[0x" << std::hex << i << "] = 0x" << (int)a[i] << ", expected 0x" << (int)e[i];
			return;
		}
}

// The cast to long prints byte values as numbers; a uint8_t would go to the stream as a character.
template <typename T>
void compare_value(std::ostringstream &out, const char *what, T e, T a)
{
	if (out.str().empty() && e != a)
		out << what << " = " << (long)a << ", expected " << (long)e;
}

} // namespace

// Registers and bank settings come before the memory blocks, so a wrong bank is named itself
// rather than by the bytes it changes.
std::string compare(const MachineSnapshot &e, const MachineSnapshot &a)
{
	std::ostringstream out;
	compare_value(out, "machine_type", e.type, a.type);
	compare_value(out, "machine_ram_kb", e.ram_kb, a.ram_kb);
	compare_value(out, "machine_tv_mode", e.tv_mode, a.tv_mode);
	compare_value(out, "A", e.a, a.a);
	compare_value(out, "X", e.x, a.x);
	compare_value(out, "Y", e.y, a.y);
	compare_value(out, "S", e.s, a.s);
	compare_value(out, "P", e.p, a.p);
	compare_value(out, "PC", e.pc, a.pc);
	compare_value(out, "IRQ", e.irq, a.irq);
	static const char *const pia_names[8] = {"PORTA", "PORTB", "PORTA mask", "PORTB mask",
	                                         "PACTL", "PBCTL", "PORTA input", "PORTB input"};
	for (int i = 0; i < 8; i++)
		compare_value(out, pia_names[i], e.pia[i], a.pia[i]);
	compare_value(out, "mem_xe_bank", e.xe_bank, a.xe_bank);
	compare_value(out, "mem_selftest_enabled", e.selftest, a.selftest);
	compare_value(out, "mem_cart_a0bf_enabled", e.cart_a0bf, a.cart_a0bf);
	compare_value(out, "ANTIC view", e.antic_view, a.antic_view);
	compare_bytes(out, "mem_ram", e.ram, a.ram);
	compare_bytes(out, "mem_attrib", e.attrib, a.attrib);
	// the part of the OS image the machine loads
	size_t os_size = e.type == MACHINE_TYPE_XLXE ? 16384 : e.type == MACHINE_TYPE_5200 ? 2048 : 10240;
	compare_bytes(out, "mem_os_rom", std::vector<uint8_t>(e.os_rom.begin(), e.os_rom.begin() + os_size),
	              std::vector<uint8_t>(a.os_rom.begin(), a.os_rom.begin() + os_size));
	if (e.type == MACHINE_TYPE_XLXE) {  // only the XL/XE's state holds these
		compare_bytes(out, "mem_under_os", e.under_os, a.under_os);
		compare_bytes(out, "mem_under_basic", e.under_basic, a.under_basic);
		compare_bytes(out, "mem_basic_rom", e.basic_rom, a.basic_rom);
	}
	compare_bytes(out, "mem_ext_ram", e.ext_ram, a.ext_ram);
	return out.str();
}

std::string gunzip(const std::string &path)
{
	std::string content;
	gzFile f = gzopen(path.c_str(), "rb");
	if (f == nullptr)
		return content;
	char chunk[65536];
	// gzread returns 0 at the end and -1 on an error; both end the loop, so a damaged file yields
	// the part read up to then.
	int n;
	while ((n = gzread(f, chunk, sizeof chunk)) > 0)
		content.append(chunk, (size_t)n);
	gzclose(f);
	return content;
}

void write_gzip(const std::string &path, const std::string &content)
{
	gzFile f = gzopen(path.c_str(), "wb");
	if (f == nullptr || gzwrite(f, content.data(), (unsigned)content.size()) != (int)content.size()) {
		fprintf(stderr, "cannot write %s\n", path.c_str());
		abort();
	}
	gzclose(f);
}

namespace {

// Goes through a real file so that the bytes are those write_gzip() puts on disk; the directory
// disappears on return.
std::string compress(const std::string &content)
{
	TempDir dir;
	std::string path = dir.file("c.gz");
	write_gzip(path, content);
	std::vector<unsigned char> bytes = read_file(path);
	return std::string(bytes.begin(), bytes.end());
}

// The memory section follows the processor's 6 register bytes.
size_t memory_section(const std::vector<size_t> &sections)
{
	return sections[STATE_SECTION_CPU] + 6;
}

// Stores sign and magnitude, low byte first, with the sign in the top bit: 1000 becomes E8 03 00
// 00 and -1 becomes 01 00 00 80, not FF FF FF FF.
void put_int(std::string &s, size_t at, int32_t v)
{
	uint32_t m = v < 0 ? 0u - (uint32_t)v : (uint32_t)v;
	s[at] = (char)(m & 0xFF);
	s[at + 1] = (char)((m >> 8) & 0xFF);
	s[at + 2] = (char)((m >> 16) & 0xFF);
	s[at + 3] = (char)(((m >> 24) & 0x7F) | (v < 0 ? 0x80 : 0));
}

// The PIA section: 4 bytes, 4 INTs, 2 bytes.
size_t pia_int(const std::vector<size_t> &sections, int n)
{
	return sections[STATE_SECTION_PIA] + 4 + 4 * (size_t)n;
}

} // namespace

// Returns a copy, so the offsets of one save are still at hand after another save.
std::vector<size_t> last_save_sections()
{
	return std::vector<size_t>(state_section_offsets, state_section_offsets + STATE_SECTION_COUNT);
}

std::vector<BadState> bad_states(const std::string &xl64, const std::vector<size_t> &xl64_sections,
                                 const std::string &xe130, const std::vector<size_t> &xe130_sections)
{
	const size_t cart_section = xl64_sections[STATE_SECTION_CART];
	std::vector<BadState> out;
	std::string gz = compress(xl64);
	// A gzip file ends in 8 bytes of checksum and length. Cutting 9 bytes also takes the last byte
	// of compressed data, while cutting 1 damages the trailer alone.
	for (size_t cut : {gz.size() / 3, gz.size() / 2, gz.size() - 9, gz.size() - 1})
		out.push_back({"gzip cut at " + std::to_string(cut), gz.substr(0, cut)});
	// Here the gzip wrapper is whole and the content inside ends early, for example after 2 of the
	// 4 bytes of the cartridge type.
	for (size_t cut : {(size_t)5, (size_t)9, (size_t)20, cart_section + 2,
	                   memory_section(xl64_sections) + 1000, xl64.size() - 1})
		out.push_back({"content cut at " + std::to_string(cut), compress(xl64.substr(0, cut))});
	for (int version : {2, 5}) {
		std::string s = xl64;
		s[8] = (char)version;
		out.push_back({"version " + std::to_string(version), compress(s)});
	}
	std::string magic = xl64;
	magic[0] = 'X';
	out.push_back({"bad magic", compress(magic)});
	out.push_back({"plain text file", "This is a plain text file, not a saved state.\n"});
	out.push_back({"plain content cut", xl64.substr(0, xl64.size() / 2)});
	{
		// a cartridge named by 5000 bytes, followed by the rest of a real file
		std::string s = xl64.substr(0, cart_section);
		std::string type(4, '\0');
		put_int(type, 0, 1);
		s += type;
		// The length goes low byte first: 5000 is 0x1388, stored as 88 13.
		s += (char)(5000 & 0xFF);
		s += (char)(5000 >> 8);
		s += std::string(5000, 'n');
		// Skips the 4-byte type of the original, which the one written above replaces.
		s += xl64.substr(cart_section + 4);
		out.push_back({"file name of 5000 bytes", compress(s)});
	}
	struct Field {
		const char *name;
		int n;
		int32_t value;
	};
	// n selects one of the four INTs in the PIA section; each case changes a single field of an
	// otherwise valid content.
	for (const Field &f : {Field{"bank 1000", 0, 1000}, Field{"bank -1", 0, -1}, Field{"bank 5", 0, 5},
	                       Field{"self-test flag 2", 1, 2}, Field{"memory kind 3", 2, 3},
	                       Field{"cartridge flag 7", 3, 7}}) {
		std::string s = xe130;
		put_int(s, pia_int(xe130_sections, f.n), f.value);
		out.push_back({f.name, compress(s)});
	}
	{
		std::string s = xl64;
		// The attribute map follows the 65536 bytes of RAM, so this hits the attribute of address
		// 0x1234.
		s[memory_section(xl64_sections) + 65536 + 0x1234] = 9;
		out.push_back({"attribute 9", compress(s)});
	}
	return out;
}

} // namespace fixture

#include "tests/support/machine_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace fixture {

std::string testdata_dir()
{
	const char *env = getenv("KORBELIN_TESTDATA");
	return env != nullptr && env[0] != '\0' ? env : KORBELIN_TESTDATA_DEFAULT;
}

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

std::vector<unsigned char> read_file(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

} // namespace fixture

#include <filesystem>
#include <unistd.h>

#include "core/log.h"

namespace fixture {

TempDir::TempDir()
{
	std::string tmpl = (std::filesystem::temp_directory_path() / "korbelin-XXXXXX").string();
	if (mkdtemp(tmpl.data()) == nullptr)
		abort();
	path_ = tmpl;
}

TempDir::~TempDir()
{
	std::error_code ec;
	std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string &name, const std::string &bytes) const
{
	std::filesystem::path p = std::filesystem::path(path_) / name;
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
#include "io/devices.h"
#include "io/hdev.h"
#include "io/pdev.h"
#include "io/pokey.h"
#include "io/sio.h"
#include "io/sound.h"

namespace fixture {

void reset_settings()
{
	for (char *p : config_rom_paths)
		strcpy(p, "\n");
	memset(config_atari_files_dirs, 0, sizeof config_atari_files_dirs);
	memset(config_saved_files_dirs, 0, sizeof config_saved_files_dirs);
	config_atari_files_dir_count = config_saved_files_dir_count = 0;
	memset(hdev_dirs, 0, sizeof hdev_dirs);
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
}

} // namespace fixture

#include <sstream>
#include <zlib.h>

#include "core/cpu.h"
#include "core/memory.h"
#include "display/antic.h"
#include "display/gtia.h"
#include "display/palette.h"
#include "display/screen.h"
#include "io/cassette.h"
#include "io/input.h"
#include "io/pia.h"
#include "io/rtime.h"

namespace fixture {

void start_machine(int type, int ram_kb, int tv_mode)
{
	static bool units_ready = false;
	reset_settings();
	std::string roms = testdata_dir() + "/roms/";
	strcpy(config_os_b_rom, (roms + "atariosb.rom").c_str());
	strcpy(config_xlxe_rom, (roms + "atarixl.rom").c_str());
	strcpy(config_5200_rom, (roms + "5200.rom").c_str());
	strcpy(config_basic_rom, (roms + "ataribas.rom").c_str());
	strcpy(config_os_a_rom, "");
	machine_type = type;
	machine_ram_kb = ram_kb;
	machine_tv_mode = tv_mode;
	if (!units_ready) {
		int argc = 1;
		char name[] = "korbelin";
		char *argv[] = {name, nullptr};
		palette_init(&argc, argv);
		devices_init(&argc, argv);
		rtime_init(&argc, argv);
		sio_init(&argc, argv);
		cassette_init(&argc, argv);
		input_init(&argc, argv);
		screen_init(&argc, argv);
		antic_init(&argc, argv);
		gtia_init(&argc, argv);
		pia_init(&argc, argv);
		pokey_init(&argc, argv);
		units_ready = true;
	}
	pia_init(nullptr, nullptr);  // power-on values for every machine
	machine_setup();
	input_key_code = MACHINE_KEY_NONE;
}

void run_frames(int n)
{
	for (int i = 0; i < n; i++) {
		input_key_code = MACHINE_KEY_NONE;
		machine_run_frame();
	}
}

void load_program(const std::string &name, uint16_t address, uint16_t start)
{
	std::vector<unsigned char> code = read_file(asm_path(name));
	if (code.empty() || address + code.size() > 65536) {
		fprintf(stderr, "cannot load 6502 program %s\n", name.c_str());
		abort();
	}
	memcpy(&mem_ram[address], code.data(), code.size());
	cpu_reg_pc = start;
}

bool cpu_executes()
{
	start_machine(MACHINE_TYPE_XLXE, 64);
	// LDA #$5A; STA $0600; JMP *
	static const uint8_t probe[] = {0xA9, 0x5A, 0x8D, 0x00, 0x06, 0x4C, 0x05, 0x07};
	memcpy(&mem_ram[0x0700], probe, sizeof probe);
	mem_ram[0x0600] = 0;
	cpu_reg_pc = 0x0700;
	run_frames(1);
	return mem_ram[0x0600] == 0x5A;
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
	cpu_pack_status();
	s.a = cpu_reg_a;
	s.x = cpu_reg_x;
	s.y = cpu_reg_y;
	s.s = cpu_reg_s;
	s.p = cpu_reg_p;
	s.pc = cpu_reg_pc;
	s.irq = cpu_irq;
	const uint8_t pia[8] = {pia_porta, pia_portb, pia_porta_mask, pia_portb_mask,
	                        pia_pactl, pia_pbctl, pia_porta_input, pia_portb_input};
	memcpy(s.pia, pia, sizeof pia);
	s.xe_bank = mem_xe_bank;
	s.selftest = mem_selftest_enabled;
	s.cart_a0bf = mem_cart_a0bf_enabled;
	s.antic_view = antic_xe_bank == nullptr ? -1 : (long)(antic_xe_bank - mem_ext_ram);
	return s;
}

namespace {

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

template <typename T>
void compare_value(std::ostringstream &out, const char *what, T e, T a)
{
	if (out.str().empty() && e != a)
		out << what << " = " << (long)a << ", expected " << (long)e;
}

} // namespace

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

std::string compress(const std::string &content)
{
	TempDir dir;
	std::string path = dir.file("c.gz");
	write_gzip(path, content);
	std::vector<unsigned char> bytes = read_file(path);
	return std::string(bytes.begin(), bytes.end());
}

// Offsets in a file's content: header 10 bytes, machine record 18, cartridge INT 4,
// processor registers 6, then the memory section.
const size_t CART_SECTION = 28;
const size_t MEMORY_SECTION = 38;

void put_int(std::string &s, size_t at, int32_t v)
{
	uint32_t m = v < 0 ? 0u - (uint32_t)v : (uint32_t)v;
	s[at] = (char)(m & 0xFF);
	s[at + 1] = (char)((m >> 8) & 0xFF);
	s[at + 2] = (char)((m >> 16) & 0xFF);
	s[at + 3] = (char)(((m >> 24) & 0x7F) | (v < 0 ? 0x80 : 0));
}

// The PIA section closes the file: 4 bytes, 4 INTs, 2 bytes.
size_t pia_int(const std::string &s, int n)
{
	return s.size() - 2 - 16 + 4 * (size_t)n;
}

} // namespace

std::vector<BadState> bad_states(const std::string &xl64, const std::string &xe130)
{
	std::vector<BadState> out;
	std::string gz = compress(xl64);
	for (size_t cut : {gz.size() / 3, gz.size() / 2, gz.size() - 9, gz.size() - 1})
		out.push_back({"gzip cut at " + std::to_string(cut), gz.substr(0, cut)});
	for (size_t cut : {(size_t)5, (size_t)9, (size_t)20, (size_t)CART_SECTION + 2,
	                   (size_t)MEMORY_SECTION + 1000, xl64.size() - 1})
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
		std::string s = xl64.substr(0, CART_SECTION);
		std::string type(4, '\0');
		put_int(type, 0, 1);
		s += type;
		s += (char)(5000 & 0xFF);
		s += (char)(5000 >> 8);
		s += std::string(5000, 'n');
		s += xl64.substr(CART_SECTION + 4);
		out.push_back({"file name of 5000 bytes", compress(s)});
	}
	struct Field {
		const char *name;
		int n;
		int32_t value;
	};
	for (const Field &f : {Field{"bank 1000", 0, 1000}, Field{"bank -1", 0, -1}, Field{"bank 5", 0, 5},
	                       Field{"self-test flag 2", 1, 2}, Field{"memory kind 3", 2, 3},
	                       Field{"cartridge flag 7", 3, 7}}) {
		std::string s = xe130;
		put_int(s, pia_int(s, f.n), f.value);
		out.push_back({f.name, compress(s)});
	}
	{
		std::string s = xl64;
		s[MEMORY_SECTION + 65536 + 0x1234] = 9;
		out.push_back({"attribute 9", compress(s)});
	}
	return out;
}

} // namespace fixture

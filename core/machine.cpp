/*
 * Sets up, runs and resets the emulated machine, and opens files by the type found in their
 * contents. machine_initialise reads the configuration, completes the ROM paths, starts the
 * subsystems and calls machine_setup, which loads the ROM images and builds the memory from them.
 * After that machine_run_frame does one frame per call, acting first on a command key in
 * input_key_code. machine_open_file hands a file to the loader for its type and cold starts on
 * request. OS patches are bytes written into mem_ram, so they have to be planted again whenever
 * the ROM is copied there afresh.
 */
#include "core/machine.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <zlib.h>

#include "core/cart.h"
#include "core/config.h"
#include "core/cpu.h"
#include "core/escape.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/state.h"
#include "core/util.h"
#include "display/antic.h"
#include "display/gtia.h"
#include "display/palette.h"
#include "display/screen.h"
#include "io/binload.h"
#include "io/cassette.h"
#include "io/devices.h"
#include "io/input.h"
#include "io/pia.h"
#include "io/pokey.h"
#include "io/rtime.h"
#include "io/sio.h"
#include "textui/ui.h"

int machine_type = MACHINE_TYPE_XLXE;
int machine_ram_kb = 64;
int machine_tv_mode = TV_MODE_NTSC;
int machine_disable_basic = 1;
// One frame in this many is drawn; 1 draws every frame.
int machine_refresh_ratio = 1;

int machine_refresh_counter = 0;
int machine_frame_drawn = 0;
int machine_frame_count = 0;
// Passed to antic_run_frame for the frames that are not drawn; drawn frames pass 1 instead.
int machine_accurate_skipped = 0;

// Set by machine_load_roms for OS/A and OS/B; its other branches leave it as it was.
int machine_have_basic = 0;

namespace {

// These defaults let the core call the members of machine_frontend without testing for null.
// poll_keycode is the exception and starts out null.
void no_frontend_start(void) {}
int no_frontend_display(int *, char **) { return 1; }
int no_frontend_exit(int) { return 0; }
void no_frontend_call(void) {}
int no_frontend_frame_skip(int) { return 0; }
int no_frontend_game_files(const char *) { return 0; }
int no_frontend_covered_area(int *, int *, int *, int *) { return 0; }
char *no_frontend_key_joystick(int, char *out, int size)
{
	if (size > 0)
		out[0] = '\0';
	return out;
}
int no_frontend_key_joysticks[2] = {1, 0};

// Each list ends with nullptr, which is what stops the loop in search_roms. Upper-case spellings
// are listed as well, because a case-sensitive file system treats them as different names.
const char *const OS_A_NAMES[] = {"atariosa.rom", "atari_osa.rom", "atari_os_a.rom",
                                  "ATARIOSA.ROM", "ATARI_OSA.ROM", "ATARI_OS_A.ROM", nullptr};
const char *const OS_B_NAMES[] = {"atariosb.rom", "atari_osb.rom", "atari_os_b.rom",
                                  "ATARIOSB.ROM", "ATARI_OSB.ROM", "ATARI_OS_B.ROM", nullptr};
const char *const XLXE_NAMES[] = {"atarixlxe.rom", "atarixl.rom", "atari_xlxe.rom",
                                  "atari_xl_xe.rom", "ATARIXLXE.ROM", "ATARIXL.ROM",
                                  "ATARI_XLXE.ROM", "ATARI_XL_XE.ROM", nullptr};
const char *const A5200_NAMES[] = {"atari5200.rom", "atar5200.rom", "5200.rom", "5200.bin",
                                   "atari_5200.rom", "ATARI5200.ROM", "ATAR5200.ROM",
                                   "5200.ROM", "5200.BIN", "ATARI_5200.ROM", nullptr};
const char *const BASIC_NAMES[] = {"ataribasic.rom", "ataribas.rom", "basic.rom",
                                   "atari_basic.rom", "ATARIBASIC.ROM", "ATARIBAS.ROM",
                                   "BASIC.ROM", "ATARI_BASIC.ROM", nullptr};

// Try the names of each path's list in directory; the first that opens wins.
void search_roms(const char *directory, bool only_unset)
{
	char candidate[UTIL_PATH_MAX];
	for (int i = 0; i < 5; i++) {
		char *path = config_rom_paths[i];
		// With only_unset a path found earlier is kept, so the first directory searched wins.
		// Without it a hit replaces the path, and a miss still leaves the old one.
		if (only_unset && config_path_is_set(path))
			continue;
		for (const char *const *name = ROM_CANDIDATE_NAMES[i]; *name != nullptr; name++) {
			util_join_path(candidate, directory, *name);
			if (util_file_exists(candidate)) {
				util_strlcpy(path, candidate, CONFIG_PATH_SIZE);
				break;
			}
		}
	}
}

// Console key bits are active low: bit 0 is START, bit 2 is OPTION, and 0x0F means no key is down.
// 0x0B holds OPTION, which makes the XL/XE OS start without BASIC, and clearing bit 0 holds START,
// which asks for a boot from tape. With both wanted the value is 0x0B & ~1 = 0x0A.
void hold_console_keys_for_cold_start(void)
{
	gtia_consol_countdown = 2;
	gtia_consol_table[2] = 0x0F;
	if (machine_disable_basic && binload_basic_type == BINLOAD_BASIC_NONE)
		gtia_consol_table[2] = 0x0B;
	if (cassette_hold_start)
		gtia_consol_table[2] &= ~1;
	gtia_consol_table[1] = gtia_consol_table[2];
}

bool is_branch_opcode(unsigned char op)
{
	// The eight 6502 branches are 0x10, 0x30 and so on up to 0xF0, which share their low five
	// bits: 0xD0 & 0x1F = 0x10.
	return (op & 0x1F) == 0x10;
}

// The checksum bypass overwrites the two branches of the XL/XE OS's ROM test. Any
// other image (the free OS, a modified OS) keeps its own code there.
bool xl_checksum_test_present(void)
{
	return is_branch_opcode(mem_ram[0xC314]) && is_branch_opcode(mem_ram[0xC319]);
}

} // namespace

const char *machine_rom_share_dir = "/usr/share/korbelin";

// A frontend has to fill in its members before machine_initialise, whose first step already calls
// start.
MachineFrontend machine_frontend = {
	.start = no_frontend_start,
	.init_display = no_frontend_display,
	.exit = no_frontend_exit,
	.pause_sound = no_frontend_call,
	.resume_sound = no_frontend_call,
	.frame_hook = no_frontend_call,
	.palette_changed = no_frontend_call,
	.display_frame = no_frontend_call,
	.pace_ui = no_frontend_call,
	.poll_keycode = nullptr,
	.covered_area = no_frontend_covered_area,
	.limit_speed = no_frontend_call,
	.install_ui_map = no_frontend_call,
	.restore_user_map = no_frontend_call,
	.set_frame_skip = no_frontend_frame_skip,
	.load_game_files = no_frontend_game_files,
	.describe_key_joystick = no_frontend_key_joystick,
	.key_joystick_enabled = {&no_frontend_key_joysticks[0], &no_frontend_key_joysticks[1]},
};

const char *const *const ROM_CANDIDATE_NAMES[5] = {OS_A_NAMES, OS_B_NAMES, XLXE_NAMES,
                                                    A5200_NAMES, BASIC_NAMES};
// Same order as config_rom_paths. machine_initialise falls back on these names when the search
// finds nothing, and config.cpp compares against them to store such a path as empty.
const char *const ROM_DEFAULT_NAMES[5] = {"atariosa.rom", "atariosb.rom", "atarixl.rom",
                                          "5200.rom", "ataribas.rom"};

void machine_find_roms(const char *directory, int only_unset)
{
	search_roms(directory, only_unset != 0);
}

int machine_initialise(int *argc, char **argv)
{
	machine_frontend.start();

	bool have_config = config_read(nullptr) != 0;

	// Each search fills only paths that are still unset, so the order of the calls is the
	// priority: configured paths come first, then the shared directory before the program's own
	// directory and its rom and ROM subdirectories.
	search_roms("", true);
	search_roms(machine_rom_share_dir, true);
	if (*argc > 0 && argv[0] != nullptr) {
		char dir[UTIL_PATH_MAX];
		char sub[UTIL_PATH_MAX];
		util_split_path(argv[0], dir, nullptr);
		search_roms(dir, true);
		util_join_path(sub, dir, "rom");
		search_roms(sub, true);
		util_join_path(sub, dir, "ROM");
		search_roms(sub, true);
	}
	// Has to follow the searches, which would skip a path that is already set. Afterwards no path
	// holds the unset mark, so the ROM loader gets a real file name to try and to log.
	for (int i = 0; i < 5; i++)
		if (!config_path_is_set(config_rom_paths[i]))
			util_strlcpy(config_rom_paths[i], ROM_DEFAULT_NAMES[i], CONFIG_PATH_SIZE);

	// a file that exists but could not be read keeps its settings: only a missing one is made
	if (!have_config && access(config_file_name, F_OK) != 0 && errno == ENOENT)
		config_write();

	palette_init(argc, argv);
	devices_init(argc, argv);
	rtime_init(argc, argv);
	sio_init(argc, argv);
	cassette_init(argc, argv);
	input_init(argc, argv);
	machine_frontend.init_display(argc, argv);
	screen_init(argc, argv);
	antic_init(argc, argv);
	gtia_init(argc, argv);
	pia_init(argc, argv);
	pokey_init(argc, argv);

	machine_setup();
	return 1;
}

// Builds the machine for the current machine_type. The ROM images have to be loaded before
// mem_init_machine; if they cannot be, the result is 0 and memory is not rebuilt, though the old
// hooks are already gone.
int machine_setup(void)
{
	binload_cancel_program();  // its hooks belong to the machine being replaced
	esc_clear_all();
	if (!machine_load_roms())
		return 0;
	mem_init_machine();
	devices_update_patches();
	return 1;
}

void machine_run_frame(void)
{
	switch (input_key_code) {
	case MACHINE_KEY_SCREENSHOT_INTERLACED:
		screen_save_next_screenshot(1);
		break;
	case MACHINE_KEY_SCREENSHOT:
		screen_save_next_screenshot(0);
		break;
	case MACHINE_KEY_UI:
		ui_run();  // which pauses the sound while it runs
		break;
	case MACHINE_KEY_EXIT:
		// Ends the process whatever machine_exit returns.
		machine_exit(0);
		exit(0);
	case MACHINE_KEY_COLDSTART:
		machine_cold_start();
		break;
	case MACHINE_KEY_WARMSTART:
		machine_warm_start();
		break;
	default:
		break;
	}

	devices_run_frame();
	input_run_frame();
	gtia_frame();
	machine_frontend.frame_hook();

	// With a ratio of 3 and the counter at 0, n is 1, then 2, and both frames go undrawn; at 3 the
	// frame is drawn and the counter returns to 0. A ratio of 1 or less draws each time.
	int n = machine_refresh_counter + 1;
	if (n < machine_refresh_ratio) {
		machine_refresh_counter = n;
		antic_run_frame(machine_accurate_skipped);
		machine_frame_drawn = 0;
	} else {
		machine_refresh_counter = 0;
		antic_run_frame(1);
		// The overlays go on after antic_run_frame, so that they lie over the finished picture.
		input_draw_pen_cursor();
		screen_draw_speed();
		screen_draw_disk_led();
		machine_frame_drawn = 1;
	}

	pokey_run_frame();
	machine_frame_count++;
}

// The chips and the processor are reset before cart_start sets the cartridge's power-up mapping.
// No emulated instruction runs here, so the memory and key settings made last are in place when
// the OS begins.
void machine_cold_start(void)
{
	pia_reset();
	antic_reset();
	cpu_reset();
	cart_start();
	binload_cancel_boot();
	// A nonzero value makes the OS reset code do a full cold start instead of a warm one.
	mem_ram[0x244] = 1; // COLDST
	hold_console_keys_for_cold_start();
}

void machine_warm_start(void)
{
	// Depends on OS/A and OS/B being numbered below XL/XE. On those machines the RESET key raises
	// an NMI, and the OS finds its cause in bit 5 of the status, which 0x3F has set. The later
	// machines reset the chips and the processor. Neither path clears RAM.
	if (machine_type < MACHINE_TYPE_XLXE) {
		antic_nmist = 0x3F; // the RESET key's NMI status
		cpu_nmi();
	} else {
		pia_reset();
		antic_reset();
		cpu_reset();
	}
}

// The frontend decides: sio_exit runs only if its exit returns 0, and that result is passed on to
// the caller.
int machine_exit(int run_monitor)
{
	int r = machine_frontend.exit(run_monitor);
	if (r == 0)
		sio_exit();
	return r;
}

// The OS has to be in mem_ram already, since this compares and overwrites bytes there.
void machine_patch_os(void)
{
	bool patched = devices_patch_rom_handlers() != 0;

	if (sio_patch_enabled && (machine_type == MACHINE_TYPE_OSA || machine_type == MACHINE_TYPE_OSB ||
	                          machine_type == MACHINE_TYPE_XLXE)) {
		bool xl = machine_type == MACHINE_TYPE_XLXE;
		unsigned load = xl ? 0xFD13 : 0xEF74;
		unsigned save = xl ? 0xFD60 : 0xEFBC;
		const unsigned char load_code[5] = {0xA9, 0x03, 0x8D, 0x2A, 0x02};
		const unsigned char save_code[5] = {(unsigned char)(xl ? 0xA9 : 0xA0),
		                                    (unsigned char)(xl ? 0x03 : 0x80), 0x20, 0x5C, 0xE4};
		// Both places must hold the expected code before either is patched, so an OS with other
		// code at these addresses keeps it.
		if (memcmp(&mem_ram[load], load_code, 5) == 0 && memcmp(&mem_ram[save], save_code, 5) == 0) {
			esc_add(load, 0xA8, cassette_handle_load_leader);
			esc_add(save, 0xA9, cassette_handle_save_leader);
		}
		// $E459 is the OS entry for serial I/O, a three-byte jump. Escape opcode, code byte and
		// RTS fill exactly those three bytes, so the next vector at $E45C stays whole.
		esc_add_with_rts(0xE459, 0x00, sio_handle_siov);
		patched = true;
	} else if (!sio_patch_enabled) {
		// Only the handlers go; the planted bytes stay in mem_ram until the ROM is copied over
		// them, as machine_reapply_patches does first.
		esc_remove(0xA8);
		esc_remove(0xA9);
		esc_remove(0x00);
	}

	// Patched bytes change the ROM's checksum, and the OS would act on the mismatch at power-up.
	// Once replaced, 0x8E & 0x1F is 0x0E, no longer a branch, so a second call finds no test and
	// writes nothing.
	if (patched && machine_type == MACHINE_TYPE_XLXE && xl_checksum_test_present()) {
		mem_ram[0xC314] = 0x8E;
		mem_ram[0xC315] = 0xFF;
		mem_ram[0xC319] = 0x8E;
		mem_ram[0xC31A] = 0xFF;
	}
}

// Copies the clean OS back to wipe out planted bytes, then patches according to the current
// settings. Calling it after a patch setting changes makes memory agree with that setting.
void machine_reapply_patches(void)
{
	switch (machine_type) {
	case MACHINE_TYPE_OSA:
	case MACHINE_TYPE_OSB:
		memcpy(&mem_ram[0xD800], mem_os_rom, 10240);
		break;
	case MACHINE_TYPE_XLXE:
		// Bit 0 clear means the OS ROM is switched out and RAM is visible there, so copying the
		// ROM would destroy the program's data.
		if ((pia_portb_effective() & 1) == 0)
			return;
		// The copy leaves out $D000-$D7FF, where the hardware registers are. $D800 - $C000 =
		// 0x1800 gives the second offset, and 0x2800 bytes from $D800 reach $FFFF.
		memcpy(&mem_ram[0xC000], mem_os_rom, 0x1000);
		memcpy(&mem_ram[0xD800], mem_os_rom + 0x1800, 0x2800);
		break;
	default:
		return;
	}
	machine_patch_os();
	devices_update_patches();
}

namespace {

// Internal to the detection: machine_detect_file_type replaces it with a real type before
// returning.
const int GZIP = -1;  // look inside

// Needs four readable bytes. Anything not clearly recognised gives FILE_TYPE_UNKNOWN, and the
// caller then goes by size.
int file_type_by_header(const unsigned char *b)
{
	switch (b[0]) {
	case 0x00:
		// Four zero bytes are not taken as BASIC, so an image that begins with zeros is still
		// judged by its size.
		if (b[1] == 0x00 && (b[2] != 0 || b[3] != 0))
			return FILE_TYPE_BAS;
		break;
	case 0x1F:
		if (b[1] == 0x8B)
			return GZIP;
		break;
	case '0': case '1': case '2': case '3': case '4':
	case '5': case '6': case '7': case '8': case '9':
		// A listing begins with a line number, so a second digit or a space must follow: "10" and
		// "5 " both pass.
		if ((b[1] >= '0' && b[1] <= '9') || b[1] == ' ')
			return FILE_TYPE_LST;
		break;
	case STATE_MAGIC[0]:
		if (memcmp(b, STATE_MAGIC, 4) == 0)
			return FILE_TYPE_STATE;
		break;
	case 'C':
		if (memcmp(b, "CART", 4) == 0)
			return FILE_TYPE_CART;
		break;
	case 'F':
		if (memcmp(b, "FUJI", 4) == 0)
			return FILE_TYPE_CAS;
		break;
	case 0x96:
		if (b[1] == 0x02)
			return FILE_TYPE_ATR;
		break;
	case 0xF9:
	case 0xFA:
		return FILE_TYPE_DCM;
	case 0xFF:
		// Two 0xFF bytes mark a program file, with a load address next. Four of them can be the
		// filler of a ROM image, so that case is left to the size test.
		if (b[1] == 0xFF && (b[2] != 0xFF || b[3] != 0xFF))
			return FILE_TYPE_XEX;
		break;
	default:
		break;
	}
	return FILE_TYPE_UNKNOWN;
}

int file_type_inside_gzip(const char *path)
{
	gzFile gz = gzopen(path, "rb");
	if (gz == nullptr)
		return FILE_TYPE_UNKNOWN;
	unsigned char b[4];
	int n = gzread(gz, b, 4);
	gzclose(gz);
	// Covers a read error as well as contents shorter than four bytes.
	if (n != 4)
		return FILE_TYPE_UNKNOWN;
	if (b[0] == 0x96 && b[1] == 0x02)
		return FILE_TYPE_ATR_GZ;
	if (memcmp(b, STATE_MAGIC, 4) == 0)
		return FILE_TYPE_STATE_GZ;
	// Raw disk images have no signature, so any other contents count as one; sio_check_image has
	// the last word when the file is checked or opened.
	return FILE_TYPE_XFD_GZ;
}

int file_type_by_size(long length, unsigned char b1)
{
	// A power of two shares no bit with the number below it: 8192 & 8191 = 0, while 12288 & 12287
	// = 8192. So 12288 is no ROM size and goes on to the disk test. 40960 is the one other size
	// accepted.
	if ((length >= 4096 && length <= 1048576 && (length & (length - 1)) == 0) || length == 40960)
		return FILE_TYPE_ROM;
	// The second byte of a boot tape counts its 128-byte records: 24 goes with a length of 3072.
	// This has to precede the next test, which accepts every multiple of 128.
	if (length == b1 * 128L)
		return FILE_TYPE_BOOT_TAPE;
	if (length % 128 == 0)
		return FILE_TYPE_XFD;
	return FILE_TYPE_UNKNOWN;
}

} // namespace

int machine_detect_file_type(const char *path)
{
	FILE *f = fopen(path, "rb");
	if (f == nullptr)
		return FILE_TYPE_UNKNOWN;
	unsigned char b[4];
	int type = FILE_TYPE_UNKNOWN;
	// A file shorter than four bytes stays unknown, whatever its size.
	if (fread(b, 1, 4, f) == 4) {
		type = file_type_by_header(b);
		if (type == FILE_TYPE_UNKNOWN)
			type = file_type_by_size(util_file_length(f), b[1]);
	}
	fclose(f);
	return type == GZIP ? file_type_inside_gzip(path) : type;
}

int machine_check_file(const char *path)
{
	int type = machine_detect_file_type(path);
	switch (type) {
	case FILE_TYPE_ATR:
	case FILE_TYPE_XFD:
	case FILE_TYPE_ATR_GZ:
	case FILE_TYPE_XFD_GZ:
	case FILE_TYPE_DCM:
		return sio_check_image(path) ? type : FILE_TYPE_UNKNOWN;
	case FILE_TYPE_CART:
	case FILE_TYPE_ROM: {
		// Zero asks for no ambiguous images: a raw image that fits several types gives a positive
		// result and is refused, as machine_open_file does too.
		int r = cart_check_file(path, 0);
		return r == 0 || r == -3 ? type : FILE_TYPE_UNKNOWN;
	}
	default:
		// the loader and the recorder take what the detection took, and a state file is
		// only known by loading it (a failed load puts the machine back)
		return type;
	}
}

// Returns the detected type, or FILE_TYPE_UNKNOWN when the file is refused; a refusal returns
// before the waiting program is cancelled and before any reboot.
int machine_open_file(const char *path, int reboot, int drive, int read_only)
{
	int type = machine_detect_file_type(path);
	switch (type) {
	case FILE_TYPE_ATR:
	case FILE_TYPE_XFD:
	case FILE_TYPE_ATR_GZ:
	case FILE_TYPE_XFD_GZ:
	case FILE_TYPE_DCM:
		// the mount empties the drive first: an image it would refuse leaves the disk that is in
		if (!sio_check_image(path) || !sio_mount(drive, path, read_only))
			return FILE_TYPE_UNKNOWN;
		break;
	case FILE_TYPE_XEX:
	case FILE_TYPE_BAS:
	case FILE_TYPE_LST:
		// the loader starts the program itself
		return binload_load_file(path) ? type : FILE_TYPE_UNKNOWN;
	case FILE_TYPE_CART:
	case FILE_TYPE_ROM: {
		// a bad checksum is only warned about; a raw image that fits several types needs
		// the cartridge menu, which asks for the type
		int r = cart_insert_known_type(path);
		if (r != 0 && r != -3)
			return FILE_TYPE_UNKNOWN;
		break;
	}
	case FILE_TYPE_CAS:
	case FILE_TYPE_BOOT_TAPE:
		if (!cassette_insert(path))
			return FILE_TYPE_UNKNOWN;
		// Set before the cold start below, which reads it to hold START down.
		if (reboot)
			cassette_hold_start = 1;
		break;
	case FILE_TYPE_STATE:
	case FILE_TYPE_STATE_GZ:
		if (!state_load_file(path, "rb"))
			return FILE_TYPE_UNKNOWN;
		// No console key may stay held from an earlier cold start once the saved machine
		// continues. The return skips the reboot, which would throw the loaded state away.
		gtia_consol_table[1] = gtia_consol_table[2] = 0x0F;
		return type;
	default:
		return FILE_TYPE_UNKNOWN;
	}
	binload_cancel_program();  // what was opened replaces a program still waiting, reboot or not
	if (reboot)
		machine_cold_start();
	return type;
}

// Reads exactly size bytes from the start. A shorter file fails, possibly with part of the buffer
// overwritten; what a longer file has beyond size is ignored.
int machine_read_rom_file(const char *path, unsigned char *buffer, int size)
{
	FILE *f = fopen(path, "rb");
	if (f == nullptr) {
		log_print("Error loading ROM image: %s", path);
		return 0;
	}
	size_t n = fread(buffer, 1, (size_t)size, f);
	fclose(f);
	if (n != (size_t)size) {
		log_print("Error reading %s", path);
		return 0;
	}
	return 1;
}

int machine_load_roms(void)
{
	switch (machine_type) {
	case MACHINE_TYPE_OSA:
	case MACHINE_TYPE_OSB: {
		const char *path = machine_type == MACHINE_TYPE_OSA ? config_os_a_rom : config_os_b_rom;
		if (machine_read_rom_file(path, mem_os_rom, 10240)) {
			// BASIC is optional on these machines: if it cannot be read, loading still succeeds
			// with machine_have_basic at 0.
			machine_have_basic = machine_read_rom_file(config_basic_rom, mem_basic_rom, 8192);
			return 1;
		}
		// The built-in OS is 8 KB and belongs at the top of memory. 2048 + 8192 fills the 10 KB
		// area, which starts at $D800, so the OS lands at $E000-$FFFF.
		memset(mem_os_rom, 0, 2048);
		memcpy(mem_os_rom + 2048, machine_builtin_os, 8192);
		// no OS means no BASIC either: the replacement cannot start it
		machine_have_basic = 0;
		return 1;
	}
	case MACHINE_TYPE_XLXE:
		if (machine_read_rom_file(config_xlxe_rom, mem_os_rom, 16384)) {
			// With a real XL/XE OS a BASIC image is required, and loading fails without one; the
			// built-in OS does not ask for it.
			if (!machine_read_rom_file(config_basic_rom, mem_basic_rom, 8192))
				return 0;
		} else {
			// The 16 KB area starts at $C000, so 8192 zero bytes again put the built-in OS at
			// $E000.
			memset(mem_os_rom, 0, 8192);
			memcpy(mem_os_rom + 8192, machine_builtin_os, 8192);
		}
		mem_xe_bank = 0;
		return 1;
	case MACHINE_TYPE_5200:
		// No replacement exists for this ROM, so a missing file makes machine_setup fail.
		return machine_read_rom_file(config_5200_rom, mem_os_rom, 2048);
	default:
		return 1;
	}
}

#include "core/state.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <zlib.h>

#include "core/cart.h"
#include "core/cpu.h"
#include "core/log.h"
#include "core/machine.h"
#include "core/util.h"
#include "display/antic.h"
#include "display/gtia.h"
#include "display/palette.h"
#include "io/binload.h"
#include "io/pia.h"
#include "io/pokey.h"
#include "io/sio.h"

// Counted in uncompressed bytes from the start of the magic; the END entry is the total size.
size_t state_section_offsets[STATE_SECTION_COUNT];

namespace {

const uint8_t *const MAGIC = (const uint8_t *)STATE_MAGIC;
const size_t MAGIC_SIZE = 8;
// Far above the largest machine (about 1.3 MB): a bound for hostile input.
const size_t MAX_CONTENT = 8u << 20;
const unsigned CHUNK = 65536;

struct Buffer {
	uint8_t *data;
	size_t size;
	size_t capacity;
};

Buffer file_content;  // what is written, or what a load read from the file
Buffer backup;        // the running machine while a load is tried

enum Mode { IDLE, SAVING, LOADING };
Mode mode = IDLE;
// The transfer in progress: put appends to this buffer, and get reads from it at read_pos, which
// never passes its size.
Buffer *current = nullptr;
size_t read_pos = 0;
// Latched by the first error. It is cleared when a save or load starts and before the backup is
// put back, since put and get refuse to work while it is set.
bool failed = false;
bool quiet = false;
bool restoring = false;
// Kept here so that state_report_error can ask zlib about the file in use.
gzFile open_file = nullptr;

void reserve(Buffer &b, size_t size)
{
	if (size <= b.capacity)
		return;
	// Doubles from 64 KB up: a request for 200000 bytes gives a capacity of 262144.
	size_t capacity = b.capacity ? b.capacity : CHUNK;
	while (capacity < size)
		capacity *= 2;
	b.data = (uint8_t *)util_realloc(b.data, capacity);
	b.capacity = capacity;
}

void fail(const char *format, ...) __attribute__((format(printf, 1, 2)));

void fail(const char *format, ...)
{
	// Only the first error is logged; later ones are usually its consequences.
	if (failed)
		return;
	failed = true;
	if (quiet)
		return;
	char line[512];
	va_list ap;
	va_start(ap, format);
	vsnprintf(line, sizeof line, format, ap);
	va_end(ap);
	log_print("%s", line);
}

// The buffers live only while a file is saved or loaded: a big machine's state is
// more than a megabyte, twice during a load.
void release(Buffer &b)
{
	free(b.data);
	b = Buffer{};
}

void begin_save(Buffer &b)
{
	b.size = 0;
	current = &b;
	mode = SAVING;
}

void begin_load(Buffer &b, size_t pos)
{
	current = &b;
	read_pos = pos;
	mode = LOADING;
}

void finish(void)
{
	mode = IDLE;
	current = nullptr;
}

void put(const uint8_t *data, size_t count)
{
	if (mode != SAVING || failed || count == 0)
		return;
	reserve(*current, current->size + count);
	memcpy(current->data + current->size, data, count);
	current->size += count;
}

// A short read fails the file and leaves the destination as it was.
bool get(uint8_t *data, size_t count)
{
	if (mode != LOADING || failed)
		return false;
	// Written as a subtraction because read_pos is at most size, so no count can make the
	// comparison wrap.
	if (count > current->size - read_pos) {
		fail("Failed read from Atari state file.");
		return false;
	}
	memcpy(data, current->data + read_pos, count);
	read_pos += count;
	return true;
}

// The caller passes errno in, because logging the first line may change it before strerror runs.
void report_errno(int err)
{
	if (failed)
		return;
	fail("The following general file I/O error occurred:");
	if (!quiet)
		log_print("%s", strerror(err));
}

// The sections in their fixed order. ANTIC's precedes the processor's, GTIA's precedes the
// PIA's and POKEY's follows it;
// each joins here when its unit keeps state.
void mark(int section)
{
	// only files written out count: a load's backup of the machine leaves the record alone
	if (current == &file_content)
		state_section_offsets[section] = current->size;
}

void save_sections(int flag)
{
	mark(STATE_SECTION_MACHINE);
	machine_save_state();
	mark(STATE_SECTION_CART);
	cart_save_state();
	mark(STATE_SECTION_SIO);
	sio_save_state();
	mark(STATE_SECTION_ANTIC);
	antic_save_state();
	mark(STATE_SECTION_CPU);
	cpu_save_state(flag);
	mark(STATE_SECTION_GTIA);
	gtia_save_state();
	mark(STATE_SECTION_PIA);
	pia_save_state();
	mark(STATE_SECTION_POKEY);
	pokey_save_state();
	mark(STATE_SECTION_END);
}

// No result is checked between sections: after a failure the remaining loads transfer nothing, and
// load_file tests the flag once at the end.
void load_sections(int version, int flag)
{
	machine_load_state();
	// In a version 3 file ANTIC's data follows the machine's directly, so these two loaders must
	// not run.
	if (version >= 4) {
		cart_load_state();
		sio_load_state();
	}
	antic_load_state();
	cpu_load_state(flag);
	gtia_load_state();
	pia_load_state();
	pokey_load_state();
}

void build_file(Buffer &b, int flag)
{
	begin_save(b);
	// The flag is stored because cpu_load_state must get the value that cpu_save_state was given.
	const uint8_t header[2] = {STATE_VERSION, (uint8_t)flag};
	put(MAGIC, MAGIC_SIZE);
	put(header, 2);
	save_sections(flag);
	finish();
}

// Write all of file_content through a file that replaces the target only once the
// write, the close and the sync succeeded.
int write_file(const char *path, const char *gz_mode)
{
	UtilOutputFile out(path);
	// gzclose closes the descriptor it was given, so zlib gets a duplicate and out keeps its own
	// stream for the commit.
	int fd = out.stream() != nullptr ? dup(fileno(out.stream())) : -1;
	open_file = fd >= 0 ? gzdopen(fd, gz_mode) : nullptr;
	if (open_file == nullptr) {
		// Taken before close and log_print, which can change errno.
		int err = out.stream() == nullptr ? out.error() : errno;
		if (fd >= 0)
			close(fd);
		log_print("Could not open %s for state save.", path);
		report_errno(err);
		return 0;
	}
	for (size_t pos = 0; pos < file_content.size && !failed; pos += CHUNK) {
		// The last piece may be shorter: 150000 bytes go out as 65536, 65536 and 18928.
		unsigned n = (unsigned)(file_content.size - pos < CHUNK ? file_content.size - pos : CHUNK);
		if (gzwrite(open_file, file_content.data + pos, n) != (int)n)
			state_report_error();
	}
	// Closing flushes what zlib still holds, so a write error may first show here. It has to come
	// before the commit, or incomplete data could replace the target.
	int closed = gzclose(open_file);
	open_file = nullptr;
	if (closed != Z_OK)
		report_errno(closed == Z_ERRNO ? errno : EIO);
	if (!failed) {
		if (int err = out.commit())
			report_errno(err);
	}
	return failed ? 0 : 1;
}

// The whole uncompressed content into file_content; false after a report.
bool read_file(const char *path, const char *gz_mode)
{
	file_content.size = 0;
	open_file = gzopen(path, gz_mode);
	if (open_file == nullptr) {
		int err = errno;
		log_print("Could not open %s for state read.", path);
		report_errno(err);
		return false;
	}
	while (!failed) {
		// The uncompressed size is not known in advance, so room for a full chunk is made before
		// each read.
		reserve(file_content, file_content.size + CHUNK);
		int n = gzread(open_file, file_content.data + file_content.size, CHUNK);
		if (n < 0) {
			state_report_error();
			break;
		}
		if (n == 0) {
			// a stream that ends early reads as an end with Z_BUF_ERROR left behind
			int errnum = Z_OK;
			gzerror(open_file, &errnum);
			if (errnum != Z_OK)
				state_report_error();
			break;
		}
		file_content.size += (size_t)n;
		// Tested after every chunk, so the content passes the limit by at most one chunk before
		// the loop ends.
		if (file_content.size > MAX_CONTENT)
			fail("State file %s is too large.", path);
	}
	// nothing at all could be read: the library's own error for the read
	if (!failed && file_content.size == 0)
		state_report_error();
	gzclose(open_file);
	open_file = nullptr;
	return !failed;
}

} // namespace

void state_report_error(void)
{
	if (failed)
		return;
	// This start value sends the case without an open file to errno.
	int errnum = Z_ERRNO;
	const char *message = open_file != nullptr ? gzerror(open_file, &errnum) : "";
	if (errnum == Z_ERRNO) {
		report_errno(errno);
		return;
	}
	fail("ZLIB returned the following error: %s", message);
	if (!quiet)
		log_print("State file I/O failed.");
}

void state_report_invalid(const char *field, long value)
{
	// Outside a load the report is dropped, so it cannot make a save fail.
	if (mode == LOADING)
		fail("State file holds an invalid %s: %ld", field, value);
}

void state_report_failure(const char *message)
{
	if (mode == LOADING)
		fail("%s", message);
}

int state_reading(void)
{
	// Loaders ask this before acting on what they read: after a failure their variables may still
	// hold the values from before the read.
	return mode == LOADING && !failed;
}

int state_restoring(void)
{
	return mode == LOADING && restoring;
}

int state_save_file(const char *path, const char *gz_mode, int flag)
{
	// Must be cleared before build_file, because put ignores data while it is set.
	failed = false;
	quiet = false;
	build_file(file_content, flag);
	int written = write_file(path, gz_mode);
	release(file_content);
	return written;
}

namespace {

int load_file(const char *path, const char *gz_mode)
{
	failed = false;
	quiet = false;
	if (!read_file(path, gz_mode))
		return 0;
	const Buffer &in = file_content;
	// The size is tested first so that memcmp stays inside the buffer.
	if (in.size < MAGIC_SIZE || memcmp(in.data, MAGIC, MAGIC_SIZE) != 0) {
		fail("This is not an Korbelin state save file.");
		return 0;
	}
	if (in.size < MAGIC_SIZE + 2) {
		fail("Failed read from Atari state file.");
		return 0;
	}
	int version = in.data[8];
	int flag = in.data[9];
	if (version != 3 && version != 4) {
		fail("Cannot read this state file because it is an incompatible version.");
		return 0;
	}

	// Made only once the header is accepted, so a file refused above has not touched the machine.
	// The flag 1 here must match the 1 given to load_sections when the backup is read.
	build_file(backup, 1);
	begin_load(file_content, MAGIC_SIZE + 2);
	load_sections(version, flag);
	finish();
	if (!failed)
		return 1;

	// Put the machine back as the backup holds it; that cannot fail and says nothing.
	failed = false;
	quiet = true;
	restoring = true;
	begin_load(backup, MAGIC_SIZE + 2);
	// The backup has the current format whatever version the file had, so the file's version must
	// not be used here.
	load_sections(STATE_VERSION, 1);
	finish();
	restoring = false;
	quiet = false;
	// Cleared for the restore and set again, because the load as a whole did fail.
	failed = true;
	return 0;
}

} // namespace

int state_load_file(const char *path, const char *gz_mode)
{
	int loaded = load_file(path, gz_mode);
	release(file_content);
	release(backup);
	// the machine is the one the file held: a program still waiting belonged to the other
	if (loaded)
		binload_cancel_program();
	return loaded;
}

void state_save_bytes(const uint8_t *data, int count)
{
	// A negative count would turn into a huge size_t.
	if (count > 0)
		put(data, (size_t)count);
}

void state_load_bytes(uint8_t *data, int count)
{
	if (count > 0)
		get(data, (size_t)count);
}

void state_save_words(const uint16_t *data, int count)
{
	for (int i = 0; i < count; i++) {
		// Low byte first whatever the host's byte order: 0x1234 is stored as 34 12.
		const uint8_t b[2] = {(uint8_t)(data[i] & 0xFF), (uint8_t)(data[i] >> 8)};
		put(b, 2);
	}
}

void state_load_words(uint16_t *data, int count)
{
	for (int i = 0; i < count; i++) {
		uint8_t b[2];
		// Elements before the short read keep their loaded values, the rest their old ones.
		if (!get(b, 2))
			return;
		data[i] = (uint16_t)(b[0] | b[1] << 8);
	}
}

void state_save_ints(const int32_t *data, int count)
{
	// Stored as sign and magnitude, low byte first: 258 becomes 02 01 00 00 and -258 becomes 02 01
	// 00 80.
	for (int i = 0; i < count; i++) {
		bool negative = data[i] < 0;
		// the most negative value has no magnitude in 31 bits: it is stored as -0
		uint32_t magnitude = negative ? 0u - (uint32_t)data[i] : (uint32_t)data[i];
		const uint8_t b[4] = {(uint8_t)(magnitude & 0xFF), (uint8_t)((magnitude >> 8) & 0xFF),
		                      (uint8_t)((magnitude >> 16) & 0xFF),
		                      (uint8_t)(((magnitude >> 24) & 0x7F) | (negative ? 0x80 : 0))};
		put(b, 4);
	}
}

void state_load_ints(int32_t *data, int count)
{
	for (int i = 0; i < count; i++) {
		uint8_t b[4];
		if (!get(b, 4))
			return;
		int32_t magnitude = (int32_t)(b[0] | b[1] << 8 | b[2] << 16 | (uint32_t)(b[3] & 0x7F) << 24);
		// The sign bit is masked out of the magnitude, which therefore fits 31 bits and can be
		// negated without overflow.
		data[i] = (b[3] & 0x80) ? -magnitude : magnitude;
	}
}

void state_save_fname(const char *name)
{
	char cwd[UTIL_PATH_MAX];
	if (getcwd(cwd, sizeof cwd - 1) != nullptr) {
		size_t n = strlen(cwd);
		// A name below the current directory is stored relative to it: in /home/a, /home/a/x.atr
		// becomes x.atr. The slash test keeps /home/ab/x.atr from matching.
		if (strncmp(name, cwd, n) == 0 && name[n] == '/')
			name += n + 1;
	}
	size_t length = strlen(name);
	// The length field has 16 bits, so a longer name is cut instead of letting the length wrap. No
	// terminator is stored.
	uint16_t stored = (uint16_t)(length > 65535 ? 65535 : length);
	state_save_words(&stored, 1);
	put((const uint8_t *)name, stored);
}

// The destination needs STATE_FNAME_MAX + 1 bytes, because a name of full length still gets its
// terminator.
void state_load_fname(char *name)
{
	uint16_t length = 0;
	state_load_words(&length, 1);
	if (!state_reading()) {
		name[0] = '\0';
		return;
	}
	// The name's bytes would otherwise be read as the next section's data.
	if (length > STATE_FNAME_MAX) {
		fail("Filenames of %d characters not supported on this platform", (int)length);
		return;
	}
	if (!get((uint8_t *)name, length)) {
		name[0] = '\0';
		return;
	}
	name[length] = '\0';
}

namespace {

struct MachineCode {
	int type;     // -1: either 400/800 type
	int ram_kb;   // 0: any size not listed before
	uint8_t code;
	int32_t default_system;  // 0: by OS kind (1 OS/A, 2 OS/B)
};

// The first fitting row wins, so an exact size must stand before a row with size 0: a 400/800 with
// 16 KB gets code 5, with 48 KB code 0. Sizes 320 and 321 share code 3, which loads as 321.
const MachineCode MACHINE_CODES[] = {
	{-1, 16, 5, 0},
	{-1, 0, 0, 0},
	{MACHINE_TYPE_XLXE, 16, 6, 3},
	{MACHINE_TYPE_XLXE, 64, 1, 3},
	{MACHINE_TYPE_XLXE, 128, 2, 4},
	{MACHINE_TYPE_XLXE, 192, 9, 8},
	{MACHINE_TYPE_XLXE, 320, 3, 5},
	{MACHINE_TYPE_XLXE, 321, 3, 5},
	{MACHINE_TYPE_XLXE, 576, 7, 6},
	{MACHINE_TYPE_XLXE, 1088, 8, 7},
	{MACHINE_TYPE_5200, 0, 4, 6},
};

bool is_400_800(int type)
{
	return type == MACHINE_TYPE_OSA || type == MACHINE_TYPE_OSB;
}

const MachineCode *find_code(void)
{
	for (const MachineCode &m : MACHINE_CODES) {
		bool type_fits = m.type == -1 ? is_400_800(machine_type) : m.type == machine_type;
		if (type_fits && (m.ram_kb == 0 || m.ram_kb == machine_ram_kb))
			return &m;
	}
	return nullptr;
}

} // namespace

void machine_save_state(void)
{
	const MachineCode *m = find_code();
	int32_t os_kind = machine_type == MACHINE_TYPE_OSA ? 1 : machine_type == MACHINE_TYPE_OSB ? 2 : 0;
	// Without a fitting row the machine is saved with the same code and default as the 64 KB
	// XL/XE.
	int32_t default_system = m == nullptr ? 3 : m->default_system != 0 ? m->default_system : os_kind;
	uint8_t bytes[2] = {(uint8_t)(machine_tv_mode == TV_MODE_PAL ? 0 : 1), m == nullptr ? (uint8_t)1 : m->code};
	// Loading uses only the first of these, to tell OS/A from OS/B; the others are read to keep
	// the position right.
	int32_t ints[4] = {os_kind, 0, machine_tv_mode == TV_MODE_PAL ? 1 : 2, default_system};
	state_save_bytes(bytes, 2);
	state_save_ints(ints, 4);
}

void machine_load_state(void)
{
	uint8_t bytes[2] = {0, 0};
	int32_t ints[4] = {0, 0, 0, 0};
	state_load_bytes(bytes, 2);
	state_load_ints(ints, 4);
	// Nothing has been changed up to here, so a short read leaves the machine type, RAM size and
	// TV mode alone.
	if (!state_reading())
		return;

	int tv = bytes[0] == 0 ? TV_MODE_PAL : TV_MODE_NTSC;
	if (tv != machine_tv_mode) {
		machine_tv_mode = tv;
		// Goes before the callback, which tells the front end that palette_current has moved.
		palette_set_tv_mode(tv);
		machine_frontend.palette_changed();
	}
	switch (bytes[1]) {
	case 0:
	case 5:
		machine_type = ints[0] == 1 ? MACHINE_TYPE_OSA : MACHINE_TYPE_OSB;
		machine_ram_kb = bytes[1] == 0 ? 48 : 16;
		break;
	case 2:
		machine_type = MACHINE_TYPE_XLXE;
		machine_ram_kb = 128;
		break;
	case 3:
		machine_type = MACHINE_TYPE_XLXE;
		machine_ram_kb = 321;
		break;
	case 4:
		machine_type = MACHINE_TYPE_5200;
		machine_ram_kb = 16;
		break;
	case 6:
		machine_type = MACHINE_TYPE_XLXE;
		machine_ram_kb = 16;
		break;
	case 7:
		machine_type = MACHINE_TYPE_XLXE;
		machine_ram_kb = 576;
		break;
	case 8:
		machine_type = MACHINE_TYPE_XLXE;
		machine_ram_kb = 1088;
		break;
	case 9:
		machine_type = MACHINE_TYPE_XLXE;
		machine_ram_kb = 192;
		break;
	default:
		// Code 1 is the regular 64 KB machine and takes this path without a warning; unknown codes
		// get the same machine.
		if (bytes[1] != 1 && !quiet)
			log_print("Warning: Bad machine type read in from state save, defaulting to 800 XL");
		machine_type = MACHINE_TYPE_XLXE;
		machine_ram_kb = 64;
		break;
	}
	// Runs after the type and size are settled, even if neither changed.
	machine_load_roms();
}

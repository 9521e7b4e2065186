// The H: device's special commands (XIO) and its LOAD of executables.
#include "io/hdev.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/cpu.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/util.h"
#include "io/binload.h"
#include "io/devices.h"

FILE *hdev_load_file;
int hdev_load_run;
int hdev_load_init;

namespace {

char new_name[HDEV_PATH_SIZE];  // RENAME's second name
bool init_of_cut_file;          // LOAD called INITAD of a file that ended inside a segment

uint16_t destination(void)
{
	return (uint16_t)(mem_ram[HDEV_ICBLLZ] | mem_ram[HDEV_ICBLLZ + 1] << 8);
}

uint8_t *aux(int n)  // ICAX3 to ICAX5 of the current IOCB
{
	return &mem_ram[HDEV_IOCB + 16 * hdev_iocb + 0x9 + n];
}

// The new file name of RENAME's wildcard pattern for one matched name.
std::string renamed(const char *pattern, const char *name)
{
	std::string out;
	for (const char *p = pattern; *p != '\0'; p++) {
		if (*p == '*') {
			while (*name != '\0' && !util_char_equal_nocase(*name, p[1]))
				out += *name++;
		} else if (*p == '?') {
			if (*name != '\0')
				out += *name++;
		} else {
			out += *p;
			if (*name != '\0')
				name++;
		}
	}
	return out;
}

// The host's rename would silently replace a file already under the new name (a locked
// one too, or the first of two matches renamed to one name): that counts as a failure.
// The matched file itself is no other file (a case change on a case-blind file system).
bool replaces_another_file(const char *from, const char *to)
{
	struct stat a, b;
	return lstat(to, &b) == 0 && (lstat(from, &a) != 0 || a.st_dev != b.st_dev || a.st_ino != b.st_ino);
}

} // namespace

void hdev_rename(void)
{
	if (!hdev_resolve_iocb_path(0))
		return;
	// the new name follows the first one after a comma or space
	uint16_t a = hdev_name_end;
	for (int n = 0;; n++, a++) {
		uint8_t c = mem_ram[a];
		if (hdev_is_separator(c) || c == 0 || c > 0x80 || n == 0xFFFF) {
			hdev_set_status(HDEV_BAD_NAME);
			return;
		}
		if (hdev_is_name_char(c))
			break;
	}
	// cc65 and some DOSes give the new name a device of its own: the same unit's is skipped
	uint8_t c0 = mem_ram[a], c1 = mem_ram[(uint16_t)(a + 1)], c2 = mem_ram[(uint16_t)(a + 2)];
	if (c0 == 'H' && (c1 == ':' || (c2 == ':' && c1 >= '1' && c1 <= '9'))) {
		int unit = c1 == ':' ? 0 : c1 <= '4' ? c1 - '1' : c1 - '6';
		if (unit != hdev_unit) {
			hdev_set_status(HDEV_BAD_NAME);
			return;
		}
		a = (uint16_t)(a + (c1 == ':' ? 2 : 3));
	}
	size_t len = 0;
	for (; hdev_is_name_char(mem_ram[a]); a++) {
		// a new name stays in the directory of the old one
		if (len >= HDEV_NAME_MAX || hdev_is_separator(mem_ram[a])) {
			hdev_set_status(HDEV_BAD_NAME);
			return;
		}
		new_name[len++] = (char)mem_ram[a];
	}
	new_name[len] = '\0';
	if (strcmp(new_name, ".") == 0 || strcmp(new_name, "..") == 0) {
		hdev_set_status(HDEV_BAD_NAME);
		return;
	}
	if (!hdev_open_directory(hdev_host_path)) {
		hdev_set_status(HDEV_NOT_FOUND);
		return;
	}
	int done = 0, failed = 0, locked = 0;
	char full[HDEV_PATH_SIZE], name[HDEV_PATH_SIZE], dir[HDEV_PATH_SIZE], target[HDEV_PATH_SIZE];
	int read_only;
	while (hdev_next_directory_match(full, name, nullptr, &read_only, nullptr, nullptr)) {
		if (read_only) {
			locked++;
			continue;
		}
		std::string to = renamed(new_name, name);
		util_split_path(full, dir, nullptr, HDEV_PATH_SIZE, 0);
		bool fits = strlen(dir) + 1 + to.size() <= HDEV_NAME_MAX;
		if (fits)
			util_join_path(target, dir, to.c_str(), HDEV_PATH_SIZE);
		if (fits && !to.empty() && to != "." && to != ".." && !replaces_another_file(full, target) &&
		    rename(full, target) == 0)
			done++;
		else
			failed++;
	}
	if (devices_debug)
		log_print("%d renamed, %d failed, %d locked", done, failed, locked);
	hdev_set_status(locked ? HDEV_LOCKED : failed == 0 && done > 0 ? HDEV_OK : HDEV_NOT_FOUND);
}

namespace {

void delete_files(void)
{
	if (!hdev_resolve_iocb_path(0))
		return;
	if (!hdev_open_directory(hdev_host_path)) {
		hdev_set_status(HDEV_NOT_FOUND);
		return;
	}
	int done = 0, failed = 0, locked = 0;
	char full[HDEV_PATH_SIZE];
	int read_only;
	while (hdev_next_directory_match(full, nullptr, nullptr, &read_only, nullptr, nullptr)) {
		if (read_only)
			locked++;
		else if (unlink(full) == 0)
			done++;
		else
			failed++;
	}
	if (devices_debug)
		log_print("%d deleted, %d failed, %d locked", done, failed, locked);
	hdev_set_status(locked ? HDEV_LOCKED : failed || done == 0 ? HDEV_NOT_FOUND : HDEV_OK);
}

void make_directory(void)
{
	if (hdev_resolve_iocb_path(0))
		hdev_set_status(mkdir(hdev_host_path, 0777) == 0 ? HDEV_OK : HDEV_ERROR);
}

void remove_directory(void)
{
	if (!hdev_resolve_iocb_path(0))
		return;
	if (hdev_relative_path[0] == '\0') {
		// the unit's own directory is its root, kept like a locked file
		hdev_set_status(HDEV_LOCKED);
		return;
	}
	if (rmdir(hdev_host_path) == 0)
		hdev_set_status(HDEV_OK);
	else
		hdev_set_status(errno == ENOTEMPTY || errno == EEXIST ? HDEV_LOCKED : HDEV_BAD_PATH);
}

// The IOCB's open file for NOTE and POINT; null with status 130 when none.
FILE *iocb_file(void)
{
	if (!hdev_iocb_from_x())
		return nullptr;
	if (hdev_files[hdev_iocb] == nullptr)
		hdev_set_status(HDEV_NOT_OPEN);
	return hdev_files[hdev_iocb];
}

void point(void)
{
	FILE *f = iocb_file();
	if (f == nullptr)
		return;
	long pos = (long)*aux(4) << 16 | (long)*aux(3) << 8 | *aux(5);
	hdev_set_status(fseek(f, pos, SEEK_SET) == 0 ? HDEV_OK : HDEV_POINT_FAILED);
}

void note(void)
{
	FILE *f = iocb_file();
	if (f == nullptr)
		return;
	long pos = ftell(f);
	if (pos < 0) {
		hdev_set_status(HDEV_ERROR);
		return;
	}
	*aux(4) = (uint8_t)(pos >> 16);
	*aux(3) = (uint8_t)(pos >> 8);
	*aux(5) = (uint8_t)pos;
	hdev_set_status(HDEV_OK);
}

void start_load(FILE *f, int flags_from_aux1);

void file_length(void)
{
	if (!hdev_iocb_from_x())
		return;
	FILE *f = hdev_files[hdev_iocb];
	if (f == nullptr) {
		hdev_load_executable(1);
		return;
	}
	if (mem_ram[HDEV_DOS_FLAG] == 'M') {
		hdev_files[hdev_iocb] = nullptr;
		rewind(f);
		start_load(f, 1);
		return;
	}
	long pos = ftell(f);
	long length = pos < 0 || fseek(f, 0, SEEK_END) != 0 ? -1 : ftell(f);
	if (length < 0 || fseek(f, pos, SEEK_SET) != 0) {
		hdev_set_status(HDEV_ERROR);
		return;
	}
	*aux(3) = (uint8_t)length;
	*aux(4) = (uint8_t)(length >> 8);
	*aux(5) = (uint8_t)(length >> 16);
	hdev_set_status(HDEV_OK);
}

// The name maps to a directory; 150 when it is none.
bool resolve_directory(void)
{
	if (!hdev_resolve_iocb_path(0))
		return false;
	if (!util_is_directory(hdev_host_path)) {
		hdev_set_status(HDEV_BAD_PATH);
		return false;
	}
	return true;
}

void change_directory(void)
{
	if (!resolve_directory())
		return;
	char *cd = hdev_current_dirs[hdev_unit];
	util_strlcpy(cd, hdev_relative_path, HDEV_PATH_SIZE);
	if (cd[0] != '\0')
		strcat(cd, "/");
	hdev_set_status(HDEV_OK);
}

void disk_information(void)
{
	if (!hdev_resolve_iocb_path(0))
		return;
	uint8_t info[16] = {0x20, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 'H', 'D', 'I', 'S', 'K',
	                    (uint8_t)('1' + hdev_unit), ' ', ' ', 0x01, (uint8_t)(hdev_unit + 1)};
	mem_copy_to_atari(info, destination(), (int)sizeof info);
	hdev_set_status(HDEV_OK);
}

void absolute_path(void)
{
	if (!resolve_directory())
		return;
	std::string out;
	if (hdev_relative_path[0] != '\0') {
		out = std::string(">") + hdev_relative_path;
		if (out.back() == '/')
			out.pop_back();
		for (char &c : out)
			if (c == '/')
				c = '>';
	}
	out += '\0';
	mem_copy_to_atari((const uint8_t *)out.data(), destination(), (int)out.size());
	hdev_set_status(HDEV_OK);
}

// Continue a LOAD where the processor stands after its last segment.
void finish_load(int status)
{
	if (hdev_load_run && status == HDEV_OK) {
		cpu_reg_pc = (uint16_t)(mem_ram[BINLOAD_RUNAD] | mem_ram[BINLOAD_RUNAD + 1] << 8);
	} else {
		// back to CIO through the stub's RTS, also after INITAD routines
		cpu_reg_pc = HDEV_SPECIAL_RTS;
		cpu_reg_x = (uint8_t)(hdev_iocb << 4);
	}
	hdev_set_status(status);
}

void start_load(FILE *f, int flags_from_aux1)
{
	if (hdev_load_file != nullptr)
		fclose(hdev_load_file);
	init_of_cut_file = false;
	uint8_t head[2];
	if (fread(head, 1, 2, f) != 2 || head[0] != 0xFF || head[1] != 0xFF) {
		fclose(f);
		hdev_load_file = nullptr;
		log_print("H: load: not valid BIN file");
		hdev_set_status(HDEV_NOT_EXECUTABLE);
		return;
	}
	hdev_load_file = f;
	if (flags_from_aux1) {
		int ax1 = mem_ram[HDEV_ICAX1Z];
		hdev_load_run = ax1 == 4 || ax1 == 5;
		hdev_load_init = ax1 == 4 || ax1 == 6;
	} else {
		hdev_load_init = 1;
		hdev_load_run = !(mem_ram[HDEV_ICAX2Z] & 0x80);
	}
	binload_loading = 1;
	hdev_load_segments();
}

} // namespace

void hdev_load_segments(void)
{
	if (hdev_load_file == nullptr) {
		if (init_of_cut_file) {
			// back from the INITAD routine of a file cut inside a segment
			init_of_cut_file = false;
			cpu_reg_s = (uint8_t)(cpu_reg_s + 2);
			finish_load(HDEV_EOF);
		}
		return;
	}
	int flags = (hdev_load_run ? BINLOAD_SEGMENTS_RUN : 0) | (hdev_load_init ? BINLOAD_SEGMENTS_INIT : 0) |
	            (devices_debug ? BINLOAD_SEGMENTS_LOG : 0);
	switch (binload_read_segments(&hdev_load_file, flags, hdev_load_segments)) {
	case BINLOAD_NO_SEGMENT:
		binload_loading = 0;
		log_print("binload: not valid BIN file");
		finish_load(HDEV_NOT_EXECUTABLE);
		break;
	case BINLOAD_END:
		finish_load(HDEV_OK);
		break;
	case BINLOAD_END_IN_DATA: {
		// what was read runs; a caller that gets control back learns of the cut
		bool init = hdev_load_init && mem_ram[BINLOAD_INITAD + 1] != BINLOAD_NO_INIT;
		if (hdev_load_run) {
			finish_load(HDEV_OK);
			if (init)
				binload_call_init_returning_to(cpu_reg_pc);
		} else if (init) {
			init_of_cut_file = true;
			binload_call_init(hdev_load_segments);
		} else {
			finish_load(HDEV_EOF);
		}
		break;
	}
	default:
		break;
	}
}

namespace {

// Map a name on a unit and open it for reading (*f stays null when it does not open):
// the mapping's status.
int open_mapped(int unit, const std::string &name, FILE **f)
{
	int status = hdev_map_name(unit, name.c_str());
	if (status == HDEV_OK && !hdev_join_host_path(unit))
		status = HDEV_BAD_NAME;
	if (status == HDEV_OK)
		*f = hdev_open_host_file("rb");
	return status;
}

} // namespace

void hdev_load_executable(int flags_from_aux1)
{
	if (!hdev_resolve_iocb_path(0))
		return;
	int own_unit = hdev_unit;
	std::string name = hdev_atari_name;
	FILE *f = nullptr;
	// the search path serves relative names: an absolute one already says where its file is
	const char *entry = hdev_is_separator((uint8_t)name[0]) ? "" : hdev_exe_path;
	while (f == nullptr && *entry != '\0') {
		const char *semi = strchr(entry, ';');
		std::string e(entry, semi != nullptr ? (size_t)(semi - entry) : strlen(entry));
		entry += e.size() + (semi != nullptr);
		int unit = own_unit;
		if (e.size() >= 3 && e[0] == 'H' && e[1] >= '1' && e[1] <= '4' && e[2] == ':') {
			unit = e[1] - '1';
			e.erase(0, 3);
		}
		std::string combined = e.empty() || hdev_is_separator((uint8_t)e.back()) ? e + name : e + ">" + name;
		// a prefix that makes the name unmappable (too long, say) passes it on to the next entry
		open_mapped(unit, combined, &f);
	}
	if (f == nullptr) {
		int status = open_mapped(own_unit, name, &f);
		if (status != HDEV_OK) {
			hdev_set_status(status);
			return;
		}
	}
	if (f == nullptr) {
		hdev_set_status(HDEV_NOT_FOUND);
		return;
	}
	start_load(f, flags_from_aux1);
}

void hdev_special(void)
{
	devices_log_call("HHSPEC");
	int command = mem_ram[HDEV_ICCOMZ];
	struct Command {
		int code;
		const char *name;
		bool changes_files;
		void (*run)(void);
	};
	static const Command commands[] = {
		{0x20, "RENAME Command", true, hdev_rename},
		{0x21, "DELETE Command", true, delete_files},
		{0x22, "MKDIR Command", true, make_directory},
		{0x2A, "MKDIR Command", true, make_directory},
		{0x25, "POINT Command", false, point},
		{0x26, "NOTE Command", false, note},
		{0x27, "Get File Length Command", false, file_length},
		{0x28, "LOAD Command", false, [] { hdev_load_executable(0); }},
		{0x29, "CD Command", false, change_directory},
		{0x2C, "CD Command", false, change_directory},
		{0x2B, "RMDIR Command", true, remove_directory},
		{0x2F, "Get Disk Information Command", false, disk_information},
		{0x30, "To Absolute Path Command", false, absolute_path},
	};
	for (const Command &c : commands) {
		if (c.code != command)
			continue;
		devices_log_call(c.name);
		if (c.changes_files && hdev_read_only)
			hdev_set_status(HDEV_READ_ONLY);
		else
			c.run();
		return;
	}
	if (command == 0xFE) {
		devices_log_call("FORMAT Command");
	} else if (devices_debug) {
		log_print("UNKNOWN Command %02X", command);
	}
	hdev_set_status(HDEV_BAD_COMMAND);
}

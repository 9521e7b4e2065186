// Directory reading on a 32-bit system fails on 64-bit inode numbers and offsets without this.
#define _FILE_OFFSET_BITS 64

#include "io/hdev.h"

#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>
#include <sys/stat.h>

#include "core/cpu.h"
#include "core/escape.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/util.h"
#include "io/devices.h"

char hdev_dirs[4][HDEV_PATH_SIZE];
// Entries are separated by ';' and tried in order by hdev_load_executable; one without H1: to H4:
// uses the unit of the call. For GAME.COM on H2: the default tries >DOS>GAME.COM on H1:, then the
// same on H2:, then the plain name on H2:.
char hdev_exe_path[HDEV_PATH_SIZE] = "H1:>DOS;>DOS";
int hdev_read_only = 1;
int hdev_patch_enabled = 1;

FILE *hdev_files[8];
// Keeps its value after the file is closed, so it only counts where hdev_files holds a stream.
int hdev_file_units[8];
int hdev_translate_eol[8];
int hdev_cr_seen[8];
char hdev_last_op[8];
char hdev_current_dirs[4][HDEV_PATH_SIZE];

int hdev_iocb;
int hdev_unit;
uint16_t hdev_name_end;
char hdev_atari_name[HDEV_PATH_SIZE];
char hdev_relative_path[HDEV_PATH_SIZE];
char hdev_host_path[HDEV_PATH_SIZE];

namespace {

constexpr uint8_t EOL = 0x9B;

// The one search in progress, shared by listings, RENAME and DELETE; null before the first search
// and after the last match.
DIR *search_dir;
char search_dir_name[HDEV_PATH_SIZE];
char search_pattern[HDEV_PATH_SIZE];

void close_iocb_file(int iocb)
{
	if (hdev_files[iocb] != nullptr) {
		fclose(hdev_files[iocb]);
		hdev_files[iocb] = nullptr;
	}
}

// A read after a write (or the other way) needs a seek in between on a C stream.
void switch_direction(int iocb, char op)
{
	// A seek of 0 from the current position moves nothing but satisfies the C rule; straight after
	// OPEN ('o') nothing has been transferred yet, so none is needed.
	if (hdev_last_op[iocb] != op && hdev_last_op[iocb] != 'o')
		fseek(hdev_files[iocb], 0, SEEK_CUR);
	hdev_last_op[iocb] = op;
}

void format_date(const struct stat &st, char *out)
{
	struct tm tm;
	time_t t = st.st_mtime;
	if (localtime_r(&t, &tm) == nullptr) {
		strcpy(out, " 1-01-01 12:00p");
		return;
	}
	// A 12-hour clock: 0 gives 12a, 12 gives 12p and 13 gives 1p.
	unsigned hour = tm.tm_hour % 12 == 0 ? 12 : (unsigned)tm.tm_hour % 12;
	// The remainders hold each field to two digits, 15 characters in all. tm_year counts from 1900
	// and may be negative, hence the added 100: 124 gives 24, and -1 gives 99.
	snprintf(out, HDEV_DATE_SIZE, "%2u-%02u-%02u %2u:%02u%c", (unsigned)(tm.tm_mon + 1) % 100,
	         (unsigned)tm.tm_mday % 100, (unsigned)(tm.tm_year % 100 + 100) % 100, hour,
	         (unsigned)tm.tm_min % 100, tm.tm_hour >= 12 ? 'p' : 'a');
}

// Name and extension of a listing line, shortened with '+' as the listings show them.
void split_for_listing(const char *name, std::string &base, std::string &ext)
{
	// Splits at the last dot: "archive.tar.gz" becomes "archive+" and "gz", and "page.html"
	// becomes "page" and "ht+".
	const char *dot = strrchr(name, '.');
	base = dot != nullptr ? std::string(name, (size_t)(dot - name)) : std::string(name);
	ext = dot != nullptr ? std::string(dot + 1) : std::string();
	if (base.size() > 8)
		base = base.substr(0, 7) + "+";
	if (ext.size() > 3)
		ext = ext.substr(0, 2) + "+";
}

// The directory listing of OPEN modes 6 and 7 into a stream read back with EOL
// translation; null when the directory cannot be read.
FILE *make_listing(bool long_format)
{
	std::string path = hdev_host_path, relative = hdev_relative_path;
	size_t n = strlen(hdev_atari_name);
	// Mapping drops a trailing separator from hdev_relative_path, so only the name as typed still
	// shows that a directory was meant.
	if (n == 0 || hdev_is_separator((uint8_t)hdev_atari_name[n - 1])) {
		// a directory alone: every entry in it
		path += path.empty() || path.back() == '/' ? "*.*" : "/*.*";
		relative += relative.empty() ? "*.*" : "/*.*";
	}
	// The appended pattern may have pushed the path past the limit that hdev_join_host_path
	// checked, so the length is tested again before the split into fixed buffers.
	if (path.size() > HDEV_NAME_MAX || !hdev_open_directory(path.c_str()))
		return nullptr;
	// The listing is a snapshot in a temporary stream, which the host removes when the IOCB is
	// closed.
	FILE *f = tmpfile();
	if (f == nullptr)
		return nullptr;
	if (long_format) {
		fprintf(f, "\nVolume:    HDISK%c\nDirectory: ", '1' + hdev_unit);
		size_t last = relative.rfind('/');
		if (last != std::string::npos) {
			std::string dir = relative.substr(0, last);
			size_t cut = dir.rfind('/');
			fprintf(f, "%s\n\n", cut == std::string::npos ? dir.c_str() : dir.c_str() + cut + 1);
		} else {
			fprintf(f, "MAIN\n\n");
		}
	}
	char name[HDEV_PATH_SIZE];
	char date[HDEV_DATE_SIZE];
	int is_dir, read_only;
	long size;
	bool dos = mem_ram[HDEV_DOS_FLAG] == 'M';
	while (hdev_next_directory_match(nullptr, name, &is_dir, &read_only, &size, date)) {
		std::string base, ext;
		split_for_listing(name, base, ext);
		if (long_format) {
			if (is_dir)
				fprintf(f, "%-13s<DIR>  %s\n", base.c_str(), date);
			else
				fprintf(f, "%-9s%-3s %6ld %s\n", base.c_str(), ext.c_str(), size > 999999 ? 999999 : size,
				        date);
		} else {
			// Sizes are shown in 256-byte units, rounded up: 1 and 256 bytes give 1, 257 gives 2.
			// The cap of 999 below keeps the column three digits wide.
			long sectors = (size + 255) / 256;
			if (is_dir && !dos)
				ext = "\xC4\xC9\xD2";  // DIR in inverse video
			fprintf(f, "%c%c%-8s%-3s %03ld\n", read_only ? '*' : ' ', is_dir && dos ? ':' : ' ', base.c_str(),
			        ext.c_str(), sectors > 999 ? 999 : sectors);
		}
	}
	fputs(long_format ? "   999 FREE SECTORS\n" : "999 FREE SECTORS\n", f);
	if (ferror(f)) {
		fclose(f);
		return nullptr;
	}
	// Also serves as the positioning call needed between writing and reading: hdev_open marks the
	// stream 'o', so switch_direction will not seek before the first GET.
	rewind(f);
	return f;
}

// An existing file whose owner may not write it is locked, as the listings and DELETE
// take it, also where the host would let this process write it anyway (as root).
FILE *open_for_writing(int mode, bool raw)
{
	struct stat st;
	if (stat(hdev_host_path, &st) == 0 && !(st.st_mode & S_IWUSR))
		return nullptr;
	// Mode 8 gives "w", 9 "a", 12 "r+" and 13 "a+"; a raw unit adds "b", so 12 becomes "rb+".
	const char *letter = mode == 8 ? "w" : mode == 12 ? "r" : "a";
	std::string m = std::string(letter) + (raw ? "b" : "") + (mode >= 12 ? "+" : "");
	FILE *f = hdev_open_host_file(m.c_str());
	if (f == nullptr && mode == 12) {
		m[0] = 'w';  // update a file that is not there: create it
		f = hdev_open_host_file(m.c_str());
	}
	return f;
}

} // namespace

void hdev_set_status(int status)
{
	devices_set_status(status);
	// Codes from 128 up are errors. As this wipes hdev_unit, code that still needs the unit after
	// a possible failure must take a copy first.
	if (status >= 128)
		hdev_unit = -1;
}

FILE *hdev_open_host_file(const char *mode)
{
	struct stat st;
	// A path that does not exist passes on to fopen, so that the writing modes can create the
	// file.
	if (stat(hdev_host_path, &st) == 0 && !S_ISREG(st.st_mode))
		return nullptr;
	return fopen(hdev_host_path, mode);
}

int hdev_iocb_from_x(void)
{
	// X holds the IOCB number times 16, so only 0x00, 0x10 and so on to 0x70 pass: 0x30 is IOCB 3,
	// while 0x35 and 0x80 are refused.
	if (cpu_reg_x & 0x8F) {
		hdev_set_status(HDEV_BAD_IOCB);
		return 0;
	}
	hdev_iocb = cpu_reg_x >> 4;
	return 1;
}

int hdev_is_separator(uint8_t c)
{
	return c == '/' || c == '\\' || c == ':' || c == '>';
}

int hdev_is_name_char(uint8_t c)
{
	// strchr also finds the terminating zero, so 0 has to be excluded first. Space and comma are
	// not in the set: they end a name, which lets RENAME find its second one.
	return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
	       (c != 0 && strchr("@!#$&'()*-.?_/\\:><", c) != nullptr);
}

// The name walked component by component into hdev_relative_path.
int hdev_map_name(int unit, const char *name)
{
	// The path is kept as a list of components so that going up is just removing the last. With
	// current directory "DOS/", the name "<GAMES>CHESS.BAS" drops DOS and gives "GAMES/CHESS.BAS";
	// ">CHESS.BAS" ignores the current directory and gives "CHESS.BAS".
	std::vector<std::string> parts;
	const char *p = name;
	if (hdev_is_separator(*p)) {
		p++;  // absolute within the unit's directory
	} else {
		for (const char *d = hdev_current_dirs[unit]; *d != '\0';) {
			const char *slash = strchr(d, '/');
			size_t n = slash != nullptr ? (size_t)(slash - d) : strlen(d);
			if (n > 0)
				parts.emplace_back(d, n);
			d += n + (slash != nullptr);
		}
	}
	while (*p != '\0') {
		const char *q = p;
		bool up;
		// '<' goes up one level and needs no separator after it, so "<<X" goes up twice; a
		// separator directly behind it is a bad name.
		if (*p == '<') {
			up = true;
			q = p + 1;
			if (hdev_is_separator(*q))
				return HDEV_BAD_NAME;
		} else {
			while (*q != '\0' && !hdev_is_separator(*q))
				q++;
			if (q == p)
				return HDEV_BAD_NAME;  // two separators in a row
			up = q - p == 2 && p[0] == '.' && p[1] == '.';
			if (*q != '\0')
				q++;
		}
		if (up) {
			// There is nothing above the unit's own directory to go up to.
			if (parts.empty())
				return HDEV_BAD_PATH;
			parts.pop_back();
		} else {
			// q already stands behind the separator if there was one, so that character is taken
			// off: for "DOS>X" the distance is 4 and the component 3 long.
			parts.emplace_back(p, (size_t)(q - p) - (hdev_is_separator(q[-1]) ? 1 : 0));
		}
		p = q;
	}
	std::string path;
	for (const std::string &part : parts)
		path += (path.empty() ? "" : "/") + part;
	// On failure hdev_relative_path keeps its earlier contents; it is written only once the whole
	// name has been accepted.
	if (path.size() > HDEV_NAME_MAX)
		return HDEV_BAD_NAME;
	util_strlcpy(hdev_relative_path, path.c_str(), HDEV_PATH_SIZE);
	return HDEV_OK;
}

int hdev_resolve_path(int unit, char *name_buffer)
{
	// The address is stored low byte first. It wraps at 64K while scanning, so n ends the search
	// for the colon after one pass through memory.
	uint16_t a = (uint16_t)(mem_ram[HDEV_ICBALZ] | mem_ram[HDEV_ICBALZ + 1] << 8);
	for (int n = 0;; n++, a++) {
		uint8_t c = mem_ram[a];
		if (c == ':')
			break;
		if (c < 0x21 || c > 0x7E || n == 0xFFFF) {
			hdev_set_status(HDEV_BAD_NAME);
			return -1;
		}
	}
	a++;
	size_t len = 0;
	for (; hdev_is_name_char(mem_ram[a]); a++) {
		if (len >= HDEV_NAME_MAX) {
			hdev_set_status(HDEV_BAD_NAME);
			return -1;
		}
		name_buffer[len++] = (char)mem_ram[a];
	}
	name_buffer[len] = '\0';
	int status = hdev_map_name(unit, name_buffer);
	if (status != HDEV_OK) {
		hdev_set_status(status);
		return -1;
	}
	// RENAME continues from here to find the new name.
	hdev_name_end = a;
	return a;
}

int hdev_join_host_path(int unit)
{
	const char *dir = hdev_dirs[unit];
	size_t dl = strlen(dir);
	// The separator that joining adds counts towards the limit: a directory of 4000 characters
	// takes a relative path of 92 (4093 in all), and 93 is refused.
	bool slash = dl > 0 && dir[dl - 1] != '/' && hdev_relative_path[0] != '/';
	if (dl + (slash ? 1 : 0) + strlen(hdev_relative_path) > HDEV_NAME_MAX) {
		hdev_set_status(HDEV_BAD_NAME);
		return 0;
	}
	util_join_path(hdev_host_path, dir, hdev_relative_path, HDEV_PATH_SIZE);
	return 1;
}

int hdev_resolve_iocb_path(int set_eol_mode)
{
	if (!hdev_iocb_from_x())
		return 0;
	int d = mem_ram[HDEV_ICDNOZ];
	int eol;
	// H2: and H7: both become unit 1 and reach the same directory; they differ only in eol.
	// Numbers 0 and 5 belong to no unit.
	if (d >= 1 && d <= 4) {
		hdev_unit = d - 1;
		eol = 0;
	} else if (d >= 6 && d <= 9) {
		hdev_unit = d - 6;
		eol = 1;
	} else {
		hdev_set_status(HDEV_BAD_UNIT);
		return 0;
	}
	// Commands that only need a path pass 0, so a file already open on this IOCB keeps its
	// translation.
	if (set_eol_mode)
		hdev_translate_eol[hdev_iocb] = eol;
	int unit = hdev_unit;
	return hdev_resolve_path(unit, hdev_atari_name) >= 0 && hdev_join_host_path(unit);
}

int hdev_pattern_matches(const char *pattern, const char *name)
{
	// Without this case "*.*" would miss names that have no dot.
	if (strcmp(pattern, "*.*") == 0)
		return 1;
	while (*pattern != '\0') {
		if (*pattern == '*') {
			pattern++;
			// The star runs to the first character equal to the one after it in the pattern and
			// never tries a later one: "*.BAS" matches "A.BAS" but not "A.B.BAS". A star at the
			// end takes the rest of the name.
			while (*name != '\0' && !util_char_equal_nocase(*name, *pattern))
				name++;
		} else if (*pattern == '?') {
			// '?' stands for exactly one character, never the dot: "A?.X" does not match "A.X".
			if (*name == '\0' || *name == '.')
				return 0;
			pattern++;
			name++;
		} else {
			if (!util_char_equal_nocase(*pattern, *name))
				return 0;
			pattern++;
			name++;
		}
	}
	return *name == '\0';
}

int hdev_open_directory(const char *host_path)
{
	// A search that was not read to its end is still open here and would leak its handle.
	if (search_dir != nullptr) {
		closedir(search_dir);
		search_dir = nullptr;
	}
	util_split_path(host_path, search_dir_name, search_pattern, HDEV_PATH_SIZE, HDEV_PATH_SIZE);
	search_dir = opendir(search_dir_name[0] != '\0' ? search_dir_name : ".");
	return search_dir != nullptr;
}

int hdev_next_directory_match(char *full_path_out, char *name_out, int *is_dir_out, int *read_only_out,
                              long *size_out, char *date_out)
{
	if (search_dir == nullptr)
		return 0;
	while (struct dirent *e = readdir(search_dir)) {
		const char *name = e->d_name;
		if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
			continue;
		// Hidden host files show up only when the pattern itself starts with a dot.
		if (name[0] == '.' && search_pattern[0] != '.')
			continue;
		if (!hdev_pattern_matches(search_pattern, name))
			continue;
		char full[HDEV_PATH_SIZE];
		util_join_path(full, search_dir_name, name, HDEV_PATH_SIZE);
		struct stat st;
		// An entry that cannot be examined, such as a dangling link, is still returned: as a
		// writable plain file of size 0 with a fixed date.
		bool ok = stat(full, &st) == 0;
		if (full_path_out != nullptr)
			util_strlcpy(full_path_out, full, HDEV_PATH_SIZE);
		if (name_out != nullptr)
			util_strlcpy(name_out, name, HDEV_PATH_SIZE);
		if (is_dir_out != nullptr)
			*is_dir_out = ok && S_ISDIR(st.st_mode);
		if (read_only_out != nullptr)
			*read_only_out = ok && !(st.st_mode & S_IWUSR);
		if (size_out != nullptr)
			*size_out = ok ? (long)st.st_size : 0;
		if (date_out != nullptr) {
			if (ok)
				format_date(st, date_out);
			else
				strcpy(date_out, " 1-01-01 12:00p");
		}
		return 1;
	}
	closedir(search_dir);
	search_dir = nullptr;
	return 0;
}

void hdev_install(void)
{
	for (int i = 0; i < HDEV_HANDLER_SIZE; i++)
		mem_attrib[HDEV_HANDLER_TABLE + i] = MEM_ATTR_ROM;
	// The order must follow the escape codes from HDEV_ESCAPE_OPEN on, which is also the order of
	// the table's words.
	static const EscapeHook handlers[6] = {hdev_open, hdev_close, hdev_read, hdev_write, hdev_status, hdev_special};
	for (int i = 0; i < 6; i++) {
		uint16_t stub = (uint16_t)(HDEV_STUBS + 3 * i);
		// The table holds each address minus 1, low byte first, because the OS enters a handler by
		// pushing the word and executing RTS. OPEN's stub at 0xD150 is stored as 0x4F 0xD1.
		mem_ram[HDEV_HANDLER_TABLE + 2 * i] = (uint8_t)(stub - 1);
		mem_ram[HDEV_HANDLER_TABLE + 2 * i + 1] = (uint8_t)((stub - 1) >> 8);
		esc_add_with_rts(stub, (uint8_t)(HDEV_ESCAPE_OPEN + i), handlers[i]);
	}
	// the INIT jump slot: nothing to initialise
	static const uint8_t init[4] = {0x60, 0x00, 0x00, 0x00};
	memcpy(&mem_ram[HDEV_HANDLER_TABLE + 12], init, sizeof init);
}

void hdev_remove(void)
{
	int at = devices_h_entry;
	// The entry is cleared only while it still points to this handler, so an H: that another
	// program put there survives.
	if (at != 0 && mem_ram[at] == 'H' && mem_ram[at + 1] == (HDEV_HANDLER_TABLE & 0xFF) &&
	    mem_ram[at + 2] == HDEV_HANDLER_TABLE >> 8)
		memset(&mem_ram[at], 0, 3);
	for (int i = 0; i < 6; i++)
		esc_remove((uint8_t)(HDEV_ESCAPE_OPEN + i));
	memset(&mem_ram[HDEV_HANDLER_TABLE], 0xFF, HDEV_HANDLER_SIZE);
}

void hdev_keep_hatabs_entry(void)
{
	// When the OS rebuilds its table the 'H' disappears from the remembered slot, and the search
	// below runs again.
	if (devices_h_entry != 0 && mem_ram[devices_h_entry] == 'H')
		return;
	static const char os_devices[5] = {'P', 'C', 'E', 'S', 'K'};
	for (int i = 0; i < 5; i++)
		if (mem_ram[HDEV_HATABS + 3 * i] != os_devices[i])
			return;  // the OS has not built its table yet
	int found = 0;
	// An existing H: entry is taken over in preference to a free slot, so the loop goes on past
	// the first free one. When the table is full, nothing is installed.
	for (int i = 5; i < 11; i++) {
		int at = HDEV_HATABS + 3 * i;
		if (mem_ram[at] == 'H') {
			found = at;
			break;
		}
		if (mem_ram[at] == 0 && found == 0)
			found = at;
	}
	if (found == 0)
		return;
	devices_h_entry = found;
	mem_ram[found] = 'H';
	mem_ram[found + 1] = HDEV_HANDLER_TABLE & 0xFF;
	mem_ram[found + 2] = HDEV_HANDLER_TABLE >> 8;
}

int hdev_count_open_files(void)
{
	int n = 0;
	for (FILE *f : hdev_files)
		n += f != nullptr;
	return n;
}

void hdev_close_all(void)
{
	for (int i = 0; i < 8; i++)
		close_iocb_file(i);
}

void hdev_close_unit(int unit)
{
	for (int i = 0; i < 8; i++)
		if (hdev_file_units[i] == unit)
			close_iocb_file(i);
}

void hdev_open(void)
{
	devices_log_call("HHOPEN");
	if (!hdev_resolve_iocb_path(1))
		return;
	// Copies, because hdev_set_status resets hdev_unit on an error.
	int iocb = hdev_iocb;
	int unit = hdev_unit;
	// Happens before the mode is looked at, so a failed OPEN also leaves the IOCB without a file.
	close_iocb_file(iocb);
	hdev_last_op[iocb] = 'o';
	hdev_cr_seen[iocb] = 0;
	int mode = mem_ram[HDEV_ICAX1Z];
	FILE *f = nullptr;
	switch (mode) {
	case 4:
		// Binary even on H6: to H9:, as hdev_read translates the line ends itself.
		f = hdev_open_host_file("rb");
		if (f == nullptr) {
			hdev_set_status(HDEV_NOT_FOUND);
			return;
		}
		break;
	case 8:
	case 9:
	case 12:
	case 13:
		if (hdev_read_only) {
			hdev_set_status(HDEV_READ_ONLY);
			return;
		}
		f = open_for_writing(mode, !hdev_translate_eol[iocb]);
		if (f == nullptr) {
			hdev_set_status(HDEV_ERROR);
			return;
		}
		break;
	case 6:
	case 7:
		f = make_listing(mem_ram[HDEV_ICAX2Z] & 0x80);
		if (f == nullptr) {
			hdev_set_status(HDEV_ERROR);
			return;
		}
		// The listing is written with '\n' line ends, so it needs translation even on H1: to H4:.
		hdev_translate_eol[iocb] = 1;
		break;
	default:
		hdev_set_status(HDEV_BAD_COMMAND);
		return;
	}
	hdev_files[iocb] = f;
	hdev_file_units[iocb] = unit;
	hdev_set_status(HDEV_OK);
}

void hdev_close(void)
{
	devices_log_call("HHCLOS");
	if (!hdev_iocb_from_x())
		return;
	FILE *f = hdev_files[hdev_iocb];
	// Cleared before fclose, which ends the stream even when it reports an error. Closing an IOCB
	// without a file succeeds.
	hdev_files[hdev_iocb] = nullptr;
	// a write the host could not finish is an error, not a silent loss
	hdev_set_status(f != nullptr && fclose(f) != 0 ? HDEV_ERROR : HDEV_OK);
}

void hdev_read(void)
{
	devices_log_call("HHREAD");
	if (!hdev_iocb_from_x())
		return;
	int iocb = hdev_iocb;
	FILE *f = hdev_files[iocb];
	if (f == nullptr) {
		hdev_set_status(HDEV_EOF);
		return;
	}
	switch_direction(iocb, 'r');
	int c;
	// CR, LF and CR LF each become one EOL. CR returns EOL at once and sets the flag; an LF right
	// behind it is skipped and the loop reads on. "A CR LF B" thus gives A, EOL, B, and "CR CR LF"
	// gives two EOLs.
	for (;;) {
		c = fgetc(f);
		if (c == EOF) {
			hdev_set_status(HDEV_EOF);
			return;
		}
		if (!hdev_translate_eol[iocb])
			break;
		if (c == '\r') {
			hdev_cr_seen[iocb] = 1;
			c = EOL;
			break;
		}
		if (c == '\n') {
			if (hdev_cr_seen[iocb]) {
				hdev_cr_seen[iocb] = 0;  // the LF of a CR LF pair
				continue;
			}
			c = EOL;
			break;
		}
		// Any other character parts the pair, so an LF that comes later counts as a line end of
		// its own.
		hdev_cr_seen[iocb] = 0;
		break;
	}
	cpu_reg_a = (uint8_t)c;
	hdev_set_status(HDEV_OK);
}

void hdev_write(void)
{
	devices_log_call("HHWRIT");
	if (!hdev_iocb_from_x())
		return;
	int iocb = hdev_iocb;
	FILE *f = hdev_files[iocb];
	if (f == nullptr) {
		hdev_set_status(HDEV_NOT_OUTPUT);
		return;
	}
	switch_direction(iocb, 'w');
	// Line ends are written as a bare '\n', never as CR LF.
	int c = hdev_translate_eol[iocb] && cpu_reg_a == EOL ? '\n' : cpu_reg_a;
	// The stream is buffered, so a full disk may show up only at CLOSE.
	hdev_set_status(fputc(c, f) == EOF ? HDEV_ERROR : HDEV_OK);
}

void hdev_status(void)
{
	devices_log_call("HHSTAT");
	hdev_set_status(HDEV_NOT_IMPLEMENTED);
}

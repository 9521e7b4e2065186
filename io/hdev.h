// The H: device: four directories of the host file system for Atari programs. Units
// H1:-H4: move bytes unchanged, H6:-H9: reach the same directories translating line
// ends. Its handler table holds six escape stubs in a ROM window of page D1.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>

#define HDEV_PATH_SIZE 4096
#define HDEV_NAME_MAX (HDEV_PATH_SIZE - 3)  // the longest name or path: 4094 characters or more are a bad name
#define HDEV_DATE_SIZE 24  // a listing's date, "MM-DD-YY HH:MMa"

// Settings
extern char hdev_dirs[4][HDEV_PATH_SIZE];
extern char hdev_exe_path[HDEV_PATH_SIZE];  // LOAD's search list
extern int hdev_read_only;
extern int hdev_patch_enabled;

// The handler table, the stubs behind it and their escape codes
enum {
	HDEV_HANDLER_TABLE = 0xD140,
	HDEV_HANDLER_SIZE = 34,
	HDEV_STUBS = 0xD150,  // six stubs of ESCAPE code RTS, OPEN first
	HDEV_SPECIAL_RTS = 0xD161,
	HDEV_ESCAPE_OPEN = 0xC0,  // then CLOSE, GET, PUT, STATUS, SPECIAL
};

// OS locations
enum {
	HDEV_ICDNOZ = 0x21,
	HDEV_ICCOMZ = 0x22,
	HDEV_ICBALZ = 0x24,
	HDEV_ICBLLZ = 0x28,
	HDEV_ICAX1Z = 0x2A,
	HDEV_ICAX2Z = 0x2B,
	HDEV_HATABS = 0x31A,
	HDEV_IOCB = 0x340,      // + 16 x IOCB; ICAX3-ICAX5 at +0xC to +0xE
	HDEV_DOS_FLAG = 0x700,  // 'M' changes the short listing and the length command
};

// Status codes
enum {
	HDEV_OK = 1,
	HDEV_NOT_OPEN = 130,       // NOTE or POINT without a file
	HDEV_BAD_IOCB = 134,
	HDEV_NOT_OUTPUT = 135,
	HDEV_EOF = 136,
	HDEV_ERROR = 144,
	HDEV_NOT_IMPLEMENTED = 146,
	HDEV_BAD_PATH = 150,
	HDEV_BAD_UNIT = 160,
	HDEV_READ_ONLY = 163,
	HDEV_BAD_NAME = 165,
	HDEV_POINT_FAILED = 166,
	HDEV_LOCKED = 167,
	HDEV_BAD_COMMAND = 168,
	HDEV_NOT_FOUND = 170,
	HDEV_NOT_EXECUTABLE = 180,
};

// Per IOCB (X / 16)
extern FILE *hdev_files[8];
extern int hdev_file_units[8];  // the unit (0 to 3) each open file was opened on
extern int hdev_translate_eol[8];
extern int hdev_cr_seen[8];
extern char hdev_last_op[8];  // 'o' after OPEN, 'r' after GET, 'w' after PUT

// Per unit: the current directory below the unit's own, empty or ending in "/"
extern char hdev_current_dirs[4][HDEV_PATH_SIZE];

// The current call's work buffers
extern int hdev_iocb;
extern int hdev_unit;  // 0 to 3, -1 after an error
extern uint16_t hdev_name_end;  // where the last mapped name ended in emulated memory
extern char hdev_atari_name[HDEV_PATH_SIZE];
extern char hdev_relative_path[HDEV_PATH_SIZE];
extern char hdev_host_path[HDEV_PATH_SIZE];

// The LOAD command's file and flags
extern FILE *hdev_load_file;
extern int hdev_load_run;
extern int hdev_load_init;

// Installation: the handler table (devices_update_patches) and the HATABS entry
void hdev_install(void);
void hdev_remove(void);
void hdev_keep_hatabs_entry(void);

int hdev_count_open_files(void);
void hdev_close_all(void);
void hdev_close_unit(int unit);  // the files opened on one unit (0 to 3)

// Status in Y with N; a failure also sets hdev_unit to -1.
void hdev_set_status(int status);
// Unit and IOCB from X and ICDNOZ, then the name: 1 when hdev_host_path is ready.
int hdev_resolve_iocb_path(int set_eol_mode);
// Map the Atari name at ICBALZ into name_buffer and hdev_relative_path: the emulated
// address where the name ended, -1 after setting an error status.
int hdev_resolve_path(int unit, char *name_buffer);
// Map a name (the part after the colon) into hdev_relative_path: a status.
int hdev_map_name(int unit, const char *name);
// hdev_host_path := the unit's directory joined with hdev_relative_path; 165 when it does not fit.
int hdev_join_host_path(int unit);
// Characters an Atari name may hold, and those of them that separate directories.
int hdev_is_name_char(uint8_t c);
int hdev_is_separator(uint8_t c);
// hdev_iocb from X: 0 with status 134 when X is no IOCB.
int hdev_iocb_from_x(void);
// fopen of hdev_host_path, null for anything there but a plain file: a pipe or a device
// could wait forever for its other end.
FILE *hdev_open_host_file(const char *mode);

// The wildcard search: open the directory part of host_path with its last component as
// the pattern; each call gives the next match (outputs may be null), 0 at the end.
int hdev_open_directory(const char *host_path);
int hdev_next_directory_match(char *full_path_out, char *name_out, int *is_dir_out,
                              int *read_only_out, long *size_out, char *date_out);
int hdev_pattern_matches(const char *pattern, const char *name);

// The six handlers, escape codes 0xC0 to 0xC5
void hdev_open(void);
void hdev_close(void);
void hdev_read(void);
void hdev_write(void);
void hdev_status(void);
void hdev_special(void);
// Parts of SPECIAL
void hdev_rename(void);
void hdev_load_executable(int flags_from_aux1);
void hdev_load_segments(void);

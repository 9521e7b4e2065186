// The cassette recorder: CAS and raw tape images played at 600 baud, either byte by
// byte on a tape clock in scan lines (SIO patch off) or as whole records (SIO patch on),
// and recorded as CAS files.
#pragma once

#include <cstdint>
#include <cstdio>

#define CASSETTE_BAUD 600
#define CASSETTE_LINES_PER_SECOND 15600
#define CASSETTE_MAX_CHUNKS 2048
#define CASSETTE_BUFFER_SIZE 4096

extern char cassette_file_name[4096];    // "None" when no tape is inserted
extern char cassette_description[256];
extern FILE *cassette_file;
extern int cassette_is_cas;
extern int cassette_block_count;         // CAS data chunks, or raw blocks + 1
extern int cassette_current_block;       // the next record, from 1
extern uint32_t cassette_chunk_offsets[CASSETTE_MAX_CHUNKS];  // length field of chunk n at [n - 1]
extern uint8_t cassette_buffer[CASSETTE_BUFFER_SIZE];
extern int cassette_record_pos;
extern int cassette_record_length;
extern int cassette_time;                // tape clock in scan lines
extern int cassette_byte_time;           // when the current byte is complete
extern int cassette_gap_ms;
extern int cassette_motor;
extern int cassette_written;
extern int cassette_at_end;

// Tape boot: START held at the next cold start, then one SPACE press.
extern int cassette_boot_setting;
extern int cassette_hold_start;
extern int cassette_press_space;

void cassette_init(int *argc, char **argv);
int cassette_insert(const char *path);
int cassette_check_file(const char *path, FILE **file_out, char *description_out, int *count_out,
                        int *is_cas_out);
int cassette_create_cas(const char *path, FILE **file_out, int *is_cas_out);
void cassette_set_motor(int on);

// Playback with the SIO patch off.
void cassette_run_scanline(void);
int cassette_get_byte(void);
int cassette_get_input_delay(void);
int cassette_get_input_bit(void);

// Whole records for the SIOV replacement, in cassette_buffer.
void cassette_add_gap(int ms);
int cassette_read_record(void);
int cassette_write_record(int length);

// Escapes standing in for the OS's leader waits.
void cassette_handle_load_leader(void);
void cassette_handle_save_leader(void);

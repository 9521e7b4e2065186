/*
 * Plays and records tape images along two paths that share one record buffer. With the SIO patch
 * off, cassette_run_scanline advances a clock and next_byte steps through the record, loading
 * another at its end, while the input functions work out delays and bits from the distance between
 * the clock and cassette_byte_time. With the patch on, cassette_read_record and
 * cassette_write_record move whole records, and cassette_gap_ms stands for the time the computer
 * waited. cassette_insert resets the state of both paths and has the chunk table filled.
 */
#include "io/cassette.h"

#include <cstring>

#include "core/cpu.h"
#include "core/log.h"
#include "core/util.h"
#include "io/sio.h"

// "None" is also tested by cassette_write_record, which refuses to record under that name.
char cassette_file_name[4096] = "None";
char cassette_description[256];
FILE *cassette_file = nullptr;
int cassette_is_cas = 0;
int cassette_block_count = 0;
int cassette_current_block = 1;
uint32_t cassette_chunk_offsets[CASSETTE_MAX_CHUNKS];
uint8_t cassette_buffer[CASSETTE_BUFFER_SIZE];
int cassette_record_pos = 0;
int cassette_record_length = 0;
int cassette_time = 0;
// A negative value means playback has stopped; cassette_get_input_delay then reports 0.
int cassette_byte_time = 0;
int cassette_gap_ms = 0;
int cassette_motor = 0;
// Once set, CAS playback and cassette_read_record stop delivering records; cassette_insert clears
// it.
int cassette_written = 0;
int cassette_at_end = 0;

int cassette_boot_setting = 0;
int cassette_hold_start = 0;
int cassette_press_space = 0;

namespace {

const int RAW_BLOCK = 128;
const int RAW_RECORD = 132;
// 10 bits at 600 baud in scan lines, and one bit
const int BYTE_LINES = (10000 / CASSETTE_BAUD) * CASSETTE_LINES_PER_SECOND / 1000;
const int BIT_LINES = CASSETTE_LINES_PER_SECOND / CASSETTE_BAUD;
// Integer division makes this 25 * 10 = 250 lines, while BIT_LINES is 26 and BYTE_LINES 249.
const int INPUT_DELAY_LINES = ((CASSETTE_LINES_PER_SECOND - 1) / CASSETTE_BAUD) * 10;

int ms_to_lines(int ms)
{
	return (int)((long long)ms * CASSETTE_LINES_PER_SECOND / 1000);
}

unsigned get_word(const uint8_t *p)
{
	return p[0] | (p[1] << 8);
}

void put_word(uint8_t *p, unsigned v)
{
	p[0] = (uint8_t)v;
	p[1] = (uint8_t)(v >> 8);
}

// Record block of a raw tape: a data block, a short last block or the end-of-file record.
void build_raw_record(int block)
{
	// Two marker bytes, a type byte, 128 data bytes and a checksum over the 131 before it. A
	// 300-byte file has a block count of 4: blocks 1 and 2 are full, block 3 holds 44 bytes and
	// stores 44 in its last data byte, and block 4 is the end-of-file record.
	uint8_t *r = cassette_buffer;
	memset(r, 0, RAW_RECORD);
	r[0] = 0x55;
	r[1] = 0x55;
	if (block >= cassette_block_count) {
		r[2] = 0xFE;
	} else {
		size_t got = 0;
		if (cassette_file != nullptr && fseek(cassette_file, (long)(block - 1) * RAW_BLOCK, SEEK_SET) == 0)
			got = fread(r + 3, 1, RAW_BLOCK, cassette_file);
		if (got == RAW_BLOCK) {
			r[2] = 0xFC;
		} else {
			memset(r + 3 + got, 0, RAW_BLOCK - got);
			r[2] = 0xFA;
			r[3 + 127] = (uint8_t)got;
		}
	}
	r[131] = sio_compute_checksum(r, 131);
}

// Read CAS data chunk number block into the buffer; its length, or -1 when it cannot
// be read or does not fit the buffer.
int load_cas_chunk(int block, int *gap)
{
	// Blocks count from 1. The stored offset points at the chunk's length field, which is followed
	// by the gap in milliseconds.
	if (block < 1 || block > cassette_block_count || block > CASSETTE_MAX_CHUNKS || cassette_file == nullptr)
		return -1;
	uint8_t field[4];
	if (fseek(cassette_file, (long)cassette_chunk_offsets[block - 1], SEEK_SET) != 0 ||
	    fread(field, 1, 4, cassette_file) != 4)
		return -1;
	int length = (int)get_word(field);
	*gap = (int)get_word(field + 2);
	if (length > CASSETTE_BUFFER_SIZE) {
		log_print("Tape record %d of %d bytes does not fit the record buffer", block, length);
		return -1;
	}
	if (fread(cassette_buffer, 1, (size_t)length, cassette_file) != (size_t)length)
		return -1;
	return length;
}

// Move on to the next byte of the tape; at the end of a record load the next one.
void next_byte(int adjust)
{
	// adjust corrects for a caller that comes late: it is added to the clock, so the next byte is
	// timed from when the last one was due.
	cassette_record_pos++;
	if (cassette_record_pos < cassette_record_length) {
		cassette_byte_time = cassette_time + adjust + BYTE_LINES;
		return;
	}
	cassette_record_pos = 0;
	if (!cassette_is_cas) {
		if (cassette_current_block > cassette_block_count) {
			cassette_at_end = 1;
			cassette_record_length = 0;
			// adjust is 0 or -2, so this is negative and marks playback as stopped.
			cassette_byte_time = adjust - 1;
			return;
		}
		build_raw_record(cassette_current_block);
		// The 16 ms is the first byte's own length at 600 baud, since cassette_byte_time marks a
		// byte's end. Later records come 276 ms on, which is 4305 lines.
		int gap = cassette_current_block == 1 ? 16 + 19200 : 16 + 260;
		cassette_byte_time = cassette_time + ms_to_lines(gap) + adjust;
		cassette_record_length = RAW_RECORD;
		cassette_current_block++;
		return;
	}
	if (cassette_file == nullptr || cassette_written) {
		cassette_byte_time = adjust - 1;
		return;
	}
	int gap = 0;
	int length = cassette_current_block > cassette_block_count ? -1 : load_cas_chunk(cassette_current_block, &gap);
	if (length < 0) {
		// past the last record, or one that cannot be played: the tape ends here
		cassette_at_end = 1;
		cassette_record_length = 0;
		cassette_byte_time = adjust - 1;
		return;
	}
	cassette_record_length = length;
	cassette_byte_time = cassette_time + ms_to_lines(16 + gap) + adjust;
	cassette_current_block++;
}

int tape_option(const char *option, const char *value)
{
	bool boot = strcmp(option, "-boottape") == 0;
	if (boot || strcmp(option, "-tape") == 0) {
		if (value == nullptr) {
			log_print("Missing argument for '%s'", option);
			return 1;
		}
		// START is held just for a tape that could be opened.
		if (cassette_insert(value) && boot)
			cassette_hold_start = 1;
		return 2;
	}
	if (strcmp(option, "-help") == 0) {
		log_print("\t-tape <file>     Insert cassette image");
		log_print("\t-boottape <file> Insert cassette image and boot it");
	}
	return 0;
}

} // namespace

void cassette_init(int *argc, char **argv)
{
	if (cassette_file != nullptr) {
		fclose(cassette_file);
		cassette_file = nullptr;
	}
	cassette_motor = 0;
	cassette_gap_ms = 0;
	// The reset has to precede the option scan, because tape_option may insert a tape during it.
	util_strlcpy(cassette_file_name, "None", sizeof cassette_file_name);
	cassette_description[0] = '\0';
	util_scan_options(argc, argv, tape_option);
}

// Any file that opens is accepted: without the FUJI header it counts as raw. The open file passes
// to the caller through file_out, or is closed here when that is null. description_out needs room
// for 256 bytes.
int cassette_check_file(const char *path, FILE **file_out, char *description_out, int *count_out,
                        int *is_cas_out)
{
	FILE *f = fopen(path, "rb");
	if (f == nullptr)
		return 0;
	uint8_t header[8];
	int count = 0;
	int is_cas = 0;
	if (fread(header, 1, 6, f) == 6 && memcmp(header, "FUJI", 4) == 0) {
		is_cas = 1;
		unsigned length = get_word(header + 4);
		char description[256];
		size_t keep = length < 255 ? length : 255;
		size_t got = 0;
		if (fseek(f, 2, SEEK_CUR) == 0)
			got = fread(description, 1, keep, f);
		description[got] = '\0';
		if (description_out != nullptr)
			memcpy(description_out, description, got + 1);
		// A description longer than 255 bytes is cut, and the rest skipped so that the scan starts
		// on a chunk header.
		fseek(f, (long)(length - got), SEEK_CUR);
		while (count < CASSETTE_MAX_CHUNKS && fread(header, 1, 8, f) == 8) {
			// After the 8-byte header, 4 back is the length field: a chunk at 100 is stored as
			// 104. Other chunk types are skipped. A seek past the end succeeds, so a cut-off last
			// chunk is counted and load_cas_chunk refuses it later.
			if (memcmp(header, "data", 4) == 0)
				cassette_chunk_offsets[count++] = (uint32_t)(ftell(f) - 4);
			if (fseek(f, (long)get_word(header + 4), SEEK_CUR) != 0)
				break;
		}
	} else {
		if (description_out != nullptr)
			description_out[0] = '\0';
		long length = util_file_length(f);
		count = (int)((length < 0 ? 0 : (length + RAW_BLOCK - 1) / RAW_BLOCK)) + 1;
	}
	if (count_out != nullptr)
		*count_out = count;
	if (is_cas_out != nullptr)
		*is_cas_out = is_cas;
	if (file_out != nullptr)
		*file_out = f;
	else
		fclose(f);
	return 1;
}

int cassette_insert(const char *path)
{
	if (cassette_file != nullptr) {
		fclose(cassette_file);
		cassette_file = nullptr;
	}
	// The name is kept even if the file does not open, which lets cassette_write_record create it.
	util_strlcpy(cassette_file_name, path, sizeof cassette_file_name);
	cassette_description[0] = '\0';
	// With both times and the record length at 0, the first step of playback goes straight to
	// loading record 1.
	cassette_current_block = 1;
	cassette_time = 0;
	cassette_byte_time = 0;
	cassette_record_pos = 0;
	cassette_record_length = 0;
	cassette_written = 0;
	cassette_at_end = 0;
	// the time the computer waited belongs to the tape that went out
	cassette_gap_ms = 0;
	cassette_block_count = 0;
	cassette_is_cas = 0;
	return cassette_check_file(path, &cassette_file, cassette_description, &cassette_block_count,
	                           &cassette_is_cas);
}

int cassette_create_cas(const char *path, FILE **file_out, int *is_cas_out)
{
	// The old file is closed before "wb" empties the path, which may be the same one.
	if (*file_out != nullptr) {
		fclose(*file_out);
		*file_out = nullptr;
	}
	FILE *f = fopen(path, "wb");
	if (f == nullptr)
		return 0;
	size_t length = strlen(cassette_description);
	uint8_t header[8] = {'F', 'U', 'J', 'I'};
	put_word(header + 4, (unsigned)length);
	put_word(header + 6, 0);
	bool ok = fwrite(header, 1, 8, f) == 8 && fwrite(cassette_description, 1, length, f) == length;
	uint8_t baud[8] = {'b', 'a', 'u', 'd', 0, 0};
	put_word(baud + 6, CASSETTE_BAUD);
	ok = ok && fwrite(baud, 1, 8, f) == 8;
	if (!ok) {
		fclose(f);
		return 0;
	}
	*file_out = f;
	*is_cas_out = 1;
	return 1;
}

void cassette_set_motor(int on)
{
	if (cassette_file != nullptr)
		cassette_motor = on;
}

void cassette_run_scanline(void)
{
	if (!cassette_motor || cassette_file == nullptr || cassette_at_end)
		return;
	cassette_time++;
	// a byte nobody took is lost, as on a real recorder
	if (cassette_byte_time - cassette_time < -1)
		next_byte(-2);
}

int cassette_get_byte(void)
{
	if (cassette_record_pos < 0 || cassette_record_pos >= CASSETTE_BUFFER_SIZE)
		return 0;
	return cassette_buffer[cassette_record_pos];
}

int cassette_get_input_delay(void)
{
	if (cassette_file == nullptr || cassette_at_end || !cassette_motor || cassette_byte_time < 0)
		return 0;
	int d = cassette_byte_time - cassette_time;
	if (d <= 0) {
		next_byte(0);
		// the tape ran out or stopped playing: no phantom byte after its end
		if (cassette_at_end || cassette_byte_time < 0)
			return 0;
		d = cassette_byte_time - cassette_time;
	}
	// A byte less than 40 lines away is reported 250 lines later: 39 gives 289.
	if (d >= 40)
		return d;
	d += INPUT_DELAY_LINES;
	return d < 0 ? -1 : d;
}

int cassette_get_input_bit(void)
{
	if (!cassette_motor || cassette_at_end)
		return 1;
	// More than 258 lines before the byte's end it has not begun, and the line idles at 1.
	if (cassette_byte_time + 1 - 260 >= cassette_time)
		return 1;
	// Counts the bits left: 9 is the start bit, 8 down to 1 are the data bits from the lowest up,
	// and 0 is the stop bit. With 200 lines left r is 7, which reads bit 1.
	int r = (cassette_byte_time - cassette_time) / BIT_LINES;
	if (r == 9)
		return 0;
	if (r >= 1 && r <= 8)
		return (cassette_get_byte() >> (8 - r)) & 1;
	return 1;
}

void cassette_add_gap(int ms)
{
	cassette_gap_ms += ms;
	if (cassette_gap_ms < 0)
		cassette_gap_ms = 0;
}

int cassette_read_record(void)
{
	if (cassette_file == nullptr || cassette_written || cassette_current_block > cassette_block_count)
		return -1;
	if (!cassette_is_cas) {
		build_raw_record(cassette_current_block);
		cassette_current_block++;
		return RAW_RECORD;
	}
	// skip the records that went by while the computer waited longer than their gaps
	long long sum = 0;
	// Stays the result when the wait outlasts all the remaining records.
	int length = 65535;
	while (cassette_current_block <= cassette_block_count) {
		int gap = 0;
		int n = load_cas_chunk(cassette_current_block, &gap);
		cassette_current_block++;
		if (n < 0) {
			length = -1;
			break;
		}
		// At 60 bytes a second a 132-byte record lasts 2200 ms. After a wait of 5000 ms, records
		// with gaps of 260 ms end at 2460, 4920 and 7380, so the third is returned.
		sum += gap + (long long)n * 1000 / 60;
		if (sum > cassette_gap_ms) {
			length = n;
			break;
		}
	}
	cassette_gap_ms = 0;
	return length;
}

int cassette_write_record(int length)
{
	if (strcmp(cassette_file_name, "None") == 0)
		return -1;
	if (length < 0 || length > CASSETTE_BUFFER_SIZE)
		return -1;
	if (cassette_file == nullptr || ftell(cassette_file) == 0) {
		if (!cassette_create_cas(cassette_file_name, &cassette_file, &cassette_is_cas))
			return -1;
	}
	if (!cassette_is_cas)
		return -1;
	cassette_written = 1;
	uint8_t header[8] = {'d', 'a', 't', 'a'};
	put_word(header + 4, (unsigned)length);
	// The gap field has 16 bits, so a longer wait is stored as 65535 ms.
	put_word(header + 6, (unsigned)(cassette_gap_ms > 0xFFFF ? 0xFFFF : cassette_gap_ms));
	size_t written = 0;
	if (fseek(cassette_file, 0, SEEK_END) == 0 && fwrite(header, 1, 8, cassette_file) == 8)
		written = fwrite(cassette_buffer, 1, (size_t)length, cassette_file);
	fflush(cassette_file);
	cassette_gap_ms = 0;
	cassette_block_count++;
	cassette_current_block++;
	return (int)(written & 0xFFFF);
}

void cassette_handle_load_leader(void)
{
	cpu_reg_a = 3;
	cpu_reg_x = 0;
	cpu_reg_y = 5;
	// Counted by cassette_read_record as time already waited; a first record behind a 19200 ms
	// leader is still to come and is not skipped.
	cassette_gap_ms = 9600;
}

void cassette_handle_save_leader(void)
{
	cpu_reg_a = 3;
	cpu_reg_x = 0;
	cpu_reg_y = 5;
	// cassette_write_record stores this as the gap before the next record.
	cassette_gap_ms = 19200;
}

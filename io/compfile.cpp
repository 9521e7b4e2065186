/*
 * Unpacks compressed disk images into an open output file. Gzip data is copied through in blocks,
 * while a DCM archive is decoded pass by pass into an ATR image. Sectors are written strictly in
 * rising order with zeros for those left out, and DcmOutput carries the next sector number from
 * one pass to the next. The ATR header goes out first with the density's usual size and is written
 * again at the end if the archive held more sectors, so the output has to be seekable.
 */
#include "io/compfile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <zlib.h>

#include "core/log.h"
#include "core/util.h"

namespace {

const int INFLATE_BLOCK = 32768;
const int DCM_END_OF_PASS = 0x45;

int read_byte(FILE *in)
{
	return getc(in);
}

// Sector number, low byte first; -1 at the end of the file.
int read_word(FILE *in)
{
	int lo = getc(in);
	int hi = getc(in);
	if (lo == EOF || hi == EOF)
		return -1;
	return lo | (hi << 8);
}

bool read_bytes(FILE *in, uint8_t *p, size_t n)
{
	return fread(p, 1, n, in) == n;
}

// The ATR header for count sectors of size bytes in the packed boot layout.
bool write_header(FILE *out, int count, int size)
{
	uint32_t paragraphs;
	// The first three sectors take 128 bytes, 8 paragraphs each, even at double density: 720
	// sectors give 16 * 720 - 24 = 11496.
	if (size == 256 && count > 3)
		paragraphs = 16u * (uint32_t)count - 24u;
	else
		paragraphs = 8u * (uint32_t)count;
	uint8_t header[16] = {0x96, 0x02};
	header[2] = (uint8_t)paragraphs;
	header[3] = (uint8_t)(paragraphs >> 8);
	header[4] = (uint8_t)size;
	header[5] = (uint8_t)(size >> 8);
	header[6] = (uint8_t)(paragraphs >> 16);
	return fwrite(header, 1, 16, out) == 16;
}

bool write_sector(DcmOutput *output, const uint8_t *data)
{
	// The boot sectors are cut to 128 bytes here, whatever size was decoded.
	size_t n = output->next_sector <= 3 ? 128 : (size_t)output->sector_size;
	if (fwrite(data, 1, n, output->stream) != n)
		return false;
	output->next_sector++;
	return true;
}

// Apply one coding type to the pass's sector buffer.
bool decode_sector(FILE *in, int coding, uint8_t *buffer, int size)
{
	// Bit 7 is left to the caller. The buffer still holds the previous sector, and several codings
	// change just part of it.
	switch (coding & 0x7F) {
	case 0x41: {
		int n = read_byte(in);
		if (n == EOF)
			return false;
		// The bytes come last first: n = 2 followed by x, y, z puts z, y, x at offsets 0 to 2. The
		// rest stays as it was; n is at most 255, so it fits the buffer.
		for (int i = n; i >= 0; i--) {
			int c = read_byte(in);
			if (c == EOF)
				return false;
			buffer[i] = (uint8_t)c;
		}
		return true;
	}
	case 0x42: {
		if (!read_bytes(in, buffer + 123, 5))
			return false;
		// The first of the five bytes read also fills everything before them.
		memset(buffer, buffer[123], 123);
		return true;
	}
	case 0x43: {
		int pos = 0;
		bool literal = true;
		for (;;) {
			int end = read_byte(in);
			if (end == EOF)
				return false;
			// Literal stretches and runs take turns, each led by its end offset, where 0 stands
			// for 256. At the very start 0 is an empty literal, so the sector can begin with a
			// run. For 128 bytes, 3 a b c 128 7 is "abc" and then 125 sevens.
			if (end == 0 && pos != 0)
				end = 256;
			if (end < pos)
				return false;
			if (literal) {
				if (!read_bytes(in, buffer + pos, (size_t)(end - pos)))
					return false;
			} else {
				int c = read_byte(in);
				if (c == EOF)
					return false;
				memset(buffer + pos, c, (size_t)(end - pos));
			}
			pos = end;
			literal = !literal;
			if (end >= size)
				return true;
		}
	}
	case 0x44: {
		// Keeps the first n bytes and replaces the rest.
		int n = read_byte(in);
		if (n == EOF || n >= size)
			return false;
		return read_bytes(in, buffer + n, (size_t)(size - n));
	}
	// Repeats the previous sector unchanged.
	case 0x46:
		return true;
	case 0x47:
		return read_bytes(in, buffer, (size_t)size);
	default:
		log_print("Unrecognized sector coding type 0x%02X", coding);
		return false;
	}
}

} // namespace

int compfile_inflate_to_file(const char *path, FILE *out)
{
	gzFile gz = gzopen(path, "rb");
	if (gz == nullptr) {
		log_print("ZLIB could not open file %s", path);
		return 0;
	}
	uint8_t *block = (uint8_t *)util_malloc(INFLATE_BLOCK);
	int ok = 1;
	for (;;) {
		int n = gzread(gz, block, INFLATE_BLOCK);
		if (n < 0) {
			ok = 0;
			break;
		}
		if (n == 0)
			break;
		if (fwrite(block, 1, (size_t)n, out) != (size_t)n) {
			ok = 0;
			break;
		}
	}
	// zlib reports a stream cut short only here, after reads that looked like its end
	int err = Z_OK;
	gzerror(gz, &err);
	if (err != Z_OK)
		ok = 0;
	if (gzclose(gz) != Z_OK)
		ok = 0;
	free(block);
	return ok;
}

int compfile_write_empty_sectors(DcmOutput *output, int up_to)
{
	static const uint8_t zeros[256] = {};
	// up_to itself is not written.
	while (output->next_sector < up_to)
		if (!write_sector(output, zeros))
			return 0;
	return 1;
}

int compfile_decode_dcm_pass(FILE *in, DcmOutput *output)
{
	// Cleared for each pass, so a partial coding in its first sector builds on zeros and not on
	// the pass before.
	uint8_t buffer[256] = {};
	for (;;) {
		int sector = read_word(in);
		int coding = read_byte(in);
		if (coding == EOF)
			return 0;
		if (coding == DCM_END_OF_PASS)
			return 1;
		// Output cannot go back, so a number already passed is an error; so is 0, as counting
		// starts at 1.
		if (sector < output->next_sector) {
			log_print("Error: current sector is %d, next sector group at %d", output->next_sector, sector);
			return 0;
		}
		if (!compfile_write_empty_sectors(output, sector))
			return 0;
		for (;;) {
			if (!decode_sector(in, coding, buffer, output->sector_size))
				return 0;
			if (!write_sector(output, buffer))
				return 0;
			// With bit 7 set the next sector follows directly, with a coding byte but no number of
			// its own.
			if ((coding & 0x80) == 0)
				break;
			coding = read_byte(in);
			if (coding == EOF)
				return 0;
			if (coding == DCM_END_OF_PASS)
				return 1;
		}
	}
}

int compfile_dcm_to_atr(FILE *in, FILE *out)
{
	int archive = read_byte(in);
	if (archive != 0xF9 && archive != 0xFA) {
		log_print("This is not a DCM image");
		return 0;
	}
	int pass = read_byte(in);
	// The low five bits number the pass, bits 5 and 6 give the density and bit 7 marks the last
	// pass: 0xA1 is pass one, density 1, and the last.
	if (pass == EOF || (pass & 0x1F) != 1) {
		log_print("Expected pass one first");
		if (archive == 0xF9)
			log_print("It seems that DCMs of a multi-file archive have been combined in wrong order");
		return 0;
	}
	DcmOutput output = {out, 0, 0, 1};
	int density = (pass >> 5) & 3;
	switch (density) {
	case 0:
		output.sector_count = 720;
		output.sector_size = 128;
		break;
	case 1:
		output.sector_count = 720;
		output.sector_size = 256;
		break;
	case 2:
		output.sector_count = 1040;
		output.sector_size = 128;
		break;
	default:
		log_print("Unrecognized density");
		return 0;
	}
	if (!write_header(out, output.sector_count, output.sector_size))
		return 0;

	for (;;) {
		if (!compfile_decode_dcm_pass(in, &output))
			return 0;
		if (pass & 0x80)
			break;
		int next = read_byte(in);
		if (next == EOF && archive == 0xF9) {
			log_print("Multi-part archive error.");
			log_print("To process these files, you must first combine the files into a single file.");
			log_print("cat file1.dcm file2.dcm file3.dcm >newfile.dcm from the shell");
		}
		// Every further pass repeats the archive byte; its density is checked against the first,
		// its number is not.
		if (next != archive)
			return 0;
		pass = read_byte(in);
		if (pass == EOF || ((pass >> 5) & 3) != density) {
			log_print("Density changed inside DCM archive?");
			return 0;
		}
	}

	if (output.next_sector - 1 > output.sector_count) {
		output.sector_count = output.next_sector - 1;
		rewind(out);
		return write_header(out, output.sector_count, output.sector_size) ? 1 : 0;
	}
	// Pads the image to the size its header promises; the limit is exclusive, hence the + 1.
	return compfile_write_empty_sectors(&output, output.sector_count + 1);
}

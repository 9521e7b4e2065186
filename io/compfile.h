// Compressed disk images: gzip streams and DCM archives, unpacked into an open stream.
#pragma once

#include <cstdio>

// The decoder's output: an ATR image being written sector by sector.
struct DcmOutput {
	FILE *stream;
	int sector_count;  // from the archive's density, raised when more sectors arrive
	int sector_size;   // 128 or 256
	int next_sector;   // the next sector to be written, from 1
};

// Unpack the gzip file at path into out (a file that is not gzip is copied as it is).
// 1 when the whole stream was read intact, 0 otherwise.
int compfile_inflate_to_file(const char *path, FILE *out);
// Decode the DCM archive read from in into an ATR image written to out; 1 or 0.
int compfile_dcm_to_atr(FILE *in, FILE *out);
int compfile_decode_dcm_pass(FILE *in, DcmOutput *output);
int compfile_write_empty_sectors(DcmOutput *output, int up_to);

// Zip archive members through minizip: the first member whose name holds one of a list
// of words, and a whole member read into memory. A path that does not open is tried
// once more with ".zip" appended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#define ZIP_NAME_SIZE 256

extern char zip_found_name[ZIP_NAME_SIZE];  // the last member found

// words: '.'-separated, compared without regard to case, at most 127 characters.
// The name of the first member in archive order that contains one of them, or null.
const char *zip_find_entry(const char *path, const char *words);
// 1 with the member's bytes in data; 0 for a missing, empty, unreadable or corrupt
// member, a directory entry or an archive that does not open (data is then empty).
int zip_read_entry(const char *path, const char *name, std::vector<uint8_t> &data);
// The same for the archive's current member (a minizip unzFile).
int zip_read_current_entry(void *archive, std::vector<uint8_t> &data);

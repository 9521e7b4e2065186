// State files: the gzip container and the primitives every unit writes its section with.
// Not built yet: the primitives' interface only.
#pragma once

#include <cstdint>

int state_save_file(const char *path, const char *mode, int flag);
int state_load_file(const char *path, const char *mode);

// Valid only while a state file is being saved or loaded; the first failure is
// reported once and makes every later call a no-op until the file is closed.
void state_save_bytes(const uint8_t *data, int count);
void state_load_bytes(uint8_t *data, int count);
void state_save_words(const uint16_t *data, int count);  // little-endian
void state_load_words(uint16_t *data, int count);
void state_save_ints(const int32_t *data, int count);    // 4-byte sign-magnitude
void state_load_ints(int32_t *data, int count);
void state_save_fname(const char *name);                 // relative to the current directory
void state_load_fname(char *name);                       // a 4096-byte buffer

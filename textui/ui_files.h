// Which files the menus must not write over: the image being unpacked, a mounted disk.
#pragma once

// Both paths name one existing file (same device and inode).
bool ui_same_file(const char *a, const char *b);
// The drive (1 to 8) whose image is the file at path, or 0.
int ui_mounted_drive(const char *path);

// Files the menus write (cartridge images, blank disks, disk sets, unpacked images): each
// is written beside its target and renamed over it only once every byte reached the
// disk, so a failed write leaves the old file, or none, and never half a file.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

class UiOutputFile {
public:
	explicit UiOutputFile(const char *path);
	~UiOutputFile();  // an uncommitted file is removed
	UiOutputFile(const UiOutputFile &) = delete;
	UiOutputFile &operator=(const UiOutputFile &) = delete;

	FILE *stream() const { return file_; }  // null when it could not be created
	bool write(const void *data, size_t n);
	// Flush, close and rename onto the target; false, with nothing left behind, on any failure.
	bool commit();

private:
	std::string target_, temp_;
	FILE *file_ = nullptr;
	bool failed_ = false;
};

// Both paths name one existing file (same device and inode).
bool ui_same_file(const char *a, const char *b);
// The drive (1 to 8) whose image is the file at path, or 0.
int ui_mounted_drive(const char *path);

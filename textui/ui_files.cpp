/*
 * Identifies files by device and inode instead of comparing path text, so links and different
 * spellings of one path still match, and uses that to find the drive holding a file.
 */
#include "textui/ui_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include "io/sio.h"

namespace {

bool same_inode(const struct stat &a, const struct stat &b)
{
	return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

bool ui_same_file(const char *a, const char *b)
{
	struct stat sa, sb;
	return stat(a, &sa) == 0 && stat(b, &sb) == 0 && same_inode(sa, sb);
}

int ui_mounted_drive(const char *path)
{
	struct stat target;
	if (stat(path, &target) != 0)
		return 0;
	for (int unit = 0; unit < SIO_MAX_DRIVES; unit++) {
		if (sio_drive_status[unit] != SIO_DRIVE_READ_ONLY && sio_drive_status[unit] != SIO_DRIVE_READ_WRITE)
			continue;
		struct stat image;
		// by name for the compressed images, whose open file is an unpacked copy
		bool named = stat(sio_drive_names[unit], &image) == 0 && same_inode(image, target);
		// The open handle still identifies the image after its name has been removed or reused.
		bool open = sio_drive_files[unit] != nullptr && fstat(fileno(sio_drive_files[unit]), &image) == 0 &&
		            same_inode(image, target);
		if (named || open)
			return unit + 1;
	}
	return 0;
}

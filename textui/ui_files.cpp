#include "textui/ui_files.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "core/log.h"
#include "io/sio.h"

UiOutputFile::UiOutputFile(const char *path) : target_(path), temp_(target_ + ".XXXXXX")
{
	int fd = mkstemp(temp_.data());
	if (fd < 0) {
		temp_.clear();
		return;
	}
	struct stat old;
	mode_t mask = umask(0);
	umask(mask);
	fchmod(fd, stat(path, &old) == 0 ? (old.st_mode & 07777) : (0666 & ~mask));
	file_ = fdopen(fd, "wb");
	if (file_ == nullptr)
		close(fd);
}

UiOutputFile::~UiOutputFile()
{
	if (file_ != nullptr)
		fclose(file_);
	if (!temp_.empty())
		unlink(temp_.c_str());
}

bool UiOutputFile::write(const void *data, size_t n)
{
	if (file_ == nullptr || fwrite(data, 1, n, file_) != n)
		failed_ = true;
	return !failed_;
}

bool UiOutputFile::commit()
{
	if (file_ == nullptr)
		return false;
	bool ok = !failed_ && fflush(file_) == 0 && ferror(file_) == 0 && fsync(fileno(file_)) == 0;
	ok = fclose(file_) == 0 && ok;
	file_ = nullptr;
	if (ok && rename(temp_.c_str(), target_.c_str()) == 0) {
		temp_.clear();
		return true;
	}
	log_print("Cannot write %s", target_.c_str());
	return false;
}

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
		bool open = sio_drive_files[unit] != nullptr && fstat(fileno(sio_drive_files[unit]), &image) == 0 &&
		            same_inode(image, target);
		if (named || open)
			return unit + 1;
	}
	return 0;
}

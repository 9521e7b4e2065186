/*
 * Searches an archive for a member by words in its name and reads members into memory. Both
 * path-taking functions open the archive, do one job and close it again, so no handle outlives a
 * call. zip_read_entry locates its member and leaves the reading to zip_read_current_entry, which
 * works on an archive the caller has opened and will close.
 */
#include "frontend/zip.h"

#include <cstring>
#include <minizip/unzip.h>
#include <new>
#include <string>
#include <strings.h>

#include "core/util.h"

char zip_found_name[ZIP_NAME_SIZE];

namespace {

const size_t ZIP_WORDS_SIZE = 128;
const size_t ZIP_BLOCK = 8192;

unzFile open_archive(const char *path)
{
	unzFile z = unzOpen(path);
	if (z == nullptr)
		z = unzOpen((std::string(path) + ".zip").c_str());
	return z;
}

// The current member's name, cut to the buffer; false when minizip cannot tell it.
bool current_name(unzFile z, char (&name)[ZIP_NAME_SIZE])
{
	unz_file_info info;
	if (unzGetCurrentFileInfo(z, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0) != UNZ_OK)
		return false;
	// minizip ends the name with a zero only when it fits, so the end is set here; size_filename
	// is the full length and may exceed the buffer.
	name[info.size_filename < sizeof name - 1 ? info.size_filename : sizeof name - 1] = '\0';
	return true;
}

bool contains_nocase(const char *text, const char *word)
{
	size_t n = strlen(word);
	for (const char *p = text; *p != '\0'; p++)
		if (strncasecmp(p, word, n) == 0)
			return true;
	return false;
}

} // namespace

const char *zip_find_entry(const char *path, const char *words)
{
	if (path == nullptr || words == nullptr)
		return nullptr;
	char list[ZIP_WORDS_SIZE];
	util_strlcpy(list, words, sizeof list);
	unzFile z = open_archive(path);
	if (z == nullptr)
		return nullptr;
	unz_global_info global;
	const char *found = nullptr;
	if (unzGetGlobalInfo(z, &global) == UNZ_OK && global.number_entry > 0 && unzGoToFirstFile(z) == UNZ_OK) {
		do {
			char name[ZIP_NAME_SIZE];
			if (!current_name(z, name))
				break;
			// strtok_r overwrites the separators, so every member needs a fresh copy of the list.
			char work[ZIP_WORDS_SIZE];
			memcpy(work, list, sizeof work);
			char *save = nullptr;
			// A member matches if any word occurs in its name; the order of the words does not
			// matter. With "atr.xfd", "GAME.XFD" is found by the second word.
			for (char *w = strtok_r(work, ".", &save); w != nullptr && found == nullptr; w = strtok_r(nullptr, ".", &save))
				if (contains_nocase(name, w)) {
					util_strlcpy(zip_found_name, name, sizeof zip_found_name);
					found = zip_found_name;
				}
		} while (found == nullptr && unzGoToNextFile(z) == UNZ_OK);
	}
	unzClose(z);
	// The result points into zip_found_name, so the next successful search overwrites it.
	return found;
}

int zip_read_entry(const char *path, const char *name, std::vector<uint8_t> &data)
{
	data.clear();
	if (path == nullptr || name == nullptr)
		return 0;
	unzFile z = open_archive(path);
	if (z == nullptr)
		return 0;
	// The 1 makes the name comparison case-sensitive, unlike the word search.
	int ok = unzLocateFile(z, name, 1) == UNZ_OK && zip_read_current_entry(z, data);
	unzClose(z);
	return ok;
}

int zip_read_current_entry(void *archive, std::vector<uint8_t> &data)
{
	unzFile z = archive;
	data.clear();
	char name[ZIP_NAME_SIZE];
	if (!current_name(z, name))
		return 0;
	// The last separator of either kind counts. In "disks/" nothing follows it, which marks a
	// directory.
	const char *base = strrchr(name, '/');
	const char *back = strrchr(name, '\\');
	if (back > base)
		base = back;
	if ((base != nullptr ? base[1] : name[0]) == '\0')
		return 0;  // a directory entry
	if (unzOpenCurrentFile(z) != UNZ_OK)
		return 0;
	bool ok = true;
	// Running out of memory is caught here so that the member is still closed below.
	try {
		std::vector<uint8_t> block(ZIP_BLOCK);
		int n;
		while ((n = unzReadCurrentFile(z, block.data(), (unsigned)block.size())) > 0)
			data.insert(data.end(), block.begin(), block.begin() + n);
		// The loop ends with 0 at the end of the member and a negative number on a read error.
		ok = n == 0;
	} catch (const std::bad_alloc &) {
		ok = false;
	}
	// closing checks the member's CRC once all of it was read
	if (unzCloseCurrentFile(z) != UNZ_OK)
		ok = false;
	// Bytes gathered before a failure are dropped and their memory released, so the caller never
	// sees a partial member.
	if (!ok || data.empty()) {
		data.clear();
		data.shrink_to_fit();
		return 0;
	}
	return 1;
}

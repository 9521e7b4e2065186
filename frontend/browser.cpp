#include "frontend/browser.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

const int BROWSER_MAX_ENTRIES = 2048;

// letters without regard to case, everything else by its byte
bool name_before(const std::string &a, const std::string &b)
{
	return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
		return (signed char)toupper((unsigned char)x) < (signed char)toupper((unsigned char)y);
	});
}

} // namespace

int browser_list_subdirectories(const char *dir, int max, char **out)
{
	DIR *d = opendir(dir);
	if (d == nullptr)
		return 0;
	std::vector<std::string> names;
	while (dirent *e = readdir(d)) {
		if ((int)names.size() >= max || (int)names.size() >= BROWSER_MAX_ENTRIES)
			break;
		if (e->d_name[0] == '.')
			continue;
		std::string path = std::string(dir) + "/" + e->d_name;
		struct stat st;
		if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
			names.push_back(std::string(e->d_name) + "/");
	}
	closedir(d);
	std::sort(names.begin(), names.end(), name_before);
	for (size_t i = 0; i < names.size(); i++)
		out[i] = strdup(names[i].c_str());
	return (int)names.size();
}

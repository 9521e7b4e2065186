// The file browser. Not built yet: only the listing of a folder's subdirectories, which
// the keyboard skins need.
#pragma once

// The names of dir's subdirectories (hidden ones left out), each ending in "/", sorted,
// as copies the caller frees; at most max of them. Returns how many.
int browser_list_subdirectories(const char *dir, int max, char **out);

// The H: device: directories of the host file system. Not built yet: its settings only.
#pragma once

#define HDEV_PATH_SIZE 4096

extern char hdev_dirs[4][HDEV_PATH_SIZE];
extern char hdev_exe_path[HDEV_PATH_SIZE];
extern int hdev_read_only;
extern int hdev_patch_enabled;
// per unit: the current directory below its host directory, empty or ending in "/"
extern char hdev_current_dirs[4][HDEV_PATH_SIZE];

int hdev_count_open_files(void);
void hdev_close_all(void);

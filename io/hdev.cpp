#include "io/hdev.h"

char hdev_dirs[4][HDEV_PATH_SIZE];
char hdev_exe_path[HDEV_PATH_SIZE] = "H1:>DOS;>DOS";
int hdev_read_only = 1;
int hdev_patch_enabled = 1;
char hdev_current_dirs[4][HDEV_PATH_SIZE];

int hdev_count_open_files(void)
{
	return 0;
}

void hdev_close_all(void)
{
}

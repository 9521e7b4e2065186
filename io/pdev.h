// The P: printer device. Not built yet: the print command and the patch setting.
#pragma once

#define PDEV_COMMAND_SIZE 256

extern char pdev_print_command[PDEV_COMMAND_SIZE];
extern int pdev_patch_enabled;

// 1 and stored when the command holds at most one "%s" and no other conversion
int pdev_set_print_command(const char *command);

#include "io/pdev.h"

#include <cstring>

#include "core/util.h"

char pdev_print_command[PDEV_COMMAND_SIZE] = "lpr %s";
int pdev_patch_enabled = 1;

int pdev_set_print_command(const char *command)
{
	int names = 0;
	for (const char *p = command; *p; p++) {
		if (*p != '%')
			continue;
		if (p[1] == '%') {
			p++;
		} else if (p[1] == 's' && names == 0) {
			names++;
			p++;
		} else {
			return 0;
		}
	}
	if (strlen(command) >= PDEV_COMMAND_SIZE)
		return 0;
	util_strlcpy(pdev_print_command, command, PDEV_COMMAND_SIZE);
	return 1;
}

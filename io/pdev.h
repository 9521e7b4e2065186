// The P: printer device: the OS's printer handler is patched with escapes that spool
// what is printed into a file, handed to the print command when the device closes.
#pragma once

#include <cstdio>
#include <string>

#define PDEV_COMMAND_SIZE 256

extern char pdev_print_command[PDEV_COMMAND_SIZE];  // at most one "%s": the spool file's name
extern int pdev_patch_enabled;

extern FILE *pdev_spool_file;
extern char pdev_spool_name[16];

// Escape codes planted on the printer handler's entries
enum {
	PDEV_ESCAPE_OPEN = 0xB0,
	PDEV_ESCAPE_CLOSE = 0xB1,
	PDEV_ESCAPE_PUT = 0xB3,
	PDEV_ESCAPE_STATUS = 0xB4,
	PDEV_ESCAPE_INIT = 0xB6,
};

// 1 and stored when the command holds at most one "%s" and no other conversion
int pdev_set_print_command(const char *command);
// The command with "%s" replaced by name and "%%" by "%".
std::string pdev_format_command(const char *name);

// Plant (patch enabled) or unregister the escapes on the handler table at table.
int pdev_patch(unsigned table);

void pdev_open(void);
void pdev_close(void);
void pdev_write(void);
void pdev_status(void);
void pdev_init(void);

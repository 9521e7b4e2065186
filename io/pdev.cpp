/*
 * Gathers printer output in a temporary host file and hands it to a print command when the device
 * closes. pdev_patch ties the handlers to the OS table through escapes, and the open, put, close
 * and init handlers report their result with devices_set_status. A single spool file serves all
 * channels: opening while one is pending prints that one first, whereas init throws it away.
 */
#include "io/pdev.h"

#include <cstdlib>
#include <cstring>

#include "core/cpu.h"
#include "core/escape.h"
#include "core/memory.h"
#include "core/util.h"
#include "io/devices.h"

char pdev_print_command[PDEV_COMMAND_SIZE] = "lpr %s";
int pdev_patch_enabled = 1;

FILE *pdev_spool_file = nullptr;
char pdev_spool_name[16];

namespace {

// Close the spool file; print it when it was written whole. Removes it either way.
bool finish_spool(bool print)
{
	// Closing comes first because buffered bytes may fail to reach the disk only now, and the
	// print command must find the complete file.
	bool written = fclose(pdev_spool_file) == 0;
	pdev_spool_file = nullptr;
	if (print && written)
		system(pdev_format_command(pdev_spool_name).c_str());
	if (remove(pdev_spool_name) != 0)
		perror(pdev_spool_name);
	return written;
}

} // namespace

int pdev_set_print_command(const char *command)
{
	int names = 0;
	for (const char *p = command; *p; p++) {
		if (*p != '%')
			continue;
		if (p[1] == '%') {
			// Step over both characters, or the second % would start a conversion of its own:
			// "%%s" is a literal percent sign and an s.
			p++;
		} else if (p[1] == 's' && names == 0) {
			names++;
			p++;
		} else {
			// A second "%s" ends here, and so does a trailing %, since p[1] is then the
			// terminator.
			return 0;
		}
	}
	if (strlen(command) >= PDEV_COMMAND_SIZE)
		return 0;
	util_strlcpy(pdev_print_command, command, PDEV_COMMAND_SIZE);
	return 1;
}

std::string pdev_format_command(const char *name)
{
	std::string out;
	for (const char *p = pdev_print_command; *p; p++) {
		if (p[0] == '%' && p[1] == 's') {
			out += name;
			p++;
		} else if (p[0] == '%' && p[1] == '%') {
			out += '%';
			p++;
		} else {
			out += *p;
		}
	}
	return out;
}

int pdev_patch(unsigned table)
{
	static const uint8_t codes[5] = {PDEV_ESCAPE_OPEN, PDEV_ESCAPE_CLOSE, PDEV_ESCAPE_PUT, PDEV_ESCAPE_STATUS,
	                                 PDEV_ESCAPE_INIT};
	if (!pdev_patch_enabled) {
		for (uint8_t code : codes)
			esc_remove(code);
		return 0;
	}
	esc_add_with_rts(devices_handler_entry(table, 0), PDEV_ESCAPE_OPEN, pdev_open);
	esc_add_with_rts(devices_handler_entry(table, 1), PDEV_ESCAPE_CLOSE, pdev_close);
	esc_add_with_rts(devices_handler_entry(table, 3), PDEV_ESCAPE_PUT, pdev_write);
	esc_add_with_rts(devices_handler_entry(table, 4), PDEV_ESCAPE_STATUS, pdev_status);
	esc_add_escrts((uint16_t)(table + 12), PDEV_ESCAPE_INIT, pdev_init);
	return 1;
}

void pdev_open(void)
{
	devices_log_call("PHOPEN");
	if (pdev_spool_file != nullptr)
		finish_spool(true);
	pdev_spool_file = util_open_temp_file(pdev_spool_name, "w");
	devices_set_status(pdev_spool_file != nullptr ? 1 : 144);
}

void pdev_write(void)
{
	devices_log_call("PHWRIT");
	// another IOCB may have closed the spool file: nothing to write to
	if (pdev_spool_file == nullptr) {
		devices_set_status(135);
		return;
	}
	// The Atari end-of-line character becomes a host newline; other bytes pass unchanged.
	int c = cpu_reg_a == 0x9B ? '\n' : cpu_reg_a;
	devices_set_status(fputc(c, pdev_spool_file) == EOF ? 144 : 1);
}

void pdev_close(void)
{
	devices_log_call("PHCLOS");
	// Closing with nothing spooled succeeds. Otherwise the status tells whether the file was
	// written whole, not whether the print command worked.
	devices_set_status(pdev_spool_file == nullptr || finish_spool(true) ? 1 : 144);
}

void pdev_status(void)
{
	devices_log_call("PHSTAT");
}

void pdev_init(void)
{
	devices_log_call("PHINIT");
	if (pdev_spool_file != nullptr)
		finish_spool(false);
	devices_set_status(1);
}

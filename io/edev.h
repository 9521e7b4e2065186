// The E: text injection that starts BASIC programs: the screen editor's entries are
// patched with escapes that watch for BASIC's prompt, type the command that reads the
// program from E:, serve the program file and finally type RUN for a listing.
#pragma once

#include <cstdint>

// Escape codes on the editor's entries
enum {
	EDEV_ESCAPE_OPEN = 1,
	EDEV_ESCAPE_CLOSE = 2,
	EDEV_ESCAPE_GET = 3,
	EDEV_ESCAPE_PUT = 4,
};

// The editor's entries: each its handler-table word plus 1
extern uint16_t edev_open_addr, edev_close_addr, edev_get_addr, edev_put_addr;
// Position in the prompt text while it is watched, else null.
extern const uint8_t *edev_expected;
// Position in the command being typed, else null.
extern const uint8_t *edev_typing;

// Arm the injection on the editor's handler table at table (a BASIC program waits).
void edev_arm(unsigned table);
// Remove every escape of the injection and put the editor's own bytes back.
void edev_disarm(void);

void edev_watch_put(void);
void edev_type_command(void);
void edev_open_file(void);
void edev_read_file(void);
void edev_close_file(void);
// One-shot callbacks run after the RTS that leaves an entry
void edev_hook_put(void);
void edev_restore_open(void);
void edev_restore_close(void);
void edev_restore_get(void);
void edev_restore_put(void);

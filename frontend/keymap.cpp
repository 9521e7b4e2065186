#include "frontend/keymap.h"

#include "core/machine.h"
#include "frontend/pad.h"

int keymap_joy_state[6];

int keymap_keyboard_shown(void)
{
	return 0;
}

void keymap_reset_defaults(void)
{
}

int keymap_read_file(const char *)
{
	return 1;
}

int keymap_poll(void)
{
	PadState pad;
	pad_read(&pad);
	return (pad.buttons & PAD_SELECT) ? MACHINE_KEY_EXIT : MACHINE_KEY_NONE;
}

void keymap_install_ui_map(void)
{
}

void keymap_restore_user_map(void)
{
}

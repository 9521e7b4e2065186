// The drives' section of a state file: status and image name of each drive.
#include <cstring>

#include "core/state.h"
#include "core/util.h"
#include "io/sio.h"

void sio_save_state(void)
{
	for (int unit = 0; unit < SIO_MAX_DRIVES; unit++) {
		int32_t status = sio_drive_status[unit];
		state_save_ints(&status, 1);
		state_save_fname(sio_drive_names[unit]);
	}
}

void sio_load_state(void)
{
	static char names[SIO_MAX_DRIVES][UTIL_PATH_MAX];
	int32_t status[SIO_MAX_DRIVES] = {};
	for (int unit = 0; unit < SIO_MAX_DRIVES; unit++) {
		names[unit][0] = '\0';
		state_load_ints(&status[unit], 1);
		state_load_fname(names[unit]);
	}
	for (int unit = 0; unit < SIO_MAX_DRIVES; unit++)
		if (status[unit] < SIO_DRIVE_OFF || status[unit] > SIO_DRIVE_READ_WRITE)
			state_report_invalid("drive status", (long)status[unit]);
	// a section cut short or refused changes no drive
	if (!state_reading())
		return;
	for (int unit = 0; unit < SIO_MAX_DRIVES; unit++) {
		int drive = unit + 1;
		const char *name = names[unit];
		switch (status[unit]) {
		case SIO_DRIVE_OFF:
			sio_disable_drive(drive);
			break;
		case SIO_DRIVE_NO_DISK:
			sio_dismount(drive);
			sio_drive_status[unit] = SIO_DRIVE_NO_DISK;
			util_strlcpy(sio_drive_names[unit], "Empty", SIO_NAME_SIZE);
			break;
		case SIO_DRIVE_READ_ONLY:
		case SIO_DRIVE_READ_WRITE:
			if (name[0] == '\0')
				break;
			if (!sio_mount(drive, name, status[unit] == SIO_DRIVE_READ_ONLY)) {
				// the image is gone: the drive keeps the stored state and answers 'N'
				sio_drive_status[unit] = status[unit];
				util_strlcpy(sio_drive_names[unit], name, SIO_NAME_SIZE);
			}
			break;
		default:
			break;
		}
	}
}

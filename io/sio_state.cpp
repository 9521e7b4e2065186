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
	for (int unit = 0; unit < SIO_MAX_DRIVES; unit++) {
		int32_t status = 0;
		static char name[UTIL_PATH_MAX];
		name[0] = '\0';
		state_load_ints(&status, 1);
		state_load_fname(name);
		int drive = unit + 1;
		if (status == SIO_DRIVE_OFF) {
			sio_disable_drive(drive);
		} else if (status == SIO_DRIVE_NO_DISK) {
			sio_dismount(drive);
			sio_drive_status[unit] = SIO_DRIVE_NO_DISK;
			util_strlcpy(sio_drive_names[unit], "Empty", SIO_NAME_SIZE);
		} else if ((status == SIO_DRIVE_READ_ONLY || status == SIO_DRIVE_READ_WRITE) && name[0] != '\0') {
			if (!sio_mount(drive, name, status == SIO_DRIVE_READ_ONLY)) {
				// the image is gone: the drive keeps the stored state and answers 'N'
				sio_drive_status[unit] = status;
				util_strlcpy(sio_drive_names[unit], name, SIO_NAME_SIZE);
			}
		}
	}
}

// SIO disk drives D1: to D8: with their ATR and raw (XFD) images, the serial bus that the
// OS drives through POKEY and the PIA, and the SIOV replacement of the SIO patch.
#pragma once

#include <cstdint>
#include <cstdio>

#define SIO_MAX_DRIVES 8
#define SIO_NAME_SIZE 4095

enum {
	SIO_DRIVE_OFF = 0,
	SIO_DRIVE_NO_DISK = 1,
	SIO_DRIVE_READ_ONLY = 2,
	SIO_DRIVE_READ_WRITE = 3,
};

// Where sectors 1 to 3 lie in an image (they are 128 bytes even on 256-byte disks).
enum {
	SIO_BOOT_LAYOUT_PACKED = 0,  // one after the other; sector 4 at header + 384
	SIO_BOOT_LAYOUT_SLOTS = 1,   // first half of a 256-byte slot each; sector 4 at header + 768
	SIO_BOOT_LAYOUT_PADDED = 2,  // one after the other, then 384 unused bytes
};

// Results of the sector operations: the drive's answer on the bus.
enum {
	SIO_RESULT_NONE = 0,        // the drive does not answer (off)
	SIO_RESULT_ACK = 0x41,      // 'A'
	SIO_RESULT_COMPLETE = 0x43, // 'C'
	SIO_RESULT_ERROR = 0x45,    // 'E'
	SIO_RESULT_NAK = 0x4E,      // 'N': on, but no image
};

// Serial bus states.
enum {
	SIO_BUS_IDLE = 0,
	SIO_BUS_COMMAND = 1,
	SIO_BUS_EXECUTE = 2,
	SIO_BUS_SEND_FRAME = 3,
	SIO_BUS_RECEIVE_FRAME = 4,
	SIO_BUS_SEND_REPLY = 5,
	SIO_BUS_FORMAT_REPLY = 6,
	SIO_BUS_TAPE = 0x60,
};

extern int sio_patch_enabled;

// The drives, by unit 0 to 7 (drive number - 1).
extern int sio_drive_status[SIO_MAX_DRIVES];
extern char sio_drive_names[SIO_MAX_DRIVES][SIO_NAME_SIZE];
extern FILE *sio_drive_files[SIO_MAX_DRIVES];
extern int sio_header_size[SIO_MAX_DRIVES];
extern int sio_boot_layout[SIO_MAX_DRIVES];
extern int sio_sector_count[SIO_MAX_DRIVES];
extern int sio_sector_size[SIO_MAX_DRIVES];
extern int sio_percom_sector_count[SIO_MAX_DRIVES];  // the configured geometry
extern int sio_percom_sector_size[SIO_MAX_DRIVES];
extern int sio_op_failed[SIO_MAX_DRIVES];

// Disk activity, counted down by the on-screen indicator.
extern int sio_led_frames;
extern int sio_led_drive;
extern int sio_led_writing;
extern int sio_led_sector;

// The serial bus.
extern int sio_bus_state;
extern uint8_t sio_command_frame[5];  // device, command, aux1, aux2, checksum
extern int sio_command_index;
extern uint8_t sio_data_buffer[264];
extern int sio_frame_length;
extern int sio_frame_pos;
extern int sio_boot_delay;       // scan lines before sector 1 may be read again
extern int sio_boot_delay_line;

void sio_init(int *argc, char **argv);
void sio_exit(void);

// Drives 1 to 8.
int sio_mount(int drive, const char *path, int read_only);
// 1 when sio_mount would take the file as an image (it opens, its header reads, it unpacks,
// its geometry can be used); no drive changes.
int sio_check_image(const char *path);
void sio_dismount(int drive);
void sio_disable_drive(int drive);
int sio_rotate_disks(void);

// Units 0 to 7; each returns a result byte (SIO_RESULT_*).
int sio_read_sector(int unit, int sector, uint8_t *buffer);
int sio_write_sector(int unit, int sector, const uint8_t *buffer);
int sio_format_disk(int unit, uint8_t *buffer, int sector_size, int sector_count);
int sio_get_drive_status(int unit, uint8_t *frame4);
int sio_get_percom_block(int unit, uint8_t *block12);
// Configured geometry from a PERCOM block; 'C', or 0 when the drive is off.
int sio_set_percom_block(int unit, const uint8_t *block12);
void sio_locate_sector(int unit, int sector, int *size_out, long *offset_out);
uint8_t sio_compute_checksum(const uint8_t *data, int length);

void sio_save_state(void);
void sio_load_state(void);

// The serial bus, driven by the PIA and POKEY.
void sio_put_byte(int byte);
int sio_get_byte(void);
void sio_set_tape_motor(int on);          // PACTL bit 3 became 0 (1) or 1 (0)
void sio_set_command_line(int asserted);  // PBCTL bit 3 became 0 (1) or 1 (0)

// Escape handler at SIOV for the SIO patch.
void sio_handle_siov(void);

// The drives' side of the serial bus, byte by byte, and the SIOV replacement that
// serves disk and tape requests whole.
#include <cstring>

#include "core/cpu.h"
#include "core/log.h"
#include "core/memory.h"
#include "display/antic.h"
#include "io/binload.h"
#include "io/cassette.h"
#include "io/pokey.h"
#include "io/sio.h"

// Plays the drives' side of the serial bus as a state machine, and serves whole disk and tape
// requests through SIOV. On the bus, sio_set_command_line opens a command frame, sio_put_byte
// collects it, and sio_get_byte runs the command and then hands out the reply one byte per call.
// Where more input is due, a step sets pokey_serin_delay to the scan lines until the next byte.
// Both paths end in the same sector operations and share the boot delay, so a change to either of
// these affects both.
int sio_bus_state = SIO_BUS_IDLE;
uint8_t sio_command_frame[5];
int sio_command_index = 0;
// Outgoing frames keep the result at index 0, data from 1 and the checksum last; received frames
// keep data from 0. The largest, a 256-byte sector going out, takes 258 bytes.
uint8_t sio_data_buffer[264];
int sio_frame_length = 0;
int sio_frame_pos = 0;
int sio_boot_delay = 0;
// antic_ypos at the last countdown step, so repeated tries on one scan line count once.
int sio_boot_delay_line = 0;

namespace {

const uint16_t SIOV = 0xE459;
const uint16_t DDEVIC = 0x300, DUNIT = 0x301, DCOMND = 0x302, DSTATS = 0x303;
const uint16_t DBUFLO = 0x304, DBYTLO = 0x308, DAUX1 = 0x30A, DAUX2 = 0x30B;
const uint16_t CRITIC = 0x42;
const int BOOT_DELAY_LINES = 3200;

// Bus delays in scan lines
const int DELAY_ACK = 44;
const int DELAY_READ_COMPLETE = 32;
const int DELAY_BYTE = 8;

int frame_unit(void)
{
	// 0x31 gives unit 0 and 0x38 unit 7. sio_put_byte lets only these device bytes reach
	// execution, so the result can index the drive arrays.
	return sio_command_frame[0] - 0x31;
}

int frame_sector(void)
{
	// Low byte first: 0x68 and 0x01 make sector 0x168, or 360.
	return sio_command_frame[2] | (sio_command_frame[3] << 8);
}

// The drive's answer to a request for an off drive: the OS times out, on the bus and
// through SIOV alike.
bool drive_answers(int unit)
{
	// While binload_loading is set, even a drive that is off takes commands.
	return binload_loading || sio_drive_status[unit] != SIO_DRIVE_OFF;
}

// Fill the send frame: completion byte, data and checksum.
void prepare_send(int result, int data_length)
{
	sio_data_buffer[0] = (uint8_t)result;
	// The checksum leaves out the result byte. With 128 data bytes it lands at index 129 and the
	// frame is 130 long, whatever the result was.
	sio_data_buffer[data_length + 1] = sio_compute_checksum(sio_data_buffer + 1, data_length);
	sio_frame_length = data_length + 2;
	sio_frame_pos = 0;
}

// The sector-1 boot delay shared by both paths; the read then resets it.
int boot_delay_for(int sector)
{
	int delay = 0;
	if (sector == 1) {
		// The first read of sector 1 returns 0 and arms the delay; a second in a row on the bus
		// returns 3200. Reading another sector clears it.
		delay = sio_boot_delay;
		sio_boot_delay = BOOT_DELAY_LINES;
	} else {
		sio_boot_delay = 0;
	}
	return delay;
}

int execute_command(void)
{
	int unit = frame_unit();
	int sector = frame_sector();
	uint8_t *data = sio_data_buffer + 1;
	// Bytes that the operation leaves unfilled go out as zeros, not as remains of an earlier
	// frame.
	memset(sio_data_buffer, 0, sizeof sio_data_buffer);
	switch (sio_command_frame[1]) {
	case 0x52:
	case 0xD2: {
		int size;
		sio_locate_sector(unit, sector, &size, nullptr);
		// The sector is read into the buffer before prepare_send runs, so the checksum covers the
		// new data.
		prepare_send(sio_read_sector(unit, sector, data), size);
		sio_bus_state = SIO_BUS_SEND_FRAME;
		pokey_serin_delay = DELAY_READ_COMPLETE + boot_delay_for(sector);
		sio_led_frames = 10;
		sio_led_drive = unit + 1;
		sio_led_writing = 0;
		break;
	}
	case 0x53:
		prepare_send(sio_get_drive_status(unit, data), 4);
		sio_bus_state = SIO_BUS_SEND_FRAME;
		pokey_serin_delay = DELAY_BYTE;
		break;
	case 0x4E:
		prepare_send(sio_get_percom_block(unit, data), 12);
		sio_bus_state = SIO_BUS_SEND_FRAME;
		pokey_serin_delay = DELAY_BYTE;
		break;
	case 0x21:
	case 0xA1:
	case 0x22:
	case 0xA2: {
		// Masking bit 7 makes 0xA1 count as 0x21, which takes the configured geometry; 0x22 and
		// 0xA2 get a fixed 1040 sectors of 128 bytes.
		bool configured = (sio_command_frame[1] & 0x7F) == 0x21;
		int size = configured ? sio_percom_sector_size[unit] : 128;
		int count = configured ? sio_percom_sector_count[unit] : 1040;
		prepare_send(sio_format_disk(unit, data, size, count), size);
		sio_bus_state = SIO_BUS_FORMAT_REPLY;
		pokey_serin_delay = DELAY_BYTE;
		break;
	}
	case 0x4F:
		// No input delay is set, because the computer sends next; data_frame_received schedules
		// the answer. The 13 bytes are a 12-byte block and its checksum.
		sio_bus_state = SIO_BUS_RECEIVE_FRAME;
		sio_frame_length = 13;
		sio_frame_pos = 0;
		break;
	case 0x50:
	case 0x57:
	case 0xD0:
	case 0xD7: {
		int size;
		sio_locate_sector(unit, sector, &size, nullptr);
		sio_bus_state = SIO_BUS_RECEIVE_FRAME;
		sio_frame_length = size + 1;
		sio_frame_pos = 0;
		sio_led_frames = 10;
		sio_led_drive = unit + 1;
		sio_led_writing = 1;
		break;
	}
	default:
		sio_bus_state = SIO_BUS_IDLE;
		return SIO_RESULT_ERROR;
	}
	return SIO_RESULT_ACK;
}

void data_frame_received(void)
{
	int data_length = sio_frame_length - 1;
	int result;
	// A bad checksum is answered by a single error byte and the operation is not run.
	if (sio_compute_checksum(sio_data_buffer, data_length) != sio_data_buffer[data_length]) {
		sio_data_buffer[0] = SIO_RESULT_ERROR;
		sio_frame_length = 1;
	} else {
		int unit = frame_unit();
		if (sio_command_frame[1] == 0x4F)
			result = sio_set_percom_block(unit, sio_data_buffer);
		else
			result = sio_write_sector(unit, frame_sector(), sio_data_buffer);
		if (result == SIO_RESULT_NONE) {
			sio_bus_state = SIO_BUS_IDLE;
			return;
		}
		// The reply overwrites the start of the received data, so it can be built only after the
		// operation has used that data.
		sio_data_buffer[0] = SIO_RESULT_ACK;
		sio_data_buffer[1] = (uint8_t)result;
		sio_frame_length = 2;
	}
	sio_bus_state = SIO_BUS_SEND_REPLY;
	sio_frame_pos = 0;
	pokey_serin_delay = DELAY_ACK;
}

// Scan lines between data bytes at the rate POKEY's channel 3 sets.
int byte_interval(void)
{
	// Rounds up to whole lines: AUDF3 = 40 gives 319 / 40 + 1 = 8.
	return ((pokey_audf[2] * 8 - 1) / 40) + 1;
}

// --- SIOV ---

int siov_disk(int unit, uint16_t buffer, int count)
{
	// Positive results are drive answers; negative ones are OS status codes with the sign turned,
	// so -146 becomes status 146 in status_from_result.
	uint8_t data[256];
	memset(data, 0, sizeof data);
	int sector = mem_ram[DAUX1] | (mem_ram[DAUX2] << 8);
	int result;
	switch (mem_ram[DCOMND]) {
	case 0x53:
		if (count != 4)
			return -146;
		result = sio_get_drive_status(unit, data);
		mem_copy_to_atari(data, buffer, 4);
		return result;
	case 0x4E:
		if (count != 12)
			return -146;
		result = sio_get_percom_block(unit, data);
		// The program's buffer is left alone unless the drive completed the command.
		if (result == SIO_RESULT_COMPLETE)
			mem_copy_to_atari(data, buffer, 12);
		return result;
	case 0x4F:
		if (count != 12)
			return -146;
		mem_copy_from_atari(buffer, data, 12);
		return sio_set_percom_block(unit, data);
	case 0x21:
	case 0xA1:
	case 0x22:
	case 0xA2: {
		bool configured = (mem_ram[DCOMND] & 0x7F) == 0x21;
		int size = configured ? sio_percom_sector_size[unit] : 128;
		int n = configured ? sio_percom_sector_count[unit] : 1040;
		result = sio_format_disk(unit, data, size, n);
		if (count != size)
			return -146;
		if (result == SIO_RESULT_COMPLETE)
			mem_copy_to_atari(data, buffer, size);
		return result;
	}
	case 0x50:
	case 0x57:
	case 0xD0:
	case 0xD7: {
		int size;
		sio_locate_sector(unit, sector, &size, nullptr);
		if (count != size)
			return -146;
		mem_copy_from_atari(buffer, data, size);
		return sio_write_sector(unit, sector, data);
	}
	case 0x52:
	case 0xD2: {
		// Called only to arm or clear the delay; the waiting itself was done in sio_handle_siov.
		boot_delay_for(sector);
		int size;
		sio_locate_sector(unit, sector, &size, nullptr);
		if (count != size)
			return -146;
		result = sio_read_sector(unit, sector, data);
		if (result == SIO_RESULT_COMPLETE)
			mem_copy_to_atari(data, buffer, size);
		return result;
	}
	default:
		return -144;
	}
}

// The OS's cassette handler puts records with DCOMND 'P' and reads them with 'R': the
// direction is DSTATS' (0x80 out, 0x40 in), as the OS's own serial routine takes it.
int siov_tape(uint16_t buffer, int count)
{
	uint8_t command = mem_ram[DCOMND];
	uint8_t direction = mem_ram[DSTATS] & 0xC0;
	// DCOMND decides only when DSTATS names no single direction: 0x40 reads whatever the command,
	// while 0x00 with 0x52 reads and 0x00 with 0x50 ends in status 144.
	bool write = direction == 0x80 || (direction != 0x40 && command == 0x57);
	bool read = direction == 0x40 || (direction != 0x80 && command == 0x52);
	if (!write && !read)
		return -144;
	// the record and its checksum byte must fit the record buffer
	if (count + 1 > CASSETTE_BUFFER_SIZE)
		return -146;
	if (read) {
		cassette_add_gap(mem_ram[DAUX2] != 0 ? 160 : 2000);
		int length = cassette_read_record();
		// The record carries its checksum, so a request for 128 bytes needs a record of 129.
		int result = length == count + 1 ? SIO_RESULT_COMPLETE : SIO_RESULT_ERROR;
		if (result != SIO_RESULT_COMPLETE)
			return result;
		if (sio_compute_checksum(cassette_buffer, count) != cassette_buffer[count])
			return -146;
		mem_copy_to_atari(cassette_buffer, buffer, count);
		return result;
	}
	mem_copy_from_atari(buffer, cassette_buffer, count);
	cassette_buffer[count] = sio_compute_checksum(cassette_buffer, count);
	cassette_add_gap(mem_ram[DAUX2] != 0 ? 260 : 3000);
	if (cassette_write_record(count + 1) != count + 1)
		return -146;
	return SIO_RESULT_COMPLETE;
}

int status_from_result(int result)
{
	if (result < 0)
		return -result;
	switch (result) {
	case SIO_RESULT_COMPLETE:
	case SIO_RESULT_ACK:
		return 1;
	case SIO_RESULT_NONE:
		return 138;
	case SIO_RESULT_NAK:
		return 144;
	default:
		return 146;
	}
}

} // namespace

void sio_set_command_line(int asserted)
{
	if (asserted) {
		// A new command frame wins over any state: an unfinished transfer is logged and dropped.
		if (sio_bus_state != SIO_BUS_IDLE)
			log_print("Unexpected command frame at state %x.", sio_bus_state);
		sio_bus_state = SIO_BUS_COMMAND;
		sio_frame_length = 5;
		sio_command_index = 0;
		sio_frame_pos = 0;
		return;
	}
	switch (sio_bus_state) {
	case SIO_BUS_IDLE:
	case SIO_BUS_EXECUTE:
	// By the time the line is released the drive may already be working or replying, so these
	// states are kept.
	case SIO_BUS_SEND_FRAME:
		sio_command_index = 0;
		break;
	case SIO_BUS_COMMAND:
		// A release without any byte sent is not an error and goes unlogged; 1 to 4 bytes fall
		// through to the message.
		if (sio_command_index == 0) {
			sio_bus_state = SIO_BUS_IDLE;
			break;
		}
		[[fallthrough]];
	default:
		log_print("Command frame %02x unfinished.", sio_command_index);
		sio_bus_state = SIO_BUS_IDLE;
		break;
	}
}

void sio_set_tape_motor(int on)
{
	// With the patch on, tape requests go through SIOV, which works the cassette itself.
	if (sio_patch_enabled)
		return;
	if (on) {
		cassette_set_motor(1);
		// The tape takes the bus only when it is idle, so starting the motor does not cut off a
		// disk transfer.
		if (sio_bus_state == SIO_BUS_IDLE) {
			sio_bus_state = SIO_BUS_TAPE;
			pokey_serin_delay = cassette_get_input_delay();
		}
	} else {
		if (sio_bus_state == SIO_BUS_TAPE)
			sio_bus_state = SIO_BUS_IDLE;
		cassette_set_motor(0);
		pokey_serin_delay = 0;
	}
}

void sio_put_byte(int byte)
{
	switch (sio_bus_state) {
	case SIO_BUS_COMMAND:
		if (sio_command_index >= 5) {
			log_print("Invalid command frame!");
			sio_bus_state = SIO_BUS_IDLE;
			break;
		}
		sio_command_frame[sio_command_index++] = (uint8_t)byte;
		if (sio_command_index == 5) {
			int device = sio_command_frame[0];
			// Other devices and silent drives get no input delay, so the OS sees no answer.
			if (device >= 0x31 && device <= 0x38 && drive_answers(device - 0x31)) {
				sio_bus_state = SIO_BUS_EXECUTE;
				pokey_serin_delay = DELAY_ACK;
			} else {
				sio_bus_state = SIO_BUS_IDLE;
			}
		}
		break;
	case SIO_BUS_RECEIVE_FRAME:
		if (sio_frame_pos >= sio_frame_length) {
			log_print("Invalid data frame!");
			break;
		}
		sio_data_buffer[sio_frame_pos++] = (uint8_t)byte;
		if (sio_frame_pos == sio_frame_length)
			data_frame_received();
		break;
	default:
		break;
	}
	// Set in every state, so output is timed even when nothing on the bus listens.
	pokey_serout_delay = DELAY_BYTE;
}

int sio_get_byte(void)
{
	switch (sio_bus_state) {
	case SIO_BUS_EXECUTE:
		// The command runs only when its acknowledge byte is fetched; the reply frame is then
		// ready for the following calls.
		return execute_command();
	case SIO_BUS_FORMAT_REPLY:
		sio_bus_state = SIO_BUS_SEND_FRAME;
		[[fallthrough]];
	case SIO_BUS_SEND_FRAME:
	case SIO_BUS_SEND_REPLY: {
		if (sio_frame_pos >= sio_frame_length)
			break;
		int byte = sio_data_buffer[sio_frame_pos++];
		// The position has already moved on: it is 1 after the result byte, which is followed by
		// DELAY_BYTE. After the last byte the bus goes idle and no more input is scheduled.
		if (sio_frame_pos >= sio_frame_length)
			sio_bus_state = SIO_BUS_IDLE;
		else if (sio_bus_state == SIO_BUS_SEND_FRAME && sio_frame_pos > 1)
			pokey_serin_delay = byte_interval();  // a data frame's bytes follow at the AUDF3 rate
		else
			pokey_serin_delay = DELAY_BYTE;
		return byte;
	}
	case SIO_BUS_TAPE: {
		int byte = cassette_get_byte();
		pokey_serin_delay = cassette_get_input_delay();
		return byte;
	}
	default:
		return 0;
	}
	// Reached only by the break above, when a frame has no bytes left.
	log_print("Invalid read frame!");
	sio_bus_state = SIO_BUS_IDLE;
	return 0;
}

void sio_handle_siov(void)
{
	int device = mem_ram[DDEVIC];
	int unit_number = mem_ram[DUNIT];
	uint16_t buffer = (uint16_t)(mem_ram[DBUFLO] | (mem_ram[DBUFLO + 1] << 8));
	int count = mem_ram[DBYTLO] | (mem_ram[DBYTLO + 1] << 8);
	int result;

	if (device == 0x31 && unit_number >= 1 && unit_number <= SIO_MAX_DRIVES) {
		int unit = unit_number - 1;
		uint8_t command = mem_ram[DCOMND];
		int sector = mem_ram[DAUX1] | (mem_ram[DAUX2] << 8);
		// the boot sector waits, as a real drive's first read does
		if ((command == 0x52 || command == 0xD2) && sector == 1 && sio_boot_delay > 0) {
			if (antic_ypos != sio_boot_delay_line) {
				sio_boot_delay--;
				sio_boot_delay_line = antic_ypos;
			}
			// Setting the PC back to SIOV repeats the request, so the machine keeps running, and
			// antic_ypos moving, while the delay counts down.
			cpu_reg_pc = SIOV;
			return;
		}
		result = siov_disk(unit, buffer, count);
	} else if (device == 0x60) {
		result = siov_tape(buffer, count);
	} else {
		result = SIO_RESULT_NONE;
	}

	int status = status_from_result(result);
	cpu_reg_y = (uint8_t)status;
	mem_ram[DSTATS] = (uint8_t)status;
	// The N flag follows bit 7 of the status, as callers test it: 1 clears it, 138 sets it.
	if (status >= 128)
		cpu_reg_p |= 0x80;
	else
		cpu_reg_p &= 0x7F;
	cpu_reg_p |= 0x01;
	cpu_reg_a = 0;
	mem_ram[CRITIC] = 0;
}

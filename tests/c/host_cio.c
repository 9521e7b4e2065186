/* CIO calls on request, for tests that drive the OS's own device code. The test writes
   records of 8 bytes at 0x8000 (X, command, buffer, length, aux1 and aux2 for OPEN and
   XIO; a command of 0 ends them) and sets 0x0601; each call's status goes to 0x0680 on, and 0x0600 = 0xA5
   says the program waits for the next batch. */
#include <atari.h>

struct request {
	unsigned char x, command;
	void *buffer;
	unsigned length;
	unsigned char aux1, aux2;
};

static volatile unsigned char *const flags = (unsigned char *)0x0600;
static unsigned char *const results = (unsigned char *)0x0680;
static unsigned char x, status;

void main(void)
{
	struct request *r;
	unsigned char i;
	for (;;) {
		flags[0] = 0xA5;
		while (flags[1] == 0)
			;
		flags[1] = 0;
		flags[0] = 0;
		for (r = (struct request *)0x8000, i = 0; r->command != 0; r++, i++) {
			iocb_t *c = &OS.iocb[r->x >> 4];
			c->command = r->command;
			c->buffer = r->buffer;
			c->buflen = r->length;
			if (r->command == 3 || r->command >= 0x0E) {
				/* CIO checks reads and writes against the open mode in aux1 */
				c->aux1 = r->aux1;
				c->aux2 = r->aux2;
			}
			x = r->x;
			__asm__("ldx %v", x);
			__asm__("jsr $E456");
			__asm__("sty %v", status);
			results[i] = status;
		}
	}
}

/* The INITAD routine of init_segment_asm.s runs after its own segment and before this main
   segment is loaded: it finds `loaded` not yet in memory. */
#include <stdio.h>

unsigned char loaded = 0x77;

int main(void)
{
	unsigned char mark = *(unsigned char *)0x06F0;
	printf("INIT %02X SAW %02X\n", mark, *(unsigned char *)0x06F1);
	*(unsigned char *)0x0600 = 0x5A;
	for (;;)
		;
	return 0;
}

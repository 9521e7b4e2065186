/* printf through the OS's screen editor; 0x0600 tells the test that main ran to its end. */
#include <stdio.h>

int main(void)
{
	printf("HELLO FROM C %d\n", 6 * 7);
	*(unsigned char *)0x0600 = 0x5A;
	for (;;)
		;
	return 0;
}

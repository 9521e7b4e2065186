/* File I/O on H1: through the OS's CIO: write, read back, rename and remove. The
   results go to 0x0601 on (1 = it worked), 0x0600 = 0x5A when all is done. */
#include <stdio.h>

static unsigned char *const result = (unsigned char *)0x0600;

int main(void)
{
	static char line[40];
	FILE *f = fopen("H1:OUT.TXT", "w");
	result[1] = f != NULL;
	if (f != NULL) {
		result[2] = fputs("WRITTEN BY C\n", f) >= 0;
		result[3] = fclose(f) == 0;
	}
	f = fopen("H1:IN.TXT", "r");
	result[4] = f != NULL;
	if (f != NULL) {
		result[5] = fgets(line, sizeof line, f) != NULL;
		fclose(f);
		printf("READ %s", line);
	}
	result[6] = rename("H1:OUT.TXT", "H1:NEW.TXT") == 0;
	result[7] = remove("H1:GONE.TXT") == 0;
	result[0] = 0x5A;
	for (;;)
		;
	return 0;
}

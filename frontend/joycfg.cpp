#include "frontend/joycfg.h"

void joycfg_reset(void)
{
}

int joycfg_read_file(const char *)
{
	return 1;
}

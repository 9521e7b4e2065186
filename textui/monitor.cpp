#include "textui/monitor.h"

int monitor_run(void)
{
	return 0;
}

// The program: prepare the device, register the exit handler, run the main loop.
#include <cstdlib>

#include "frontend/fe_main.h"
#include "frontend/pad.h"
#include "frontend/soc.h"

int main(int argc, char **argv)
{
	soc_map_registers();
	atexit(fe_at_exit);
	pad_catch_quit_signals();
	fe_install_frontend();
	fe_main_loop(argc, argv);
	return 0;
}

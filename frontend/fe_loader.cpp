#include "frontend/fe_loader.h"

int fe_load_game_files(const char *)
{
	return 1;
}

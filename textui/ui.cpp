#include "textui/ui.h"

void ui_run(void)
{
}

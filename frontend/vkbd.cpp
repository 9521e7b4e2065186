#include "frontend/vkbd.h"

void vkbd_set_offset(int, int)
{
}

void vkbd_draw(int)
{
}

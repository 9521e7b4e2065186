// The virtual keyboard and its skins. Not built yet: the overlay calls of the display only.
#pragma once

void vkbd_set_offset(int dx, int dy);
void vkbd_draw(int transparent);

// Cartridges: images, types and bank switching. Not built yet: the power-up mapping call only.
#pragma once

void cart_start(void);

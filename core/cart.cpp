#include "core/cart.h"

void cart_start(void)
{
}

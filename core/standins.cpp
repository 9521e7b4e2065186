// Weak stand-ins for entry points of units that are not built yet, so that the library
// links while they are missing. A unit's own definition replaces its stand-in at link
// time; delete each one here when its unit lands.
#include <cstdint>

#include "io/input.h"
#include "io/sio.h"

#define STANDIN __attribute__((weak))

STANDIN void input_select_multijoy_port(int) {}

#include "io/binload.h"

int binload_basic_type = BINLOAD_BASIC_NONE;

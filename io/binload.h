// The executable and BASIC program loader. Not built yet: the queued BASIC kind only.
#pragma once

enum {
	BINLOAD_BASIC_NONE = 0,
};

extern int binload_basic_type;

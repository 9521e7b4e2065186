// The cartridge types by number, as the CART header and the menus number them: the
// image size in KB and the name shown to the user.
#include "core/cart.h"

// Image size in KB, indexed by type number, so entries must stay in type order. Sizes repeat: 8 KB
// stands at types 1, 19, 21 and 39, so a raw image of that length does not settle its type, while
// 4 KB stands at type 20 alone.
const int cart_type_kb[CART_TYPE_COUNT] = {
	0,                                  // no cartridge
	8, 16, 16, 32, 32, 16, 40, 64, 64, 64,  // 1-10
	64, 32, 64, 128, 16, 16, 128, 40, 8, 4, // 11-20
	8, 32, 256, 512, 1024,              // 21-25
	16, 32, 64, 128, 256, 512, 1024,    // 26-32 MegaCart
	32, 64, 128, 256, 512, 1024,        // 33-38 switchable XEGS
	8, 16, 128, 1024,                   // 39-42
};

// Names in the same order as cart_type_kb; an entry added or moved in one table needs the same
// change in the other. The fixed array size lets a short list compile, and its missing tail would
// then be null pointers here and zeros in the size table.
const char *const cart_type_names[CART_TYPE_COUNT] = {
	"",
	"Standard 8 KB cartridge",
	"Standard 16 KB cartridge",
	"OSS '034M' 16 KB cartridge",
	"Standard 32 KB 5200 cartridge",
	"DB 32 KB cartridge",
	"Two chip 16 KB 5200 cartridge",
	"Bounty Bob 40 KB 5200 cartridge",
	"64 KB Williams cartridge",
	"Express 64 KB cartridge",
	"Diamond 64 KB cartridge",
	"SpartaDOS X 64 KB cartridge",
	"XEGS 32 KB cartridge",
	"XEGS 64 KB cartridge",
	"XEGS 128 KB cartridge",
	"OSS 'M091' 16 KB cartridge",
	"One chip 16 KB 5200 cartridge",
	"Atrax 128 KB cartridge",
	"Bounty Bob 40 KB cartridge",
	"Standard 8 KB 5200 cartridge",
	"Standard 4 KB 5200 cartridge",
	"Right slot 8 KB cartridge",
	"32 KB Williams cartridge",
	"XEGS 256 KB cartridge",
	"XEGS 512 KB cartridge",
	"XEGS 1 MB cartridge",
	"MegaCart 16 KB cartridge",
	"MegaCart 32 KB cartridge",
	"MegaCart 64 KB cartridge",
	"MegaCart 128 KB cartridge",
	"MegaCart 256 KB cartridge",
	"MegaCart 512 KB cartridge",
	"MegaCart 1 MB cartridge",
	"Switchable XEGS 32 KB cartridge",
	"Switchable XEGS 64 KB cartridge",
	"Switchable XEGS 128 KB cartridge",
	"Switchable XEGS 256 KB cartridge",
	"Switchable XEGS 512 KB cartridge",
	"Switchable XEGS 1 MB cartridge",
	"Phoenix 8 KB cartridge",
	"Blizzard 16 KB cartridge",
	"Atarimax 128 KB Flash cartridge",
	"Atarimax 1 MB Flash cartridge",
};

// Weak stand-ins for the neighbours' state and entry points named in pokey_links.h,
// gtia.h and pia.h; a unit that defines the real one wins at link time.
#include "io/pokey_links.h"

#include "display/gtia.h"
#include "io/pia.h"

#define WEAK __attribute__((weak))

WEAK int antic_cycle_total = 0;
WEAK uint8_t antic_penh_input = 0;
WEAK uint8_t antic_penv_input = 0;
WEAK int mem_cart_a0bf_enabled = 0;
WEAK int cassette_press_space = 0;
WEAK uint8_t gtia_trig[4] = {1, 1, 1, 1};
WEAK int gtia_speaker = 0;
WEAK uint8_t pia_porta_input = 0xFF;
WEAK uint8_t pia_portb_input = 0xFF;

WEAK void sio_put_byte(int)
{
}

WEAK int sio_get_byte(void)
{
	return 0;
}

WEAK void cassette_run_scanline(void)
{
}

WEAK int cassette_get_input_delay(void)
{
	return 0;
}

WEAK int cassette_get_input_bit(void)
{
	return 1;
}

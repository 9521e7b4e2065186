// libFuzzer target for the front end's PNG reader: any bytes are read as a picture for
// a 400x240 surface; a picture that decodes must fill exactly its rows.
#include <cstdint>
#include <cstdlib>

#include "frontend/draw.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	fuzz::make_input_file();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	DrawPicture picture;
	if (draw_read_png_rgb(fuzz::write_input(data, size), 400, 240, &picture) &&
	    (picture.width < 1 || picture.width > 400 || picture.height < 1 || picture.height > 240 ||
	     picture.rgb.size() != (size_t)picture.width * picture.height * 3))
		abort();
	return 0;
}

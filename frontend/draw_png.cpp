// PNG reading and writing through libpng, apart from the media layer so that the codec
// runs in tools and under the fuzzer. libpng reports errors by a long jump: everything
// the jump must see lives in a record outside the function that set it.
#include "frontend/draw.h"

#include <cstdio>
#include <png.h>
#include <string>

#include "core/util.h"

namespace {

struct PngFile {
	FILE *file = nullptr;
	png_structp png = nullptr;
	png_infop info = nullptr;
	std::vector<png_bytep> rows;
};

void png_error_quiet(png_structp png, png_const_charp)
{
	png_longjmp(png, 1);
}

void png_warning_quiet(png_structp, png_const_charp)
{
}

bool decode(PngFile *p, int max_w, int max_h, DrawPicture *out)
{
	if (setjmp(png_jmpbuf(p->png)))
		return false;
	png_init_io(p->png, p->file);
	png_set_sig_bytes(p->png, 8);
	png_read_info(p->png, p->info);
	png_uint_32 w = png_get_image_width(p->png, p->info);
	png_uint_32 h = png_get_image_height(p->png, p->info);
	if (w == 0 || h == 0 || w > (png_uint_32)max_w || h > (png_uint_32)max_h)
		return false;
	// every picture arrives as 8-bit RGB: palettes and grey expanded, alpha dropped
	png_set_strip_16(p->png);
	png_set_packing(p->png);
	png_set_expand(p->png);
	png_set_gray_to_rgb(p->png);
	png_set_strip_alpha(p->png);
	png_set_interlace_handling(p->png);
	png_read_update_info(p->png, p->info);
	if (png_get_rowbytes(p->png, p->info) != (size_t)w * 3)
		return false;
	out->rgb.assign((size_t)w * h * 3, 0);
	p->rows.resize(h);
	for (png_uint_32 r = 0; r < h; r++)
		p->rows[r] = out->rgb.data() + (size_t)r * w * 3;
	png_read_image(p->png, p->rows.data());
	png_read_end(p->png, nullptr);
	out->width = (int)w;
	out->height = (int)h;
	return true;
}

bool encode(PngFile *p, int width, int height, const uint8_t *pixels, int channels)
{
	if (setjmp(png_jmpbuf(p->png)))
		return false;
	png_init_io(p->png, p->file);
	png_set_IHDR(p->png, p->info, (png_uint_32)width, (png_uint_32)height, 8,
	             channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
	             PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_write_info(p->png, p->info);
	for (int r = 0; r < height; r++)
		png_write_row(p->png, pixels + (size_t)r * width * channels);
	png_write_end(p->png, p->info);
	return true;
}

} // namespace

int draw_read_png_rgb(const char *path, int max_w, int max_h, DrawPicture *out)
{
	PngFile p;
	p.file = fopen(path, "rb");
	if (p.file == nullptr)
		return 0;
	unsigned char sig[8];
	bool ok = false;
	if (fread(sig, 1, sizeof sig, p.file) == sizeof sig && png_sig_cmp(sig, 0, sizeof sig) == 0) {
		p.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_error_quiet, png_warning_quiet);
		if (p.png != nullptr)
			p.info = png_create_info_struct(p.png);
		if (p.info != nullptr) {
			DrawPicture picture;
			ok = decode(&p, max_w, max_h, &picture);
			if (ok)
				*out = std::move(picture);
		}
		png_destroy_read_struct(&p.png, p.info != nullptr ? &p.info : nullptr, nullptr);
	}
	fclose(p.file);
	return ok;
}

int draw_write_png_rgb(const char *path, int width, int height, const uint8_t *pixels, int alpha)
{
	if (width <= 0 || height <= 0)
		return 0;
	UtilOutputFile out(path);
	PngFile p;
	p.file = out.stream();
	if (p.file == nullptr)
		return 0;
	bool ok = false;
	p.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_error_quiet, png_warning_quiet);
	if (p.png != nullptr)
		p.info = png_create_info_struct(p.png);
	if (p.info != nullptr)
		ok = encode(&p, width, height, pixels, alpha ? 4 : 3);
	png_destroy_write_struct(&p.png, p.info != nullptr ? &p.info : nullptr);
	// an unfinished picture is dropped with the output file
	return ok && out.commit() == 0;
}

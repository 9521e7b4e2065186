/*
 * Builds cartridge data in memory as strings, one overload computing the checksum and passing it
 * to the one that writes the header.
 */
#include "tests/support/cart_images.h"

#include <initializer_list>

#include "core/cart.h"

namespace fixture {

std::string numbered_cart_image(int kb)
{
	std::string image;
	for (int block = 0; block < kb / 4; block++)
		image += std::string(4096, (char)block);
	// A remainder takes the next number: 6 KB ends in 2 KB of ones.
	if (kb % 4 != 0)
		image += std::string((size_t)(kb % 4) * 1024, (char)(kb / 4));
	return image;
}

std::string cart_file(int type, const std::string &data, uint32_t checksum)
{
	std::string header = "CART";
	// Big-endian, so type 1 is stored as 0, 0, 0, 1.
	for (uint32_t word : {(uint32_t)type, checksum, 0u})
		for (int shift = 24; shift >= 0; shift -= 8)
			header += (char)(word >> shift);
	return header + data;
}

std::string cart_file(int type, const std::string &data)
{
	return cart_file(type, data, cart_checksum((const uint8_t *)data.data(), (int)data.size()));
}

} // namespace fixture

// Cartridge images built in memory for the cartridge, file-opening and fuzz tests.
#pragma once

#include <cstdint>
#include <string>

namespace fixture {

// kb KB in which every 4 KB block holds its own number (low byte).
std::string numbered_cart_image(int kb);
// A CART file: the 16-byte header (type, checksum of data) and data.
std::string cart_file(int type, const std::string &data);
// The same with a given checksum field.
std::string cart_file(int type, const std::string &data, uint32_t checksum);

} // namespace fixture

#pragma once
// SHA-1 of a byte string, as 40 lower-case hex digits: how the program tells
// the standard character ROM from another file of the same size.

#include <cstdint>
#include <span>
#include <string>

namespace glyphmill {

std::string Sha1Hex(std::span<const std::uint8_t> bytes);

}  // namespace glyphmill

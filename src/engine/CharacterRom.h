#pragma once
// The C64 character generator ROM that the program carries as its resource
// "C64charset": 512 glyphs of 8 bytes, the upper set first, the lower set after.

#include <array>
#include <cstdint>

namespace glyphmill {

inline constexpr std::size_t kCharsetRomSize = 4096;
using CharsetRom = std::array<std::uint8_t, kCharsetRomSize>;

// The embedded ROM image, built into the program from the standard
// characters.901225-01.bin.
const CharsetRom& C64charset();

}  // namespace glyphmill

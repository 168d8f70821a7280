#pragma once
// The C64 character generator ROM that the program carries as its resource
// "C64charset": 512 glyphs of 8 bytes, the upper set first, the lower set after.

#include <array>
#include <cstdint>

namespace glyphmill {

inline constexpr std::size_t kCharsetRomSize = 4096;
using CharsetRom = std::array<std::uint8_t, kCharsetRomSize>;

// The ROM image of the standard characters.901225-01.bin: built into the
// program, or (in builds that read it at start) the one installed.
const CharsetRom& C64charset();

// Builds that read the ROM at start: hands it over, once, before any
// conversion begins.
void InstallCharacterRom(const CharsetRom& rom);

}  // namespace glyphmill

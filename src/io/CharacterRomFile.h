#pragma once
// The C64 character ROM read from a file at start, for the builds that do
// not carry it (a distribution's package, which may not ship Commodore's
// ROM): the standard characters.901225-01.bin, 4096 bytes with its SHA-1,
// from the first of these places that holds it:
//   $GLYPHMILL_CHARGEN (a file),
//   $XDG_DATA_HOME/glyphmill/characters.901225-01.bin (~/.local/share/...),
//   /usr/local/share/glyphmill/characters.901225-01.bin,
//   /usr/share/glyphmill/characters.901225-01.bin,
//   and the places of VICE's ROM set (/usr/share/vice/C64/chargen, ...).

#include <cstdint>
#include <string>
#include <vector>

#include "io/Error.h"

namespace glyphmill {

inline constexpr const char* kCharacterRomSha1 = "adc7c31e18c7c7413d54802ef2f4193da14711aa";

// The places looked at, in order.
std::vector<std::string> CharacterRomPlaces();

// The ROM's 4096 bytes, or why none was found (the places and what each
// held that did not fit).
Result<std::vector<std::uint8_t>> FindCharacterRom();

}  // namespace glyphmill

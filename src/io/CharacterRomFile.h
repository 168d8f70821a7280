#pragma once
// The C64 character ROM read from a file at start, for the builds that do
// not carry it (a distribution's package, which may not ship Commodore's
// ROM): the standard characters.901225-01.bin, 4096 bytes with its SHA-1,
// from the first place that holds it of the list the build looks in too
// (cmake/CharacterRomPlaces.txt):
//   $GLYPHMILL_CHARGEN (a file),
//   the checkout's data/ and ../shared/roms/ (a program built from one),
//   $XDG_DATA_HOME/glyphmill/characters.901225-01.bin (~/.local/share/...),
//   /usr/local/share/glyphmill/characters.901225-01.bin,
//   /usr/share/glyphmill/characters.901225-01.bin,
//   and the places of VICE's ROM set (/usr/share/vice/C64/chargen, ...).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/Error.h"

namespace glyphmill {

inline constexpr const char* kCharacterRomSha1 = "adc7c31e18c7c7413d54802ef2f4193da14711aa";

// The list as written ($NAME, ${NAME:-OTHER}), made from the file at
// configure time.
std::span<const char* const> CharacterRomPlaceTemplates();

// The place a template names with the environment's values put in; empty
// when a variable it needs is unset or empty, or the place is not absolute.
// ${NAME:-OTHER} takes OTHER where NAME is not an absolute path.
std::string CharacterRomPlace(std::string_view place);

// The places looked at, in order.
std::vector<std::string> CharacterRomPlaces();

// The ROM's 4096 bytes from the first of the places that holds it, or why
// none was found (the places and what each held that did not fit).
Result<std::vector<std::uint8_t>> FindCharacterRomIn(const std::vector<std::string>& places);
// From CharacterRomPlaces().
Result<std::vector<std::uint8_t>> FindCharacterRom();

}  // namespace glyphmill

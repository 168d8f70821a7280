#pragma once
// The character ROM the tests match and draw with: the one the build
// carries, as the programs take it at start.

#include "engine/CharacterRom.h"
#include "engine/Charset.h"

namespace glyphmill::testing {

inline const CharacterRom& Rom() {
  static const CharacterRom rom(C64charset());
  return rom;
}

}  // namespace glyphmill::testing

#pragma once
// What the programs do first: take the character ROM, which they then hand
// to everything that draws or matches characters. A build that carries it
// has it at hand; a build that reads it at start finds it in the places
// io/CharacterRomFile.h lists.

#include "base/Error.h"
#include "engine/CharacterRom.h"

namespace glyphmill {

Result<CharacterRom> LoadCharacterRomAtStart();

}  // namespace glyphmill

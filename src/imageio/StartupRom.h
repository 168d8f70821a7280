#pragma once
// What the programs do first, in a build that reads the character ROM at
// start: find it and install it for the engine. In a build that carries it,
// nothing.

#include "base/Error.h"

namespace glyphmill {

Result<void> LoadCharacterRomAtStart();

}  // namespace glyphmill

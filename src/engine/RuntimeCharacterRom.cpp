// The character ROM of a build that does not carry it: the program reads it
// at start (src/io/CharacterRomFile.h) and installs it here before any
// conversion; from then on it is only read.

#include "engine/CharacterRom.h"

namespace glyphmill {
namespace {

CharsetRom& Installed() {
  static CharsetRom rom{};
  return rom;
}

}  // namespace

void InstallCharacterRom(const CharsetRom& rom) {
  Installed() = rom;
}

const CharsetRom& C64charset() {
  return Installed();
}

}  // namespace glyphmill

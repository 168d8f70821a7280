#include "imageio/StartupRom.h"

#include <algorithm>

#include "engine/CharacterRom.h"
#include "io/CharacterRomFile.h"

namespace glyphmill {

Result<void> LoadCharacterRomAtStart() {
#if defined(GLYPHMILL_ROM_AT_RUNTIME)
  const Result<std::vector<std::uint8_t>> found = FindCharacterRom();
  if (!found) {
    return found.Failure();
  }
  CharsetRom rom{};
  std::copy_n(found->begin(), rom.size(), rom.begin());
  InstallCharacterRom(rom);
#endif
  return {};
}

}  // namespace glyphmill

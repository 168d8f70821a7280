/*
 * Supplies the character ROM, searched for at start or built in, as a compile-time switch decides.
 */
#include "imageio/StartupRom.h"

#include <algorithm>

#include "engine/Charset.h"
#include "io/CharacterRomFile.h"

namespace glyphmill {

Result<CharacterRom> LoadCharacterRomAtStart() {
#if defined(GLYPHMILL_ROM_AT_RUNTIME)
  const Result<std::vector<std::uint8_t>> found = FindCharacterRom();
  if (!found) {
    return found.Failure();
  }
  CharsetRom bytes{};
  // Copies exactly the array's size, so the vector must hold that many bytes.
  std::copy_n(found->begin(), bytes.size(), bytes.begin());
  return CharacterRom(bytes);
#else
  return CharacterRom(C64charset());
#endif
}

}  // namespace glyphmill

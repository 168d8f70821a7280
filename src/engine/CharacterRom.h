#pragma once
// The C64 character generator ROM: 512 glyphs of 8 bytes, the upper set
// first, the lower set after. The program reads it (or carries it) once at
// start and hands it on as a value to everything that draws or matches
// characters.

#include <array>
#include <cstdint>
#include <memory>

namespace glyphmill {

inline constexpr std::size_t kCharsetRomSize = 4096;
using CharsetRom = std::array<std::uint8_t, kCharsetRomSize>;

class Charset;
enum class CharacterSet;

// The ROM as screens use it: the glyphs of its two sets, made once from its
// bytes and shared by every screen shown with them. Copies are cheap and
// share the glyphs, which never change.
class CharacterRom {
 public:
  explicit CharacterRom(const CharsetRom& bytes);

  const Charset& Glyphs(CharacterSet set) const;

  friend bool operator==(const CharacterRom& a, const CharacterRom& b) {
    return a.upper_ == b.upper_;
  }

 private:
  std::shared_ptr<const Charset> upper_;
  std::shared_ptr<const Charset> lower_;
};

#if !defined(GLYPHMILL_ROM_AT_RUNTIME)
// The bytes of characters.901225-01.bin that the program carries, built in
// from the ROM file when the program was built.
const CharsetRom& C64charset();
#endif

}  // namespace glyphmill

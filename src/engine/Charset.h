#pragma once
// The glyph repertoire of one character set: the 256 glyphs of the upper or
// the lower set of the character ROM, each also as a 64-bit mask, with the
// pixels it sets, and the character search of the screen model (fewest
// differing pixels, with the ROM's own tie rule). A value of its own, apart
// from the screen that uses it; immutable once made.

#include <array>
#include <cstdint>

#include "engine/CharacterRom.h"

namespace glyphmill {

// The two sets of the ROM, and what the VIC-II's $D018 register holds to show
// each with the screen at $0400: 20 for the upper set, 22 for the lower.
enum class CharacterSet { Upper, Lower };

constexpr std::uint8_t D018Value(CharacterSet set) {
  return set == CharacterSet::Upper ? 20 : 22;
}

// One byte per pixel row from the top; bit 7 is the leftmost pixel and a set
// bit marks a foreground pixel. Glyphs have the same form.
using CellBitmap = std::array<std::uint8_t, 8>;

// A screen code 0-255: the character a cell shows.
struct ScreenCode {
  std::uint8_t value = 0;

  constexpr ScreenCode() = default;
  constexpr explicit ScreenCode(int code) : value(static_cast<std::uint8_t>(code)) {}
  constexpr operator int() const { return value; }  // NOLINT: it indexes the glyphs
};

class Charset {
 public:
  Charset(const CharsetRom& rom, CharacterSet set);

  // The set of the ROM the program carries, made once.
  static const Charset& Of(CharacterSet set);

  CharacterSet Set() const { return set_; }
  const CellBitmap& Glyph(int code) const { return rows_[static_cast<std::size_t>(code)]; }

  // The character search: fewest differing pixels; among equals the highest
  // code with an identical row, else the lowest code; 32 when nothing is
  // closer than the start distance of 64.
  ScreenCode FindCharacter(const CellBitmap& bitmap) const;

 private:
  CharacterSet set_;
  std::array<CellBitmap, 256> rows_{};
  std::array<std::uint64_t, 256> masks_{};  // row k of the glyph in byte k
};

}  // namespace glyphmill

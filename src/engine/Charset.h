#pragma once
// The glyphs of one character set: the 256 glyphs of the upper or the lower
// set of the character ROM, each with its rows, as a 64-bit mask and with
// the pixels it sets; which of them a cell may take (all, or the ones an
// artist chose and the space); and the character search of the screen model
// (fewest differing pixels, with the ROM's own tie rule). A value of its
// own, apart from the screen that uses it; immutable once made.

#include <array>
#include <bitset>
#include <cstdint>
#include <utility>
#include <vector>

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

// Screen codes chosen from a set: bit c stands for code c.
using GlyphMask = std::bitset<256>;

inline constexpr int kSpaceCode = 32;

inline GlyphMask AllGlyphs() {
  return ~GlyphMask();
}

// The mask with the space added: a screen always has it for its empty cells.
inline GlyphMask WithSpace(GlyphMask mask) {
  return mask.set(kSpaceCode);
}

class Charset {
 public:
  // Every glyph of the set allowed.
  Charset(const CharsetRom& rom, CharacterSet set);

  // The same glyphs, of which a cell may take only those of `allowed` and
  // the space.
  Charset Allowing(const GlyphMask& allowed) const;

  CharacterSet Set() const { return set_; }
  const CellBitmap& Glyph(int code) const { return rows_[static_cast<std::size_t>(code)]; }
  // Whether the glyph sets a pixel (0-63, row by row from the top left).
  bool Sets(int code, int pixel) const { return (Glyph(code)[pixel / 8] >> (7 - pixel % 8)) & 1; }
  // How many pixels each glyph sets.
  const std::array<std::int32_t, 256>& Counts() const { return counts_; }

  bool Allowed(int code) const { return allowed_[static_cast<std::size_t>(code)]; }
  bool Restricted() const { return restricted_; }  // some glyphs are left out

  // In the C64's sets almost every code from 128 on is the reverse of the
  // code 128 below it: sums over a glyph's pixels are the cell's total less
  // its partner's. The codes to add up, and each reverse with its partner.
  const std::vector<int>& Summed() const { return summed_; }
  const std::vector<std::pair<int, int>>& Reversed() const { return reversed_; }

  // The character search: fewest differing pixels; among equals the highest
  // code with an identical row, else the lowest code; 32 when nothing is
  // closer than the start distance of 64. It looks at every glyph.
  ScreenCode FindCharacter(const CellBitmap& bitmap) const;

 private:
  CharacterSet set_;
  std::array<CellBitmap, 256> rows_{};
  std::array<std::uint64_t, 256> masks_{};  // row k of the glyph in byte k
  std::array<std::int32_t, 256> counts_{};
  std::vector<int> summed_;
  std::vector<std::pair<int, int>> reversed_;
  std::array<bool, 256> allowed_{};
  bool restricted_ = false;
};

}  // namespace glyphmill

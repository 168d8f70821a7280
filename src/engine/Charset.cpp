/*
 * Unpacks one half of the ROM into rows, 64-bit masks and pixel counts, and matches bitmaps
 * against the masks. The constructor also separates codes whose pixels must be summed from those
 * derivable from a partner. Allowing changes only the marks of permitted codes, which
 * FindCharacter does not consult.
 */
#include "engine/Charset.h"

#include <algorithm>
#include <bit>

namespace glyphmill {
namespace {

std::uint64_t PackRows(const CellBitmap& rows) {
  std::uint64_t mask = 0;
  for (int k = 0; k < 8; ++k) {
    mask |= static_cast<std::uint64_t>(rows[static_cast<std::size_t>(k)]) << (8 * k);
  }
  return mask;
}

// True when at least one of the eight bytes is zero, that is when at least one
// pixel row of the two compared bitmaps is identical.
constexpr bool HasZeroByte(std::uint64_t x) {
  // Subtracting 1 from a zero byte sets its high bit, and ~x rules out bytes that had it already.
  // A borrow can also mark a 0x01 byte above a zero one, but never without a zero byte, so the yes
  // or no answer is exact.
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  return ((x - kOnes) & ~x & kHighs) != 0;
}

}  // namespace

Charset::Charset(const CharsetRom& rom, CharacterSet set) : set_(set) {
  const std::size_t first = set == CharacterSet::Upper ? 0 : 256;
  for (std::size_t code = 0; code < 256; ++code) {
    CellBitmap& rows = rows_[code];
    for (std::size_t k = 0; k < 8; ++k) {
      rows[k] = rom[(first + code) * 8 + k];
    }
    masks_[code] = PackRows(rows);
    counts_[code] = std::popcount(masks_[code]);
  }
  for (std::size_t code = 0; code < 256; ++code) {
    const CellBitmap& rows = rows_[code];
    const bool reverse =
        code >= 128 && std::equal(rows.begin(), rows.end(), rows_[code - 128].begin(),
                                  [](std::uint8_t a, std::uint8_t b) {
                                    // ~b is an int: for 0x0F it is -16, and only the cast yields
                                    // the 0xF0 that can equal a.
                                    return a == static_cast<std::uint8_t>(~b);
                                  });
    if (reverse) {
      // The partner is below 128 and so always in summed_; no reverse depends on another reverse.
      reversed_.push_back({static_cast<int>(code), static_cast<int>(code - 128)});
    } else {
      summed_.push_back(static_cast<int>(code));
    }
  }
  allowed_.fill(true);
}

Charset Charset::Allowing(const GlyphMask& allowed) const {
  Charset chosen = *this;
  const GlyphMask withSpace = WithSpace(allowed);
  chosen.restricted_ = false;
  for (std::size_t code = 0; code < 256; ++code) {
    chosen.allowed_[code] = withSpace.test(code);
    chosen.restricted_ = chosen.restricted_ || !chosen.allowed_[code];
  }
  return chosen;
}

CharacterRom::CharacterRom(const CharsetRom& bytes)
    : upper_(std::make_shared<const Charset>(bytes, CharacterSet::Upper)),
      lower_(std::make_shared<const Charset>(bytes, CharacterSet::Lower)) {}

const Charset& CharacterRom::Glyphs(CharacterSet set) const {
  return set == CharacterSet::Upper ? *upper_ : *lower_;
}

ScreenCode Charset::FindCharacter(const CellBitmap& bitmap) const {
  const std::uint64_t cell = PackRows(bitmap);
  int bestDistance = 64;
  int bestCode = 32;
  for (int code = 0; code < 256; ++code) {
    const std::uint64_t difference = cell ^ masks_[static_cast<std::size_t>(code)];
    const int distance = std::popcount(difference);
    // A smaller distance takes the lead; an equal one (also right after
    // taking the lead) keeps it only with at least one identical row.
    const bool closer = distance < bestDistance;
    // With code 5 leading at distance 10, code 70 at 10 with an identical row takes over, while
    // code 90 at 10 without one does not. At distance 64 no row is identical, so the starting code
    // 32 stays.
    const bool tieWithIdenticalRow = distance == bestDistance && HasZeroByte(difference);
    bestCode = closer || tieWithIdenticalRow ? code : bestCode;
    bestDistance = closer ? distance : bestDistance;
  }
  return ScreenCode(bestCode);
}

}  // namespace glyphmill

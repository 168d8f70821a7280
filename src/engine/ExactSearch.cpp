#include "engine/ExactSearch.h"

#include <algorithm>
#include <bit>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace glyphmill::best_match {
namespace {

// Four 32-bit integers added lane by lane: one point (and a spare lane).
#if defined(__SSE2__)
struct Lanes {
  __m128i v;
  static Lanes Zero() { return {_mm_setzero_si128()}; }
  static Lanes Of(std::int32_t a, std::int32_t b, std::int32_t c) {
    return {_mm_setr_epi32(a, b, c, 0)};
  }
  void Store(std::int32_t* out) const { _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v); }
  friend Lanes operator+(Lanes x, Lanes y) { return {_mm_add_epi32(x.v, y.v)}; }
};
#else
struct Lanes {
  std::int32_t v[4];
  static Lanes Zero() { return {{0, 0, 0, 0}}; }
  static Lanes Of(std::int32_t a, std::int32_t b, std::int32_t c) { return {{a, b, c, 0}}; }
  void Store(std::int32_t* out) const { std::copy(v, v + 4, out); }
  friend Lanes operator+(Lanes x, Lanes y) {
    return {{x.v[0] + y.v[0], x.v[1] + y.v[1], x.v[2] + y.v[2], x.v[3] + y.v[3]}};
  }
};
#endif

}  // namespace

void ExactSearch::Load(const std::array<Point, 64>& points) {
  std::int32_t squares = 0;
  std::int32_t total[3] = {0, 0, 0};
  for (const Point& p : points) {
    squares += p.c[0] * p.c[0] + p.c[1] * p.c[1] + p.c[2] * p.c[2];
    for (int k = 0; k < 3; ++k) {
      total[k] += p.c[k];
    }
  }
  // The totals must be complete here, because reversed glyphs are derived from them.
  SumGlyphPoints(points, total);
  for (int c = 0; c < kColourCount; ++c) {
    const Point& y = palette_.point[c];
    // A colour's penalty counts like its distance to every pixel it shows.
    all_[c] = squares - 2 * (y.c[0] * total[0] + y.c[1] * total[1] + y.c[2] * total[2]) +
              64 * (palette_.length[c] + penalty_[c]);
    const std::int32_t length = palette_.length[c] + penalty_[c];
    auto& row = set_[c];
    for (int g = 0; g < 256; ++g) {
      // This is the expanded square (p - y)² = p² - 2py + y² over the glyph's set pixels, with p²
      // left out. It cancels once Choose subtracts the background's entry from the foreground's:
      // for p = 5, foreground 4 and background 1, -24 - (-9) = -15, the same as 1 - 16.
      row[g] = glyphs_.Counts()[g] * length -
               2 * (y.c[0] * sum_[0][g] + y.c[1] * sum_[1][g] + y.c[2] * sum_[2][g]);
    }
  }
  // The best foreground of each glyph, the lower number on equal terms.
  best_ = set_[0];
  bestColour_.fill(0);
  for (int c = 1; c < kColourCount; ++c) {
    for (int g = 0; g < 256; ++g) {
      const bool lower = set_[c][g] < best_[g];
      best_[g] = lower ? set_[c][g] : best_[g];
      bestColour_[g] = lower ? static_cast<std::uint8_t>(c) : bestColour_[g];
    }
  }
  if (glyphs_.Restricted()) {
    // This has to follow the loops above, as it reads the space's finished best error and replaces
    // those of the glyphs left out.
    ShutOut();
  }
}

// A glyph left out gets a best error above the space's over every
// background (the space is always allowed), so no search takes it, at no
// cost to the search itself.
void ExactSearch::ShutOut() {
  std::int32_t spaceLow = set_[0][kSpaceCode];
  for (int c = 1; c < kColourCount; ++c) {
    spaceLow = std::min(spaceLow, set_[c][kSpaceCode]);
  }
  const std::int32_t spaceReach = best_[kSpaceCode] - spaceLow;
  for (int g = 0; g < 256; ++g) {
    if (glyphs_.Allowed(g)) {
      continue;
    }
    std::int32_t high = set_[0][g];
    for (int c = 1; c < kColourCount; ++c) {
      high = std::max(high, set_[c][g]);
    }
    // No background's entry for this glyph exceeds high, so the difference Choose forms is at
    // least spaceReach + 1, while the space's own difference is at most spaceReach.
    best_[g] = high + spaceReach + 1;
  }
}

CellChoice ExactSearch::Choose(int background) const {
  const auto& under = set_[background];
  std::int32_t least = std::numeric_limits<std::int32_t>::max();
  for (int g = 0; g < 256; ++g) {
    // The whole cell is first taken as background, which is all_; this difference is the change
    // when the glyph's set pixels switch to its best foreground.
    least = std::min(least, best_[g] - under[g]);
  }
  CellChoice choice{least + all_[background], 255, 255};
  for (int g = 0; g < 256; ++g) {
    // Among equal errors the lowest foreground number wins, then the lowest code, since a later
    // glyph needs a strictly smaller colour. The starting value 255 lies above every colour
    // number, so the first match is taken.
    if (best_[g] - under[g] == least && bestColour_[g] < choice.foreground) {
      choice.foreground = bestColour_[g];
      choice.code = static_cast<std::uint8_t>(g);
    }
  }
  return choice;
}

void ExactSearch::SumGlyphPoints(const std::array<Point, 64>& points,
                                 const std::int32_t (&total)[3]) {
  // The sums of every pattern of four pixels, for the left and the right
  // half of each row (4 KB, where tables of whole rows took 32 KB to fill
  // for every cell): each is one addition to a sum of one pixel fewer.
  std::array<std::array<Lanes, 16>, 16> halves;
  for (int h = 0; h < 16; ++h) {
    auto& table = halves[static_cast<std::size_t>(h)];
    table[0] = Lanes::Zero();
    const int first = (h / 2) * 8 + (h % 2) * 4;
    for (int nibble = 1; nibble < 16; ++nibble) {
      const int bit = std::countr_zero(static_cast<unsigned>(nibble));
      const Point& p = points[static_cast<std::size_t>(first + 3 - bit)];
      table[static_cast<std::size_t>(nibble)] =
          table[static_cast<std::size_t>(nibble & (nibble - 1))] +
          Lanes::Of(p.c[0], p.c[1], p.c[2]);
    }
  }
  // Then each glyph's rows as sixteen lookups, in two chains that do not
  // wait on each other.
  for (const int g : glyphs_.Summed()) {
    const CellBitmap& rows = glyphs_.Glyph(g);
    Lanes even = Lanes::Zero();
    Lanes odd = Lanes::Zero();
    for (std::size_t r = 0; r < 8; r += 2) {
      even = even + (halves[2 * r][rows[r] >> 4] + halves[2 * r + 1][rows[r] & 15]);
      odd = odd + (halves[2 * r + 2][rows[r + 1] >> 4] + halves[2 * r + 3][rows[r + 1] & 15]);
    }
    std::int32_t lanes[4];
    (even + odd).Store(lanes);
    for (int k = 0; k < 3; ++k) {
      sum_[k][g] = lanes[k];
    }
  }
  for (const auto& [g, partner] : glyphs_.Reversed()) {
    for (int k = 0; k < 3; ++k) {
      sum_[k][g] = total[k] - sum_[k][partner];
    }
  }
}

}  // namespace glyphmill::best_match

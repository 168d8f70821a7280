#pragma once
// The search for one cell. With x_p the cell's points and y_c the palette's,
// the error of glyph g in colour f over background b is
//   E(b, f, g) = sum over clear pixels D(p, b) + sum over set pixels D(p, f)
//              = A_b + P_f(g) - P_b(g)
// where A_b = sum over all 64 pixels D(p, b) and
//   P_c(g) = N(g) |y_c|^2 - 2 y_c . X(g),
// N(g) the glyph's set pixels and X(g) the sum of their points. So the cell
// costs one X(g) per glyph (from per-row tables), one P per colour and
// glyph, and then little per background.

#include <array>
#include <cstdint>

#include "engine/BestMatchSearch.h"

namespace glyphmill::best_match {

class ExactSearch : public CellSearch {
 public:
  ExactSearch(const Charset& glyphs, const PaletteSpace& palette)
      : glyphs_(glyphs), palette_(palette) {}

  void Load(const std::array<Point, 64>& points) override;
  void SetPenalty(const std::array<std::int32_t, kColourCount>& penalty) override {
    penalty_ = penalty;
  }
  std::int64_t ErrorOf(int background, int foreground, int code) const override {
    return all_[background] + set_[foreground][code] - set_[background][code];
  }
  CellChoice Choose(int background) const override;

 protected:
  // X(g) for every glyph: per half row a table of the sums of every
  // pattern of its four pixels, built one bit at a time, then sixteen
  // lookups per glyph.
  void SumGlyphPoints(const std::array<Point, 64>& points, const std::int32_t (&total)[3]);
  void ShutOut();

  const Charset& glyphs_;
  const PaletteSpace& palette_;
  std::array<std::array<std::int32_t, 256>, 3> sum_{};  // X(g)
  // Written in full by every Load(), so left unset until then: a search is
  // made for each thread just before the threads start, and clearing 20 KB
  // for each would be work the threads wait for.
  std::array<std::array<std::int32_t, 256>, kColourCount> set_;  // P_c(g)
  std::array<std::int32_t, 256> best_;                           // min over c of P_c(g)
  std::array<std::uint8_t, 256> bestColour_;                     // its colour
  std::array<std::int32_t, kColourCount> all_{};                 // A_b
  std::array<std::int32_t, kColourCount> penalty_{};             // per pixel of each colour
};

}  // namespace glyphmill::best_match

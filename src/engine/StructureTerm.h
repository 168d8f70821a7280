#pragma once
// The structure term of the Structure metric: how far a cell's rendering
// strays from the picture's structure, as the block SSIM of the lightness
// over the 8 x 8 cell (Wang et al.'s SSIM with the cell as its one uniform
// window, constants (0.01)^2 and (0.03)^2 for lightness 0..1):
//   term = K (1 - SSIM),  K = StructureWeights::structure x 64 pixels x 1024^2,
// in the search's units (Oklab coordinates in steps of 1/1024, squared).
// A cell's rendering has two lightnesses, so its SSIM follows from the
// glyph's set pixels and the sum of the picture's lightness over them.

#include <array>
#include <cmath>
#include <cstdint>

namespace glyphmill {

// How much structure counts beside the per-pixel error, per pixel, in
// Oklab units 0..1 squared; and how much the colour a cell shows from a
// distance (its pixels' mean in linear light, in Oklab) counts against the
// picture's, per pixel of the squared distance (0: not at all). The best
// match's cells take the structure alone; Refine, which also looks across
// the cells, takes both, as measured (bench/measure-quality.sh).
struct StructureWeights {
  double structure = 0.01;
  double seen = 0;  // per pixel of the squared distance

  double Scale() const { return structure * 64.0 * 1024.0 * 1024.0; }
  friend bool operator==(const StructureWeights&, const StructureWeights&) = default;
};

// The picture's lightness in one cell, from its 64 Oklab L coordinates
// (in steps of 1/1024).
class CellLightness {
 public:
  CellLightness(std::int64_t sum, std::int64_t squares, double scale)
      : mean_(static_cast<double>(sum) / (64.0 * 1024.0)),
        variance_(static_cast<double>(64 * squares - sum * sum) / (4096.0 * 1024.0 * 1024.0)),
        scale_(scale) {}

  // The term of a rendering: `set` pixels of lightness `foreground` where
  // the picture's lightness sums to `setSum`, the rest `background`.
  std::int64_t Term(std::int32_t background, std::int32_t foreground, int set,
                    std::int64_t setSum) const {
    const double b = background / 1024.0;
    const double d = (foreground - background) / 1024.0;
    const double mean = b + set * d / 64.0;
    const double variance = set * (64 - set) / 4096.0 * d * d;
    const double covariance = d * Spread(set, setSum);
    const double ssim = ((2 * mean_ * mean + kC1) * (2 * covariance + kC2)) /
                        ((mean_ * mean_ + mean * mean + kC1) * (variance_ + variance + kC2));
    // Halves away from zero, as llround, without the library call.
    const double term = scale_ * (1.0 - ssim);
    return static_cast<std::int64_t>(term < 0 ? term - 0.5 : term + 0.5);
  }

  // No pair of lightnesses gives a glyph a smaller term than LeastTerms
  // says: the SSIM's contrast-structure factor at its best over every
  // difference d of the two lightnesses, (C2 + sqrt(C2^2 + 4 t^2 A / v)) / 2A
  // with t the spread, v the glyph's own variance per unit d^2 and
  // A = variance + C2, bounds the SSIM (its luminance factor is at most 1).
  // Two units less, against rounding. For all 256 glyphs at once, from their
  // set pixels and the picture's lightness summed over them.
  void LeastTerms(const std::array<std::int32_t, 256>& set,
                  const std::array<std::int32_t, 256>& setSum,
                  std::array<std::int32_t, 256>& least) const;

 private:
  static constexpr double kC1 = 0.01 * 0.01;
  static constexpr double kC2 = 0.03 * 0.03;

  // The covariance of the picture with the glyph's mask, per unit d.
  double Spread(int set, std::int64_t setSum) const {
    return (static_cast<double>(setSum) / 1024.0 - set * mean_) / 64.0;
  }

  double mean_;
  double variance_;
  double scale_;  // K
};

}  // namespace glyphmill

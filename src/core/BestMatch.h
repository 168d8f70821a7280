#pragma once
// The best-match conversion: for every cell the foreground colour and glyph
// whose rendered 8 x 8 cell is closest to the full-colour picture, summed
// over the cell's pixels, over one background colour for the whole screen.
// It fills the same screen model as Convert, so every writer works with it.

#include <cstdint>
#include <optional>

#include "core/C64petsciiimage.h"
#include "core/ColourReduction.h"

namespace glyphmill {

// How the difference between a pixel and a palette colour is measured.
enum class Metric {
  // Squared distance in Oklab, the coordinates taken in steps of 1/1024.
  Oklab,
  // Squared distance of the sRGB components 0-255.
  Rgb,
  // Oklab, measured after a small blur that stands for the eye, so that a
  // glyph's texture counts as the shade it shows from a distance.
  Perceptual,
};

struct BestMatchOptions {
  Metric metric = Metric::Oklab;
  // nullopt: the colour whose best screen has the least total error.
  std::optional<int> background;
  // Floyd-Steinberg: each cell's residual (picture minus the chosen cell)
  // is spread over the pixels not yet converted.
  bool dither = false;
  // Worker threads; 0 takes as many as the machine has.
  int threads = 0;
};

struct BestMatchResult {
  int background = 0;
  // The summed per-pixel error of the screen against the picture it matched.
  std::int64_t error = 0;
  // Pixels of each colour in the rendered screen.
  ColourCounts counts{};
};

// Clears the model, sets its background and fills all 1000 cells, matching
// against the model's selected character set. Ties go to the lower
// foreground number, then the lower screen code, then (when the background
// is chosen) the lower background number.
BestMatchResult BestMatch(const Picture& picture, const Palette& palette,
                          const BestMatchOptions& options, C64PetsciiImage& model);

// The per-pixel error the search sums: exposed so that tests can check the
// search against every combination.
class PixelError {
 public:
  PixelError(Metric metric, const Palette& palette);
  // The colour's coordinates in the metric's space.
  struct Point {
    std::int32_t c[3];
  };
  Point Of(Pixel pixel) const;
  const Point& OfColour(int colour) const { return colours_[static_cast<std::size_t>(colour)]; }
  std::int32_t Between(const Point& a, const Point& b) const;

 private:
  Metric metric_;
  std::array<Point, kColourCount> colours_{};
};

}  // namespace glyphmill

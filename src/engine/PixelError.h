#pragma once
// How the best match measures the difference between a pixel and a palette
// colour: each colour becomes a point in the metric's space, and the error is
// the squared distance between points.

#include <array>
#include <cstdint>
#include <span>

#include "engine/Colour.h"

namespace glyphmill {

enum class Metric {
  // Squared distance in Oklab, the coordinates taken in steps of 1/1024.
  Oklab,
  // Squared distance of the sRGB components 0-255.
  Rgb,
  // Oklab, measured after a small blur that stands for the eye, so that a
  // glyph's texture counts as the shade it shows from a distance.
  Perceptual,
  // Oklab, plus for each cell a term for how far the rendering strays from
  // the picture's structure (the block SSIM of the lightness): edges, eyes
  // and outlines are kept where a flat patch of the right average would do
  // for the plain error.
  Structure,
};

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
  // Of() of every pixel (its top byte aside), many at once.
  void OfAll(std::span<const Pixel> pixels, std::span<Point> points) const;
  const Point& OfColour(int colour) const { return colours_[static_cast<std::size_t>(colour)]; }
  std::int32_t Between(const Point& a, const Point& b) const;

 private:
  Metric metric_;
  std::array<Point, kColourCount> colours_{};
};

}  // namespace glyphmill

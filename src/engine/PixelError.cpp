#include "engine/PixelError.h"

#include <cmath>
#include <vector>

#include "engine/ColourSpace.h"

namespace glyphmill {
namespace {

// Oklab coordinates are kept in integer steps of 1/1024: far finer than any
// visible difference, and exact to sum, so the search can reorder its sums
// freely and still find exactly what adding up every pixel finds.
constexpr double kOklabScale = 1024.0;

std::int32_t Step(double v) {
  return static_cast<std::int32_t>(std::floor(v * kOklabScale + 0.5));
}

}  // namespace

PixelError::PixelError(Metric metric, const Palette& palette) : metric_(metric) {
  for (int c = 0; c < kColourCount; ++c) {
    colours_[static_cast<std::size_t>(c)] = Of(SwapRedBlue(palette[c]).value & 0x00FFFFFFu);
  }
}

PixelError::Point PixelError::Of(Pixel pixel) const {
  if (metric_ == Metric::Rgb) {
    return {{Red(pixel), Green(pixel), Blue(pixel)}};
  }
  const Oklab lab = PixelToOklab(pixel.value);
  return {{Step(lab.L), Step(lab.a), Step(lab.b)}};
}

void PixelError::OfAll(std::span<const Pixel> pixels, std::span<Point> points) const {
  if (metric_ == Metric::Rgb) {
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      points[i] = Of(pixels[i].value & 0x00FFFFFFu);
    }
    return;
  }
  std::vector<std::uint32_t> values(pixels.size());
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    values[i] = pixels[i].value & 0x00FFFFFFu;
  }
  std::vector<float> L(pixels.size()), a(pixels.size()), b(pixels.size());
  PixelsToOklab(values.data(), values.size(), L.data(), a.data(), b.data());
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    points[i] = {{Step(L[i]), Step(a[i]), Step(b[i])}};
  }
}

std::int32_t PixelError::Between(const Point& a, const Point& b) const {
  std::int32_t sum = 0;
  for (int k = 0; k < 3; ++k) {
    const std::int32_t d = a.c[k] - b.c[k];
    sum += d * d;
  }
  return sum;
}

}  // namespace glyphmill

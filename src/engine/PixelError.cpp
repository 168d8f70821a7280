/*
 * Turns pixels and palette colours into integer points whose squared distance is the matching
 * error. Under Rgb a point is the three components; every other metric gets Oklab steps here, so
 * Perceptual and Structure differ from Oklab only outside this class. The palette's points are
 * made once at construction, and OfAll converts whole pictures in bulk to the same kind of points
 * as Of.
 */
#include "engine/PixelError.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE4_1__)
#include <smmintrin.h>
#endif

#include "engine/ColourSpace.h"

namespace glyphmill {
namespace {

// Oklab coordinates are kept in integer steps of 1/1024: far finer than any
// visible difference, and exact to sum, so the search can reorder its sums
// freely and still find exactly what adding up every pixel finds.
constexpr double kOklabScale = 1024.0;

// Rounds halves upwards for negative values too: -2.5 steps become -2. Steps() does the same, so
// both its loops agree.
std::int32_t Step(double v) {
  return static_cast<std::int32_t>(std::floor(v * kOklabScale + 0.5));
}

// Step() of `count` values.
void Steps(const float* values, std::size_t count, std::int32_t* steps) {
  std::size_t i = 0;
#if defined(__SSE4_1__)
  // Widened to double as Step() does; in float the sum could round differently and give another
  // step.
  const __m128d scale = _mm_set1_pd(kOklabScale);
  const __m128d half = _mm_set1_pd(0.5);
  const auto two = [&](__m128 pair) {
    return _mm_cvttpd_epi32(_mm_floor_pd(_mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(pair), scale), half)));
  };
  for (; i + 4 <= count; i += 4) {
    const __m128 four = _mm_loadu_ps(values + i);
    const __m128i low = two(four);
    const __m128i high = two(_mm_movehl_ps(four, four));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(steps + i), _mm_unpacklo_epi64(low, high));
  }
#endif
  // Takes the up to three values left over, or all of them without SSE4.1.
  for (; i < count; ++i) {
    steps[i] = Step(values[i]);
  }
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

// `points` needs room for at least as many entries as `pixels`; the sizes aren't compared.
void PixelError::OfAll(std::span<const Pixel> pixels, std::span<Point> points) const {
  if (metric_ == Metric::Rgb) {
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      points[i] = Of(pixels[i].value & 0x00FFFFFFu);
    }
    return;
  }
  // In pieces that stay in the first-level cache.
  constexpr std::size_t kPiece = 256;
  for (std::size_t from = 0; from < pixels.size(); from += kPiece) {
    // The last piece may be short: 600 pixels go as 256, 256 and 88.
    const std::size_t count = std::min(kPiece, pixels.size() - from);
    std::uint32_t values[kPiece];
    for (std::size_t i = 0; i < count; ++i) {
      values[i] = pixels[from + i].value & 0x00FFFFFFu;
    }
    float lab[3][kPiece];
    PixelsToOklab(values, count, lab[0], lab[1], lab[2]);
    std::int32_t steps[3][kPiece];
    for (int k = 0; k < 3; ++k) {
      Steps(lab[k], count, steps[k]);
    }
    for (std::size_t i = 0; i < count; ++i) {
      points[from + i] = {{steps[0][i], steps[1][i], steps[2][i]}};
    }
  }
}

// Fits 32 bits with ease: black against white under Rgb is 3 x 255 x 255 = 195,075.
std::int32_t PixelError::Between(const Point& a, const Point& b) const {
  std::int32_t sum = 0;
  for (int k = 0; k < 3; ++k) {
    const std::int32_t d = a.c[k] - b.c[k];
    sum += d * d;
  }
  return sum;
}

}  // namespace glyphmill

#include "engine/ColourSpace.h"

#include <algorithm>
#include <bit>
#include <cmath>

#if defined(__SSE4_1__)
#include <smmintrin.h>
#endif

namespace glyphmill {
namespace {

double Decode(double encoded) {
  return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

struct SrgbTables {
  std::array<double, 256> linear{};
  // Where rounding in sRGB steps from k to k + 1, in linear light.
  std::array<double, 255> steps{};
  // For each 1/kBuckets of linear light, how many steps lie at or below
  // its start: a value's search starts there and moves on by the few steps
  // that share its bucket (several only near black, where they are dense),
  // instead of a binary search over all of them.
  static constexpr int kBuckets = 4096;
  std::array<std::uint8_t, kBuckets> below{};

  SrgbTables() {
    for (int v = 0; v < 256; ++v) {
      linear[v] = Decode(v / 255.0);
    }
    for (int k = 0; k < 255; ++k) {
      steps[k] = Decode((k + 0.5) / 255.0);
    }
    for (int i = 0; i < kBuckets; ++i) {
      below[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(
          std::upper_bound(steps.begin(), steps.end(), static_cast<double>(i) / kBuckets) -
          steps.begin());
    }
  }
};

const SrgbTables& Tables() {
  static const SrgbTables tables;
  return tables;
}

}  // namespace

double SrgbToLinear(int value) {
  return Tables().linear[static_cast<std::size_t>(std::clamp(value, 0, 255))];
}

int LinearToSrgb(double linear) {
  if (linear < 0.0) {
    return 0;
  }
  if (!(linear < 1.0)) {
    return 255;  // above every step (and for NaN, as a search of the steps gives)
  }
  const SrgbTables& tables = Tables();
  int k = tables.below[static_cast<std::size_t>(linear * SrgbTables::kBuckets)];
  while (k < 255 && tables.steps[static_cast<std::size_t>(k)] <= linear) {
    ++k;
  }
  return k;
}

namespace {

// The cube root of a value 0-1 in single precision: a first guess from the
// exponent bits, then two Newton steps (relative error below 1e-6, far under
// the 1/1024 steps the best match works in), several times faster than
// std::cbrt and the same on every machine.
float CubeRoot(float x) {
  if (x <= 0.0f) {
    return 0.0f;
  }
  float y = std::bit_cast<float>(std::bit_cast<std::uint32_t>(x) / 3 + 0x2A514067u);
  y = (2.0f * y + x / (y * y)) * (1.0f / 3.0f);
  y = (2.0f * y + x / (y * y)) * (1.0f / 3.0f);
  return (2.0f * y + x / (y * y)) * (1.0f / 3.0f);
}

// Ottosson's matrices: linear sRGB to the cone responses, and their cube
// roots to Oklab.
constexpr float kToCones[3][3] = {{0.4122214708f, 0.5363325363f, 0.0514459929f},
                                  {0.2119034982f, 0.6806995451f, 0.1073969566f},
                                  {0.0883024619f, 0.2817188376f, 0.6299787005f}};
constexpr float kToOklab[3][3] = {{0.2104542553f, 0.7936177850f, -0.0040720468f},
                                  {1.9779984951f, -2.4285922050f, 0.4505937099f},
                                  {0.0259040371f, 0.7827717662f, -0.8086757660f}};

// One row of a matrix times (x, y, z), in the order written: the first two
// products added, then the third (added or, for a negative entry, taken
// away, which gives the same value).
float Row(const float (&m)[3], float x, float y, float z) {
  return m[0] * x + m[1] * y + m[2] * z;
}

#if defined(__SSE4_1__)
// CubeRoot of four values at once, step for step.
__m128 CubeRoot4(__m128 x) {
  // The bits divided by three: the high half of the bits times 2^33 / 3.
  const __m128i bits = _mm_castps_si128(x);
  const __m128i third = _mm_set1_epi32(static_cast<int>(0xAAAAAAABu));
  const __m128i even = _mm_srli_epi64(_mm_mul_epu32(bits, third), 33);
  const __m128i odd = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(bits, 32), third), 33);
  const __m128i divided = _mm_blend_epi16(even, _mm_slli_epi64(odd, 32), 0xCC);
  __m128 y = _mm_castsi128_ps(_mm_add_epi32(divided, _mm_set1_epi32(0x2A514067)));
  const __m128 two = _mm_set1_ps(2.0f);
  const __m128 oneThird = _mm_set1_ps(1.0f / 3.0f);
  for (int step = 0; step < 3; ++step) {
    y = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(two, y), _mm_div_ps(x, _mm_mul_ps(y, y))), oneThird);
  }
  return _mm_and_ps(y, _mm_cmpgt_ps(x, _mm_setzero_ps()));  // 0 for 0 and below
}

__m128 Row4(const float (&m)[3], __m128 x, __m128 y, __m128 z) {
  return _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(m[0]), x), _mm_mul_ps(_mm_set1_ps(m[1]), y)),
                    _mm_mul_ps(_mm_set1_ps(m[2]), z));
}
#endif

// The linear light of the 256 sRGB components, in single precision as the
// Oklab conversion takes them.
const std::array<float, 256>& LinearFloats() {
  static const std::array<float, 256> linear = [] {
    std::array<float, 256> table{};
    for (int v = 0; v < 256; ++v) {
      table[static_cast<std::size_t>(v)] = static_cast<float>(SrgbToLinear(v));
    }
    return table;
  }();
  return linear;
}

}  // namespace

Oklab LinearToOklab(double red, double green, double blue) {
  const float r = static_cast<float>(red);
  const float g = static_cast<float>(green);
  const float b = static_cast<float>(blue);
  const float l = CubeRoot(Row(kToCones[0], r, g, b));
  const float m = CubeRoot(Row(kToCones[1], r, g, b));
  const float s = CubeRoot(Row(kToCones[2], r, g, b));
  return {Row(kToOklab[0], l, m, s), Row(kToOklab[1], l, m, s), Row(kToOklab[2], l, m, s)};
}

void PixelsToOklab(const std::uint32_t* pixels, std::size_t count, float* L, float* a, float* b) {
  const std::array<float, 256>& linear = LinearFloats();
  std::size_t i = 0;
#if defined(__SSE4_1__)
  for (; i + 4 <= count; i += 4) {
    alignas(16) float rgb[3][4];
    for (std::size_t k = 0; k < 4; ++k) {
      rgb[0][k] = linear[(pixels[i + k] >> 16) & 0xFF];
      rgb[1][k] = linear[(pixels[i + k] >> 8) & 0xFF];
      rgb[2][k] = linear[pixels[i + k] & 0xFF];
    }
    const __m128 r = _mm_load_ps(rgb[0]);
    const __m128 g = _mm_load_ps(rgb[1]);
    const __m128 bl = _mm_load_ps(rgb[2]);
    const __m128 l = CubeRoot4(Row4(kToCones[0], r, g, bl));
    const __m128 m = CubeRoot4(Row4(kToCones[1], r, g, bl));
    const __m128 s = CubeRoot4(Row4(kToCones[2], r, g, bl));
    _mm_storeu_ps(L + i, Row4(kToOklab[0], l, m, s));
    _mm_storeu_ps(a + i, Row4(kToOklab[1], l, m, s));
    _mm_storeu_ps(b + i, Row4(kToOklab[2], l, m, s));
  }
#endif
  for (; i < count; ++i) {
    const std::uint32_t p = pixels[i];
    const float r = linear[(p >> 16) & 0xFF];
    const float g = linear[(p >> 8) & 0xFF];
    const float bl = linear[p & 0xFF];
    const float l = CubeRoot(Row(kToCones[0], r, g, bl));
    const float m = CubeRoot(Row(kToCones[1], r, g, bl));
    const float s = CubeRoot(Row(kToCones[2], r, g, bl));
    L[i] = Row(kToOklab[0], l, m, s);
    a[i] = Row(kToOklab[1], l, m, s);
    b[i] = Row(kToOklab[2], l, m, s);
  }
}

Oklab PixelToOklab(std::uint32_t pixel) {
  return LinearToOklab(SrgbToLinear(static_cast<int>((pixel >> 16) & 0xFF)),
                       SrgbToLinear(static_cast<int>((pixel >> 8) & 0xFF)),
                       SrgbToLinear(static_cast<int>(pixel & 0xFF)));
}

}  // namespace glyphmill

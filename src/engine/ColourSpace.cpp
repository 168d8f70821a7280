#include "engine/ColourSpace.h"

#include <algorithm>
#include <bit>
#include <cmath>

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

}  // namespace

Oklab LinearToOklab(double red, double green, double blue) {
  const float r = static_cast<float>(red);
  const float g = static_cast<float>(green);
  const float b = static_cast<float>(blue);
  const float l = CubeRoot(0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b);
  const float m = CubeRoot(0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b);
  const float s = CubeRoot(0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b);
  return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
          1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
          0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

Oklab PixelToOklab(std::uint32_t pixel) {
  return LinearToOklab(SrgbToLinear(static_cast<int>((pixel >> 16) & 0xFF)),
                       SrgbToLinear(static_cast<int>((pixel >> 8) & 0xFF)),
                       SrgbToLinear(static_cast<int>(pixel & 0xFF)));
}

}  // namespace glyphmill

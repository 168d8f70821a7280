/*
 * Paints each pixel from formulas in its coordinates, then adds noise from a generator seeded with
 * a constant, so repeated calls in one build give the same picture.
 */
#pragma once
// A real-looking 320 x 200 picture for the benchmarks: smooth gradients,
// a few hard-edged shapes and some sensor-like noise.

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/Picture.h"

namespace glyphmill::bench {

inline Picture SamplePicture() {
  Picture picture;
  std::mt19937 random(3);
  std::normal_distribution<double> noise(0.0, 6.0);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      double r = 40 + 180.0 * x / kScreenWidth;
      double g = 60 + 140.0 * y / kScreenHeight;
      double b = 120 + 100 * std::sin(x / 23.0) * std::cos(y / 17.0);
      const double dx = x - 200, dy = y - 90;
      // Green reaches 259 at the disc's top (dy -59), before channel clamps it.
      if (dx * dx + dy * dy < 60 * 60) {
        r = 230, g = 200 - dy, b = 60;
      }
      if (x > 30 && x < 120 && y > 120 && y < 180) {
        r = 20, g = 30 + x / 4.0, b = 90;
      }
      // Clamping after the noise keeps each value within its byte, so the shifts below cannot
      // spill into a neighbouring component.
      const auto channel = [&](double v) {
        return static_cast<std::uint32_t>(std::clamp(v + noise(random), 0.0, 255.0));
      };
      picture.Set(x, y, (channel(r) << 16) | (channel(g) << 8) | channel(b));
    }
  }
  return picture;
}

}  // namespace glyphmill::bench

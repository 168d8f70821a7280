#pragma once
// The best match computed the long way, for the tests to hold the search
// against: pictures to search, and every combination added up pixel by pixel.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>

#include "engine/BestMatch.h"
#include "engine/C64petsciiimage.h"
#include "engine/GlyphChoice.h"
#include "engine/PixelError.h"

namespace glyphmill::testing {

inline Picture RandomPicture(unsigned stream) {
  std::mt19937 random(stream);
  Picture picture;
  for (Pixel& p : picture.Pixels()) {
    p = random() & 0x00FFFFFFu;
  }
  return picture;
}

// Smooth shapes with noise and hard edges, like a small photograph.
inline Picture PhotoLikePicture() {
  std::mt19937 random(3);
  Picture picture;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const auto noisy = [&](int v) {
        return std::clamp(v + static_cast<int>(random() % 21) - 10, 0, 255);
      };
      int r = 40 + x * 180 / 319, g = 30 + y * 200 / 199, b = 200 - (x + y) * 150 / 519;
      if ((x - 160) * (x - 160) + (y - 100) * (y - 100) < 60 * 60) {
        r = 230, g = 200, b = 60;  // a sun
      }
      picture.Set(x, y, static_cast<Pixel>(noisy(r) << 16 | noisy(g) << 8 | noisy(b)));
    }
  }
  return picture;
}

struct Choice {
  std::int64_t error;
  int foreground;
  int code;
};

// Every foreground and allowed glyph over one background, the per-pixel errors
// added up pixel by pixel; the first least error in foreground, then code
// order wins.
inline Choice BruteForceCell(const Picture& picture, int cell, int background,
                             const PixelError& error, const C64PetsciiImage& model,
                             const GlyphMask& allowed = AllGlyphs()) {
  const int left = cell % 40 * 8, top = cell / 40 * 8;
  std::array<std::array<std::int64_t, 16>, 64> d{};
  for (int i = 0; i < 64; ++i) {
    const auto point = error.Of(picture.At(left + i % 8, top + i / 8));
    for (int c = 0; c < 16; ++c) {
      d[i][c] = error.Between(point, error.OfColour(c));
    }
  }
  Choice best{std::numeric_limits<std::int64_t>::max(), -1, -1};
  for (int f = 0; f < 16; ++f) {
    for (int code = 0; code < 256; ++code) {
      if (!allowed.test(static_cast<std::size_t>(code))) {
        continue;
      }
      const CellBitmap glyph = model.Glyph(code);
      std::int64_t sum = 0;
      for (int i = 0; i < 64; ++i) {
        const bool set = (glyph[i / 8] >> (7 - i % 8)) & 1;
        sum += d[i][set ? f : background];
      }
      if (sum < best.error) {
        best = {sum, f, code};
      }
    }
  }
  return best;
}

// The Structure metric's objective for one cell, computed the long way: the
// Oklab error added up pixel by pixel, plus 0.01 x 64 x 1024^2 times one
// minus the SSIM of the 64 rendered lightnesses against the picture's (means,
// variances and covariance summed over the pixels; C1 = 0.01^2, C2 = 0.03^2,
// lightness 0..1).
struct StructureObjective {
  std::array<PixelError::Point, 64> points;
  const PixelError& error;

  static StructureObjective OfCell(const Picture& picture, int cell, const PixelError& error) {
    StructureObjective objective{{}, error};
    const int left = cell % 40 * 8, top = cell / 40 * 8;
    for (int i = 0; i < 64; ++i) {
      objective.points[i] = error.Of(picture.At(left + i % 8, top + i / 8));
    }
    return objective;
  }

  // The least over every foreground and allowed glyph of the model's set.
  double Least(int background, const C64PetsciiImage& model,
               const GlyphMask& allowed = AllGlyphs()) const {
    double least = std::numeric_limits<double>::max();
    for (int f = 0; f < 16; ++f) {
      for (int code = 0; code < 256; ++code) {
        if (allowed.test(static_cast<std::size_t>(code))) {
          least = std::min(least, Of(background, f, model.Glyph(code)));
        }
      }
    }
    return least;
  }

  double Of(int background, int foreground, const CellBitmap& glyph) const {
    double plain = 0;
    std::array<double, 64> x{}, r{};
    for (int i = 0; i < 64; ++i) {
      const bool set = (glyph[i / 8] >> (7 - i % 8)) & 1;
      const PixelError::Point& shown = error.OfColour(set ? foreground : background);
      plain += error.Between(points[i], shown);
      x[i] = points[i].c[0] / 1024.0;
      r[i] = shown.c[0] / 1024.0;
    }
    double mx = 0, mr = 0;
    for (int i = 0; i < 64; ++i) {
      mx += x[i] / 64;
      mr += r[i] / 64;
    }
    double vx = 0, vr = 0, cov = 0;
    for (int i = 0; i < 64; ++i) {
      vx += (x[i] - mx) * (x[i] - mx) / 64;
      vr += (r[i] - mr) * (r[i] - mr) / 64;
      cov += (x[i] - mx) * (r[i] - mr) / 64;
    }
    const double c1 = 0.0001, c2 = 0.0009;
    const double ssim =
        ((2 * mx * mr + c1) * (2 * cov + c2)) / ((mx * mx + mr * mr + c1) * (vx + vr + c2));
    return plain + 0.01 * 64 * 1024 * 1024 * (1 - ssim);
  }
};

}  // namespace glyphmill::testing

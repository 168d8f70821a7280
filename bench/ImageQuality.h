#pragma once
// PSNR and SSIM of the luma of two 320 x 200 pictures, for the quality
// figures of the benchmarks.

#include <cmath>
#include <vector>

#include "engine/Picture.h"

namespace glyphmill::bench {

using Luma = std::vector<double>;

// BT.601 luma of the 8-bit components.
inline Luma LumaOf(const Picture& picture) {
  Luma luma;
  for (const Pixel p : picture.Pixels()) {
    luma.push_back(0.299 * Red(p) + 0.587 * Green(p) + 0.114 * Blue(p));
  }
  return luma;
}

inline double Psnr(const Luma& a, const Luma& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    sum += (a[i] - b[i]) * (a[i] - b[i]);
  }
  const double mse = sum / static_cast<double>(a.size());
  return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// Wang, Bovik, Sheikh and Simoncelli's SSIM with their 11 x 11 Gaussian
// window (sigma 1.5), K1 0.01, K2 0.03, averaged over the positions where
// the window lies inside the picture.
inline double Ssim(const Luma& a, const Luma& b) {
  constexpr int kRadius = 5;
  std::array<double, 2 * kRadius + 1> kernel{};
  double total = 0;
  for (int i = -kRadius; i <= kRadius; ++i) {
    kernel[static_cast<std::size_t>(i + kRadius)] = std::exp(-(i * i) / (2 * 1.5 * 1.5));
    total += kernel[static_cast<std::size_t>(i + kRadius)];
  }
  for (double& k : kernel) {
    k /= total;
  }
  const auto blur = [&](const Luma& in) {
    Luma across(in.size(), 0.0), out(in.size(), 0.0);
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = kRadius; x < kScreenWidth - kRadius; ++x) {
        double s = 0;
        for (int i = -kRadius; i <= kRadius; ++i) {
          s += kernel[static_cast<std::size_t>(i + kRadius)] * in[y * kScreenWidth + x + i];
        }
        across[y * kScreenWidth + x] = s;
      }
    }
    for (int y = kRadius; y < kScreenHeight - kRadius; ++y) {
      for (int x = kRadius; x < kScreenWidth - kRadius; ++x) {
        double s = 0;
        for (int i = -kRadius; i <= kRadius; ++i) {
          s += kernel[static_cast<std::size_t>(i + kRadius)] * across[(y + i) * kScreenWidth + x];
        }
        out[y * kScreenWidth + x] = s;
      }
    }
    return out;
  };
  Luma aa(a.size()), bb(a.size()), ab(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    aa[i] = a[i] * a[i];
    bb[i] = b[i] * b[i];
    ab[i] = a[i] * b[i];
  }
  const Luma ma = blur(a), mb = blur(b), saa = blur(aa), sbb = blur(bb), sab = blur(ab);
  const double c1 = (0.01 * 255) * (0.01 * 255), c2 = (0.03 * 255) * (0.03 * 255);
  double sum = 0;
  int count = 0;
  for (int y = kRadius; y < kScreenHeight - kRadius; ++y) {
    for (int x = kRadius; x < kScreenWidth - kRadius; ++x) {
      const int i = y * kScreenWidth + x;
      const double va = saa[i] - ma[i] * ma[i], vb = sbb[i] - mb[i] * mb[i];
      const double cov = sab[i] - ma[i] * mb[i];
      sum += ((2 * ma[i] * mb[i] + c1) * (2 * cov + c2)) /
             ((ma[i] * ma[i] + mb[i] * mb[i] + c1) * (va + vb + c2));
      ++count;
    }
  }
  return sum / count;
}

}  // namespace glyphmill::bench

#pragma once
// PSNR and SSIM of the luma of two 320 x 200 pictures, the PSNR of their
// RGB components, and the colour the eye sees of them from a distance, for
// the quality figures of the benchmarks.

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/ColourSpace.h"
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

// PSNR over the red, green and blue components together.
inline double RgbPsnr(const Picture& a, const Picture& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.Pixels().size(); ++i) {
    const Pixel p = a.Pixels()[i], q = b.Pixels()[i];
    for (const int d : {Red(p) - Red(q), Green(p) - Green(q), Blue(p) - Blue(q)}) {
      sum += d * d;
    }
  }
  const double mse = sum / (3.0 * static_cast<double>(a.Pixels().size()));
  return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// The picture as the eye mixes it from a normal distance: each component
// in linear light, blurred by a Gaussian of sigma 2 pixels (the picture's
// edge repeated), then in Oklab.
inline std::vector<Oklab> SeenFromADistance(const Picture& picture) {
  constexpr int kRadius = 6;
  std::array<double, 2 * kRadius + 1> kernel{};
  double total = 0;
  for (int i = -kRadius; i <= kRadius; ++i) {
    kernel[static_cast<std::size_t>(i + kRadius)] = std::exp(-(i * i) / (2.0 * 2.0 * 2.0));
    total += kernel[static_cast<std::size_t>(i + kRadius)];
  }
  for (double& k : kernel) {
    k /= total;
  }
  std::array<std::vector<double>, 3> linear;
  for (auto& channel : linear) {
    channel.resize(kScreenPixels);
  }
  for (int i = 0; i < kScreenPixels; ++i) {
    const Pixel p = picture.Pixels()[static_cast<std::size_t>(i)];
    linear[0][static_cast<std::size_t>(i)] = SrgbToLinear(Red(p));
    linear[1][static_cast<std::size_t>(i)] = SrgbToLinear(Green(p));
    linear[2][static_cast<std::size_t>(i)] = SrgbToLinear(Blue(p));
  }
  for (auto& channel : linear) {
    std::vector<double> across(kScreenPixels), out(kScreenPixels);
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        double s = 0;
        for (int i = -kRadius; i <= kRadius; ++i) {
          const int xi = std::clamp(x + i, 0, kScreenWidth - 1);
          s += kernel[static_cast<std::size_t>(i + kRadius)] *
               channel[static_cast<std::size_t>(y * kScreenWidth + xi)];
        }
        across[static_cast<std::size_t>(y * kScreenWidth + x)] = s;
      }
    }
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        double s = 0;
        for (int i = -kRadius; i <= kRadius; ++i) {
          const int yi = std::clamp(y + i, 0, kScreenHeight - 1);
          s += kernel[static_cast<std::size_t>(i + kRadius)] *
               across[static_cast<std::size_t>(yi * kScreenWidth + x)];
        }
        out[static_cast<std::size_t>(y * kScreenWidth + x)] = s;
      }
    }
    channel = std::move(out);
  }
  std::vector<Oklab> seen(kScreenPixels);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    seen[i] = LinearToOklab(linear[0][i], linear[1][i], linear[2][i]);
  }
  return seen;
}

// How far apart the colours of two pictures look from a distance: the mean
// Oklab distance of SeenFromADistance, times 100.
inline double SeenColourError(const std::vector<Oklab>& a, const std::vector<Oklab>& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    sum += std::sqrt((a[i].L - b[i].L) * (a[i].L - b[i].L) + (a[i].a - b[i].a) * (a[i].a - b[i].a) +
                     (a[i].b - b[i].b) * (a[i].b - b[i].b));
  }
  return 100.0 * sum / static_cast<double>(a.size());
}

// Pixels of a colour that is no grey (its chroma in Oklab above 0.02).
inline int ChromaticPixels(const Picture& picture) {
  int count = 0;
  for (const Pixel p : picture.Pixels()) {
    const Oklab lab = PixelToOklab(p.value & 0x00FFFFFFu);
    count += std::hypot(lab.a, lab.b) > 0.02 ? 1 : 0;
  }
  return count;
}

}  // namespace glyphmill::bench

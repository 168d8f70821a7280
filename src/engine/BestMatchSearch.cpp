#include "engine/BestMatchSearch.h"

#include "engine/ColourSpace.h"
#include "engine/ExactSearch.h"
#include "engine/StructureSearch.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace glyphmill::best_match {

PaletteSpace::PaletteSpace(const PixelError& error) {
  for (int c = 0; c < kColourCount; ++c) {
    point[c] = error.OfColour(c);
    const Point& p = point[c];
    length[c] = p.c[0] * p.c[0] + p.c[1] * p.c[1] + p.c[2] * p.c[2];
  }
}

namespace {

// The perceptual metric: the error is measured after a small blur that
// stands for the eye, so a pattern of two colours counts as the shade it
// shows from a distance, plus a share of the plain per-pixel error that
// keeps edges where they are. With B the blur within the cell and M =
// B'B + lambda I, the error of rendering r for cell points x, per channel, is
// (r - x)' M (r - x). For r = y_b + (y_f - y_b) G with G the glyph's mask:
//   E(b, f, g) = C_b + H_b(g) + F_f(g) + gamma_g (y_f . y_b)
//   C_b = s |y_b|^2 - 2 y_b . t + x' M x,   s = 1' M 1, t = sum_p (M 1)_p x_p
//   F_f(g) = beta_g |y_f|^2 - 2 y_f . W_g,  H_b(g) = 2 y_b . W_g + (beta_g - 2 alpha_g) |y_b|^2
//   W_g = G' M x,  alpha_g = G' M 1,  beta_g = G' M G,  gamma_g = 2 (alpha_g - beta_g).
// Everything is taken relative to the cell's mean colour, so the float sums
// stay small and exact enough.
constexpr double kBlurSigma = 1.0;
constexpr double kPixelShare = 1.0;

}  // namespace

struct SearchSetup::Blur {
  std::array<std::array<float, 64>, 64> m{};  // M, row by row
  std::array<float, 64> ones{};               // M 1
  float sum = 0;                              // 1' M 1
  std::array<float, 256> alpha{}, beta{}, gamma{};

  explicit Blur(const Charset& glyphs) {
    std::array<std::array<double, 64>, 64> b{};
    for (int p = 0; p < 64; ++p) {
      double total = 0;
      for (int q = 0; q < 64; ++q) {
        const int dx = p % 8 - q % 8, dy = p / 8 - q / 8;
        b[p][q] = std::exp(-(dx * dx + dy * dy) / (2 * kBlurSigma * kBlurSigma));
        total += b[p][q];
      }
      for (double& w : b[p]) {
        w /= total;  // the blur of a flat cell is that flat cell
      }
    }
    std::array<std::array<double, 64>, 64> full{};
    for (int p = 0; p < 64; ++p) {
      for (int q = 0; q < 64; ++q) {
        double s = p == q ? kPixelShare : 0.0;
        for (int k = 0; k < 64; ++k) {
          s += b[k][p] * b[k][q];
        }
        full[p][q] = s;
        m[p][q] = static_cast<float>(s);
      }
    }
    double all = 0;
    for (int p = 0; p < 64; ++p) {
      double row = 0;
      for (int q = 0; q < 64; ++q) {
        row += full[p][q];
      }
      ones[p] = static_cast<float>(row);
      all += row;
    }
    sum = static_cast<float>(all);
    for (int g = 0; g < 256; ++g) {
      double a = 0, bb = 0;
      for (int p = 0; p < 64; ++p) {
        if (!glyphs.Sets(g, p)) {
          continue;
        }
        for (int q = 0; q < 64; ++q) {
          a += full[p][q];
          bb += glyphs.Sets(g, q) ? full[p][q] : 0.0;
        }
      }
      alpha[g] = static_cast<float>(a);
      beta[g] = static_cast<float>(bb);
      gamma[g] = static_cast<float>(2 * (a - bb));
    }
  }
};

namespace {

// The least of 256 values, four lanes at a time where the machine has them.
float Least(const std::array<float, 256>& v) {
#if defined(__SSE2__)
  __m128 a = _mm_loadu_ps(v.data()), b = _mm_loadu_ps(v.data() + 4);
  for (int g = 8; g < 256; g += 8) {
    a = _mm_min_ps(a, _mm_loadu_ps(v.data() + g));
    b = _mm_min_ps(b, _mm_loadu_ps(v.data() + g + 4));
  }
  a = _mm_min_ps(a, b);
  a = _mm_min_ps(a, _mm_shuffle_ps(a, a, _MM_SHUFFLE(1, 0, 3, 2)));
  a = _mm_min_ps(a, _mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_cvtss_f32(a);
#else
  return *std::min_element(v.begin(), v.end());
#endif
}

class PerceptualSearch : public CellSearch {
 public:
  PerceptualSearch(const Charset& glyphs, const PaletteSpace& palette,
                   const SearchSetup::Blur& blur)
      : glyphs_(glyphs), palette_(palette), blur_(blur) {}

  void Load(const std::array<Point, 64>& points) override {
    // Relative to the cell's mean.
    float mean[3] = {0, 0, 0};
    for (const Point& p : points) {
      for (int k = 0; k < 3; ++k) {
        mean[k] += static_cast<float>(p.c[k]);
      }
    }
    for (float& m : mean) {
      m /= 64.0f;
    }
    std::array<std::array<float, 64>, 3> x{};
    for (int p = 0; p < 64; ++p) {
      for (int k = 0; k < 3; ++k) {
        x[k][p] = static_cast<float>(points[static_cast<std::size_t>(p)].c[k]) - mean[k];
      }
    }
    std::array<std::array<float, 64>, 3> z{};
    for (int k = 0; k < 3; ++k) {
      for (int p = 0; p < 64; ++p) {
        float s = 0;
        for (int q = 0; q < 64; ++q) {
          s += blur_.m[p][q] * x[k][q];
        }
        z[k][p] = s;
      }
    }
    float t[3] = {0, 0, 0};
    float xmx = 0;
    for (int k = 0; k < 3; ++k) {
      for (int p = 0; p < 64; ++p) {
        t[k] += blur_.ones[p] * x[k][p];
        xmx += x[k][p] * z[k][p];
      }
    }
    SumGlyphs(z);

    for (int c = 0; c < kColourCount; ++c) {
      for (int k = 0; k < 3; ++k) {
        y_[c][k] = static_cast<float>(palette_.point[c].c[k]) - mean[k];
      }
      length_[c] = y_[c][0] * y_[c][0] + y_[c][1] * y_[c][1] + y_[c][2] * y_[c][2];
      all_[c] =
          length_[c] * blur_.sum - 2 * (y_[c][0] * t[0] + y_[c][1] * t[1] + y_[c][2] * t[2]) + xmx;
    }
    for (int c = 0; c < kColourCount; ++c) {
      const float* y = y_[c];
      auto& f = fore_[c];
      auto& h = back_[c];
      for (int g = 0; g < 256; ++g) {
        const float dot = y[0] * w_[0][g] + y[1] * w_[1][g] + y[2] * w_[2][g];
        f[g] = blur_.beta[g] * length_[c] - 2 * dot;
        h[g] = 2 * dot + (blur_.beta[g] - 2 * blur_.alpha[g]) * length_[c];
      }
      if (glyphs_.Restricted()) {  // a glyph left out is never the least
        for (int g = 0; g < 256; ++g) {
          f[g] = glyphs_.Allowed(g) ? f[g] : std::numeric_limits<float>::infinity();
        }
      }
      for (int d = 0; d < kColourCount; ++d) {
        cross_[c][d] = y[0] * y_[d][0] + y[1] * y_[d][1] + y[2] * y_[d][2];
      }
    }
  }

  std::int64_t ErrorOf(int background, int foreground, int code) const override {
    return std::llround(static_cast<double>(all_[background] + back_[background][code] +
                                            fore_[foreground][code] +
                                            blur_.gamma[code] * cross_[foreground][background]));
  }

  CellChoice Choose(int background) const override {
    const auto& h = back_[background];
    float least = std::numeric_limits<float>::infinity();
    int foreground = 0;
    int code = 0;
    std::array<float, 256> v;
    for (int f = 0; f < kColourCount; ++f) {
      const float cross = cross_[f][background];
      const auto& fore = fore_[f];
      for (int g = 0; g < 256; ++g) {
        v[g] = fore[g] + blur_.gamma[g] * cross + h[g];
      }
      const float rowLeast = Least(v);
      if (rowLeast < least) {
        least = rowLeast;
        foreground = f;
        code = static_cast<int>(std::find(v.begin(), v.end(), rowLeast) - v.begin());
      }
    }
    return {std::llround(static_cast<double>(least + all_[background])),
            static_cast<std::uint8_t>(foreground), static_cast<std::uint8_t>(code)};
  }

 private:
  // W_g = the sum of z over the glyph's set pixels, through per-row tables.
  void SumGlyphs(const std::array<std::array<float, 64>, 3>& z) {
    std::array<std::array<std::array<float, 4>, 256>, 8> tables;
    float total[3] = {0, 0, 0};
    for (int r = 0; r < 8; ++r) {
      auto& table = tables[r];
      table[0] = {0, 0, 0, 0};
      for (int pattern = 1; pattern < 256; ++pattern) {
        const int p = r * 8 + 7 - std::countr_zero(static_cast<unsigned>(pattern));
        const auto& rest = table[pattern & (pattern - 1)];
        table[pattern] = {rest[0] + z[0][p], rest[1] + z[1][p], rest[2] + z[2][p], 0};
      }
      for (int k = 0; k < 3; ++k) {
        total[k] += table[255][k];
      }
    }
    for (const int g : glyphs_.Summed()) {
      const CellBitmap& rows = glyphs_.Glyph(g);
      for (int k = 0; k < 3; ++k) {
        float s = 0;
        for (int r = 0; r < 8; ++r) {
          s += tables[r][rows[r]][k];
        }
        w_[k][g] = s;
      }
    }
    for (const auto& [g, partner] : glyphs_.Reversed()) {
      for (int k = 0; k < 3; ++k) {
        w_[k][g] = total[k] - w_[k][partner];
      }
    }
  }

  const Charset& glyphs_;
  const PaletteSpace& palette_;
  const SearchSetup::Blur& blur_;
  std::array<std::array<float, 256>, 3> w_{};
  float y_[kColourCount][3]{};
  std::array<float, kColourCount> length_{}, all_{};
  std::array<std::array<float, 256>, kColourCount> fore_{}, back_{};
  std::array<std::array<float, kColourCount>, kColourCount> cross_{};
};

}  // namespace

namespace {

// A linear-light colour in Oklab steps of 1/1024.
SeenColour SeenOf(double red, double green, double blue) {
  const Oklab lab = LinearToOklab(red, green, blue);
  const auto step = [](double v) { return static_cast<std::int16_t>(std::lround(v * 1024.0)); };
  return {step(lab.L), step(lab.a), step(lab.b)};
}

}  // namespace

SeenColours::SeenColours(const Palette& palette) : seen_(kColourCount * kColourCount * 65) {
  std::array<std::array<double, 3>, kColourCount> linear{};
  for (int c = 0; c < kColourCount; ++c) {
    const Pixel pixel = SwapRedBlue(palette[c]);
    linear[c] = {SrgbToLinear(Red(pixel)), SrgbToLinear(Green(pixel)), SrgbToLinear(Blue(pixel))};
  }
  for (int b = 0; b < kColourCount; ++b) {
    for (int f = 0; f < kColourCount; ++f) {
      for (int n = 0; n <= 64; ++n) {
        std::array<double, 3> mean{};
        for (int k = 0; k < 3; ++k) {
          mean[k] = (n * linear[f][k] + (64 - n) * linear[b][k]) / 64.0;
        }
        seen_[static_cast<std::size_t>((b * kColourCount + f) * 65 + n)] =
            SeenOf(mean[0], mean[1], mean[2]);
      }
    }
  }
}

SeenColour SeenColourOf(const std::array<Pixel, 64>& pixels) {
  std::array<double, 3> mean{};
  for (const Pixel pixel : pixels) {
    mean[0] += SrgbToLinear(Red(pixel));
    mean[1] += SrgbToLinear(Green(pixel));
    mean[2] += SrgbToLinear(Blue(pixel));
  }
  return SeenOf(mean[0] / 64.0, mean[1] / 64.0, mean[2] / 64.0);
}

SearchSetup::SearchSetup(Metric metric, const Palette& palette, const Charset& charset,
                         const GlyphMask& allowed, StructureWeights weights)
    : metric_(metric),
      error_(metric, palette),
      glyphs_(charset.Allowing(allowed)),
      space_(error_),
      weights_(weights) {
  if (metric == Metric::Perceptual) {
    blur_ = std::make_unique<const Blur>(glyphs_);
  }
  if (metric == Metric::Structure && weights.seen > 0) {
    seen_ = std::make_unique<const SeenColours>(palette);
  }
}

SearchSetup::~SearchSetup() = default;

std::unique_ptr<StructureSearch> SearchSetup::MakeStructureSearch() const {
  return std::make_unique<StructureSearch>(glyphs_, space_, seen_.get(), weights_);
}

std::unique_ptr<CellSearch> SearchSetup::MakeSearch() const {
  switch (metric_) {
    case Metric::Perceptual:
      return std::make_unique<PerceptualSearch>(glyphs_, space_, *blur_);
    case Metric::Structure:
      return std::make_unique<StructureSearch>(glyphs_, space_, seen_.get(), weights_);
    case Metric::Oklab:
    case Metric::Rgb:
      break;
  }
  return std::make_unique<ExactSearch>(glyphs_, space_);
}

}  // namespace glyphmill::best_match

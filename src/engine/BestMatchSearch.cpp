#include "engine/BestMatchSearch.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace glyphmill::best_match {
namespace {

// Four 32-bit integers added lane by lane: one point (and a spare lane).
#if defined(__SSE2__)
struct Lanes {
  __m128i v;
  static Lanes Zero() { return {_mm_setzero_si128()}; }
  static Lanes Of(std::int32_t a, std::int32_t b, std::int32_t c) {
    return {_mm_setr_epi32(a, b, c, 0)};
  }
  void Store(std::int32_t* out) const { _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v); }
  friend Lanes operator+(Lanes x, Lanes y) { return {_mm_add_epi32(x.v, y.v)}; }
};
#else
struct Lanes {
  std::int32_t v[4];
  static Lanes Zero() { return {{0, 0, 0, 0}}; }
  static Lanes Of(std::int32_t a, std::int32_t b, std::int32_t c) { return {{a, b, c, 0}}; }
  void Store(std::int32_t* out) const { std::copy(v, v + 4, out); }
  friend Lanes operator+(Lanes x, Lanes y) {
    return {{x.v[0] + y.v[0], x.v[1] + y.v[1], x.v[2] + y.v[2], x.v[3] + y.v[3]}};
  }
};
#endif

}  // namespace

GlyphSet::GlyphSet(const Charset& charset) {
  for (int code = 0; code < 256; ++code) {
    rows[code] = charset.Glyph(code);
    int set = 0;
    for (const std::uint8_t row : rows[code]) {
      set += std::popcount(row);
    }
    count[code] = set;
  }
  for (int code = 0; code < 256; ++code) {
    const bool reverse =
        code >= 128 && std::equal(rows[code].begin(), rows[code].end(), rows[code - 128].begin(),
                                  [](std::uint8_t a, std::uint8_t b) {
                                    return a == static_cast<std::uint8_t>(~b);
                                  });
    if (reverse) {
      reversed.push_back({code, code - 128});
    } else {
      summed.push_back(code);
    }
  }
}

PaletteSpace::PaletteSpace(const PixelError& error) {
  for (int c = 0; c < kColourCount; ++c) {
    point[c] = error.OfColour(c);
    const Point& p = point[c];
    length[c] = p.c[0] * p.c[0] + p.c[1] * p.c[1] + p.c[2] * p.c[2];
  }
}

namespace {

// The search for one cell. With x_p the cell's points and y_c the palette's,
// the error of glyph g in colour f over background b is
//   E(b, f, g) = sum over clear pixels D(p, b) + sum over set pixels D(p, f)
//              = A_b + P_f(g) - P_b(g)
// where A_b = sum over all 64 pixels D(p, b) and
//   P_c(g) = N(g) |y_c|^2 - 2 y_c . X(g),
// N(g) the glyph's set pixels and X(g) the sum of their points. So the cell
// costs one X(g) per glyph (from per-row tables), one P per colour and
// glyph, and then little per background.
class ExactSearch : public CellSearch {
 public:
  ExactSearch(const GlyphSet& glyphs, const PaletteSpace& palette)
      : glyphs_(glyphs), palette_(palette) {}

  void Load(const std::array<Point, 64>& points) override {
    std::int32_t squares = 0;
    std::int32_t total[3] = {0, 0, 0};
    for (const Point& p : points) {
      squares += p.c[0] * p.c[0] + p.c[1] * p.c[1] + p.c[2] * p.c[2];
      for (int k = 0; k < 3; ++k) {
        total[k] += p.c[k];
      }
    }
    SumGlyphPoints(points, total);
    for (int c = 0; c < kColourCount; ++c) {
      const Point& y = palette_.point[c];
      all_[c] = squares - 2 * (y.c[0] * total[0] + y.c[1] * total[1] + y.c[2] * total[2]) +
                64 * palette_.length[c];
      const std::int32_t length = palette_.length[c];
      auto& row = set_[c];
      for (int g = 0; g < 256; ++g) {
        row[g] = glyphs_.count[g] * length -
                 2 * (y.c[0] * sum_[0][g] + y.c[1] * sum_[1][g] + y.c[2] * sum_[2][g]);
      }
    }
    // The best foreground of each glyph, the lower number on equal terms.
    best_ = set_[0];
    bestColour_.fill(0);
    for (int c = 1; c < kColourCount; ++c) {
      for (int g = 0; g < 256; ++g) {
        const bool lower = set_[c][g] < best_[g];
        best_[g] = lower ? set_[c][g] : best_[g];
        bestColour_[g] = lower ? static_cast<std::uint8_t>(c) : bestColour_[g];
      }
    }
  }

  std::int64_t ErrorOf(int background, int foreground, int code) const override {
    return all_[background] + set_[foreground][code] - set_[background][code];
  }

  CellChoice Choose(int background) const override {
    const auto& under = set_[background];
    std::int32_t least = std::numeric_limits<std::int32_t>::max();
    for (int g = 0; g < 256; ++g) {
      least = std::min(least, best_[g] - under[g]);
    }
    CellChoice choice{least + all_[background], 255, 255};
    for (int g = 0; g < 256; ++g) {
      if (best_[g] - under[g] == least && bestColour_[g] < choice.foreground) {
        choice.foreground = bestColour_[g];
        choice.code = static_cast<std::uint8_t>(g);
      }
    }
    return choice;
  }

 private:
  // X(g) for every glyph: per pixel row a table of the sums of every row
  // pattern, built one bit at a time, then eight lookups per glyph.
  void SumGlyphPoints(const std::array<Point, 64>& points, const std::int32_t (&total)[3]) {
    std::array<std::array<Lanes, 256>, 8> tables;
    for (int r = 0; r < 8; ++r) {
      // The sums of the left and the right four pixels first; every pattern
      // is then one addition of two independent lookups.
      std::array<Lanes, 16> left, right;
      left[0] = right[0] = Lanes::Zero();
      for (int nibble = 1; nibble < 16; ++nibble) {
        const int bit = std::countr_zero(static_cast<unsigned>(nibble));
        const Point& l = points[static_cast<std::size_t>(r * 8 + 3 - bit)];
        const Point& q = points[static_cast<std::size_t>(r * 8 + 7 - bit)];
        left[nibble] = left[nibble & (nibble - 1)] + Lanes::Of(l.c[0], l.c[1], l.c[2]);
        right[nibble] = right[nibble & (nibble - 1)] + Lanes::Of(q.c[0], q.c[1], q.c[2]);
      }
      auto& table = tables[r];
      for (int pattern = 0; pattern < 256; ++pattern) {
        table[pattern] = left[pattern >> 4] + right[pattern & 15];
      }
    }
    for (const int g : glyphs_.summed) {
      const CellBitmap& rows = glyphs_.rows[g];
      const Lanes sum =
          ((tables[0][rows[0]] + tables[1][rows[1]]) + (tables[2][rows[2]] + tables[3][rows[3]])) +
          ((tables[4][rows[4]] + tables[5][rows[5]]) + (tables[6][rows[6]] + tables[7][rows[7]]));
      std::int32_t lanes[4];
      sum.Store(lanes);
      for (int k = 0; k < 3; ++k) {
        sum_[k][g] = lanes[k];
      }
    }
    for (const auto& [g, partner] : glyphs_.reversed) {
      for (int k = 0; k < 3; ++k) {
        sum_[k][g] = total[k] - sum_[k][partner];
      }
    }
  }

  const GlyphSet& glyphs_;
  const PaletteSpace& palette_;
  std::array<std::array<std::int32_t, 256>, 3> sum_{};
  std::array<std::array<std::int32_t, 256>, kColourCount> set_{};
  std::array<std::int32_t, 256> best_{};
  std::array<std::uint8_t, 256> bestColour_{};
  std::array<std::int32_t, kColourCount> all_{};
};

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

  explicit Blur(const GlyphSet& glyphs) {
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
        if (!glyphs.Set(g, p)) {
          continue;
        }
        for (int q = 0; q < 64; ++q) {
          a += full[p][q];
          bb += glyphs.Set(g, q) ? full[p][q] : 0.0;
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
  PerceptualSearch(const GlyphSet& glyphs, const PaletteSpace& palette,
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
    for (const int g : glyphs_.summed) {
      const CellBitmap& rows = glyphs_.rows[g];
      for (int k = 0; k < 3; ++k) {
        float s = 0;
        for (int r = 0; r < 8; ++r) {
          s += tables[r][rows[r]][k];
        }
        w_[k][g] = s;
      }
    }
    for (const auto& [g, partner] : glyphs_.reversed) {
      for (int k = 0; k < 3; ++k) {
        w_[k][g] = total[k] - w_[k][partner];
      }
    }
  }

  const GlyphSet& glyphs_;
  const PaletteSpace& palette_;
  const SearchSetup::Blur& blur_;
  std::array<std::array<float, 256>, 3> w_{};
  float y_[kColourCount][3]{};
  std::array<float, kColourCount> length_{}, all_{};
  std::array<std::array<float, 256>, kColourCount> fore_{}, back_{};
  std::array<std::array<float, kColourCount>, kColourCount> cross_{};
};

}  // namespace

SearchSetup::SearchSetup(Metric metric, const Palette& palette, const Charset& charset)
    : metric_(metric), error_(metric, palette), glyphs_(charset), space_(error_) {
  if (metric == Metric::Perceptual) {
    blur_ = std::make_unique<const Blur>(glyphs_);
  }
}

SearchSetup::~SearchSetup() = default;

std::unique_ptr<CellSearch> SearchSetup::MakeSearch() const {
  if (metric_ == Metric::Perceptual) {
    return std::make_unique<PerceptualSearch>(glyphs_, space_, *blur_);
  }
  return std::make_unique<ExactSearch>(glyphs_, space_);
}

}  // namespace glyphmill::best_match

/*
 * Finds, for each of the 256 glyphs, a floor under the structure term that any two colours could
 * give it in the loaded cell. StructureSearch::Load adds it to the glyph's best plain error, and
 * the search skips glyphs by that sum, so a floor set too high could lose the best choice.
 */
#include "engine/StructureTerm.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace glyphmill {

void CellLightness::LeastTerms(const std::array<std::int32_t, 256>& set,
                               const std::array<std::int32_t, 256>& setSum,
                               std::array<std::int32_t, 256>& least) const {
  const double a = variance_ + kC2;
  // 4 A / v for each count of set pixels; a blank or full glyph has no
  // contrast to gain (its spread is 0), and its factor is C2 / A.
  static const std::array<double, 65> kInverseSpread = [] {
    std::array<double, 65> inverse{};
    for (int n = 1; n < 64; ++n) {
      // For example, n = 32 gives 4, the least, and n = 1 gives 4096 / 63, about 65.
      inverse[static_cast<std::size_t>(n)] = 4096.0 / (n * (64 - n));
    }
    return inverse;
  }();
  std::array<double, 65> reach{};
  for (int n = 0; n <= 64; ++n) {
    reach[static_cast<std::size_t>(n)] = 4 * a * kInverseSpread[static_cast<std::size_t>(n)];
  }
  // Over every contrast c, (2 c t + C2) / (A + c^2 v) peaks at the larger root of A y^2 - C2 y -
  // t^2 / v = 0, so no colours are tried.
  const double half = 1 / (2 * a);
  const double c2c2 = kC2 * kC2;
  int g = 0;
#if defined(__SSE2__)
  for (; g < 256; g += 2) {
    const __m128d n = _mm_setr_pd(set[g], set[g + 1]);
    const __m128d sum = _mm_setr_pd(setSum[g], setSum[g + 1]);
    // The covariance of the glyph's set pixels with the picture's lightness; squared below, so its
    // sign does not matter.
    const __m128d t = _mm_mul_pd(
        _mm_sub_pd(_mm_mul_pd(sum, _mm_set1_pd(1 / 1024.0)), _mm_mul_pd(n, _mm_set1_pd(mean_))),
        _mm_set1_pd(1 / 64.0));
    const __m128d r = _mm_setr_pd(reach[static_cast<std::size_t>(set[g])],
                                  reach[static_cast<std::size_t>(set[g + 1])]);
    const __m128d root =
        _mm_sqrt_pd(_mm_add_pd(_mm_set1_pd(c2c2), _mm_mul_pd(_mm_mul_pd(t, t), r)));
    const __m128d best = _mm_mul_pd(_mm_add_pd(_mm_set1_pd(kC2), root), _mm_set1_pd(half));
    const __m128d term = _mm_mul_pd(_mm_sub_pd(_mm_set1_pd(1.0), best), _mm_set1_pd(scale_));
    // Truncation rounds the non-negative terms down.
    const __m128i whole = _mm_cvttpd_epi32(_mm_sub_pd(term, _mm_set1_pd(2.0)));
    least[g] = _mm_cvtsi128_si32(whole);
    least[g + 1] = _mm_cvtsi128_si32(_mm_shuffle_epi32(whole, 1));
  }
#endif
  // Pairs cover all 256 glyphs, so this loop runs only without SSE2.
  for (; g < 256; ++g) {
    const double t = (setSum[g] / 1024.0 - set[g] * mean_) / 64.0;
    const double best =
        (kC2 + std::sqrt(c2c2 + t * t * reach[static_cast<std::size_t>(set[g])])) * half;
    // The 2 taken off leaves room for rounding: a term of 0.5 becomes -1.5, cut to -1, still below
    // it.
    least[g] = static_cast<std::int32_t>(scale_ * (1.0 - best) - 2.0);
  }
}

}  // namespace glyphmill

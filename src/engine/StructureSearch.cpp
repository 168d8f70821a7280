#include "engine/StructureSearch.h"

#include <algorithm>
#include <bit>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace glyphmill::best_match {

void StructureSearch::Load(const std::array<Point, 64>& points) {
  ExactSearch::Load(points);
  std::int64_t sum = 0;
  std::int64_t squares = 0;
  for (const Point& p : points) {
    sum += p.c[0];
    squares += static_cast<std::int64_t>(p.c[0]) * p.c[0];
  }
  lightness_.emplace(sum, squares, weights_.Scale());
  lightness_->LeastTerms(glyphs_.Counts(), sum_[0], leastTerm_);
  for (int g = 0; g < 256; ++g) {
    reach_[g] = best_[g] + leastTerm_[g];
  }
}

std::int64_t StructureSearch::ErrorOf(int background, int foreground, int code) const {
  return ExactSearch::ErrorOf(background, foreground, code) + Term(background, foreground, code);
}

namespace {

// The first glyph from `start` on whose bound is at most `limit` (256 if
// none), four at a time where the machine can.
int FirstAtMost(const std::array<std::int32_t, 256>& bound, std::int32_t limit, int start) {
  int g = start;
#if defined(__SSE2__)
  for (; g % 4 != 0 && g < 256; ++g) {
    if (bound[g] <= limit) {
      return g;
    }
  }
  const __m128i most = _mm_set1_epi32(limit);
  for (; g < 256; g += 4) {
    const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bound.data() + g));
    const int over = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(four, most)));
    if (over != 0xF) {
      return g + std::countr_zero(static_cast<unsigned>(~over & 0xF));
    }
  }
  return 256;
#else
  for (; g < 256; ++g) {
    if (bound[g] <= limit) {
      return g;
    }
  }
  return 256;
#endif
}

}  // namespace

CellChoice StructureSearch::Choose(int background) const {
  const auto& under = set_[background];
  const std::int64_t base = all_[background];
  // Each glyph's bound (less the background's share, which all have):
  // its best foreground's plain error and its least structure term.
  std::array<std::int32_t, 256> bound;
  std::int32_t lowest = std::numeric_limits<std::int32_t>::max();
  for (int g = 0; g < 256; ++g) {
    bound[g] = reach_[g] - under[g];
    lowest = std::min(lowest, bound[g]);
  }
  // Nothing measured yet: a total larger than any choice's, with room for
  // the sums below.
  CellChoice choice{std::numeric_limits<std::int64_t>::max() / 4, 255, 255};
  // Measures the foregrounds of glyph g whose plain error and least term
  // reach the best total so far: first gathered without a branch, as most
  // do not.
  const auto consider = [&](int g) {
    if (!glyphs_.Allowed(g)) {
      return;  // its bound is raised above the space's plain error, but may still be reached
    }
    const std::int64_t share = base - under[g];
    const std::int64_t most = choice.error - share - leastTerm_[g];
    unsigned colours = 0;
    for (int f = 0; f < kColourCount; ++f) {
      colours |= static_cast<unsigned>(set_[f][g] <= most) << f;
    }
    for (; colours != 0; colours &= colours - 1) {
      const int f = std::countr_zero(colours);
      const std::int64_t plain = share + set_[f][g];
      if (plain + leastTerm_[g] > choice.error) {
        continue;
      }
      // The seen term costs a table look-up: it may set the choice aside
      // before the structure term's division.
      const std::int64_t seen = SeenTerm(background, f, glyphs_.Counts()[g]);
      if (plain + leastTerm_[g] + seen > choice.error) {
        continue;
      }
      const std::int64_t total = plain + seen + StructureTerm(background, f, g);
      const bool earlier = f < choice.foreground || (f == choice.foreground && g < choice.code);
      if (total < choice.error || (total == choice.error && earlier)) {
        choice = {total, static_cast<std::uint8_t>(f), static_cast<std::uint8_t>(g)};
      }
    }
  };
  // The glyph of the least bound first: a good total early lets the bound
  // set most of the others aside.
  consider(FirstAtMost(bound, lowest, 0));
  // Then every glyph whose bound reaches the best total so far.
  const auto limit = [&] {
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(choice.error - base, std::numeric_limits<std::int32_t>::max()));
  };
  for (int g = FirstAtMost(bound, limit(), 0); g < 256; g = FirstAtMost(bound, limit(), g + 1)) {
    consider(g);
  }
  return choice;
}

void StructureSearch::Candidates(int background, std::size_t count,
                                 std::vector<Candidate>& out) const {
  out.clear();
  const auto& under = set_[background];
  const std::int64_t base = all_[background];
  const auto before = [](const Candidate& a, const Candidate& b) {
    const CellChoice& x = a.choice;
    const CellChoice& y = b.choice;
    return x.error != y.error
               ? x.error < y.error
               : (x.foreground != y.foreground ? x.foreground < y.foreground : x.code < y.code);
  };
  // The worst kept once the list is full: what a choice must beat.
  const auto limit = [&] {
    return out.size() < count ? std::numeric_limits<std::int64_t>::max() / 4
                              : out.back().choice.error;
  };
  for (int g = 0; g < 256; ++g) {
    if (!glyphs_.Allowed(g)) {
      continue;
    }
    const std::int64_t share = base - under[g];
    if (share + best_[g] + leastTerm_[g] > limit()) {
      continue;
    }
    // A glyph that sets no pixel shows no foreground: one choice of it,
    // in colour 0, as the search's tie rule takes it.
    const int colours = glyphs_.Counts()[g] == 0 ? 1 : kColourCount;
    for (int f = 0; f < colours; ++f) {
      const std::int64_t plain = share + set_[f][g];
      if (plain + leastTerm_[g] > limit()) {
        continue;
      }
      const Candidate candidate{{plain + Term(background, f, g), static_cast<std::uint8_t>(f),
                                 static_cast<std::uint8_t>(g)},
                                plain};
      if (out.size() == count && !before(candidate, out.back())) {
        continue;
      }
      if (out.size() == count) {
        out.pop_back();
      }
      out.insert(std::upper_bound(out.begin(), out.end(), candidate, before), candidate);
    }
  }
}

}  // namespace glyphmill::best_match

// Refine: the best-match screen chosen again across the cells. It never
// raises its objective and settles; it gives the same screen on one thread
// or several; its background is the one of least objective among those it
// tries; its pixels count in sRGB too; and a grey picture stays grey with
// Refine or without.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "TestRom.h"
#include "engine/BestMatch.h"
#include "engine/Presets.h"
#include "engine/Refine.h"

namespace glyphmill {
namespace {

using best_match::CellCandidates;
using best_match::ScreenObjective;
using best_match::SearchSetup;

// A picture of the kind Refine is for: soft colour gradients with a few
// hard edges (a face's shading, a stroke) and some noise.
Picture SoftGradients(unsigned seed, bool grey = false) {
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0.0, 6.0);
  Picture picture;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const double edge = (x - 2 * y + 40) % 90 < 12 ? 70.0 : 0.0;
      double r = 90 + 0.4 * x + 60 * std::sin(y / 23.0) + edge + noise(random);
      double g = 60 + 0.3 * y + 40 * std::cos(x / 31.0) + edge + noise(random);
      double b = 70 + 0.25 * (x + y) - edge + noise(random);
      if (grey) {
        r = g = b = (r + g + b) / 3;
      }
      const auto c = [](double v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0, 255.0)); };
      picture.Set(x, y, Pixel(c(r) << 16 | c(g) << 8 | c(b)));
    }
  }
  return picture;
}

BestMatchOptions Refining(int threads) {
  BestMatchOptions options;
  options.refine = true;
  options.threads = threads;
  return options;
}

// The picture's points, each cell's candidates and the objective over a
// background, as Refine builds them.
struct Setting {
  Picture picture;
  SearchSetup setup;
  std::vector<best_match::Point> points;
  CellCandidates candidates;
  ScreenObjective objective;

  Setting(const Picture& p, int background)
      : picture(p),
        setup(Metric::Structure, kVicePreset, testing::Rom().Glyphs(CharacterSet::Upper),
              AllGlyphs(), kRefineWeights),
        points(Points(picture, setup)),
        candidates(Candidates(picture, points, setup, background)),
        objective(picture, kVicePreset, setup, background, kRefineFineStructure) {}

  static std::vector<best_match::Point> Points(const Picture& picture, const SearchSetup& setup) {
    std::vector<best_match::Point> points;
    for (const Pixel pixel : picture.Pixels()) {
      points.push_back(setup.Error().Of(Pixel(pixel.value & 0xFFFFFFu)));
    }
    return points;
  }
  // Each cell's candidates, measured against the colour the picture's cell
  // shows from a distance.
  static CellCandidates Candidates(const Picture& picture,
                                   const std::vector<best_match::Point>& points,
                                   const SearchSetup& setup, int background) {
    CellCandidates candidates(kScreenCells);
    auto search = setup.MakeStructureSearch();
    for (int cell = 0; cell < kScreenCells; ++cell) {
      std::array<best_match::Point, 64> cellPoints{};
      std::array<Pixel, 64> pixels{};
      for (int i = 0; i < 64; ++i) {
        const int x = cell % 40 * 8 + i % 8;
        const int y = cell / 40 * 8 + i / 8;
        cellPoints[static_cast<std::size_t>(i)] =
            points[static_cast<std::size_t>(y * kScreenWidth + x)];
        pixels[static_cast<std::size_t>(i)] = Pixel(picture.At(x, y).value & 0xFFFFFFu);
      }
      search->SetSeen(best_match::SeenColourOf(pixels));
      search->Load(cellPoints);
      search->Candidates(background, 16, candidates[static_cast<std::size_t>(cell)]);
    }
    return candidates;
  }
};

TEST(Refine, NeverRaisesTheObjectiveAndSettles) {
  Setting setting(SoftGradients(7), 0);
  for (const auto& cell : setting.candidates) {
    ASSERT_EQ(cell.size(), 16u);
    for (std::size_t k = 1; k < cell.size(); ++k) {
      ASSERT_LE(cell[k - 1].choice.error, cell[k].choice.error);  // the cheapest first
    }
  }
  std::vector<int> chosen(kScreenCells, 0);
  const double before = setting.objective.Total(setting.candidates, chosen);
  const int passes = setting.objective.Refine(setting.candidates, chosen, 2);
  const double after = setting.objective.Total(setting.candidates, chosen);
  EXPECT_LT(after, before);
  EXPECT_GT(std::count_if(chosen.begin(), chosen.end(), [](int k) { return k != 0; }), 5);
  EXPECT_GE(passes, 2);
  EXPECT_LT(passes, 16) << "it did not settle";
  // Settled: another round changes nothing.
  const std::vector<int> settled = chosen;
  EXPECT_EQ(setting.objective.Refine(setting.candidates, chosen, 2), 1);
  EXPECT_EQ(chosen, settled);
  // No single cell's other candidate lowers the objective any more.
  for (int cell = 0; cell < kScreenCells; cell += 37) {
    for (int k = 0; k < 16; ++k) {
      std::vector<int> other = chosen;
      other[static_cast<std::size_t>(cell)] = k;
      EXPECT_GE(setting.objective.Total(setting.candidates, other), after - 1.0)
          << "cell " << cell << " candidate " << k;
    }
  }
}

TEST(Refine, OneThreadOrSeveralGiveTheSameScreen) {
  const Picture picture = SoftGradients(11);
  C64PetsciiImage one(testing::Rom()), two(testing::Rom()), three(testing::Rom());
  const BestMatchResult a = BestMatch(picture, kVicePreset, Refining(1), one);
  const BestMatchResult b = BestMatch(picture, kVicePreset, Refining(2), two);
  const BestMatchResult c = BestMatch(picture, kVicePreset, Refining(3), three);
  EXPECT_TRUE(one == two);
  EXPECT_TRUE(one == three);
  EXPECT_EQ(a.error, b.error);
  EXPECT_EQ(a.error, c.error);
  // And it is another screen than the cells' own.
  C64PetsciiImage plain(testing::Rom());
  BestMatch(picture, kVicePreset, BestMatchOptions{}, plain);
  EXPECT_FALSE(plain == one);
}

// Each background tried, refined on its own: the screen Refine gives is the
// one of least objective among them.
TEST(Refine, TheBackgroundIsTheTriedOneOfLeastObjective) {
  for (const unsigned seed : {3u, 5u}) {
    const Picture picture = SoftGradients(seed);
    const std::vector<int> tried = BackgroundsRefineTries(
        picture, kVicePreset, Refining(2), testing::Rom().Glyphs(CharacterSet::Upper));
    ASSERT_EQ(tried.size(), 3u);
    std::int64_t least = 0;
    int best = -1;
    for (const int background : tried) {
      BestMatchOptions forced = Refining(2);
      forced.background = background;
      C64PetsciiImage screen(testing::Rom());
      const std::int64_t objective = BestMatch(picture, kVicePreset, forced, screen).error;
      if (best < 0 || objective < least) {
        least = objective;
        best = background;
      }
    }
    C64PetsciiImage chosen(testing::Rom());
    const BestMatchResult result = BestMatch(picture, kVicePreset, Refining(2), chosen);
    EXPECT_EQ(result.background, best) << seed;
    EXPECT_EQ(result.error, least) << seed;
  }
}

// A candidate's sRGB error: the squared red, green and blue differences of
// its 64 pixels from the picture's, weighed, added to its plain part. The
// cell's left half is (200, 40, 10), its right half black; over a black
// background the candidates are the left half block in VICE red
// (146, 74, 64), the same block in white, and the space.
TEST(Refine, ACandidatesPixelsCountInSrgbToo) {
  Picture picture(Pixel(0));
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 4; ++x) {
      picture.Set(x, y, Pixel(0x00C8280Au));
    }
  }
  const Charset& glyphs = testing::Rom().Glyphs(CharacterSet::Upper);
  constexpr int kLeftHalf = 0x61;
  for (const auto row : glyphs.Glyph(kLeftHalf)) {
    ASSERT_EQ(row, 0xF0);
  }
  using Candidate = best_match::StructureSearch::Candidate;
  std::vector<Candidate> candidates = {
      {{0, 2, kLeftHalf}, 10}, {{0, 1, kLeftHalf}, 20}, {{0, 7, 0x20}, 30}};
  const best_match::SrgbError srgb(picture, kVicePreset, glyphs, 0, 3.0);
  srgb.AddTo(0, candidates);
  // Red over the left half: 32 x (54^2 + 34^2 + 54^2); the black right half
  // costs nothing over a black background.
  EXPECT_EQ(candidates[0].plain, 10 + 3 * 32 * (2916 + 1156 + 2916));
  // White over the left half: 32 x (55^2 + 215^2 + 245^2).
  EXPECT_EQ(candidates[1].plain, 20 + 3 * 32 * (3025 + 46225 + 60025));
  // The space shows the background: 32 x (200^2 + 40^2 + 10^2).
  EXPECT_EQ(candidates[2].plain, 30 + 3 * 32 * (40000 + 1600 + 100));
}

// Black, the greys and white only, for a grey picture: the cells' own
// choice and Refine's alike, and a photograph's colours where it has them.
TEST(Refine, AGreyPictureStaysGrey) {
  const auto onlyGreys = [](const C64PetsciiImage& screen) {
    const auto grey = [](int c) { return c == 0 || c == 1 || c == 11 || c == 12 || c == 15; };
    if (!grey(screen.Background())) {
      return false;
    }
    for (int cell = 0; cell < kScreenCells; ++cell) {
      const CellBitmap& glyph = screen.Glyph(screen.Code(cell));
      const bool shown = std::any_of(glyph.begin(), glyph.end(), [](auto row) { return row != 0; });
      if (shown && !grey(screen.Colour(cell))) {
        return false;
      }
    }
    return true;
  };
  for (const bool refine : {false, true}) {
    SCOPED_TRACE(refine ? "refined" : "cells alone");
    BestMatchOptions options = Refining(2);
    options.refine = refine;
    C64PetsciiImage grey(testing::Rom()), colour(testing::Rom());
    BestMatch(SoftGradients(13, true), kVicePreset, options, grey);
    EXPECT_TRUE(onlyGreys(grey));
    BestMatch(SoftGradients(13), kVicePreset, options, colour);
    EXPECT_FALSE(onlyGreys(colour));
  }
}

}  // namespace
}  // namespace glyphmill

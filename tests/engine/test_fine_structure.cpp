// The fine structure Refine measures a screen by: the sum over every
// window of 1 - SSIM of the luma, kept as cells are shown and asked of a
// cell's candidates. Checked against SSIM worked out window by window from
// its definition, and a change against the screens before and after it.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "TestRom.h"
#include "engine/FineStructure.h"
#include "engine/Presets.h"

namespace glyphmill {
namespace {

using best_match::FinePicture;
using best_match::FineScreen;

struct Shown {
  int code, foreground;
};

// Random colours, the same for the same `draw`.
Picture Noise(unsigned draw) {
  std::mt19937 random(draw);
  Picture picture;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const auto v = static_cast<std::uint32_t>(random() & 0xFFFFFF);
      picture.Set(x, y, Pixel((x / 16 % 2 ? v : v & 0x3F3F3F) + 0x202020 * (y / 50)));
    }
  }
  return picture;
}

double Luma(Pixel p) {
  return 0.299 * Red(p) + 0.587 * Green(p) + 0.114 * Blue(p);
}

// Sum over the windows wholly inside the screen of 1 - SSIM, by its
// definition: Gaussian weights of sigma 1.5 over 11 x 11, constants
// (0.01 x 255)^2 and (0.03 x 255)^2.
double DissimilarityByDefinition(const Picture& picture, const std::vector<double>& screen) {
  double weight[11];
  double total = 0;
  for (int i = 0; i < 11; ++i) {
    weight[i] = std::exp(-((i - 5) * (i - 5)) / 4.5);
    total += weight[i];
  }
  const double c1 = 2.55 * 2.55, c2 = 7.65 * 7.65;
  double sum = 0;
  for (int y = 5; y < kScreenHeight - 5; ++y) {
    for (int x = 5; x < kScreenWidth - 5; ++x) {
      double mx = 0, my = 0, xx = 0, yy = 0, xy = 0;
      for (int dy = -5; dy <= 5; ++dy) {
        for (int dx = -5; dx <= 5; ++dx) {
          const double w = weight[dy + 5] * weight[dx + 5] / (total * total);
          const double a = Luma(picture.At(x + dx, y + dy));
          const double b = screen[static_cast<std::size_t>((y + dy) * kScreenWidth + x + dx)];
          mx += w * a;
          my += w * b;
          xx += w * a * a;
          yy += w * b * b;
          xy += w * a * b;
        }
      }
      const double ssim = ((2 * mx * my + c1) * (2 * (xy - mx * my) + c2)) /
                          ((mx * mx + my * my + c1) * (xx - mx * mx + yy - my * my + c2));
      sum += 1 - ssim;
    }
  }
  return sum;
}

class FineStructureTest : public ::testing::Test {
 protected:
  const Charset& glyphs = testing::Rom().Glyphs(CharacterSet::Upper);
  const Picture picture = Noise(5);
  const FinePicture fine{picture, kVicePreset, glyphs};
  static constexpr int kBackground = 6;

  std::vector<Shown> Screen(unsigned draw) const {
    std::mt19937 random(draw);
    std::vector<Shown> cells(kScreenCells);
    for (Shown& cell : cells) {
      cell = {static_cast<int>(random() % 256), static_cast<int>(random() % 16)};
    }
    return cells;
  }
  FineScreen Showing(const std::vector<Shown>& cells) const {
    FineScreen screen(fine);
    for (int cell = 0; cell < kScreenCells; ++cell) {
      screen.Show(cell, cells[cell].code, cells[cell].foreground, kBackground);
    }
    return screen;
  }
  std::vector<double> LumaOf(const std::vector<Shown>& cells) const {
    std::vector<double> luma(kScreenPixels);
    for (int cell = 0; cell < kScreenCells; ++cell) {
      const CellBitmap& rows = glyphs.Glyph(cells[cell].code);
      for (int i = 0; i < 64; ++i) {
        const bool set = (rows[i / 8] >> (7 - i % 8)) & 1;
        const int colour = set ? cells[cell].foreground : kBackground;
        luma[static_cast<std::size_t>((cell / 40 * 8 + i / 8) * kScreenWidth + cell % 40 * 8 +
                                      i % 8)] = Luma(SwapRedBlue(kVicePreset[colour]));
      }
    }
    return luma;
  }
};

TEST_F(FineStructureTest, IsTheSumOfOneLessTheSsimOfEveryWindow) {
  const std::vector<Shown> cells = Screen(1);
  const double expected = DissimilarityByDefinition(picture, LumaOf(cells));
  EXPECT_NEAR(Showing(cells).Dissimilarity(), expected, 1e-6 * expected);
}

// A candidate's change is what showing it does to the whole screen's sum,
// in the middle, at the edges and in the corners (where windows are cut
// off by the screen).
TEST_F(FineStructureTest, ACandidatesChangeIsWhatShowingItChanges) {
  const std::vector<Shown> cells = Screen(2);
  FineScreen screen = Showing(cells);
  const double before = screen.Dissimilarity();
  for (const int cell : {0, 39, 500, 521, 960, 999, 40, 79}) {
    SCOPED_TRACE(cell);
    for (const Shown& candidate : {Shown{160, 1}, Shown{32, 0}, Shown{81, 7}}) {
      const double change =
          screen.Change(screen.Around(cell), candidate.code, candidate.foreground, kBackground);
      std::vector<Shown> changed = cells;
      changed[static_cast<std::size_t>(cell)] = candidate;
      const double after = Showing(changed).Dissimilarity();
      EXPECT_NEAR(change, after - before, 1e-7 * before);
    }
  }
  // Showing it in the kept screen gives the same as the fresh one.
  std::vector<Shown> changed = cells;
  changed[500] = {160, 1};
  screen.Show(500, 160, 1, kBackground);
  EXPECT_NEAR(screen.Dissimilarity(), Showing(changed).Dissimilarity(), 1e-7 * before);
}

}  // namespace
}  // namespace glyphmill

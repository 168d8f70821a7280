/*
 * Improves a screen chosen cell by cell by judging it through 8 x 8 pixel windows that also
 * straddle cell borders. The picture and the rendered screen are both held as sums per 4 x 4
 * quadrant, so a window's error comes from adding four quadrants instead of visiting 64 pixels.
 * The total is the candidates' plain errors plus the window errors; refining lowers it by swapping
 * one cell's candidate at a time. `chosen` holds, for each cell, an index into that cell's
 * candidate list, and must be filled before any of this runs.
 */
#include "engine/Refine.h"

#include <algorithm>

#include "engine/ColourSpace.h"
#include "engine/WorkThreads.h"

namespace glyphmill::best_match {
namespace {

// The quadrant grid (4 x 4 pixels each) and the windows over it (2 x 2
// quadrants, at every quadrant).
constexpr int kQuadrantColumns = kScreenWidth / 4;
constexpr int kQuadrantRows = kScreenHeight / 4;
// A window spans two quadrants each way, so 80 x 50 quadrants hold 79 x 49 window positions.
constexpr int kWindowColumns = kQuadrantColumns - 1;
constexpr int kWindowRows = kQuadrantRows - 1;

// SSIM's constants for lightness 0..1, as the per-cell structure term.
constexpr double kC1 = 0.01 * 0.01;
constexpr double kC2 = 0.03 * 0.03;

int QuadrantIndex(int qx, int qy) {
  return qy * kQuadrantColumns + qx;
}

// The cell's quadrant k (0 top left, 1 top right, 2 bottom left, 3 bottom
// right) in the grid.
int QuadrantOf(int cell, int k) {
  // With 40 cells to a row, cell 41 is column 1 of row 1; its quadrant 3 is at (3, 3), index 3 *
  // 80 + 3 = 243.
  return QuadrantIndex(cell % kScreenColumns * 2 + k % 2, cell / kScreenColumns * 2 + k / 2);
}

}  // namespace

// Computes once what depends on the picture alone. `points` needs one entry per pixel, row by row,
// with the lightness in steps of 1/1024 as its first coordinate.
ScreenObjective::ScreenObjective(const Picture& picture, const Palette& palette,
                                 const std::vector<Point>& points, const SearchSetup& setup,
                                 int background)
    : setup_(setup),
      background_(background),
      lightness_(kScreenPixels),
      picture_(static_cast<std::size_t>(kQuadrantColumns * kQuadrantRows)),
      seen_(static_cast<std::size_t>(kWindowColumns * kWindowRows)),
      structureScale_(setup.Weights().Scale()),
      seenScale_(64.0 * setup.Weights().seen) {
  for (int c = 0; c < kColourCount; ++c) {
    // Palette entries have red and blue swapped to match the picture's pixel form before their
    // channels are read.
    const Pixel pixel = SwapRedBlue(palette[c]);
    linear_[c] = {SrgbToLinear(Red(pixel)), SrgbToLinear(Green(pixel)), SrgbToLinear(Blue(pixel))};
  }
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const auto i = static_cast<std::size_t>(y * kScreenWidth + x);
      const std::int32_t l = points[i].c[0];
      // Kept per pixel as well, because the products with a rendering depend on which pixels its
      // glyph sets.
      lightness_[i] = l;
      Quadrant& q = picture_[static_cast<std::size_t>(QuadrantIndex(x / 4, y / 4))];
      q.l += l;
      q.ll += std::int64_t{l} * l;
      const Pixel pixel = picture.At(x, y);
      q.linear[0] += SrgbToLinear(Red(pixel));
      q.linear[1] += SrgbToLinear(Green(pixel));
      q.linear[2] += SrgbToLinear(Blue(pixel));
    }
  }
  for (int j = 0; j < kWindowRows; ++j) {
    for (int i = 0; i < kWindowColumns; ++i) {
      double linear[3] = {0, 0, 0};
      for (const int k : {QuadrantIndex(i, j), QuadrantIndex(i + 1, j), QuadrantIndex(i, j + 1),
                          QuadrantIndex(i + 1, j + 1)}) {
        for (int c = 0; c < 3; ++c) {
          linear[c] += picture_[static_cast<std::size_t>(k)].linear[c];
        }
      }
      // The light is averaged in linear form first and converted afterwards; Oklab is not linear,
      // so averaging converted colours would give another result. The factor 1024 matches the
      // scale used when the screen is compared.
      const Oklab lab = LinearToOklab(linear[0] / 64, linear[1] / 64, linear[2] / 64);
      seen_[static_cast<std::size_t>(j * kWindowColumns + i)] = {lab.L * 1024, lab.a * 1024,
                                                                 lab.b * 1024};
    }
  }
}

// Builds the sums of one cell as a candidate would show it. It changes no member, so threads can
// try candidates at the same time.
std::array<ScreenObjective::Quadrant, 4> ScreenObjective::Render(
    int cell, const StructureSearch::Candidate& candidate) const {
  const Charset& glyphs = setup_.Glyphs();
  const PaletteSpace& space = setup_.Space();
  const int foreground = candidate.choice.foreground;
  const std::int32_t lf = space.point[foreground].c[0];
  const std::int32_t lb = space.point[background_].c[0];
  const int left = cell % kScreenColumns * 8;
  const int top = cell / kScreenColumns * 8;
  std::array<Quadrant, 4> quadrants{};
  std::array<int, 4> set{};
  for (int y = 0; y < 8; ++y) {
    const std::uint8_t row = glyphs.Glyph(candidate.choice.code)[static_cast<std::size_t>(y)];
    for (int x = 0; x < 8; ++x) {
      // Bit 7 is the leftmost pixel of the row.
      const bool on = (row >> (7 - x)) & 1;
      const std::int32_t l = on ? lf : lb;
      // Pixel (5, 2) falls in quadrant 1, the top right one.
      const int k = (y / 4) * 2 + x / 4;
      Quadrant& q = quadrants[static_cast<std::size_t>(k)];
      q.l += l;
      q.ll += std::int64_t{l} * l;
      q.lx += std::int64_t{l} *
              lightness_[static_cast<std::size_t>((top + y) * kScreenWidth + left + x)];
      set[static_cast<std::size_t>(k)] += on ? 1 : 0;
    }
  }
  // The linear light depends only on how many of the 16 pixels are set: with 5 set it is 5 times
  // the foreground plus 11 times the background.
  for (int k = 0; k < 4; ++k) {
    const int n = set[static_cast<std::size_t>(k)];
    for (int c = 0; c < 3; ++c) {
      quadrants[static_cast<std::size_t>(k)].linear[c] =
          n * linear_[foreground][c] + (16 - n) * linear_[background_][c];
    }
  }
  return quadrants;
}

// The error of the window whose top left quadrant is (i, j). With `instead`, the quadrants of
// `cell` come from that trial rendering and the others from `screen`, so a swap can be measured
// without changing the shared screen.
double ScreenObjective::Window(int i, int j, const std::vector<Quadrant>& screen, int cell,
                               const std::array<Quadrant, 4>* instead) const {
  std::int64_t x = 0, xx = 0, y = 0, yy = 0, xy = 0;
  double linear[3] = {0, 0, 0};
  for (int k = 0; k < 4; ++k) {
    const int qx = i + k % 2;
    const int qy = j + k / 2;
    const Quadrant& p = picture_[static_cast<std::size_t>(QuadrantIndex(qx, qy))];
    // Halving quadrant coordinates gives the cell: a window at i = 1 covers columns 1 and 2, which
    // belong to cell columns 0 and 1.
    const int owner = qy / 2 * kScreenColumns + qx / 2;
    const Quadrant& s = owner == cell && instead != nullptr
                            ? (*instead)[static_cast<std::size_t>((qy % 2) * 2 + qx % 2)]
                            : screen[static_cast<std::size_t>(QuadrantIndex(qx, qy))];
    x += p.l;
    xx += p.ll;
    y += s.l;
    yy += s.ll;
    xy += s.lx;
    for (int c = 0; c < 3; ++c) {
      linear[c] += s.linear[c];
    }
  }
  constexpr double kUnit = 1024.0;
  // Means over 64 pixels on a scale of 0 to 1. Products of two lightnesses carry the unit twice,
  // so they are divided by it twice; the variances and the covariance follow as mean product minus
  // product of means.
  const double mx = static_cast<double>(x) / (64 * kUnit);
  const double my = static_cast<double>(y) / (64 * kUnit);
  const double vx = static_cast<double>(xx) / (64 * kUnit * kUnit) - mx * mx;
  const double vy = static_cast<double>(yy) / (64 * kUnit * kUnit) - my * my;
  const double cov = static_cast<double>(xy) / (64 * kUnit * kUnit) - mx * my;
  // An exact rendering gives 1 and so no error. The constants keep the divisor above zero when
  // both sides are flat and black.
  const double ssim =
      ((2 * mx * my + kC1) * (2 * cov + kC2)) / ((mx * mx + my * my + kC1) * (vx + vy + kC2));
  double value = structureScale_ * (1.0 - ssim);
  // With no weight on this term the colour conversion is skipped.
  if (seenScale_ > 0) {
    const Oklab lab = LinearToOklab(linear[0] / 64, linear[1] / 64, linear[2] / 64);
    const auto& target = seen_[static_cast<std::size_t>(j * kWindowColumns + i)];
    const double dl = lab.L * kUnit - target[0];
    const double da = lab.a * kUnit - target[1];
    const double db = lab.b * kUnit - target[2];
    value += seenScale_ * (dl * dl + da * da + db * db);
  }
  // A quadrant away from the screen's edge lies in four windows, so a quarter from each counts it
  // once. Edge quadrants lie in two and corner quadrants in one, and so weigh less.
  return value / 4;
}

std::vector<ScreenObjective::Quadrant> ScreenObjective::Rendered(
    const CellCandidates& candidates, const std::vector<int>& chosen) const {
  std::vector<Quadrant> screen(static_cast<std::size_t>(kQuadrantColumns * kQuadrantRows));
  for (int cell = 0; cell < kScreenCells; ++cell) {
    const auto c = static_cast<std::size_t>(cell);
    const auto quadrants = Render(cell, candidates[c][static_cast<std::size_t>(chosen[c])]);
    for (int k = 0; k < 4; ++k) {
      screen[static_cast<std::size_t>(QuadrantOf(cell, k))] =
          quadrants[static_cast<std::size_t>(k)];
    }
  }
  return screen;
}

// The full measure of a screen. The differences the refinement compares are changes in this sum,
// so a change to one must be made in the other.
double ScreenObjective::Total(const CellCandidates& candidates,
                              const std::vector<int>& chosen) const {
  double total = 0;
  for (int cell = 0; cell < kScreenCells; ++cell) {
    const auto c = static_cast<std::size_t>(cell);
    total += static_cast<double>(candidates[c][static_cast<std::size_t>(chosen[c])].plain);
  }
  const std::vector<Quadrant> screen = Rendered(candidates, chosen);
  for (int j = 0; j < kWindowRows; ++j) {
    for (int i = 0; i < kWindowColumns; ++i) {
      total += Window(i, j, screen);
    }
  }
  return total;
}

// Updates `chosen` in place and returns the number of passes run, counting a last one that changed
// nothing.
int ScreenObjective::Refine(const CellCandidates& candidates, std::vector<int>& chosen, int threads,
                            int passes) const {
  std::vector<Quadrant> screen = Rendered(candidates, chosen);
  std::array<std::vector<int>, 4> classes;
  for (int cell = 0; cell < kScreenCells; ++cell) {
    // Groups cells by odd or even row and column, so cells 0, 2, 80 and 82 share a group. Two
    // cells of a group have another between them, and a window reaches over at most two
    // neighbouring cells each way, so no window holds both. Their swaps are therefore independent
    // and their gains add up.
    classes[static_cast<std::size_t>((cell / kScreenColumns % 2) * 2 + cell % 2)].push_back(cell);
  }
  for (int pass = 1; pass <= passes; ++pass) {
    bool changed = false;
    for (const std::vector<int>& cells : classes) {
      // -1 keeps the present choice. Each thread writes only the slots of its own range, while
      // `chosen` and `screen` stay unchanged until the group is decided, so the result does not
      // depend on how the cells are split.
      std::vector<int> decided(cells.size(), -1);
      Split(static_cast<int>(cells.size()), threads, [&](int first, int last) {
        for (int n = first; n < last; ++n) {
          const int cell = cells[static_cast<std::size_t>(n)];
          const auto c = static_cast<std::size_t>(cell);
          const auto& now = candidates[c][static_cast<std::size_t>(chosen[c])];
          // The windows the cell lies in, as they are.
          const int cx = cell % kScreenColumns * 2;
          const int cy = cell / kScreenColumns * 2;
          // Windows starting one quadrant before the cell up to its second quadrant touch it: nine
          // for an inner cell, four for a corner cell after limiting.
          const int i0 = std::max(0, cx - 1), i1 = std::min(kWindowColumns - 1, cx + 1);
          const int j0 = std::max(0, cy - 1), j1 = std::min(kWindowRows - 1, cy + 1);
          double before = 0;
          for (int j = j0; j <= j1; ++j) {
            for (int i = i0; i <= i1; ++i) {
              before += Window(i, j, screen);
            }
          }
          // A change must gain at least half a unit: no rounding makes
          // one look like a gain.
          double best = -0.5;
          for (std::size_t k = 0; k < candidates[c].size(); ++k) {
            if (static_cast<int>(k) == chosen[c]) {
              continue;
            }
            const auto& candidate = candidates[c][k];
            const auto quadrants = Render(cell, candidate);
            // Starts from the change in plain error, since `before` holds window errors alone; the
            // difference of the two is then the change in the total.
            double after = static_cast<double>(candidate.plain - now.plain);
            for (int j = j0; j <= j1; ++j) {
              for (int i = i0; i <= i1; ++i) {
                after += Window(i, j, screen, cell, &quadrants);
              }
            }
            // The comparison is strict, so of equally good candidates the first in the list wins.
            if (after - before < best) {
              best = after - before;
              decided[static_cast<std::size_t>(n)] = static_cast<int>(k);
            }
          }
        }
      });
      for (std::size_t n = 0; n < cells.size(); ++n) {
        if (decided[n] < 0) {
          continue;
        }
        const int cell = cells[n];
        chosen[static_cast<std::size_t>(cell)] = decided[n];
        // The stored quadrants must follow the new choice before the next group starts, because
        // its windows read them.
        const auto quadrants = Render(
            cell, candidates[static_cast<std::size_t>(cell)][static_cast<std::size_t>(decided[n])]);
        for (int k = 0; k < 4; ++k) {
          screen[static_cast<std::size_t>(QuadrantOf(cell, k))] =
              quadrants[static_cast<std::size_t>(k)];
        }
        changed = true;
      }
    }
    // Without a change the next pass would see the same screen and decide the same. Accepted swaps
    // each lower the total by more than half a unit, so the choices cannot go round in a circle.
    if (!changed) {
      return pass;
    }
  }
  return passes;
}

}  // namespace glyphmill::best_match

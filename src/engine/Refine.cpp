/*
 * Scores a whole screen of chosen glyphs and colours against a picture, and lowers that score by
 * changing cells one at a time. The constructor reduces the picture to the mean colour of each
 * window; Render and Rendered bring a choice or a screen to the same quadrant sums, and Window
 * compares the two. Refine keeps three views of the screen, the chosen indices, the quadrant sums
 * and the FineScreen, which must change together. SrgbError works on the candidates' plain part,
 * so it has to run before Total or Refine reads them.
 */
#include "engine/Refine.h"

#include <algorithm>
#include <cmath>

#include "engine/ColourSpace.h"
#include "engine/WorkThreads.h"

namespace glyphmill::best_match {
namespace {

// The quadrant grid (4 x 4 pixels each) and the windows over it (2 x 2
// quadrants, at every quadrant).
constexpr int kQuadrantColumns = kScreenWidth / 4;
constexpr int kQuadrantRows = kScreenHeight / 4;
// A window needs a quadrant to its right and one below, so the last column and row start none: 80
// x 50 quadrants give 79 x 49 windows.
constexpr int kWindowColumns = kQuadrantColumns - 1;
constexpr int kWindowRows = kQuadrantRows - 1;

int QuadrantIndex(int qx, int qy) {
  return qy * kQuadrantColumns + qx;
}

// The cell's quadrant k (0 top left, 1 top right, 2 bottom left, 3 bottom
// right) in the grid.
int QuadrantOf(int cell, int k) {
  // Cell 41 (column 1, row 1) with k = 3 gives quadrant column 3 and row 3, index 3 * 80 + 3 =
  // 243.
  return QuadrantIndex(cell % kScreenColumns * 2 + k % 2, cell / kScreenColumns * 2 + k / 2);
}

}  // namespace

// The picture and the glyphs are kept by reference and must outlive this object; the colours are
// converted once and held.
SrgbError::SrgbError(const Picture& picture, const Palette& palette, const Charset& glyphs,
                     int background, double weight)
    : picture_(picture), glyphs_(glyphs), background_(background), weight_(weight) {
  for (int c = 0; c < kColourCount; ++c) {
    colours_[static_cast<std::size_t>(c)] = SwapRedBlue(palette[c]);
  }
}

// Raises only `plain`: the list is not sorted again and choice.error stays as the search left it.
// A second call for the same cell would add the error twice.
void SrgbError::AddTo(int cell, std::vector<StructureSearch::Candidate>& candidates) const {
  const int left = cell % kScreenColumns * 8;
  const int top = cell / kScreenColumns * 8;
  // Each pixel's error against the background and against each colour.
  std::array<std::array<std::int32_t, kColourCount>, 64> error{};
  // The 64 x 16 table is filled once for the cell, so a candidate costs 64 look-ups however many
  // there are. An entry is at most 3 * 255 * 255 = 195075, well within 32 bits.
  for (int i = 0; i < 64; ++i) {
    const Pixel pixel = picture_.At(left + i % 8, top + i / 8);
    for (int c = 0; c < kColourCount; ++c) {
      const Pixel shown = colours_[static_cast<std::size_t>(c)];
      const std::int32_t r = Red(shown) - Red(pixel);
      const std::int32_t g = Green(shown) - Green(pixel);
      const std::int32_t b = Blue(shown) - Blue(pixel);
      error[static_cast<std::size_t>(i)][static_cast<std::size_t>(c)] = r * r + g * g + b * b;
    }
  }
  for (StructureSearch::Candidate& candidate : candidates) {
    const CellBitmap& rows = glyphs_.Glyph(candidate.choice.code);
    std::int64_t sum = 0;
    for (int i = 0; i < 64; ++i) {
      // Bit 7 is the leftmost pixel: i = 10 is row 1, x = 2, read by a shift of 5.
      const bool set = (rows[static_cast<std::size_t>(i / 8)] >> (7 - i % 8)) & 1;
      sum += error[static_cast<std::size_t>(i)]
                  [static_cast<std::size_t>(set ? candidate.choice.foreground : background_)];
    }
    candidate.plain += std::llround(weight_ * static_cast<double>(sum));
  }
}

// `setup` is kept by reference and must outlive the objective. The factor 1024 * 1024 puts the
// fine weight in squared steps of 1/1024 Oklab, the unit Window measures in.
ScreenObjective::ScreenObjective(const Picture& picture, const Palette& palette,
                                 const SearchSetup& setup, int background, double fine)
    : setup_(setup),
      background_(background),
      seen_(static_cast<std::size_t>(kWindowColumns * kWindowRows)),
      seenScale_(64.0 * setup.Weights().seen),
      fine_(picture, palette, setup.Glyphs()),
      fineScale_(fine * 1024.0 * 1024.0) {
  for (int c = 0; c < kColourCount; ++c) {
    const Pixel pixel = SwapRedBlue(palette[c]);
    linear_[c] = {SrgbToLinear(Red(pixel)), SrgbToLinear(Green(pixel)), SrgbToLinear(Blue(pixel))};
  }
  // A local table, dropped when the constructor ends; only the window colours made from it stay,
  // in seen_.
  std::vector<Quadrant> picture_(static_cast<std::size_t>(kQuadrantColumns * kQuadrantRows));
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      Quadrant& q = picture_[static_cast<std::size_t>(QuadrantIndex(x / 4, y / 4))];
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
      // Four quadrants of 16 pixels make the 64. The mean is taken before the conversion because
      // Oklab is not linear in light: averaging Oklab values would give another colour.
      const Oklab lab = LinearToOklab(linear[0] / 64, linear[1] / 64, linear[2] / 64);
      seen_[static_cast<std::size_t>(j * kWindowColumns + i)] = {lab.L * 1024, lab.a * 1024,
                                                                 lab.b * 1024};
    }
  }
}

// Only the number of set pixels in a quadrant matters here, not their places: 5 set pixels give 5
// times the foreground plus 11 times the background, a sum over 16 pixels like the picture's own.
std::array<ScreenObjective::Quadrant, 4> ScreenObjective::Render(
    const StructureSearch::Candidate& candidate) const {
  const Charset& glyphs = setup_.Glyphs();
  const int foreground = candidate.choice.foreground;
  std::array<Quadrant, 4> quadrants{};
  std::array<int, 4> set{};
  for (int y = 0; y < 8; ++y) {
    const std::uint8_t row = glyphs.Glyph(candidate.choice.code)[static_cast<std::size_t>(y)];
    for (int x = 0; x < 8; ++x) {
      set[static_cast<std::size_t>((y / 4) * 2 + x / 4)] += (row >> (7 - x)) & 1;
    }
  }
  for (int k = 0; k < 4; ++k) {
    const int n = set[static_cast<std::size_t>(k)];
    for (int c = 0; c < 3; ++c) {
      quadrants[static_cast<std::size_t>(k)].linear[c] =
          n * linear_[foreground][c] + (16 - n) * linear_[background_][c];
    }
  }
  return quadrants;
}

double ScreenObjective::Window(int i, int j, const std::vector<Quadrant>& screen, int cell,
                               const std::array<Quadrant, 4>* instead) const {
  if (seenScale_ <= 0) {
    return 0;
  }
  double linear[3] = {0, 0, 0};
  for (int k = 0; k < 4; ++k) {
    const int qx = i + k % 2;
    const int qy = j + k / 2;
    // Halving the quadrant's position gives its cell. Window i = 1, j = 0 takes quadrant columns 1
    // and 2, so it spans cells 0 and 1, and only the quadrants of `cell` are replaced. The default
    // cell of -1 matches no owner.
    const int owner = qy / 2 * kScreenColumns + qx / 2;
    const Quadrant& s = owner == cell && instead != nullptr
                            ? (*instead)[static_cast<std::size_t>((qy % 2) * 2 + qx % 2)]
                            : screen[static_cast<std::size_t>(QuadrantIndex(qx, qy))];
    for (int c = 0; c < 3; ++c) {
      linear[c] += s.linear[c];
    }
  }
  constexpr double kUnit = 1024.0;
  const Oklab lab = LinearToOklab(linear[0] / 64, linear[1] / 64, linear[2] / 64);
  const auto& target = seen_[static_cast<std::size_t>(j * kWindowColumns + i)];
  const double dl = lab.L * kUnit - target[0];
  const double da = lab.a * kUnit - target[1];
  const double db = lab.b * kUnit - target[2];
  // A quadrant away from the screen's edge lies in four windows, so the quarter makes it count
  // once in all. The factor 1024 must match the one seen_ was stored with.
  return seenScale_ * (dl * dl + da * da + db * db) / 4;
}

std::vector<ScreenObjective::Quadrant> ScreenObjective::Rendered(
    const CellCandidates& candidates, const std::vector<int>& chosen) const {
  std::vector<Quadrant> screen(static_cast<std::size_t>(kQuadrantColumns * kQuadrantRows));
  for (int cell = 0; cell < kScreenCells; ++cell) {
    const auto c = static_cast<std::size_t>(cell);
    const auto quadrants = Render(candidates[c][static_cast<std::size_t>(chosen[c])]);
    for (int k = 0; k < 4; ++k) {
      screen[static_cast<std::size_t>(QuadrantOf(cell, k))] =
          quadrants[static_cast<std::size_t>(k)];
    }
  }
  return screen;
}

FineScreen ScreenObjective::Fine(const CellCandidates& candidates,
                                 const std::vector<int>& chosen) const {
  FineScreen fine(fine_);
  for (int cell = 0; cell < kScreenCells; ++cell) {
    const auto& choice =
        candidates[static_cast<std::size_t>(cell)]
                  [static_cast<std::size_t>(chosen[static_cast<std::size_t>(cell)])]
                      .choice;
    fine.Show(cell, choice.code, choice.foreground, background_);
  }
  return fine;
}

double ScreenObjective::Total(const CellCandidates& candidates,
                              const std::vector<int>& chosen) const {
  double total = 0;
  for (int cell = 0; cell < kScreenCells; ++cell) {
    const auto c = static_cast<std::size_t>(cell);
    // Takes `plain` and not choice.error, which also holds the cell's own structure and seen
    // terms; the windows below stand in their place.
    total += static_cast<double>(candidates[c][static_cast<std::size_t>(chosen[c])].plain);
  }
  const std::vector<Quadrant> screen = Rendered(candidates, chosen);
  for (int j = 0; j < kWindowRows; ++j) {
    for (int i = 0; i < kWindowColumns; ++i) {
      total += Window(i, j, screen);
    }
  }
  if (fineScale_ > 0) {
    total += fineScale_ * Fine(candidates, chosen).Dissimilarity();
  }
  return total;
}

// `chosen` needs a valid index for each cell and is changed in place. The count returned includes
// the last pass, the one that found nothing to change.
int ScreenObjective::Refine(const CellCandidates& candidates, std::vector<int>& chosen, int threads,
                            int passes) const {
  std::vector<Quadrant> screen = Rendered(candidates, chosen);
  FineScreen fine = Fine(candidates, chosen);
  // The fine structure's windows reach 5 pixels beyond a cell: cells three
  // apart share none.
  std::array<std::vector<int>, 9> classes;
  for (int cell = 0; cell < kScreenCells; ++cell) {
    // cell % 3 can stand for the column: cells of one class share the row's remainder, so an equal
    // cell % 3 means an equal column remainder. Cells 44 and 47 (row 1, columns 4 and 7) and 170
    // (row 4, column 10) all fall in class 5.
    classes[static_cast<std::size_t>((cell / kScreenColumns % 3) * 3 + cell % 3)].push_back(cell);
  }
  for (int pass = 1; pass <= passes; ++pass) {
    bool changed = false;
    for (const std::vector<int>& cells : classes) {
      // -1 keeps the cell as it is. The threads only read `chosen`, `screen` and `fine` and each
      // writes its own entries here, so the split cannot alter a decision.
      std::vector<int> decided(cells.size(), -1);
      Split(static_cast<int>(cells.size()), threads, [&](int first, int last) {
        for (int n = first; n < last; ++n) {
          const int cell = cells[static_cast<std::size_t>(n)];
          const auto c = static_cast<std::size_t>(cell);
          const auto& now = candidates[c][static_cast<std::size_t>(chosen[c])];
          // The windows the cell lies in, as they are.
          const int cx = cell % kScreenColumns * 2;
          const int cy = cell / kScreenColumns * 2;
          // An inner cell touches 3 x 3 windows, a corner cell 2 x 2: cell 0 has i and j from 0 to
          // 1.
          const int i0 = std::max(0, cx - 1), i1 = std::min(kWindowColumns - 1, cx + 1);
          const int j0 = std::max(0, cy - 1), j1 = std::min(kWindowRows - 1, cy + 1);
          const FineScreen::Without around = fine.Around(cell);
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
            const auto quadrants = Render(candidate);
            // `before` holds only the seen windows, so the plain error and the fine structure
            // enter as differences from the present choice.
            double after = static_cast<double>(candidate.plain - now.plain);
            if (fineScale_ > 0) {
              after += fineScale_ * fine.Change(around, candidate.choice.code,
                                                candidate.choice.foreground, background_);
            }
            for (int j = j0; j <= j1; ++j) {
              for (int i = i0; i <= i1; ++i) {
                after += Window(i, j, screen, cell, &quadrants);
              }
            }
            // The strict comparison leaves a tie with the earlier candidate. As each change lowers
            // the objective by more than half a unit, the passes cannot go round in a circle.
            if (after - before < best) {
              best = after - before;
              decided[static_cast<std::size_t>(n)] = static_cast<int>(k);
            }
          }
        }
      });
      // Applied on one thread after the whole class is decided, and before the next class, whose
      // cells do share windows with these.
      for (std::size_t n = 0; n < cells.size(); ++n) {
        if (decided[n] < 0) {
          continue;
        }
        const int cell = cells[n];
        chosen[static_cast<std::size_t>(cell)] = decided[n];
        const auto& candidate =
            candidates[static_cast<std::size_t>(cell)][static_cast<std::size_t>(decided[n])];
        const auto quadrants = Render(candidate);
        fine.Show(cell, candidate.choice.code, candidate.choice.foreground, background_);
        for (int k = 0; k < 4; ++k) {
          screen[static_cast<std::size_t>(QuadrantOf(cell, k))] =
              quadrants[static_cast<std::size_t>(k)];
        }
        changed = true;
      }
    }
    // With nothing changed, another pass would meet the same screen and decide the same.
    if (!changed) {
      return pass;
    }
  }
  return passes;
}

}  // namespace glyphmill::best_match

#pragma once
// Refine: the best-match screen improved across the cells. Each cell first
// takes the best of its own (the exact per-cell search), blind to its
// neighbours: a slightly warmer cell of a face flips to pink, a stroke
// breaks at a cell's edge. Refine then chooses each cell again among its
// cheapest choices so that the whole screen minimises one objective:
//
//   J = sum over cells of the pixels' error (Oklab, with the price of a
//       colour where the picture is grey)
//     + sum over the 8 x 8 windows at every half cell (crossing the cells'
//       borders), a quarter each, of the structure term of the window's
//       lightness (K (1 - SSIM)) and its seen term (the squared Oklab
//       distance of its mean colour in linear light from the picture's).
//
// A window aligned with a cell is that cell's own terms, so the per-cell
// search minimises the part of J that the cells decide alone. The cells
// are gone through in four classes (even or odd column and row): cells of a
// class share no window, so each is decided on the screen as it stands and
// the result does not depend on the threads; a change is taken only where
// it lowers J, and the passes stop when one changes nothing.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/BestMatchSearch.h"
#include "engine/C64petsciiimage.h"
#include "engine/Picture.h"
#include "engine/StructureSearch.h"

namespace glyphmill::best_match {

// The candidates of every cell, the cheapest first (index 0: the per-cell
// search's own choice).
using CellCandidates = std::vector<std::vector<StructureSearch::Candidate>>;

class ScreenObjective {
 public:
  // `points`: the picture's points in the Structure metric's space (Oklab
  // steps of 1/1024); `picture` for the colours in linear light.
  ScreenObjective(const Picture& picture, const Palette& palette, const std::vector<Point>& points,
                  const SearchSetup& setup, int background);

  // J of the screen whose cell i takes candidates[i][chosen[i]].
  double Total(const CellCandidates& candidates, const std::vector<int>& chosen) const;

  // Chooses again, from `chosen` on, until a pass changes nothing (at most
  // `passes`); returns how many passes it took.
  int Refine(const CellCandidates& candidates, std::vector<int>& chosen, int threads,
             int passes = 16) const;

 private:
  // Sums over a 4 x 4 quadrant of a cell: the lightness (Oklab L in steps
  // of 1/1024) and the colour in linear light.
  struct Quadrant {
    std::int64_t l = 0;   // sum of L
    std::int64_t ll = 0;  // sum of L^2
    std::int64_t lx = 0;  // sum of L times the picture's L (the screen's only)
    double linear[3] = {0, 0, 0};
  };
  // The rendering of one choice in the cell's four quadrants.
  std::array<Quadrant, 4> Render(int cell, const StructureSearch::Candidate& candidate) const;
  // A window's part of J, from its four quadrants of screen and picture;
  // `cell`'s own quadrants taken from `instead` where it is given.
  double Window(int i, int j, const std::vector<Quadrant>& screen, int cell = -1,
                const std::array<Quadrant, 4>* instead = nullptr) const;
  // What taking `candidate` in `cell` changes J by, on the screen as it is.
  double Change(int cell, const StructureSearch::Candidate& now,
                const StructureSearch::Candidate& candidate,
                const std::vector<Quadrant>& screen) const;
  std::vector<Quadrant> Rendered(const CellCandidates& candidates,
                                 const std::vector<int>& chosen) const;

  const SearchSetup& setup_;
  int background_;
  std::vector<std::int32_t> lightness_;      // the picture's L per pixel
  std::vector<Quadrant> picture_;            // the picture's quadrants (lx unused)
  std::vector<std::array<double, 3>> seen_;  // the picture's window colours
  std::array<std::array<double, 3>, kColourCount> linear_{};
  double structureScale_;
  double seenScale_;
};

}  // namespace glyphmill::best_match

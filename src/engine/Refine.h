#pragma once
// Refine: the best-match screen improved across the cells. Each cell first
// takes the best of its own (the exact per-cell search), blind to its
// neighbours: a slightly warmer cell of a face flips to pink, a stroke
// breaks at a cell's edge. Refine then chooses each cell again among its
// cheapest choices so that the whole screen minimises one objective:
//
//   J = sum over cells of the pixels' error (Oklab, with the price of a
//       colour where the picture is grey, and in sRGB: SrgbError)
//     + sum over the 8 x 8 windows at every half cell (crossing the cells'
//       borders), a quarter each, of their seen term (the squared Oklab
//       distance of the window's mean colour in linear light from the
//       picture's)
//     + the fine structure (FineStructure.h): 1 - SSIM of the luma at every
//       pixel over Gaussian windows, weighed as kRefineFineStructure says.
//
// The cells' candidates are the cheapest by their own structure and seen
// terms. The cells are gone through in nine classes (column and row each
// counted in threes): cells of a class share no window, so each is decided
// on the screen as it stands and the result does not depend on the
// threads; a change is taken only where it lowers J, and the passes stop
// when one changes nothing.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/BestMatchSearch.h"
#include "engine/C64petsciiimage.h"
#include "engine/FineStructure.h"
#include "engine/Picture.h"
#include "engine/StructureSearch.h"

namespace glyphmill::best_match {

// The candidates of every cell, the cheapest first (index 0: the per-cell
// search's own choice).
using CellCandidates = std::vector<std::vector<StructureSearch::Candidate>>;

// The pixels' error in sRGB of a cell's candidates: `weight` times the
// squared differences of red, green and blue between the picture's pixels
// and the candidate's, added to each candidate's plain part. The Oklab
// error alone let the fine structure and the seen colour pull the pixels
// further from the picture's RGB than they need.
class SrgbError {
 public:
  SrgbError(const Picture& picture, const Palette& palette, const Charset& glyphs, int background,
            double weight);
  void AddTo(int cell, std::vector<StructureSearch::Candidate>& candidates) const;

 private:
  const Picture& picture_;
  const Charset& glyphs_;
  std::array<Pixel, kColourCount> colours_{};
  int background_;
  double weight_;
};

class ScreenObjective {
 public:
  // `picture` for the colours in linear light and the luma; `fine`: the
  // weight of the fine structure, per window in the search's units (Oklab
  // steps squared) per unit of 1 - SSIM.
  ScreenObjective(const Picture& picture, const Palette& palette, const SearchSetup& setup,
                  int background, double fine);

  // J of the screen whose cell i takes candidates[i][chosen[i]].
  double Total(const CellCandidates& candidates, const std::vector<int>& chosen) const;

  // Chooses again, from `chosen` on, until a pass changes nothing (at most
  // `passes`); returns how many passes it took.
  int Refine(const CellCandidates& candidates, std::vector<int>& chosen, int threads,
             int passes = 16) const;

 private:
  // A 4 x 4 quadrant of a cell: its colour in linear light, summed.
  struct Quadrant {
    double linear[3] = {0, 0, 0};
  };
  // The rendering of one choice in its cell's four quadrants.
  std::array<Quadrant, 4> Render(const StructureSearch::Candidate& candidate) const;
  // A window's seen term, from its four quadrants of the screen; `cell`'s
  // own quadrants taken from `instead` where it is given.
  double Window(int i, int j, const std::vector<Quadrant>& screen, int cell = -1,
                const std::array<Quadrant, 4>* instead = nullptr) const;
  std::vector<Quadrant> Rendered(const CellCandidates& candidates,
                                 const std::vector<int>& chosen) const;
  FineScreen Fine(const CellCandidates& candidates, const std::vector<int>& chosen) const;

  const SearchSetup& setup_;
  int background_;
  std::vector<std::array<double, 3>> seen_;  // the picture's window colours
  std::array<std::array<double, 3>, kColourCount> linear_{};
  double seenScale_;
  FinePicture fine_;
  double fineScale_;
};

}  // namespace glyphmill::best_match

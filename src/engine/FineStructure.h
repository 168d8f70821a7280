#pragma once
// The fine structure of a screen against its picture: the SSIM of their
// luma (BT.601 of the sRGB components, 0-255) at every pixel whose Gaussian
// window (sigma 1.5 pixels, 11 x 11) lies inside the screen, as the eye
// follows strokes, glasses and smiles across the cells' borders (and as
// the quality figures measure a screen). Refine keeps the windows' sums for
// the screen as it stands, and asks what a cell's candidates would do to
// them.

#include <array>
#include <vector>

#include "engine/C64petsciiimage.h"
#include "engine/Charset.h"
#include "engine/Colour.h"
#include "engine/Picture.h"

namespace glyphmill::best_match {

// The windows a cell's pixels weigh in: centred from 5 pixels before the
// cell to 5 after it, 18 x 18.
inline constexpr int kFineReach = 18;
using AroundCell = std::array<double, kFineReach * kFineReach>;

class FinePicture {
 public:
  FinePicture(const Picture& picture, const Palette& palette, const Charset& glyphs);

 private:
  friend class FineScreen;
  std::vector<double> luma_;             // per pixel
  std::vector<double> mean_, variance_;  // of each window, by its centre
  std::array<double, kColourCount> palette_{};
  const Charset& glyphs_;
  // What each glyph's set pixels weigh in the windows around its cell, and
  // what all 64 pixels weigh.
  std::vector<AroundCell> glyphWeights_;
  AroundCell cellWeight_{};
};

class FineScreen {
 public:
  // A screen whose every pixel is still to be shown (luma 0).
  explicit FineScreen(const FinePicture& picture);

  // The windows around a cell as they are without its pixels, in which to
  // try its candidates.
  struct Without {
    int cell = 0;
    AroundCell sum{}, squares{}, products{};  // of the screen's luma (and with the picture's)
    AroundCell picture{};                     // of the picture's luma alone over the cell
  };
  Without Around(int cell) const;

  // How much showing glyph `code` in `foreground` over `background` in
  // the cell would raise Dissimilarity(): less than 0 for a gain.
  double Change(const Without& around, int code, int foreground, int background) const;
  // The cell shows it.
  void Show(int cell, int code, int foreground, int background);
  // The sum over the windows of 1 - SSIM.
  double Dissimilarity() const;

 private:
  const FinePicture& picture_;
  std::vector<double> luma_;
  std::vector<double> sum_, squares_, products_;
  std::vector<double> ssim_;
};

}  // namespace glyphmill::best_match

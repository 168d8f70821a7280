/*
 * Measures how well a screen keeps the picture's structure, and prices a change of one 8 x 8 cell
 * without redoing the rest. FinePicture works out once what stays fixed, and FineScreen keeps
 * three weighted sums per window: the screen's luma, its square and its product with the
 * picture's. These sums are linear in the pixels, so Around takes a cell's share out, Change adds
 * a candidate's on trial and Show puts one in for good. A Without survives Show of its own cell,
 * but Show of another cell up to two columns and rows away reaches the same windows and makes it
 * stale.
 */
#include "engine/FineStructure.h"

#include <algorithm>
#include <cmath>

namespace glyphmill::best_match {
namespace {

// The window: Gaussian weights of sigma 1.5 out to 5 pixels each way.
constexpr int kRadius = 5;
constexpr int kTaps = 2 * kRadius + 1;
// The header sizes its arrays by 18 without knowing the radius. A new radius alone would index
// outside them, so it stops the build here.
static_assert(kFineReach == 8 + 2 * kRadius);
// SSIM's constants for luma 0-255.
constexpr double kC1 = (0.01 * 255) * (0.01 * 255);
// 6.5025 and 58.5225: added to the denominator, they keep it above zero where both windows are
// black or flat.
constexpr double kC2 = (0.03 * 255) * (0.03 * 255);

const std::array<double, kTaps>& Kernel() {
  static const std::array<double, kTaps> kernel = [] {
    std::array<double, kTaps> k{};
    double total = 0;
    for (int i = -kRadius; i <= kRadius; ++i) {
      k[static_cast<std::size_t>(i + kRadius)] = std::exp(-(i * i) / (2 * 1.5 * 1.5));
      total += k[static_cast<std::size_t>(i + kRadius)];
    }
    for (double& w : k) {
      // Weights that sum to 1 give a flat window of luma 100 the mean 100, and let a variance be
      // taken as the mean square less the squared mean.
      w /= total;
    }
    return k;
  }();
  return kernel;
}

double Luma(Pixel pixel) {
  return 0.299 * Red(pixel) + 0.587 * Green(pixel) + 0.114 * Blue(pixel);
}

std::size_t At(int x, int y) {
  return static_cast<std::size_t>(y * kScreenWidth + x);
}

int Left(int cell) {
  return cell % kScreenColumns * 8;
}
int Top(int cell) {
  return cell / kScreenColumns * 8;
}

// The kernel at x - u + 10 for window centre u (0 to 17 from 5 before the
// cell) and the cell's column x (0 to 7): 0 where the window does not
// reach the column.
struct Reach {
  // One table serves both directions, as the cell and the window are square: [u][x] across, [v][y]
  // down.
  double weight[kFineReach][8];
};
const Reach& Reaching() {
  static const Reach reach = [] {
    Reach r{};
    const auto& k = Kernel();
    for (int u = 0; u < kFineReach; ++u) {
      for (int x = 0; x < 8; ++x) {
        // Centre u = 0 lies 5 pixels before the cell, so column 0 meets the last tap (i = 10) and
        // column 1 is out of reach (i = 11). At u = 17 only column 7 is left, with i = 0.
        const int i = x - u + 2 * kRadius;
        r.weight[u][x] = i >= 0 && i < kTaps ? k[static_cast<std::size_t>(i)] : 0.0;
      }
    }
    return r;
  }();
  return reach;
}

// What 64 values in a cell weigh in the windows around it: across the
// cell's rows, then down its columns.
AroundCell Weighed(const std::array<double, 64>& values) {
  // Two passes take 8 x 18 x 8 + 18 x 8 x 18 = 3,744 products, where weighing 64 pixels in 324
  // windows directly would take 20,736.
  const Reach& reach = Reaching();
  double across[8][kFineReach];
  for (int y = 0; y < 8; ++y) {
    const double* row = values.data() + y * 8;
    for (int u = 0; u < kFineReach; ++u) {
      double total = 0;
      for (int x = 0; x < 8; ++x) {
        total += reach.weight[u][x] * row[x];
      }
      across[y][u] = total;
    }
  }
  AroundCell out{};
  for (int v = 0; v < kFineReach; ++v) {
    double* line = out.data() + v * kFineReach;
    for (int y = 0; y < 8; ++y) {
      const double w = reach.weight[v][y];
      for (int u = 0; u < kFineReach; ++u) {
        line[u] += w * across[y][u];
      }
    }
  }
  return out;
}

// The window centres around a cell that lie wholly inside the screen: u
// and v from `first` to `last`.
struct Centres {
  int firstU, lastU, firstV, lastV;
};
// Cell 0 starts at x = -5, so firstU is 10, which is pixel 5, the first centre with a whole
// window. In the last column x is 307 and lastU is 7, pixel 314. Cells two or more columns and
// rows from the edges get the full 0 to 17.
Centres CentresAround(int cell) {
  const int x = Left(cell) - kRadius;
  const int y = Top(cell) - kRadius;
  return {std::max(0, kRadius - x), std::min(kFineReach - 1, kScreenWidth - kRadius - 1 - x),
          std::max(0, kRadius - y), std::min(kFineReach - 1, kScreenHeight - kRadius - 1 - y)};
}

// mx and vx are the picture's mean and variance; the other three are the screen's weighted sums,
// from which its variance and the covariance follow. Equal windows give exactly 1 but for
// rounding.
double Ssim(double mx, double vx, double sum, double squares, double products) {
  const double vy = squares - sum * sum;
  const double cov = products - mx * sum;
  return ((2 * mx * sum + kC1) * (2 * cov + kC2)) / ((mx * mx + sum * sum + kC1) * (vx + vy + kC2));
}

}  // namespace

// Keeps a reference to the glyphs, which must therefore outlive this object and the FineScreens
// made from it.
FinePicture::FinePicture(const Picture& picture, const Palette& palette, const Charset& glyphs)
    : luma_(kScreenPixels), mean_(kScreenPixels), variance_(kScreenPixels), glyphs_(glyphs) {
  for (int c = 0; c < kColourCount; ++c) {
    // Palette entries hold red and blue the other way round from Pixel; unswapped, each would get
    // the other's weight.
    palette_[static_cast<std::size_t>(c)] = Luma(SwapRedBlue(palette[c]));
  }
  for (int i = 0; i < kScreenPixels; ++i) {
    luma_[static_cast<std::size_t>(i)] = Luma(picture.Pixels()[static_cast<std::size_t>(i)]);
  }
  // Each window's mean and variance: the picture weighed across, then down.
  const auto& k = Kernel();
  std::vector<double> across(kScreenPixels), acrossSquares(kScreenPixels);
  // Every row is weighed, the top and bottom five too, because the pass down reads five rows
  // beyond each centre. Columns nearer the sides than that stay 0 and are not read.
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = kRadius; x < kScreenWidth - kRadius; ++x) {
      double sum = 0, squares = 0;
      for (int d = -kRadius; d <= kRadius; ++d) {
        const double v = luma_[At(x + d, y)];
        sum += k[static_cast<std::size_t>(d + kRadius)] * v;
        squares += k[static_cast<std::size_t>(d + kRadius)] * v * v;
      }
      across[At(x, y)] = sum;
      acrossSquares[At(x, y)] = squares;
    }
  }
  for (int y = kRadius; y < kScreenHeight - kRadius; ++y) {
    for (int x = kRadius; x < kScreenWidth - kRadius; ++x) {
      double mean = 0, squares = 0;
      for (int d = -kRadius; d <= kRadius; ++d) {
        mean += k[static_cast<std::size_t>(d + kRadius)] * across[At(x, y + d)];
        squares += k[static_cast<std::size_t>(d + kRadius)] * acrossSquares[At(x, y + d)];
      }
      mean_[At(x, y)] = mean;
      variance_[At(x, y)] = squares - mean * mean;
    }
  }
  glyphWeights_.resize(256);
  for (int g = 0; g < 256; ++g) {
    std::array<double, 64> set{};
    const CellBitmap& rows = glyphs.Glyph(g);
    for (int i = 0; i < 64; ++i) {
      // The highest bit is the leftmost pixel: i = 10 is row 1, column 2, so the shift is 5.
      set[static_cast<std::size_t>(i)] = (rows[static_cast<std::size_t>(i / 8)] >> (7 - i % 8)) & 1;
    }
    glyphWeights_[static_cast<std::size_t>(g)] = Weighed(set);
  }
  std::array<double, 64> all{};
  all.fill(1.0);
  cellWeight_ = Weighed(all);
}

// The zero sums agree with luma 0, so the first Around subtracts nothing. The zero SSIMs are only
// placeholders, so Dissimilarity() means something once every cell has been shown.
FineScreen::FineScreen(const FinePicture& picture)
    : picture_(picture),
      luma_(kScreenPixels, 0.0),
      sum_(kScreenPixels, 0.0),
      squares_(kScreenPixels, 0.0),
      products_(kScreenPixels, 0.0),
      ssim_(kScreenPixels, 0.0) {}

FineScreen::Without FineScreen::Around(int cell) const {
  std::array<double, 64> now{}, nowSquared{}, nowProduct{}, picture{};
  for (int i = 0; i < 64; ++i) {
    const std::size_t at = At(Left(cell) + i % 8, Top(cell) + i / 8);
    const auto k = static_cast<std::size_t>(i);
    now[k] = luma_[at];
    nowSquared[k] = luma_[at] * luma_[at];
    nowProduct[k] = luma_[at] * picture_.luma_[at];
    picture[k] = picture_.luma_[at];
  }
  const AroundCell weighed = Weighed(now), weighedSquared = Weighed(nowSquared),
                   weighedProduct = Weighed(nowProduct);
  Without without;
  without.cell = cell;
  // The same for every candidate of the cell, so it is weighed here once and not in each Change.
  without.picture = Weighed(picture);
  const Centres c = CentresAround(cell);
  for (int v = c.firstV; v <= c.lastV; ++v) {
    for (int u = c.firstU; u <= c.lastU; ++u) {
      const std::size_t at = At(Left(cell) - kRadius + u, Top(cell) - kRadius + v);
      const auto k = static_cast<std::size_t>(v * kFineReach + u);
      without.sum[k] = sum_[at] - weighed[k];
      without.squares[k] = squares_[at] - weighedSquared[k];
      without.products[k] = products_[at] - weighedProduct[k];
    }
  }
  return without;
}

double FineScreen::Change(const Without& around, int code, int foreground, int background) const {
  const int cell = around.cell;
  // The candidate's luma is the background's where the glyph is clear and
  // the foreground's where it is set: its weights follow from the glyph's.
  const double lb = picture_.palette_[static_cast<std::size_t>(background)];
  const double lf = picture_.palette_[static_cast<std::size_t>(foreground)];
  const AroundCell& set = picture_.glyphWeights_[static_cast<std::size_t>(code)];
  std::array<double, 64> pictureWhereSet{};
  const CellBitmap& rows = picture_.glyphs_.Glyph(code);
  for (int i = 0; i < 64; ++i) {
    if ((rows[static_cast<std::size_t>(i / 8)] >> (7 - i % 8)) & 1) {
      pictureWhereSet[static_cast<std::size_t>(i)] =
          picture_.luma_[At(Left(cell) + i % 8, Top(cell) + i / 8)];
    }
  }
  // Depends on both glyph and picture, so it can't come from glyphWeights_; it is the one weighing
  // each candidate costs.
  const AroundCell productWhereSet = Weighed(pictureWhereSet);
  double change = 0;
  const Centres c = CentresAround(cell);
  for (int v = c.firstV; v <= c.lastV; ++v) {
    const std::size_t line = At(Left(cell) - kRadius, Top(cell) - kRadius + v);
    for (int u = c.firstU; u <= c.lastU; ++u) {
      const std::size_t at = line + static_cast<std::size_t>(u);
      const auto k = static_cast<std::size_t>(v * kFineReach + u);
      const double whole = picture_.cellWeight_[k];
      // Clear pixels weigh whole - set, so lb * (whole - set) + lf * set is regrouped. With whole
      // 0.5, set 0.2, lb 10 and lf 110 that is 5 + 20 = 25. The squares and products follow the
      // same pattern.
      const double sum = around.sum[k] + lb * whole + (lf - lb) * set[k];
      const double squares = around.squares[k] + lb * lb * whole + (lf * lf - lb * lb) * set[k];
      const double products =
          around.products[k] + lb * around.picture[k] + (lf - lb) * productWhereSet[k];
      // Old less new, as dissimilarity falls when SSIM rises: from 0.6 to 0.9 adds -0.3.
      change +=
          ssim_[at] - Ssim(picture_.mean_[at], picture_.variance_[at], sum, squares, products);
    }
  }
  return change;
}

void FineScreen::Show(int cell, int code, int foreground, int background) {
  // Has to come before luma_ is overwritten, since it subtracts the share of the pixels still
  // showing.
  const Without around = Around(cell);
  const double lb = picture_.palette_[static_cast<std::size_t>(background)];
  const double lf = picture_.palette_[static_cast<std::size_t>(foreground)];
  const CellBitmap& rows = picture_.glyphs_.Glyph(code);
  std::array<double, 64> now{}, nowSquared{}, nowProduct{};
  for (int i = 0; i < 64; ++i) {
    const std::size_t at = At(Left(cell) + i % 8, Top(cell) + i / 8);
    const bool set = (rows[static_cast<std::size_t>(i / 8)] >> (7 - i % 8)) & 1;
    luma_[at] = set ? lf : lb;
    const auto k = static_cast<std::size_t>(i);
    now[k] = luma_[at];
    nowSquared[k] = luma_[at] * luma_[at];
    nowProduct[k] = luma_[at] * picture_.luma_[at];
  }
  const AroundCell weighed = Weighed(now), weighedSquared = Weighed(nowSquared),
                   weighedProduct = Weighed(nowProduct);
  const Centres c = CentresAround(cell);
  for (int v = c.firstV; v <= c.lastV; ++v) {
    for (int u = c.firstU; u <= c.lastU; ++u) {
      const std::size_t at = At(Left(cell) - kRadius + u, Top(cell) - kRadius + v);
      const auto k = static_cast<std::size_t>(v * kFineReach + u);
      sum_[at] = around.sum[k] + weighed[k];
      squares_[at] = around.squares[k] + weighedSquared[k];
      products_[at] = around.products[k] + weighedProduct[k];
      // Renewed along with the sums, because Change compares against it and Dissimilarity() adds
      // it up without recomputing.
      ssim_[at] =
          Ssim(picture_.mean_[at], picture_.variance_[at], sum_[at], squares_[at], products_[at]);
    }
  }
}

// Adds up 310 x 190 = 58,900 windows, the same centres that CentresAround allows.
double FineScreen::Dissimilarity() const {
  double total = 0;
  for (int y = kRadius; y < kScreenHeight - kRadius; ++y) {
    for (int x = kRadius; x < kScreenWidth - kRadius; ++x) {
      total += 1.0 - ssim_[At(x, y)];
    }
  }
  return total;
}

}  // namespace glyphmill::best_match

#include "engine/BestMatch.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "engine/BestMatchSearch.h"
#include "engine/ColourSpace.h"
#include "engine/WorkThreads.h"

namespace glyphmill {
namespace {

// Oklab coordinates are kept in integer steps of 1/1024: far finer than any
// visible difference, and exact to sum, so the search can reorder its sums
// freely and still find exactly what adding up every pixel finds.
constexpr double kOklabScale = 1024.0;

using best_match::CellChoice;
using best_match::CellSearch;
using best_match::GlyphSet;
using best_match::PaletteSpace;
using best_match::Point;
using best_match::SearchSetup;

std::array<Point, 64> CellPoints(const std::vector<Point>& points, int cell) {
  std::array<Point, 64> cellPoints{};
  const int left = cell % kScreenColumns * 8;
  const int top = cell / kScreenColumns * 8;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      cellPoints[static_cast<std::size_t>(y * 8 + x)] =
          points[static_cast<std::size_t>((top + y) * kScreenWidth + left + x)];
    }
  }
  return cellPoints;
}

std::vector<Point> PicturePoints(const Picture& picture, const PixelError& error, int threads) {
  std::vector<Point> points(kScreenPixels);
  const auto pixels = picture.Pixels();
  Split(kScreenHeight, threads, [&](int first, int last) {
    Pixel previous = 0;
    Point point = error.Of(0);
    for (std::size_t i = static_cast<std::size_t>(first) * kScreenWidth;
         i < static_cast<std::size_t>(last) * kScreenWidth; ++i) {
      const Pixel pixel = pixels[i].value & 0x00FFFFFFu;
      if (pixel != previous) {  // runs of one colour are common
        previous = pixel;
        point = error.Of(pixel);
      }
      points[i] = point;
    }
  });
  return points;
}

// Every cell over every wanted background (one, or all sixteen).
struct Choices {
  std::vector<std::array<CellChoice, kColourCount>> cells =
      std::vector<std::array<CellChoice, kColourCount>>(kScreenCells);
};

// The previous frame's choice for a cell, when it is within the tolerance of
// the best one over the same background.
CellChoice KeptOrBest(const CellSearch& search, const CellChoice& best, int background,
                      const C64PetsciiImage* previous, double coherence, int cell) {
  if (previous == nullptr || previous->Background() != background) {
    return best;
  }
  const int foreground = previous->Colour(cell);
  const int code = previous->Code(cell);
  if (foreground == best.foreground && code == best.code) {
    return best;
  }
  const std::int64_t kept = search.ErrorOf(background, foreground, code);
  const double allowed = static_cast<double>(best.error) * (1.0 + coherence);
  if (static_cast<double>(kept) > allowed) {
    return best;
  }
  return {kept, static_cast<std::uint8_t>(foreground), static_cast<std::uint8_t>(code)};
}

Choices ChooseAll(const std::vector<Point>& points, const SearchSetup& setup,
                  const BestMatchOptions& options, std::optional<int> background, int threads) {
  Choices choices;
  Split(kScreenCells, threads, [&](int first, int last) {
    auto search = setup.MakeSearch();
    for (int cell = first; cell < last; ++cell) {
      search->Load(CellPoints(points, cell));
      for (int b = 0; b < kColourCount; ++b) {
        if (!background || *background == b) {
          choices.cells[static_cast<std::size_t>(cell)][b] =
              KeptOrBest(*search, search->Choose(b), b, options.previous, options.coherence, cell);
        }
      }
    }
  });
  return choices;
}

std::array<std::int64_t, kColourCount> Totals(const Choices& choices) {
  std::array<std::int64_t, kColourCount> totals{};
  for (const auto& cell : choices.cells) {
    for (int b = 0; b < kColourCount; ++b) {
      totals[b] += cell[b].error;
    }
  }
  return totals;
}

// The background whose best screen has the least total error, the lower
// number on equal totals.
int LeastErrorBackground(const Choices& choices) {
  const auto totals = Totals(choices);
  return static_cast<int>(std::min_element(totals.begin(), totals.end()) - totals.begin());
}

// Floyd-Steinberg over whole cells: the cells are matched in screen order
// from points that carry the residual of the cells before them, each cell
// handing its residual on to the cells right of it and below it.
std::vector<CellChoice> ChooseDithered(const std::vector<Point>& start, const SearchSetup& setup,
                                       const BestMatchOptions& options, int background) {
  const GlyphSet& glyphs = setup.Glyphs();
  const PaletteSpace& palette = setup.Space();
  struct Working {
    float c[3];
  };
  std::vector<Working> working(kScreenPixels);
  std::array<float, 3> low{}, high{};
  for (int k = 0; k < 3; ++k) {
    low[k] = high[k] = static_cast<float>(palette.point[0].c[k]);
    for (const Point& p : palette.point) {
      low[k] = std::min(low[k], static_cast<float>(p.c[k]));
      high[k] = std::max(high[k], static_cast<float>(p.c[k]));
    }
  }
  for (std::size_t i = 0; i < working.size(); ++i) {
    for (int k = 0; k < 3; ++k) {
      working[i].c[k] = static_cast<float>(start[i].c[k]);
    }
  }

  std::vector<CellChoice> choices(kScreenCells);
  auto search = setup.MakeSearch();
  for (int cell = 0; cell < kScreenCells; ++cell) {
    const int left = cell % kScreenColumns * 8;
    const int top = cell / kScreenColumns * 8;
    std::array<Point, 64> points{};
    for (int i = 0; i < 64; ++i) {
      const Working& w =
          working[static_cast<std::size_t>((top + i / 8) * kScreenWidth + left + i % 8)];
      for (int k = 0; k < 3; ++k) {
        // Kept within the palette's reach, so the residual cannot run away.
        points[static_cast<std::size_t>(i)].c[k] =
            static_cast<std::int32_t>(std::lround(std::clamp(w.c[k], low[k], high[k])));
      }
    }
    search->Load(points);
    const CellChoice choice = KeptOrBest(*search, search->Choose(background), background,
                                         options.previous, options.coherence, cell);
    choices[static_cast<std::size_t>(cell)] = choice;

    std::array<std::array<float, 3>, 64> residual{};
    const CellBitmap& rows = glyphs.rows[choice.code];
    for (int i = 0; i < 64; ++i) {
      const bool set = (rows[static_cast<std::size_t>(i / 8)] >> (7 - i % 8)) & 1;
      const Point& shown = palette.point[set ? choice.foreground : background];
      const Working& w =
          working[static_cast<std::size_t>((top + i / 8) * kScreenWidth + left + i % 8)];
      for (int k = 0; k < 3; ++k) {
        residual[static_cast<std::size_t>(i)][k] =
            std::clamp(w.c[k], low[k], high[k]) - static_cast<float>(shown.c[k]);
      }
    }
    // The residual of each pixel goes, in Floyd-Steinberg's shares, to the
    // pixel at the same place in the cells to the right and below, which
    // are converted later.
    for (int i = 0; i < 64; ++i) {
      struct Share {
        int dx, dy;
        float weight;
      };
      constexpr Share kShares[] = {
          {8, 0, 7.0f / 16}, {-8, 8, 3.0f / 16}, {0, 8, 5.0f / 16}, {8, 8, 1.0f / 16}};
      for (const Share& s : kShares) {
        const int px = left + i % 8 + s.dx;
        const int py = top + i / 8 + s.dy;
        if (px < 0 || px >= kScreenWidth || py >= kScreenHeight) {
          continue;  // off the picture: lost
        }
        Working& target = working[static_cast<std::size_t>(py * kScreenWidth + px)];
        for (int k = 0; k < 3; ++k) {
          target.c[k] += residual[static_cast<std::size_t>(i)][k] * s.weight;
        }
      }
    }
  }
  return choices;
}

// The summed error of the chosen screen against the picture itself.
std::int64_t ScreenError(const std::vector<Point>& points, const SearchSetup& setup,
                         const std::vector<CellChoice>& cells, int background) {
  auto search = setup.MakeSearch();
  std::int64_t total = 0;
  for (int cell = 0; cell < kScreenCells; ++cell) {
    const CellChoice& choice = cells[static_cast<std::size_t>(cell)];
    search->Load(CellPoints(points, cell));
    total += search->ErrorOf(background, choice.foreground, choice.code);
  }
  return total;
}

}  // namespace

PixelError::PixelError(Metric metric, const Palette& palette) : metric_(metric) {
  for (int c = 0; c < kColourCount; ++c) {
    colours_[static_cast<std::size_t>(c)] = Of(SwapRedBlue(palette[c]).value & 0x00FFFFFFu);
  }
}

PixelError::Point PixelError::Of(Pixel pixel) const {
  if (metric_ == Metric::Rgb) {
    return {{Red(pixel), Green(pixel), Blue(pixel)}};
  }
  const Oklab lab = PixelToOklab(pixel.value);
  const auto step = [](double v) {
    return static_cast<std::int32_t>(std::floor(v * kOklabScale + 0.5));
  };
  return {{step(lab.L), step(lab.a), step(lab.b)}};
}

std::int32_t PixelError::Between(const Point& a, const Point& b) const {
  std::int32_t sum = 0;
  for (int k = 0; k < 3; ++k) {
    const std::int32_t d = a.c[k] - b.c[k];
    sum += d * d;
  }
  return sum;
}

BestMatchResult BestMatch(const Picture& picture, const Palette& palette,
                          const BestMatchOptions& options, C64PetsciiImage& model) {
  const int threads = ThreadCount(options.threads);
  const SearchSetup setup(options.metric, palette, model.Glyphs(), options.glyphs);
  const std::vector<Point> points = PicturePoints(picture, setup.Error(), threads);
  BestMatchResult result;
  std::vector<CellChoice> cells(kScreenCells);
  if (options.dither) {
    // The background is the one the plain best match prefers; the dithered
    // screen is then built over it.
    result.background = ColourIndex(
        options.background
            ? *options.background
            : LeastErrorBackground(ChooseAll(points, setup, options, std::nullopt, threads)));
    cells = ChooseDithered(points, setup, options, result.background);
    result.error = ScreenError(points, setup, cells, result.background);
  } else {
    const Choices choices = ChooseAll(points, setup, options, options.background, threads);
    result.background =
        ColourIndex(options.background ? *options.background : LeastErrorBackground(choices));
    for (int cell = 0; cell < kScreenCells; ++cell) {
      cells[static_cast<std::size_t>(cell)] =
          choices.cells[static_cast<std::size_t>(cell)][result.background];
      result.error += cells[static_cast<std::size_t>(cell)].error;
    }
  }

  model.Clear();
  model.SetBackground(result.background);
  for (int cell = 0; cell < kScreenCells; ++cell) {
    const CellChoice& choice = cells[static_cast<std::size_t>(cell)];
    model.PutCell(ColourIndex(choice.foreground), ScreenCode(choice.code), cell);
    const int set = setup.Glyphs().count[choice.code];
    result.counts[choice.foreground] += set;
    result.counts[result.background] += 64 - set;
  }
  return result;
}

std::array<std::int64_t, kColourCount> BackgroundErrors(const Picture& picture,
                                                        const Palette& palette,
                                                        const BestMatchOptions& options,
                                                        const Charset& glyphs) {
  const int threads = ThreadCount(options.threads);
  const SearchSetup setup(options.metric, palette, glyphs, options.glyphs);
  const std::vector<Point> points = PicturePoints(picture, setup.Error(), threads);
  BestMatchOptions plain = options;
  plain.previous = nullptr;
  return Totals(ChooseAll(points, setup, plain, std::nullopt, threads));
}

}  // namespace glyphmill

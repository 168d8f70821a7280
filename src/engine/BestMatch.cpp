#include "engine/BestMatch.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "engine/BestMatchSearch.h"
#include "engine/ColourSpace.h"
#include "engine/Refine.h"
#include "engine/StructureSearch.h"
#include "engine/WorkThreads.h"

namespace glyphmill {
namespace {

using best_match::CellChoice;
using best_match::CellSearch;
using best_match::PaletteSpace;
using best_match::Point;
using best_match::SearchSetup;

std::array<Point, 64> CellPoints(std::span<const Point> points, int cell) {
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

// How much more than its distance a pixel costs in a colour with chroma
// where the picture has none anywhere near (in the cell or the eight
// around it: their pixels' mean chroma below kGreyChroma, in Oklab steps of
// 1/1024): kColourCastWeight times the colour's chroma, squared, fading as
// the picture's own chroma rises. Grey parts of a picture then stay black,
// grey and white instead of taking on a brown or a blue of about their
// lightness, a colour cast the eye sees at once; coloured parts are as
// before. (For the Structure metric's default weights; it grows with the
// structure weight, which could otherwise outweigh it.)
constexpr double kColourCastWeight = 8.0;
constexpr double kGreyChroma = 15.0;

// What the Structure metric asks of each cell beyond its pixels: the price
// of each colour where the picture is grey, and the colour the cell shows
// from a distance.
struct CellTarget {
  std::array<std::int32_t, kColourCount> penalty{};
  best_match::SeenColour seen{};
};

// The picture's chroma in a cell: the most of its pixels'. Found by the
// squares (whole numbers), then measured on the pixels that have the most:
// a larger square always has the larger root.
double CellChroma(std::span<const Point> points, int cell) {
  const int left = cell % kScreenColumns * 8;
  const int top = cell / kScreenColumns * 8;
  const auto pointAt = [&](int i) -> const Point& {
    return points[static_cast<std::size_t>((top + i / 8) * kScreenWidth + left + i % 8)];
  };
  const auto square = [](const Point& p) {
    return std::int64_t{p.c[1]} * p.c[1] + std::int64_t{p.c[2]} * p.c[2];
  };
  std::int64_t most = 0;
  for (int i = 0; i < 64; ++i) {
    most = std::max(most, square(pointAt(i)));
  }
  double chroma = 0;
  for (int i = 0; i < 64; ++i) {
    const Point& p = pointAt(i);
    if (square(p) == most) {
      chroma =
          std::max(chroma, std::hypot(static_cast<double>(p.c[1]), static_cast<double>(p.c[2])));
    }
  }
  return chroma;
}

// The colour a cell of the picture shows from a distance.
best_match::SeenColour CellSeen(const Picture& picture, int cell) {
  const int left = cell % kScreenColumns * 8;
  const int top = cell / kScreenColumns * 8;
  std::array<Pixel, 64> pixels{};
  for (int i = 0; i < 64; ++i) {
    pixels[static_cast<std::size_t>(i)] =
        Pixel(picture.At(left + i % 8, top + i / 8).value & 0x00FFFFFFu);
  }
  return best_match::SeenColourOf(pixels);
}

// The cells a thread takes at a time: a row of them (halves and quarters
// of a row measured no faster on 15 cores). A piece stays within one row,
// as CellsOf() asks.
constexpr int kSearchPiece = kScreenColumns;

// The placed picture's points and what each cell is measured against
// beyond them. They are worked out a row of cells at a time on the
// search's threads, before the search: the screen's 64,000 points and the
// first touch of their memory take as long as the search's share of a
// core.
struct Prepared {
  std::unique_ptr<Point[]> storage = std::make_unique_for_overwrite<Point[]>(kScreenPixels);
  std::span<const Point> points{storage.get(), kScreenPixels};
  std::vector<CellTarget> targets = std::vector<CellTarget>(kScreenCells);
  std::array<double, kScreenCells> chroma{};  // CellChroma() of each cell
};

// Works out a Prepared: first CellsOf() every cell, then, once all are
// done, PenaltyOf() each cell (it needs the cells around it).
class Preparation {
 public:
  Preparation(const Picture& picture, const SearchSetup& setup, Metric metric, Prepared& prepared)
      : picture_(picture),
        setup_(setup),
        structure_(metric == Metric::Structure),
        seen_(structure_ && setup.Weights().seen > 0),
        prepared_(prepared),
        // Where the cells' structure counts for more (Refine), so does the cast.
        weight_(kColourCastWeight * setup.Weights().structure / StructureWeights{}.structure) {
    for (int c = 0; c < kColourCount; ++c) {
      const Point& y = setup.Space().point[c];
      own_[c] = std::hypot(static_cast<double>(y.c[1]), static_cast<double>(y.c[2]));
    }
  }

  // The points, chroma and seen colour of the cells [first, last), all in
  // one row of cells.
  void CellsOf(int first, int last) const {
    const int top = first / kScreenColumns * 8;
    const auto left = static_cast<std::size_t>(first % kScreenColumns * 8);
    const auto width = static_cast<std::size_t>(last - first) * 8;
    for (int y = top; y < top + 8; ++y) {
      const std::size_t from = static_cast<std::size_t>(y) * kScreenWidth + left;
      setup_.Error().OfAll(picture_.Pixels().subspan(from, width),
                           std::span<Point>(prepared_.storage.get() + from, width));
    }
    for (int cell = first; structure_ && cell < last; ++cell) {
      const auto c = static_cast<std::size_t>(cell);
      prepared_.chroma[c] = CellChroma(prepared_.points, cell);
      if (seen_) {
        prepared_.targets[c].seen = CellSeen(picture_, cell);
      }
    }
  }

  // Each colour's price in the cell, from the picture's chroma in the cell
  // and the eight around it.
  void PenaltyOf(int cell) const {
    if (!structure_) {
      return;
    }
    const int column = cell % kScreenColumns;
    const int row = cell / kScreenColumns;
    double nearby = 0;
    for (int r = std::max(0, row - 1); r <= std::min(kScreenRows - 1, row + 1); ++r) {
      for (int c = std::max(0, column - 1); c <= std::min(kScreenColumns - 1, column + 1); ++c) {
        nearby =
            std::max(nearby, prepared_.chroma[static_cast<std::size_t>(r * kScreenColumns + c)]);
      }
    }
    // Full where the picture is grey, none from kGreyChroma on.
    const double greyness = std::clamp(1.0 - nearby / kGreyChroma, 0.0, 1.0);
    for (int c = 0; c < kColourCount; ++c) {
      prepared_.targets[static_cast<std::size_t>(cell)].penalty[c] =
          static_cast<std::int32_t>(std::lround(weight_ * greyness * own_[c] * own_[c]));
    }
  }

 private:
  const Picture& picture_;
  const SearchSetup& setup_;
  bool structure_;
  bool seen_;
  Prepared& prepared_;
  double weight_;
  std::array<double, kColourCount> own_{};
};

// A Prepared on its own, for the searches that run more than once over it.
Prepared Prepare(const Picture& picture, const SearchSetup& setup, Metric metric, int threads) {
  Prepared prepared;
  const Preparation preparation(picture, setup, metric, prepared);
  struct None {};
  Share(
      kScreenCells, threads, kSearchPiece, [] { return None{}; },
      [&](None&, int first, int last) { preparation.CellsOf(first, last); },
      [&](None&, int first, int last) {
        for (int cell = first; cell < last; ++cell) {
          preparation.PenaltyOf(cell);
        }
      });
  return prepared;
}

// Tells the search what the cell loaded next is measured against beyond
// its pixels.
void Aim(CellSearch& search, const CellTarget& target) {
  search.SetPenalty(target.penalty);
  search.SetSeen(target.seen);
}

// Every cell's glyph and foreground over every wanted background (one,
// or all sixteen), and over each background the summed error of its
// cells. (Two bytes a choice: the errors are summed as they are found, so
// the choices of a screen take 32 KB, not the 256 KB whose first touch
// the threads would wait for.)
struct Choices {
  struct Pick {
    std::uint8_t foreground = 0;
    std::uint8_t code = 0;
  };
  std::vector<std::array<Pick, kColourCount>> cells =
      std::vector<std::array<Pick, kColourCount>>(kScreenCells);
  std::array<std::int64_t, kColourCount> totals{};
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

// Every cell of the picture over every wanted background (one, or all
// sixteen), `prepared` worked out first on the same threads.
Choices ChooseAll(const Picture& picture, Prepared& prepared, const SearchSetup& setup,
                  const BestMatchOptions& options, std::optional<int> background, int threads) {
  const Preparation preparation(picture, setup, options.metric, prepared);
  Choices choices;
  const auto prepare = [&](std::unique_ptr<CellSearch>&, int first, int last) {
    preparation.CellsOf(first, last);
  };
  // Each piece's errors summed apart, then the pieces': the same totals
  // however the pieces fell between the threads.
  std::vector<std::array<std::int64_t, kColourCount>> pieceTotals(
      (kScreenCells + kSearchPiece - 1) / kSearchPiece);
  const auto choose = [&](std::unique_ptr<CellSearch>& search, int first, int last) {
    std::array<std::int64_t, kColourCount> totals{};
    for (int cell = first; cell < last; ++cell) {
      preparation.PenaltyOf(cell);
      Aim(*search, prepared.targets[static_cast<std::size_t>(cell)]);
      search->Load(CellPoints(prepared.points, cell));
      for (int b = 0; b < kColourCount; ++b) {
        if (!background || *background == b) {
          const CellChoice choice =
              KeptOrBest(*search, search->Choose(b), b, options.previous, options.coherence, cell);
          choices.cells[static_cast<std::size_t>(cell)][b] = {choice.foreground, choice.code};
          totals[b] += choice.error;
        }
      }
    }
    pieceTotals[static_cast<std::size_t>(first / kSearchPiece)] = totals;
  };
  Share(
      kScreenCells, threads, kSearchPiece, [&] { return setup.MakeSearch(); }, prepare, choose);
  for (const auto& totals : pieceTotals) {
    for (int b = 0; b < kColourCount; ++b) {
      choices.totals[b] += totals[b];
    }
  }
  return choices;
}

// The background whose best screen has the least total error, the lower
// number on equal totals.
int LeastErrorBackground(const Choices& choices) {
  const auto& totals = choices.totals;
  return static_cast<int>(std::min_element(totals.begin(), totals.end()) - totals.begin());
}

// Floyd-Steinberg over whole cells: the cells are matched in screen order
// from points that carry the residual of the cells before them, each cell
// handing its residual on to the cells right of it and below it.
std::vector<CellChoice> ChooseDithered(const Prepared& prepared, const SearchSetup& setup,
                                       const BestMatchOptions& options, int background) {
  const Charset& glyphs = setup.Glyphs();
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
      working[i].c[k] = static_cast<float>(prepared.points[i].c[k]);
    }
  }

  std::vector<CellChoice> choices(kScreenCells);
  auto search = setup.MakeSearch();
  for (int cell = 0; cell < kScreenCells; ++cell) {
    Aim(*search, prepared.targets[static_cast<std::size_t>(cell)]);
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
    const CellBitmap& rows = glyphs.Glyph(choice.code);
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
std::int64_t ScreenError(const Prepared& prepared, const SearchSetup& setup,
                         const std::vector<CellChoice>& cells, int background) {
  auto search = setup.MakeSearch();
  std::int64_t total = 0;
  for (int cell = 0; cell < kScreenCells; ++cell) {
    const CellChoice& choice = cells[static_cast<std::size_t>(cell)];
    Aim(*search, prepared.targets[static_cast<std::size_t>(cell)]);
    search->Load(CellPoints(prepared.points, cell));
    total += search->ErrorOf(background, choice.foreground, choice.code);
  }
  return total;
}

// Each cell's cheapest choices Refine chooses from, and the backgrounds it
// tries.
constexpr std::size_t kRefineCandidates = 24;
constexpr int kRefineBackgrounds = 3;

struct Refined {
  int background = 0;
  std::vector<CellChoice> cells;
  double objective = 0;
};

Refined RefineOver(const Picture& picture, const Palette& palette, const Prepared& prepared,
                   const SearchSetup& setup, int background, int threads) {
  best_match::CellCandidates candidates(kScreenCells);
  const best_match::SrgbError srgb(picture, palette, setup.Glyphs(), background, kRefineSrgbError);
  Share(
      kScreenCells, threads, kScreenColumns, [&] { return setup.MakeStructureSearch(); },
      [&](std::unique_ptr<best_match::StructureSearch>& search, int first, int last) {
        for (int cell = first; cell < last; ++cell) {
          auto& own = candidates[static_cast<std::size_t>(cell)];
          Aim(*search, prepared.targets[static_cast<std::size_t>(cell)]);
          search->Load(CellPoints(prepared.points, cell));
          search->Candidates(background, kRefineCandidates, own);
          srgb.AddTo(cell, own);
        }
      });
  const best_match::ScreenObjective objective(picture, palette, setup, background,
                                              kRefineFineStructure);
  std::vector<int> chosen(kScreenCells, 0);
  objective.Refine(candidates, chosen, threads);
  Refined refined;
  refined.background = background;
  for (int cell = 0; cell < kScreenCells; ++cell) {
    const auto c = static_cast<std::size_t>(cell);
    refined.cells.push_back(candidates[c][static_cast<std::size_t>(chosen[c])].choice);
  }
  refined.objective = objective.Total(candidates, chosen);
  return refined;
}

// The backgrounds whose cells alone come closest under Refine's weights,
// in number order; `prepared` worked out on the way.
std::vector<int> LeastBackgrounds(const Picture& picture, Prepared& prepared,
                                  const SearchSetup& setup, const BestMatchOptions& options,
                                  int threads) {
  BestMatchOptions plain = options;
  plain.previous = nullptr;
  plain.metric = Metric::Structure;
  const auto totals = ChooseAll(picture, prepared, setup, plain, std::nullopt, threads).totals;
  std::array<int, kColourCount> order{};
  for (int b = 0; b < kColourCount; ++b) {
    order[b] = b;
  }
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return totals[a] < totals[b]; });
  std::vector<int> backgrounds(order.begin(), order.begin() + kRefineBackgrounds);
  std::sort(backgrounds.begin(), backgrounds.end());
  return backgrounds;
}

// The refined screen of least objective over the backgrounds tried: the
// one asked for, or those of least total error of the cells alone.
Refined RefinedScreen(const Picture& picture, const Palette& palette, const Charset& charset,
                      const BestMatchOptions& options, int threads) {
  const SearchSetup setup(Metric::Structure, palette, charset, options.glyphs, kRefineWeights);
  Prepared prepared;
  std::vector<int> backgrounds;
  if (options.background) {
    prepared = Prepare(picture, setup, Metric::Structure, threads);
    backgrounds = {*options.background};
  } else {
    backgrounds = LeastBackgrounds(picture, prepared, setup, options, threads);
  }
  Refined best;
  for (const int background : backgrounds) {
    Refined refined = RefineOver(picture, palette, prepared, setup, background, threads);
    if (best.cells.empty() || refined.objective < best.objective) {
      best = std::move(refined);
    }
  }
  return best;
}

}  // namespace

BestMatchResult BestMatch(const Picture& picture, const Palette& palette,
                          const BestMatchOptions& options, C64PetsciiImage& model) {
  const int threads = ThreadCount(options.threads);
  const SearchSetup setup(options.metric, palette, model.Glyphs(), options.glyphs);
  BestMatchResult result;
  std::vector<CellChoice> cells(kScreenCells);
  if (options.refine && options.metric == Metric::Structure && !options.dither) {
    Refined refined = RefinedScreen(picture, palette, model.Glyphs(), options, threads);
    result.background = ColourIndex(refined.background);
    cells = std::move(refined.cells);
    result.error = std::llround(refined.objective);
  } else if (options.dither) {
    // The background is the one the plain best match prefers; the dithered
    // screen is then built over it.
    Prepared prepared;
    if (options.background) {
      prepared = Prepare(picture, setup, options.metric, threads);
      result.background = ColourIndex(*options.background);
    } else {
      result.background = ColourIndex(LeastErrorBackground(
          ChooseAll(picture, prepared, setup, options, std::nullopt, threads)));
    }
    cells = ChooseDithered(prepared, setup, options, result.background);
    result.error = ScreenError(prepared, setup, cells, result.background);
  } else {
    Prepared prepared;
    const Choices choices =
        ChooseAll(picture, prepared, setup, options, options.background, threads);
    result.background =
        ColourIndex(options.background ? *options.background : LeastErrorBackground(choices));
    for (int cell = 0; cell < kScreenCells; ++cell) {
      const Choices::Pick pick = choices.cells[static_cast<std::size_t>(cell)][result.background];
      cells[static_cast<std::size_t>(cell)] = {0, pick.foreground, pick.code};
    }
    result.error = choices.totals[result.background];
  }

  model.Clear();
  model.SetBackground(result.background);
  for (int cell = 0; cell < kScreenCells; ++cell) {
    const CellChoice& choice = cells[static_cast<std::size_t>(cell)];
    model.PutCell(ColourIndex(choice.foreground), ScreenCode(choice.code), cell);
    const int set = setup.Glyphs().Counts()[choice.code];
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
  BestMatchOptions plain = options;
  plain.previous = nullptr;
  Prepared prepared;
  return ChooseAll(picture, prepared, setup, plain, std::nullopt, threads).totals;
}

std::vector<int> BackgroundsRefineTries(const Picture& picture, const Palette& palette,
                                        const BestMatchOptions& options, const Charset& glyphs) {
  const int threads = ThreadCount(options.threads);
  const SearchSetup setup(Metric::Structure, palette, glyphs, options.glyphs, kRefineWeights);
  Prepared prepared;
  return LeastBackgrounds(picture, prepared, setup, options, threads);
}

}  // namespace glyphmill

#include "engine/Clip.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace glyphmill {
namespace {

ColourIndex LeastErrorOverAll(const std::vector<Picture>& placed, const ConversionOptions& options,
                              const Charset& glyphs) {
  std::array<std::int64_t, kColourCount> totals{};
  for (const Picture& frame : placed) {
    const auto errors = BackgroundErrors(frame, options.palette, BestMatchChoices(options), glyphs);
    for (int b = 0; b < kColourCount; ++b) {
      totals[b] += errors[b];
    }
  }
  return ColourIndex(static_cast<int>(std::ranges::min_element(totals) - totals.begin()));
}

void ConvertBest(const std::vector<Picture>& placed, const ConversionOptions& options,
                 double coherence, ConvertedClip& clip) {
  C64PetsciiImage screen;
  screen.SetCharset(options.charset);
  clip.background = options.background.value_or(
      placed.empty() ? ColourIndex(0) : LeastErrorOverAll(placed, options, screen.Glyphs()));
  BestMatchOptions best = BestMatchChoices(options);
  best.background = clip.background;
  best.coherence = coherence;
  if (!placed.empty()) {
    clip.firstWork = placed.front();
  }
  for (const Picture& frame : placed) {
    best.previous = clip.screens.empty() ? nullptr : &clip.screens.back();
    BestMatch(frame, options.palette, best, screen);
    clip.screens.push_back(screen);
  }
}

void ConvertClassic(const std::vector<Picture>& placed, const ConversionOptions& options,
                    ConvertedClip& clip) {
  std::vector<Picture> work;
  ColourCounts counts{};
  for (const Picture& frame : placed) {
    ProcessResult processed = ProcessStep(frame, options);
    for (int c = 0; c < kColourCount; ++c) {
      counts[c] += processed.counts[c];
    }
    work.push_back(std::move(processed.work));
  }
  if (!work.empty()) {
    clip.firstWork = work.front();
  }
  clip.background = options.background.value_or(ChooseBackground(counts));
  for (const Picture& frame : work) {
    C64PetsciiImage screen;
    screen.SetCharset(options.charset);
    clip.outputs.push_back(ConvertStep(frame, options, clip.background, screen));
    clip.screens.push_back(screen);
  }
}

}  // namespace

ColourCounts CountsOf(const C64PetsciiImage& screen) {
  ColourCounts counts{};
  for (int cell = 0; cell < kScreenCells; ++cell) {
    int set = 0;
    for (const std::uint8_t row : screen.Glyph(screen.Code(cell))) {
      set += std::popcount(row);
    }
    counts[screen.Colour(cell)] += set;
    counts[screen.Background()] += 64 - set;
  }
  return counts;
}

ConvertedClip ConvertClip(const std::vector<Picture>& placed, const ConversionOptions& options,
                          double coherence) {
  ConvertedClip clip;
  if (options.mode == ConversionMode::Classic) {
    ConvertClassic(placed, options, clip);
    return clip;
  }
  ConvertBest(placed, options, coherence, clip);
  for (const C64PetsciiImage& screen : clip.screens) {
    Picture output;
    screen.Render(output, options.palette);
    clip.outputs.push_back(std::move(output));
  }
  return clip;
}

}  // namespace glyphmill

/*
 * Turns placed frames into screens in two passes that share only the chosen background number.
 * ClipBackground adds up pixel counts or match errors frame by frame, and Choice picks from the
 * sums; ClipConverter takes that number when built and appends one screen per Add. In best match
 * each frame is matched with the last stored screen at hand, so frames must be added in clip
 * order. ConvertClip runs both passes over a vector of frames.
 */
#include "engine/Clip.h"

#include <algorithm>
#include <bit>

namespace glyphmill {

ColourCounts CountsOf(const C64PetsciiImage& screen) {
  ColourCounts counts{};
  for (int cell = 0; cell < kScreenCells; ++cell) {
    int set = 0;
    for (const std::uint8_t row : screen.Glyph(screen.Code(cell))) {
      set += std::popcount(row);
    }
    counts[screen.Colour(cell)] += set;
    // A glyph has 64 pixels, so a cell with 20 set bits adds 20 to its own colour and 44 to the
    // background. Where the two colours are the same, that one entry gets all 64.
    counts[screen.Background()] += 64 - set;
  }
  return counts;
}

ClipBackground::ClipBackground(const ConversionOptions& options, const CharacterRom& rom)
    : options_(options), glyphs_(rom) {
  glyphs_.SetCharset(options.charset);
}

void ClipBackground::Add(const Picture& placed) {
  if (options_.mode == ConversionMode::Classic) {
    const ProcessResult processed = ProcessStep(placed, options_, glyphs_);
    for (int c = 0; c < kColourCount; ++c) {
      counts_[c] += processed.counts[c];
    }
    return;
  }
  const auto errors =
      BackgroundErrors(placed, options_.palette, BestMatchChoices(options_), glyphs_.Glyphs());
  for (int b = 0; b < kColourCount; ++b) {
    errors_[b] += errors[b];
  }
}

ColourIndex ClipBackground::Choice() const {
  if (options_.background) {
    return *options_.background;
  }
  if (options_.mode == ConversionMode::Classic) {
    return ChooseBackground(counts_);
  }
  // The first of equal sums is taken, so a tie goes to the lower colour number; with no frame
  // added the zeroed sums give colour 0.
  return ColourIndex(static_cast<int>(std::ranges::min_element(errors_) - errors_.begin()));
}

ClipConverter::ClipConverter(const ConversionOptions& options, const CharacterRom& rom,
                             ColourIndex background, double coherence)
    : options_(options), rom_(rom), coherence_(coherence) {
  clip_.background = background;
}

void ClipConverter::Add(const Picture& placed) {
  const bool first = clip_.screens.empty();
  C64PetsciiImage screen(rom_);
  screen.SetCharset(options_.charset);
  if (options_.mode == ConversionMode::Classic) {
    ProcessResult processed = ProcessStep(placed, options_, screen);
    ConvertStep(processed.work, options_, clip_.background, screen);
    if (first) {
      clip_.firstWork = std::move(processed.work);
    }
  } else {
    BestMatchOptions best = BestMatchChoices(options_);
    best.background = clip_.background;
    best.coherence = coherence_;
    // This points into the screens vector, whose storage may move at the push_back below, so the
    // match has to be finished before the new screen is stored.
    best.previous = first ? nullptr : &clip_.screens.back();
    BestMatch(placed, options_.palette, best, screen);
    if (first) {
      clip_.firstWork = placed;
    }
  }
  if (first) {
    clip_.firstInput = placed;
  }
  clip_.screens.push_back(std::move(screen));
}

ConvertedClip ConvertClip(const std::vector<Picture>& placed, const ConversionOptions& options,
                          const CharacterRom& rom, double coherence) {
  // An empty clip with no requested background keeps colour 0 and yields no screens.
  ColourIndex background{};
  if (options.background) {
    background = *options.background;
  } else if (!placed.empty()) {
    ClipBackground choosing(options, rom);
    for (const Picture& frame : placed) {
      choosing.Add(frame);
    }
    background = choosing.Choice();
  }
  ClipConverter converter(options, rom, background, coherence);
  for (const Picture& frame : placed) {
    converter.Add(frame);
  }
  return std::move(converter).Take();
}

}  // namespace glyphmill

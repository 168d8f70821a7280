#pragma once
// The best-match conversion: for every cell the foreground colour and glyph
// whose rendered 8 x 8 cell is closest to the full-colour picture, summed
// over the cell's pixels, over one background colour for the whole screen.
// It fills the same screen model as Convert, so every writer works with it.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/C64petsciiimage.h"
#include "engine/ColourReduction.h"
#include "engine/GlyphChoice.h"
#include "engine/PixelError.h"
#include "engine/StructureTerm.h"

namespace glyphmill {

struct BestMatchOptions {
  Metric metric = Metric::Structure;
  // nullopt: the colour whose best screen has the least total error.
  std::optional<int> background;
  // Floyd-Steinberg: each cell's residual (picture minus the chosen cell)
  // is spread over the pixels not yet converted.
  bool dither = false;
  // Worker threads; 0 takes as many as the machine has.
  int threads = 0;
  // A frame of an animation: over the previous frame's background, a cell
  // keeps the previous frame's glyph and colour while their error is within
  // `coherence` (0.1: ten per cent) of the least error, so that still parts
  // of a clip do not flicker between near-equal choices.
  const C64PetsciiImage* previous = nullptr;
  double coherence = 0;
  // The glyphs a cell may take; the space is always one of them.
  GlyphMask glyphs = AllGlyphs();
  // The Structure metric without dithering: the screen refined across the
  // cells (engine/Refine.h) over the background whose refined screen is
  // best of the few whose cells alone come closest.
  bool refine = false;
};

struct BestMatchResult {
  ColourIndex background{};
  // The summed per-pixel error of the screen against the picture it matched.
  std::int64_t error = 0;
  // Pixels of each colour in the rendered screen.
  ColourCounts counts{};
};

// Clears the model, sets its background and fills all 1000 cells, matching
// against the model's selected character set. Ties go to the lower
// foreground number, then the lower screen code, then (when the background
// is chosen) the lower background number.
BestMatchResult BestMatch(const Picture& picture, const Palette& palette,
                          const BestMatchOptions& options, C64PetsciiImage& model);

// What Refine measures a screen with beside the pixels' Oklab error, by
// measurement (bench/measure-quality.sh): its cells' candidates are the
// cheapest by a stronger structure term than the best match's and their
// seen colour; the screen is judged by the colours its windows show from a
// distance, by its fine structure (per window, in Oklab steps squared per
// unit of 1 - SSIM) and by its pixels' error in sRGB (per squared step of
// red, green or blue). The sRGB error gave 0.1 dB of RGB PSNR at the same
// SSIM and seen colour.
inline constexpr StructureWeights kRefineWeights{.structure = 0.13, .seen = 3.5};
inline constexpr double kRefineFineStructure = 0.35;
inline constexpr double kRefineSrgbError = 3;

// The backgrounds Refine tries when none is asked for: those whose cells
// alone come closest under its weights, in number order. The screen is the
// one of least objective among them (BestMatchResult::error, rounded).
std::vector<int> BackgroundsRefineTries(const Picture& picture, const Palette& palette,
                                        const BestMatchOptions& options, const Charset& glyphs);

// The total error of the best (undithered) screen over each background: an
// animation adds them up over its frames to choose one background for all.
std::array<std::int64_t, kColourCount> BackgroundErrors(const Picture& picture,
                                                        const Palette& palette,
                                                        const BestMatchOptions& options,
                                                        const Charset& glyphs);

}  // namespace glyphmill

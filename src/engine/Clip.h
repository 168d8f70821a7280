#pragma once
// A clip (the frames of an animated picture or a video) converted frame by
// frame. Every frame is converted as a still picture is, over one background
// for the whole clip: the one asked for, else in best match the one of least
// error summed over all frames, in the classic conversion the colour most
// frequent over all frames. In best match each frame follows the one before
// it where that costs little (BestMatchOptions::coherence), so that still
// parts of the clip do not flicker between near-equal choices.

#include <vector>

#include "engine/Pipeline.h"

namespace glyphmill {

// How much worse than the best choice (a share of its error) a cell's
// previous glyph and colour may be and still be kept.
inline constexpr double kDefaultCoherence = 0.1;

// The most frames a clip is converted from: each takes about half a
// megabyte while the clip is converted.
inline constexpr int kMaxClipFrames = 1000;

struct ConvertedClip {
  ColourIndex background{};
  std::vector<C64PetsciiImage> screens;
  std::vector<Picture> outputs;  // the screens rendered in the palette
  Picture firstWork;             // the first frame's work picture (Process)
};

// Pixels of each colour in a screen.
ColourCounts CountsOf(const C64PetsciiImage& screen);

// `placed`: the frames placed at 320 x 200 (PlaceSource). `coherence` 0 makes
// every best-match frame the best screen of its own.
ConvertedClip ConvertClip(const std::vector<Picture>& placed, const ConversionOptions& options,
                          double coherence = kDefaultCoherence);

}  // namespace glyphmill

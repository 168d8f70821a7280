#pragma once
// A clip (the frames of an animated picture or a video) converted frame by
// frame. Every frame is converted as a still picture is, over one background
// for the whole clip: the one asked for, else in best match the one of least
// error summed over all frames, in the classic conversion the colour most
// frequent over all frames. In best match each frame follows the one before
// it where that costs little (BestMatchOptions::coherence), so that still
// parts of the clip do not flicker between near-equal choices.
//
// The frames are taken one at a time, so that a long clip never holds more
// than one placed frame: a clip whose background is to be chosen is gone
// through twice, once to choose it (ClipBackground) and once to convert it
// (ClipConverter).

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/Pipeline.h"

namespace glyphmill {

// How much worse than the best choice (a share of its error) a cell's
// previous glyph and colour may be and still be kept.
inline constexpr double kDefaultCoherence = 0.1;

// The most frames a clip is converted from.
inline constexpr int kMaxClipFrames = 1000;

struct ConvertedClip {
  ColourIndex background{};
  std::vector<C64PetsciiImage> screens;
  Picture firstInput;  // the first frame as placed
  Picture firstWork;   // the first frame's work picture (Process)
};

// Pixels of each colour in a screen.
ColourCounts CountsOf(const C64PetsciiImage& screen);

// The clip's one background, chosen from its frames as they come: the
// least error summed over them (best match) or their most frequent colour
// (classic).
class ClipBackground {
 public:
  ClipBackground(const ConversionOptions& options, const CharacterRom& rom);
  void Add(const Picture& placed);
  ColourIndex Choice() const;

 private:
  ConversionOptions options_;
  C64PetsciiImage glyphs_;  // the character set the frames are matched with
  std::array<std::int64_t, kColourCount> errors_{};
  ColourCounts counts_{};
};

// Converts the frames of a clip, in order, over one background.
// `coherence` 0 makes every best-match frame the best screen of its own.
class ClipConverter {
 public:
  ClipConverter(const ConversionOptions& options, const CharacterRom& rom, ColourIndex background,
                double coherence = kDefaultCoherence);
  void Add(const Picture& placed);
  int Frames() const { return static_cast<int>(clip_.screens.size()); }
  const ConvertedClip& Clip() const { return clip_; }
  ConvertedClip Take() && { return std::move(clip_); }

 private:
  ConversionOptions options_;
  CharacterRom rom_;
  double coherence_;
  ConvertedClip clip_;
};

// The whole clip at once: `placed` are the frames placed at 320 x 200
// (PlaceSource).
ConvertedClip ConvertClip(const std::vector<Picture>& placed, const ConversionOptions& options,
                          const CharacterRom& rom, double coherence = kDefaultCoherence);

}  // namespace glyphmill

#pragma once
// "Save as..." for every frame of an animation: the frames are read again
// from the file (one full-size frame in memory at a time), each placed as the
// frame the window shows was placed, converted as one clip with the window's
// choices over the window's background, and written as one file.

#include <filesystem>

#include "engine/Pipeline.h"
#include "engine/Progress.h"
#include "formats/OutputFormat.h"
#include "imageio/ImageDecoder.h"

namespace glyphmill {

struct ClipSave {
  std::filesystem::path file;
  FormatHint hint = FormatHint::Any;
  // The conversion, with the placement and the background.
  ConversionOptions options;
  const OutputFormat* format = nullptr;
  std::filesystem::path target;
  SaveSettings settings;
};

// A clip the file cannot hold (too long for the C64's memory) is refused
// with how many frames would fit, and nothing is written; so is a clip
// whose conversion `progress` cancels ("cancelled"). The frames are matched
// with the glyphs of `rom`.
Result<void> SaveWholeClip(const ClipSave& save, const CharacterRom& rom,
                           Progress* progress = nullptr);

}  // namespace glyphmill

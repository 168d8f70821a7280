#pragma once
// The whole conversion as the window runs it, in one call: placement, Process,
// Convert and rendering, driven by one options value that the window, the
// command-line tool and the tests share.

#include <optional>

#include "core/C64petsciiimage.h"
#include "core/ColourReduction.h"
#include "core/Placement.h"
#include "core/Presets.h"

namespace glyphmill {

struct ConversionOptions {
  FitMode fit = FitMode::Stretch;
  Offsets offsets;  // used by FitMode::Original, brought into range
  Palette palette = kVicePreset;
  Brightness brightness = Brightness::Normal;
  Dithering dithering = Dithering::None;
  std::optional<int> background;  // nullopt: the most frequent colour
  bool upperCharset = true;
};

struct PipelineResult {
  Picture input;
  ProcessResult processed;
  int background = 0;
  C64PetsciiImage model;
  Picture output;
};

PipelineResult RunPipeline(const SourcePicture& source, const ConversionOptions& options);

}  // namespace glyphmill

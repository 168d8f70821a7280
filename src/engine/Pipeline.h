#pragma once
// The whole conversion as the window runs it, in one call: placement, Process,
// Convert and rendering, driven by one options value that the window, the
// command-line tool and the tests share.

#include <optional>

#include "engine/BestMatch.h"
#include "engine/C64petsciiimage.h"
#include "engine/ColourReduction.h"
#include "engine/Placement.h"
#include "engine/Presets.h"

namespace glyphmill {

// Classic: Process then Convert, the window's original conversion. Best: the
// best-match conversion of the placed full-colour picture.
enum class ConversionMode { Classic, Best };

// How "200 * 320" places the picture: the nearest source pixel, or the
// average of the area each preview pixel covers.
enum class Scaling { Nearest, Smooth };

struct ConversionOptions {
  ConversionMode mode = ConversionMode::Classic;
  FitMode fit = FitMode::Stretch;
  Scaling scaling = Scaling::Nearest;
  Offsets offsets;  // used by FitMode::Original, brought into range
  Palette palette = kVicePreset;
  Brightness brightness = Brightness::Normal;  // classic only
  Dithering dithering = Dithering::None;       // Stevenson-Arce: classic; Floyd-Steinberg: best
  Metric metric = Metric::Structure;           // best only
  // nullopt: the most frequent colour (classic), the least error (best)
  std::optional<ColourIndex> background;
  CharacterSet charset = CharacterSet::Upper;
  GlyphMask glyphs = AllGlyphs();  // best only: the glyphs a cell may take
  bool refine = false;             // best, Structure metric: refined across cells
  int threads = 0;                 // best match: worker threads, 0 for as many as the machine has

  friend bool operator==(const ConversionOptions&, const ConversionOptions&) = default;
};

struct PipelineResult {
  explicit PipelineResult(const CharacterRom& rom) : model(rom) {}

  Picture input;
  // Classic: the work picture, its counts and the most frequent colour.
  // Best: the picture matched (the input), the counts of the colours the
  // screen uses, and the background of least error.
  ProcessResult processed;
  ColourIndex background{};
  C64PetsciiImage model;
  Picture output;
};

// The best-match choices the options make (the background as given).
BestMatchOptions BestMatchChoices(const ConversionOptions& options);

// The steps, as the window's commands take them one at a time.

// Places the source as the load dialog does with these options.
Picture PlaceSource(const SourcePicture& source, const ConversionOptions& options);

// Process. Classic: the picture reduced to the palette, its counts and the
// most frequent colour. Best: the picture itself, and the counts and the
// background of the best screen (for options.background, or of least error);
// `screen`, whose glyphs the best match uses, receives that screen (the
// classic Process leaves it as it is).
ProcessResult ProcessStep(const Picture& input, const ConversionOptions& options,
                          C64PetsciiImage& screen);

// Convert over `background` into `model` and the rendered output picture.
// Classic: characters for the work picture; best: the work picture matched
// again over that background.
Picture ConvertStep(const Picture& work, const ConversionOptions& options, ColourIndex background,
                    C64PetsciiImage& model);

// Process with `process`, then Convert with `convert`, as the window's two
// commands run one after the other (and Live runs them): Convert over
// `background`, or over the one Process preselects. A best-match Process
// has already made the screen Convert would make over its own background,
// so Convert is then left out.
struct ProcessedAndConverted {
  ProcessResult processed;
  ColourIndex background{};
  Picture output;
};
ProcessedAndConverted ProcessAndConvert(const Picture& input, const ConversionOptions& process,
                                        const ConversionOptions& convert,
                                        std::optional<ColourIndex> background,
                                        C64PetsciiImage& screen);

// All of them, as the command line runs them, with the glyphs of `rom`.
PipelineResult RunPipeline(const SourcePicture& source, const ConversionOptions& options,
                           const CharacterRom& rom);

}  // namespace glyphmill

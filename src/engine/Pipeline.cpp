#include "engine/Pipeline.h"

#include "engine/CellConversion.h"
#include "engine/SmoothScaling.h"

namespace glyphmill {

Picture PlaceSource(const SourcePicture& source, const ConversionOptions& options) {
  const Offsets offsets = {ClampOffset(options.offsets.x, HorizontalRange(source.width)),
                           ClampOffset(options.offsets.y, VerticalRange(source.height))};
  return options.scaling == Scaling::Smooth ? RedrawSmooth(&source, options.fit, offsets)
                                            : Redraw(&source, options.fit, offsets);
}

BestMatchOptions BestMatchChoices(const ConversionOptions& options) {
  BestMatchOptions best;
  best.metric = options.metric;
  best.glyphs = options.glyphs;
  best.refine = options.refine;
  if (options.background) {
    best.background = *options.background;
  }
  best.dither = options.dithering == Dithering::FloydSteinberg;
  best.threads = options.threads;
  return best;
}

ProcessResult ProcessStep(const Picture& input, const ConversionOptions& options,
                          C64PetsciiImage& screen) {
  if (options.mode == ConversionMode::Classic) {
    return Process(input, options.palette, options.brightness, options.dithering);
  }
  screen.SetCharset(options.charset);
  const BestMatchResult matched =
      BestMatch(input, options.palette, BestMatchChoices(options), screen);
  ProcessResult result;
  result.work = input;
  result.counts = matched.counts;
  result.background = matched.background;
  return result;
}

Picture ConvertStep(const Picture& work, const ConversionOptions& options, ColourIndex background,
                    C64PetsciiImage& model) {
  if (options.mode == ConversionMode::Classic) {
    Convert(work, options.palette, background, model);
  } else {
    BestMatchOptions best = BestMatchChoices(options);
    best.background = background;
    BestMatch(work, options.palette, best, model);
  }
  Picture output;
  model.Render(output, options.palette);
  return output;
}

PipelineResult RunPipeline(const SourcePicture& source, const ConversionOptions& options,
                           const CharacterRom& rom) {
  PipelineResult result(rom);
  result.input = PlaceSource(source, options);
  result.model.SetCharset(options.charset);
  if (options.mode == ConversionMode::Best) {
    // The search of Process already made the screen for its background.
    result.processed = ProcessStep(result.input, options, result.model);
    result.background = result.processed.background;
    result.model.Render(result.output, options.palette);
  } else {
    result.processed = ProcessStep(result.input, options, result.model);
    result.background = options.background.value_or(result.processed.background);
    result.output = ConvertStep(result.processed.work, options, result.background, result.model);
  }
  return result;
}

}  // namespace glyphmill

/*
 * Takes a source picture through placement, Process, Convert and rendering, in either of two
 * modes. Classic hands a reduced work picture from Process to Convert; best match fills the screen
 * during Process and hands the input on unchanged. The screen model is the state the steps share,
 * and its character set has to be chosen before glyphs are matched.
 */
#include "engine/Pipeline.h"

#include "engine/CellConversion.h"
#include "engine/SmoothScaling.h"

namespace glyphmill {

Picture PlaceSource(const SourcePicture& source, const ConversionOptions& options) {
  // Offsets are limited by this picture's own size: for a width of 640 the range is 0 to 320, so
  // 500 becomes 320.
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
  // Without a given background the field keeps its default, which leaves the choice to the match.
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
  // The full-colour input is kept as the work picture, so that Convert can match it again over
  // another background.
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
    // The argument replaces the background in the options, since the caller may have taken it from
    // Process.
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
  // Set here for classic mode, whose branches in the two steps choose no character set.
  result.model.SetCharset(options.charset);
  ProcessedAndConverted steps =
      ProcessAndConvert(result.input, options, options, options.background, result.model);
  result.processed = std::move(steps.processed);
  result.background = steps.background;
  result.output = std::move(steps.output);
  return result;
}

ProcessedAndConverted ProcessAndConvert(const Picture& input, const ConversionOptions& process,
                                        const ConversionOptions& convert,
                                        std::optional<ColourIndex> background,
                                        C64PetsciiImage& screen) {
  ProcessedAndConverted steps;
  steps.processed = ProcessStep(input, process, screen);
  // A given background wins over the one Process found.
  steps.background = background.value_or(steps.processed.background);
  const bool matched = process.mode == ConversionMode::Best && convert.mode == ConversionMode::Best;
  // The screen already holds the match over this background, so rendering is enough. If Process
  // found colour 6 and the caller asks for 0, the picture is matched again.
  if (matched && steps.background == steps.processed.background) {
    screen.Render(steps.output, convert.palette);
  } else {
    steps.output = ConvertStep(steps.processed.work, convert, steps.background, screen);
  }
  return steps;
}

}  // namespace glyphmill

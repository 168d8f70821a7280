/*
 * Runs a conversion from source picture to rendered result. The source is placed first, then one
 * of two routes is taken: best match works on the placed picture directly, while the other reduces
 * its colours and then converts cell by cell. Both report through the same result fields, and the
 * model is rendered last.
 */
#include "core/Pipeline.h"

#include "core/CellConversion.h"
#include "core/SmoothScaling.h"

namespace glyphmill {

Picture PlaceSource(const SourcePicture& source, const ConversionOptions& options) {
  const Offsets offsets = {ClampOffset(options.offsets.x, HorizontalRange(source.width)),
                           ClampOffset(options.offsets.y, VerticalRange(source.height))};
  return options.scaling == Scaling::Smooth ? RedrawSmooth(&source, options.fit, offsets)
                                            : Redraw(&source, options.fit, offsets);
}

PipelineResult RunPipeline(const SourcePicture& source, const ConversionOptions& options) {
  PipelineResult result;
  result.input = PlaceSource(source, options);
  // Must come before either route, because changing the set later does not match the stored codes
  // again.
  result.model.SetCharset(options.upperCharset);
  if (options.mode == ConversionMode::Best) {
    BestMatchOptions best;
    best.metric = options.metric;
    best.background = options.background;
    best.dither = options.dithering == Dithering::FloydSteinberg;
    best.threads = options.threads;
    const BestMatchResult matched = BestMatch(result.input, options.palette, best, result.model);
    // This route has no reduced picture, so the placed input stands in as the work picture.
    result.processed.work = result.input;
    result.processed.counts = matched.counts;
    result.processed.background = matched.background;
    result.background = matched.background;
  } else {
    result.processed =
        Process(result.input, options.palette, options.brightness, options.dithering);
    // A chosen background overrides the counted one here, while result.processed keeps the counted
    // value.
    result.background = options.background.value_or(result.processed.background);
    Convert(result.processed.work, options.palette, result.background, result.model);
  }
  result.model.Render(result.output, options.palette);
  return result;
}

}  // namespace glyphmill

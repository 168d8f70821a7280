#include "core/Pipeline.h"

#include "core/CellConversion.h"

namespace glyphmill {

PipelineResult RunPipeline(const SourcePicture& source, const ConversionOptions& options) {
  const Offsets offsets = {ClampOffset(options.offsets.x, HorizontalRange(source.width)),
                           ClampOffset(options.offsets.y, VerticalRange(source.height))};
  PipelineResult result;
  result.input = Redraw(&source, options.fit, offsets);
  result.processed = Process(result.input, options.palette, options.brightness, options.dithering);
  result.background = options.background.value_or(result.processed.background);
  result.model.SetCharset(options.upperCharset);
  Convert(result.processed.work, options.palette, result.background, result.model);
  result.model.Render(result.output, options.palette);
  return result;
}

}  // namespace glyphmill

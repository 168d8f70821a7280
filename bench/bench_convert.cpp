// Convert, including rendering the output picture, on a processed picture.

#include <benchmark/benchmark.h>

#include "SamplePicture.h"
#include "engine/CellConversion.h"
#include "engine/Presets.h"

namespace {

using namespace glyphmill;

void BM_ConvertAndRender(benchmark::State& state) {
  // Processed once, before the timed loop, so the figure leaves out the colour reduction.
  const ProcessResult processed =
      Process(bench::SamplePicture(), kVicePreset, Brightness::Reduced, Dithering::StevensonArce);
  C64PetsciiImage model{CharacterRom(C64charset())};
  Picture output;
  for (auto _ : state) {
    // Convert writes the screen into model and Render draws from it, so the order matters; both
    // objects are reused by every iteration.
    Convert(processed.work, kVicePreset, processed.background, model);
    model.Render(output, kVicePreset);
    benchmark::DoNotOptimize(output.Pixels().data());
  }
}
BENCHMARK(BM_ConvertAndRender)->Unit(benchmark::kMillisecond);

}  // namespace

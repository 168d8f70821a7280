// Process on a real-looking picture, with and without error diffusion.

#include <benchmark/benchmark.h>

#include "SamplePicture.h"
#include "engine/ColourReduction.h"
#include "engine/Presets.h"

namespace {

using namespace glyphmill;

void BM_Process(benchmark::State& state, Brightness brightness, Dithering dithering) {
  // Built before the loop, so that drawing the noise is not timed.
  const Picture input = bench::SamplePicture();
  for (auto _ : state) {
    // Handing over the result keeps the compiler from dropping the call as unused.
    benchmark::DoNotOptimize(Process(input, kVicePreset, brightness, dithering));
  }
}
BENCHMARK_CAPTURE(BM_Process, NoneNormal, Brightness::Normal, Dithering::None)
    ->Unit(benchmark::kMillisecond);
// Differs from the case above only in brightness and from the one below only in dithering, so each
// pair isolates one cost.
BENCHMARK_CAPTURE(BM_Process, NoneReduced, Brightness::Reduced, Dithering::None)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Process, StevensonArceReduced, Brightness::Reduced, Dithering::StevensonArce)
    ->Unit(benchmark::kMillisecond);

}  // namespace

// Smooth scaling of an 8-megapixel picture (3840 x 2160, opaque, every
// pixel different) to the 320 x 200 preview, stretched and keeping the
// aspect ratio: the area average in linear light that best mode places
// photographs with.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "engine/SmoothScaling.h"

namespace {

using namespace glyphmill;

void BM_SmoothScaling(benchmark::State& state, FitMode mode) {
  constexpr int kWidth = 3840;
  constexpr int kHeight = 2160;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kWidth) * kHeight);
  std::mt19937 random(12345);
  for (std::uint32_t& pixel : pixels) {
    pixel = 0xFF000000u | (random() & 0xFFFFFFu);
  }
  SourcePicture source;
  source.width = kWidth;
  source.height = kHeight;
  source.pixels = pixels.data();
  source.stride = kWidth;
  for (auto _ : state) {
    benchmark::DoNotOptimize(RedrawSmooth(&source, mode, {}));
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK_CAPTURE(BM_SmoothScaling, Stretch8MP, FitMode::Stretch)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_SmoothScaling, KeepAspect8MP, FitMode::KeepAspect)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

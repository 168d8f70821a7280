// The alignment search ("--offset auto", the load dialog's Align) on a
// 336 x 216 picture, which has room for all 64 placements: classic, and best
// match with the structure error on one and two threads.

#include <benchmark/benchmark.h>

#include "SamplePicture.h"
#include "engine/Alignment.h"

namespace {

using namespace glyphmill;

// The sample picture with a frame of its own edge pixels 8 wide at the right
// and bottom.
SourcePicture WiderPicture() {
  const Picture sample = bench::SamplePicture();
  constexpr int kWidth = kScreenWidth + 16;
  constexpr int kHeight = kScreenHeight + 16;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Pixel pixel = sample.At(std::min(x, kScreenWidth - 1), std::min(y, kScreenHeight - 1));
      pixels[static_cast<std::size_t>(y) * kWidth + x] = 0xFF000000u | pixel.value;
    }
  }
  return SourcePicture::FromPixels(kWidth, kHeight, std::move(pixels));
}

void BM_Alignment(benchmark::State& state, ConversionMode mode) {
  const SourcePicture source = WiderPicture();
  const CharacterRom rom(C64charset());
  ConversionOptions options;
  options.mode = mode;
  options.fit = FitMode::Original;
  options.threads = static_cast<int>(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(BestAlignment(source, options, rom));
  }
}
BENCHMARK_CAPTURE(BM_Alignment, Classic, ConversionMode::Classic)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Alignment, BestStructure, ConversionMode::Best)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace

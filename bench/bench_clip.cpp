// The conversion of a clip, per frame: 25 frames of a photograph (given in
// GLYPHMILL_BENCH_CLIP as an animated GIF or WebP, placed with smooth
// scaling), else of the built-in picture drifting a pixel a frame; best mode
// with one background for the clip, with and without coherence.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstdlib>

#include "SamplePicture.h"
#include "engine/Clip.h"
#include "imageio/AnimationDecoder.h"

namespace {

using namespace glyphmill;

ConversionOptions BestOptions() {
  ConversionOptions options;
  options.mode = ConversionMode::Best;
  options.scaling = Scaling::Smooth;
  return options;
}

std::vector<Picture> BenchClip() {
  std::vector<Picture> placed;
  if (const char* path = std::getenv("GLYPHMILL_BENCH_CLIP")) {
    DecodeOptions decoding;
    decoding.atLeast = PictureSize(kScreenWidth, kScreenHeight);
    const auto decoded = DecodeAnimationFile(
        path, FormatHint::Any, decoding, ClipReading::FirstFrames(25),
        [&](DecodedFrame frame) { placed.push_back(PlaceSource(frame.picture, BestOptions())); });
    if (decoded && !placed.empty()) {
      return placed;
    }
  }
  const Picture still = bench::SamplePicture();
  for (int f = 0; f < 25; ++f) {
    Picture frame;
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        frame.Set(x, y, still.At(std::min(x + f, kScreenWidth - 1), y));
      }
    }
    placed.push_back(frame);
  }
  return placed;
}

void BM_ConvertClip(benchmark::State& state, double coherence) {
  const std::vector<Picture> clip = BenchClip();
  ConversionOptions options = BestOptions();
  options.threads = static_cast<int>(state.range(0));
  const CharacterRom rom(C64charset());
  for (auto _ : state) {
    benchmark::DoNotOptimize(ConvertClip(clip, options, rom, coherence));
  }
  // Seconds a frame.
  state.counters["per_frame"] = benchmark::Counter(
      static_cast<double>(clip.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(BM_ConvertClip, Coherent, kDefaultCoherence)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ConvertClip, FrameByFrame, 0.0)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);  // the image plugins
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

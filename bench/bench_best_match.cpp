// The best-match conversion of a 320 x 200 picture: with the background
// chosen among all sixteen, with a fixed background, and dithered. The
// picture is a photograph given in GLYPHMILL_BENCH_PICTURE (any format the
// image reader takes, placed with smooth scaling), else the built-in
// real-looking picture.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstdlib>

#include "SamplePicture.h"
#include "engine/BestMatch.h"
#include "engine/Presets.h"
#include "engine/SmoothScaling.h"
#include "imageio/ImageDecoder.h"

namespace {

using namespace glyphmill;

Picture BenchPicture() {
  if (const char* path = std::getenv("GLYPHMILL_BENCH_PICTURE")) {
    const auto source = DecodePictureFile(path, FormatHint::Any);
    if (source) {
      return RedrawSmooth(&source->picture, FitMode::Stretch, {});
    }
  }
  return bench::SamplePicture();
}

void BM_BestMatch(benchmark::State& state, std::optional<int> background, bool dither,
                  Metric metric, bool refine = false) {
  const Picture picture = BenchPicture();
  C64PetsciiImage model{CharacterRom(C64charset())};
  BestMatchOptions options;
  options.background = background;
  options.dither = dither;
  options.metric = metric;
  options.refine = refine;
  options.threads = static_cast<int>(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(BestMatch(picture, kVicePreset, options, model));
  }
}
BENCHMARK_CAPTURE(BM_BestMatch, AutoBackground, std::nullopt, false, Metric::Oklab)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BestMatch, FixedBackground, 0, false, Metric::Oklab)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BestMatch, FloydSteinbergAuto, std::nullopt, true, Metric::Oklab)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BestMatch, AutoBackgroundRgb, std::nullopt, false, Metric::Rgb)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BestMatch, AutoBackgroundPerceptual, std::nullopt, false, Metric::Perceptual)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BestMatch, FixedBackgroundPerceptual, 0, false, Metric::Perceptual)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BestMatch, AutoBackgroundStructure, std::nullopt, false, Metric::Structure)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BestMatch, FixedBackgroundStructure, 0, false, Metric::Structure)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);
// Refine: three backgrounds tried, each refined across the cells.
BENCHMARK_CAPTURE(BM_BestMatch, Refine, std::nullopt, false, Metric::Structure, true)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);  // the image plugins
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}

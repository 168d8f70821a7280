// Each way a picture file is decoded: a 1920 x 1080 and a 3840 x 2160 JPEG
// in full and reduced (as best mode asks for 320 x 200 or more), and the
// same pictures as PNG. The files are written by Qt at the start from a
// photograph given in GLYPHMILL_BENCH_PICTURE, else from a made-up one with
// gradients and grain.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_decode

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>

#include "imageio/ImageDecoder.h"

namespace {

using namespace glyphmill;

QImage Photo() {
  if (const char* path = std::getenv("GLYPHMILL_BENCH_PICTURE")) {
    const QImage image(QString::fromLocal8Bit(path));
    if (!image.isNull()) {
      return image;
    }
  }
  QImage photo(1920, 1080, QImage::Format_RGB32);
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> grainOf(-8, 7);
  for (int y = 0; y < photo.height(); ++y) {
    for (int x = 0; x < photo.width(); ++x) {
      const int grain = grainOf(random);
      photo.setPixel(x, y,
                     qRgb(std::clamp(x / 8 + grain, 0, 255), std::clamp(y / 5 + grain, 0, 255),
                          std::clamp(200 - x / 10 + grain, 0, 255)));
    }
  }
  return photo;
}

// The pictures, written once for every benchmark.
struct Files {
  QTemporaryDir folder;
  std::string Path(const char* name) const { return folder.filePath(name).toStdString(); }
  Files() {
    const QImage photo = Photo();
    for (const QSize size : {QSize(1920, 1080), QSize(3840, 2160)}) {
      const QImage scaled = photo.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      const QString name = QString::number(size.width());
      scaled.save(folder.filePath(name + ".jpg"), "JPEG", 90);
      scaled.save(folder.filePath(name + ".png"), "PNG");
    }
  }
};

const Files& TheFiles() {
  static const Files files;
  return files;
}

void BM_Decode(benchmark::State& state, const char* name, bool reduced) {
  const std::string path = TheFiles().Path(name);
  DecodeOptions options;
  if (reduced) {
    options.atLeast = PictureSize(320, 200);
  }
  for (auto _ : state) {
    const auto decoded = DecodePictureFile(path, FormatHint::Any, options);
    if (!decoded) {
      state.SkipWithError(decoded.Failure().Text().c_str());
      break;
    }
    benchmark::DoNotOptimize(decoded->picture.pixels);
  }
}
BENCHMARK_CAPTURE(BM_Decode, Jpeg1080Full, "1920.jpg", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, Jpeg1080Reduced, "1920.jpg", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, Jpeg4kFull, "3840.jpg", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, Jpeg4kReduced, "3840.jpg", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, Png1080, "1920.png", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, Png4k, "3840.png", false)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

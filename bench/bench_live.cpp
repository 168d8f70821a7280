// The latency of one Live update in the load dialog: from a placement
// change (a step of a drag in "Original") to the PETSCII screen of the new
// placement, through the dialog's own drawing and live conversion off the
// GUI thread, in best mode with the default metric. Wall time, as the user
// waits it. The picture is a photograph given in GLYPHMILL_BENCH_PICTURE
// (larger than 320 x 200), else a made-up 640 x 400 one.
//
//   QT_QPA_PLATFORM=offscreen GLYPHMILL_BENCH_PICTURE=photo.jpg build/bench/bench_live

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QRadioButton>
#include <QTemporaryDir>
#include <cstdlib>

#include "app/Dialogs.h"
#include "app/LoadDialog.h"
#include "app/WindowState.h"
#include "app/Worker.h"

namespace {

using namespace glyphmill;

QString BenchPicture(const QTemporaryDir& folder) {
  if (const char* path = std::getenv("GLYPHMILL_BENCH_PICTURE")) {
    return QString::fromLocal8Bit(path);
  }
  QImage image(640, 400, QImage::Format_RGB32);
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) {
      image.setPixel(x, y, qRgb(x * 255 / 639, (x ^ y) & 0xFF, y * 255 / 399));
    }
  }
  const QString path = folder.filePath("picture.png");
  image.save(path, "PNG");
  return path;
}

void WaitUntilIdle(const LoadDialog& dialog) {
  while (dialog.Busy()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  }
}

void BM_LiveUpdate(benchmark::State& state, FitMode fit, bool smooth) {
  const QTemporaryDir folder;
  QtDialogService dialogs;
  WorkPool work;
  const CharacterRom rom(C64charset());
  LoadDialog dialog(dialogs, work, rom);
  WindowState window(rom);
  window.options.bestMatch = true;
  dialog.SetLive(
      LiveConversion{ProcessOptionsFor(window), ConversionFor(window, ConversionMode::Best)});
  dialog.SetFile(BenchPicture(folder), FormatHint::Any);
  dialog.show();
  WaitUntilIdle(dialog);
  dialog.SetScalingChoices(false, smooth);
  if (fit == FitMode::Original) {
    dialog.findChild<QRadioButton*>("RadioGroup5Item0")->click();
  }
  WaitUntilIdle(dialog);
  int step = 0;
  for (auto _ : state) {
    // One step of a drag one pixel to the left and back; "Keep aspect
    // ratio" ticked or cleared when the picture is scaled.
    if (fit == FitMode::Original) {
      dialog.PreviewDragged(Qt::NoButton, 100, 100);
      dialog.PreviewDragged(Qt::LeftButton, step % 2 == 0 ? 99 : 101, 100);
    } else {
      dialog.KeepAspectToggled();
    }
    WaitUntilIdle(dialog);
    ++step;
  }
  dialog.hide();
}
BENCHMARK_CAPTURE(BM_LiveUpdate, Drag, FitMode::Original, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_LiveUpdate, Rescale, FitMode::Stretch, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_LiveUpdate, RescaleSmooth, FitMode::Stretch, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

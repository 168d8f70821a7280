// The module's entry point: its readers, once QtGui is set up to read
// without a window system and, where the program made no Qt application,
// to look for image plugins only when a picture needs one.

#include <unistd.h>

#include <QCoreApplication>
#include <QImageReader>
#include <QThread>
#include <cstring>
#include <future>
#include <iostream>
#include <mutex>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define GLYPHMILL_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define GLYPHMILL_LEAK_CHECKED 1
#endif
#endif

#include "imageio/QtReaders.h"
#include "imageio/qt/ImagePlugins.h"
#include "imageio/qt/QtAnimationReader.h"
#include "imageio/qt/QtPictureReader.h"

namespace glyphmill {
namespace {

// The image readers' own remarks (a libpng warning about a colour profile,
// ...) would break into the command line's progress line and messages; a
// picture that cannot be read is reported with its reason anyway.
void QuietImageReaders(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type != QtFatalMsg && context.category != nullptr &&
      std::strncmp(context.category, "qt.gui.imageio", 14) == 0) {
    return;
  }
  std::cerr << text.toLocal8Bit().constData() << "\n";
}

// What Qt keeps for each thread that asks it anything (its thread data)
// lives as long as the thread, held in the thread's storage of QtCore,
// which the leak check of the sanitizer builds does not search when QtCore
// came with the module: it is made once per thread with that check off.
void KnowThisThread() {
  thread_local const bool known = [] {
#if defined(GLYPHMILL_LEAK_CHECKED)
    __lsan_disable();
#endif
    QThread::currentThread();
#if defined(GLYPHMILL_LEAK_CHECKED)
    __lsan_enable();
#endif
    return true;
  }();
  (void)known;
}

// Qt takes the first thread that asks it anything for the program's main
// thread, and ties what it makes once (its image plugins) to that thread.
// The command line may first ask from one of its workers, which ends before
// the program does, and Qt's plugins would then be torn down at exit with
// their thread gone: a thread of the module's own asks first, and lives as
// long as the program.
void GiveQtAThreadForLife() {
  std::promise<void> asked;
  std::future<void> done = asked.get_future();
  std::thread([&asked] {
    KnowThisThread();
    asked.set_value();
    for (;;) {
      ::pause();
    }
  }).detach();
  done.wait();
}

// The readers, each first making sure Qt knows the calling thread.
Result<DecodedPicture> ReadPicture(std::span<const std::uint8_t> bytes, FormatHint hint,
                                   const DecodeOptions& options, const std::string& name) {
  KnowThisThread();
  return ReadPictureWithQt(bytes, hint, options, name);
}

Result<DecodedPicture> ReadHeif(const HeifLibrary& heif, std::span<const std::uint8_t> bytes,
                                bool autoOrient) {
  KnowThisThread();
  return ReadHeifWithQt(heif, bytes, autoOrient);
}

Result<std::optional<AnimationSummary>> ReadAnimation(
    std::span<const std::uint8_t> bytes, const char* format, const ClipReading& reading,
    const std::function<void(DecodedFrame)>& take) {
  KnowThisThread();
  return ReadAnimationWithQt(bytes, format, reading, take);
}

int CountFrames(const std::filesystem::path& file, const char* format) {
  KnowThisThread();
  return CountFramesWithQt(file, format);
}

std::vector<std::string> QtReadableFormats() {
  KnowThisThread();
  NeedImagePlugins();
  std::vector<std::string> formats;
  for (const QByteArray& format : QImageReader::supportedImageFormats()) {
    formats.push_back(format.toStdString());
  }
  return formats;
}

constexpr QtReaders kReaders{
    .readPicture = ReadPicture,
    .readHeif = ReadHeif,
    .readAnimation = ReadAnimation,
    .countFrames = CountFrames,
    .readableFormats = QtReadableFormats,
};

}  // namespace
}  // namespace glyphmill

extern "C" __attribute__((visibility("default"))) const glyphmill::QtReaders*
glyphmill_qt_readers() {
  static std::once_flag setUp;
  std::call_once(setUp, [] {
    // A program without a Qt application of its own (the command line)
    // keeps Qt's messages off its terminal and its plugin folders unread
    // until a picture needs a plugin; the window's application has set up
    // both already.
    if (QCoreApplication::instance() == nullptr) {
      glyphmill::GiveQtAThreadForLife();
      qInstallMessageHandler(glyphmill::QuietImageReaders);
      glyphmill::DeferImagePlugins();
    }
  });
  return &glyphmill::kReaders;
}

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
    QThread::currentThread();
    asked.set_value();
    for (;;) {
      ::pause();
    }
  }).detach();
  done.wait();
}

std::vector<std::string> QtReadableFormats() {
  NeedImagePlugins();
  std::vector<std::string> formats;
  for (const QByteArray& format : QImageReader::supportedImageFormats()) {
    formats.push_back(format.toStdString());
  }
  return formats;
}

constexpr QtReaders kReaders{
    .readPicture = ReadPictureWithQt,
    .readHeif = ReadHeifWithQt,
    .readAnimation = ReadAnimationWithQt,
    .countFrames = CountFramesWithQt,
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

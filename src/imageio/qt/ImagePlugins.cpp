#include "imageio/qt/ImagePlugins.h"

#include <QCoreApplication>
#include <QStringList>
#include <mutex>

namespace glyphmill {
namespace {

// Qt's own list of where plugins lie is one for the whole program; so is
// what was set aside from it.
struct Deferred {
  std::once_flag restored;
  QStringList paths;
  bool deferred = false;
};

Deferred& State() {
  static Deferred state;
  return state;
}

}  // namespace

void DeferImagePlugins() {
  Deferred& state = State();
  state.paths = QCoreApplication::libraryPaths();
  state.deferred = true;
  QCoreApplication::setLibraryPaths({});
}

bool NeedsImagePlugin(const QByteArray& format) {
  for (const char* builtIn : {"png", "bmp", "ppm", "pgm", "pbm", "xbm", "xpm"}) {
    if (format == builtIn) {
      return false;
    }
  }
  return true;
}

void NeedImagePlugins() {
  Deferred& state = State();
  if (!state.deferred) {
    return;
  }
  std::call_once(state.restored, [&state] { QCoreApplication::setLibraryPaths(state.paths); });
}

}  // namespace glyphmill

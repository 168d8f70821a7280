#include "imageio/qt/ReaderMessages.h"

#include <dlfcn.h>

#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "base/OneLine.h"

namespace glyphmill {
namespace {

thread_local ReaderMessages* collecting = nullptr;

// The handlers are the program's (Qt) and the library's (libtiff), one for
// the whole program: each is set once, and what it gets while no decode on
// the thread collects goes where it went before.
QtMessageHandler previousQtHandler = nullptr;

void CollectQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (collecting != nullptr && type != QtFatalMsg) {
    collecting->reader.push_back(OneLine(text.toStdString()));
    return;
  }
  if (previousQtHandler != nullptr) {
    previousQtHandler(type, context, text);
  }
}

using TiffHandler = void (*)(const char* module, const char* format, va_list arguments);
using SetTiffHandler = TiffHandler (*)(TiffHandler);

std::string Format(const char* module, const char* format, va_list arguments) {
  char text[1024];
  std::vsnprintf(text, sizeof text, format, arguments);
  std::string message = module != nullptr && *module != '\0' ? std::string(module) + ": " : "";
  return OneLine(message + text);
}

extern "C" void CollectTiffWarning(const char* module, const char* format, va_list arguments) {
  if (collecting != nullptr) {
    std::string warning = Format(module, format, arguments);
    auto& warnings = collecting->tiffWarnings;
    if (std::ranges::find(warnings, warning) == warnings.end()) {
      warnings.push_back(std::move(warning));
    }
  }
}

extern "C" void CollectTiffError(const char* module, const char* format, va_list arguments) {
  if (collecting != nullptr) {
    collecting->tiffError = Format(module, format, arguments);
  }
}

// The same libtiff the TIFF image plugin links.
void InstallTiffHandlers() {
  void* library = nullptr;
  for (const char* name : {GLYPHMILL_LIBTIFF_SONAME, "libtiff.so.5"}) {
    library = library != nullptr ? library : ::dlopen(name, RTLD_LAZY | RTLD_LOCAL);
  }
  if (library == nullptr) {
    return;  // no libtiff, so no TIFF reader to quiet
  }
  auto* setWarning = reinterpret_cast<SetTiffHandler>(::dlsym(library, "TIFFSetWarningHandler"));
  auto* setError = reinterpret_cast<SetTiffHandler>(::dlsym(library, "TIFFSetErrorHandler"));
  if (setWarning != nullptr) {
    setWarning(CollectTiffWarning);
  }
  if (setError != nullptr) {
    setError(CollectTiffError);
  }
}

}  // namespace

ReaderMessages::ReaderMessages(bool tiff) : outer_(collecting) {
  static std::once_flag installed;
  std::call_once(installed, [] { previousQtHandler = qInstallMessageHandler(CollectQtMessage); });
  if (tiff) {
    static std::once_flag tiffInstalled;
    std::call_once(tiffInstalled, InstallTiffHandlers);
  }
  collecting = this;
}

ReaderMessages::~ReaderMessages() {
  collecting = outer_;
}

}  // namespace glyphmill

/*
 * Routes libtiff's warnings and errors into the TiffMessages alive on the calling thread. The
 * first object built installs two process-wide handlers, looked up by name at run time. Each
 * object then sets a thread-local pointer to itself, which the handlers follow; while it is null,
 * they drop the message.
 */
#include "imageio/TiffMessages.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "core/OneLine.h"

namespace glyphmill {
namespace {

using TiffHandler = void (*)(const char* module, const char* format, va_list arguments);
using SetHandler = TiffHandler (*)(TiffHandler);

thread_local TiffMessages* collecting = nullptr;

std::string Format(const char* module, const char* format, va_list arguments) {
  char text[1024];
  // Longer text is cut to 1023 characters and still ends in a null.
  std::vsnprintf(text, sizeof text, format, arguments);
  std::string message = module != nullptr && *module != '\0' ? std::string(module) + ": " : "";
  return OneLine(message + text);
}

extern "C" void CollectWarning(const char* module, const char* format, va_list arguments) {
  if (collecting != nullptr) {
    std::string warning = Format(module, format, arguments);
    // Compared after formatting, so one warning with two different numbers in it is kept twice.
    if (std::ranges::find(collecting->warnings, warning) == collecting->warnings.end()) {
      collecting->warnings.push_back(std::move(warning));
    }
  }
}

extern "C" void CollectError(const char* module, const char* format, va_list arguments) {
  if (collecting != nullptr) {
    collecting->error = Format(module, format, arguments);
  }
}

// The same libtiff the image plugin links; its handlers are the library's
// own, set once for the whole program.
void InstallHandlers() {
  void* library = nullptr;
  for (const char* name : {GLYPHMILL_LIBTIFF_SONAME, "libtiff.so.5"}) {
    // Once a name has opened, the later ones are skipped.
    library = library != nullptr ? library : ::dlopen(name, RTLD_LAZY | RTLD_LOCAL);
  }
  if (library == nullptr) {
    return;  // no libtiff, so no TIFF reader to quiet
  }
  auto* setWarning = reinterpret_cast<SetHandler>(::dlsym(library, "TIFFSetWarningHandler"));
  auto* setError = reinterpret_cast<SetHandler>(::dlsym(library, "TIFFSetErrorHandler"));
  if (setWarning != nullptr) {
    setWarning(CollectWarning);
  }
  if (setError != nullptr) {
    setError(CollectError);
  }
}

}  // namespace

TiffMessages::TiffMessages() {
  static std::once_flag installed;
  std::call_once(installed, InstallHandlers);
  collecting = this;
}

TiffMessages::~TiffMessages() {
  // Keep one object per thread at a time: this clears the pointer and does not bring back an
  // earlier object's.
  collecting = nullptr;
}

}  // namespace glyphmill

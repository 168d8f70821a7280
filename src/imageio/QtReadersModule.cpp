#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "imageio/QtReaders.h"

namespace glyphmill {
namespace {

// Where the module lies: beside an installed program, as the build laid
// them out (GLYPHMILL_QT_READERS_RELATIVE from its program folder), or in
// the build folder for a program run where it was built.
std::vector<std::filesystem::path> ModulePlaces() {
  std::vector<std::filesystem::path> places;
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    places.push_back(program.parent_path() / GLYPHMILL_QT_READERS_RELATIVE /
                     GLYPHMILL_QT_READERS_FILE);
  }
  places.push_back(std::filesystem::path(GLYPHMILL_QT_READERS_BUILD_DIR) /
                   GLYPHMILL_QT_READERS_FILE);
  return places;
}

Result<const QtReaders*> OpenModule() {
  std::string reasons;
  for (const std::filesystem::path& place : ModulePlaces()) {
    std::error_code error;
    if (!std::filesystem::exists(place, error)) {
      continue;
    }
    // Kept open for the rest of the program's life: the pictures it reads
    // are freed by its code.
    void* module = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      reasons += std::string(reasons.empty() ? "" : "; ") + ::dlerror();
      continue;
    }
    using Entry = const QtReaders* (*)();
    const auto entry = reinterpret_cast<Entry>(::dlsym(module, "glyphmill_qt_readers"));
    if (entry != nullptr) {
      return entry();
    }
    reasons += std::string(reasons.empty() ? "" : "; ") + place.string() + " is not the module";
  }
  return Error(ErrorKind::NeedsLibrary,
               std::string("the program's QtGui readers, " GLYPHMILL_QT_READERS_FILE
                           " (reinstall glyphmill") +
                   (reasons.empty() ? "" : ": " + reasons) + ")");
}

}  // namespace

Result<const QtReaders*> LoadQtReaders() {
  // Opened once, on first use, and only read after that.
  static const Result<const QtReaders*> kLoaded = OpenModule();
  return kLoaded;
}

}  // namespace glyphmill

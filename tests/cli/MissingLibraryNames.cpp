// Library names no system has, in place of the real ones: a program built
// with them runs as one on a machine without libheif and FFmpeg.

#include "imageio/OptionalLibraries.h"

namespace glyphmill {

std::span<const LibraryName> HeifLibraryNames() {
  static constexpr LibraryName kNames[] = {{"libheif-not-installed.so.1", "libheif", "libheif1"}};
  return kNames;
}

std::span<const LibraryName> FfmpegLibraryNames() {
  static constexpr LibraryName kNames[] = {
      {"libavformat-not-installed.so.59", "libavformat", "libavformat59"}};
  return kNames;
}

}  // namespace glyphmill

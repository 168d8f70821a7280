// The names of the optional libraries, as this build was made against them
// (a file of its own, so that a test build can name libraries that are not
// there).

#include "imageio/OptionalLibraries.h"

namespace glyphmill {

std::span<const LibraryName> HeifLibraryNames() {
  static constexpr LibraryName kNames[] = {
      {GLYPHMILL_LIBHEIF_SONAME, "libheif", GLYPHMILL_LIBHEIF_PACKAGE}};
  return kNames;
}

std::span<const LibraryName> FfmpegLibraryNames() {
  // The container library first: it brings the others it needs, and is
  // the one a user knows videos by.
  static constexpr LibraryName kNames[] = {
      {GLYPHMILL_LIBAVFORMAT_SONAME, "libavformat", GLYPHMILL_LIBAVFORMAT_PACKAGE},
      {GLYPHMILL_LIBAVCODEC_SONAME, "libavcodec", GLYPHMILL_LIBAVCODEC_PACKAGE},
      {GLYPHMILL_LIBAVUTIL_SONAME, "libavutil", GLYPHMILL_LIBAVUTIL_PACKAGE},
      {GLYPHMILL_LIBSWSCALE_SONAME, "libswscale", GLYPHMILL_LIBSWSCALE_PACKAGE}};
  return kNames;
}

}  // namespace glyphmill

// The sizes of pictures the program reads, and the sizes a JPEG is decoded
// at: what both the program's own readers and QtGui's go by.

#include <algorithm>
#include <cmath>

#include "imageio/ImageDecoder.h"

namespace glyphmill {

bool TooLarge(PictureSize size) {
  return size.width > kMaxPictureWidth || size.height > kMaxPictureHeight ||
         std::int64_t{size.width} * size.height > kMaxPixels;
}

Error TooLargeError(std::string detail) {
  return Error(ErrorKind::TooLarge, std::move(detail));
}

std::string SizeText(PictureSize size) {
  return std::to_string(size.width) + " x " + std::to_string(size.height) + " pixels";
}

std::optional<PictureSize> ReducedJpegSize(PictureSize full, PictureSize target) {
  if (target.Empty()) {
    return std::nullopt;
  }
  // libjpeg-turbo's SIMD code takes the DCT down by 1/8, 1/4 and 1/2 only
  // (the other M/8 scales are plain C and no cheaper than a full decode),
  // so the smallest of those that still covers the target; the linear-light
  // average does the rest. The decoder picks M = ceil(8 / f) with f the
  // smaller of the two shrink factors of the size asked for: the size asked
  // for must map back onto the same M, so that nothing is resampled after
  // the DCT.
  for (const int m : {1, 2, 4}) {
    const PictureSize out{(full.width * m + 7) / 8, (full.height * m + 7) / 8};
    if (out.width < 2 * target.width || out.height < 2 * target.height) {
      continue;
    }
    const double f = std::min(double(full.width) / out.width, double(full.height) / out.height);
    if (static_cast<int>(std::ceil(8 / f)) == m) {
      return out;
    }
  }
  return std::nullopt;
}

}  // namespace glyphmill

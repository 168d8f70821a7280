#pragma once
// Quarter turns and mirrors of a decoded picture, as a photo's EXIF data and
// a phone video's display matrix ask for them: moves of whole pixels only.

#include <optional>

#include "imageio/PixelBuffer.h"

namespace glyphmill {

// A point (x, y) goes to (x a + y c, x b + y d) and the picture is moved
// back onto its own area; a, b, c, d are 0, 1 or -1, one of a and c and one
// of b and d not 0.
struct Turn {
  int a = 1;
  int b = 0;
  int c = 0;
  int d = 1;

  bool None() const { return a == 1 && b == 0 && c == 0 && d == 1; }
  bool Quarter() const { return a == 0; }
  // This turn, then `next`.
  Turn Then(const Turn& next) const;
  friend bool operator==(const Turn&, const Turn&) = default;
};

// The turn of an EXIF orientation 1-8 as QtGui's readers make it: mirror
// (left-right) and flip (top-bottom) first, then a quarter turn clockwise.
Turn ExifTurn(int orientation);

// The picture turned; nullopt when the memory cannot be had.
std::optional<PixelBuffer> Turned(const PixelBuffer& picture, const Turn& turn);

}  // namespace glyphmill

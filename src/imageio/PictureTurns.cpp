#include "imageio/PictureTurns.h"

namespace glyphmill {
namespace {

constexpr Turn kMirror{-1, 0, 0, 1};
constexpr Turn kFlip{1, 0, 0, -1};
constexpr Turn kClockwise{0, 1, -1, 0};

}  // namespace

Turn Turn::Then(const Turn& next) const {
  // Row vectors: (x, y) M, then that times N.
  return {a * next.a + b * next.c, a * next.b + b * next.d, c * next.a + d * next.c,
          c * next.b + d * next.d};
}

Turn ExifTurn(int orientation) {
  switch (orientation) {
    case 2:
      return kMirror;
    case 3:
      return kMirror.Then(kFlip);
    case 4:
      return kFlip;
    case 5:  // flip, then a quarter turn
      return kFlip.Then(kClockwise);
    case 6:
      return kClockwise;
    case 7:  // mirror, then a quarter turn
      return kMirror.Then(kClockwise);
    case 8:  // half a turn and a quarter: a quarter turn the other way
      return kMirror.Then(kFlip).Then(kClockwise);
    default:
      return {};
  }
}

std::optional<PixelBuffer> Turned(const PixelBuffer& picture, const Turn& turn) {
  const int width = picture.Width();
  const int height = picture.Height();
  const bool across = turn.Quarter();
  std::optional<PixelBuffer> turned =
      PixelBuffer::Make(across ? height : width, across ? width : height);
  if (!turned) {
    return std::nullopt;
  }
  // Where (0, 0) lands, and how far one step right and one step down move.
  const int originX = (turn.a < 0 ? width - 1 : 0) + (turn.c < 0 ? height - 1 : 0);
  const int originY = (turn.b < 0 ? width - 1 : 0) + (turn.d < 0 ? height - 1 : 0);
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* row = picture.Row(y);
    const int startX = originX + y * turn.c;
    const int startY = originY + y * turn.d;
    for (int x = 0; x < width; ++x) {
      turned->Row(startY + x * turn.b)[startX + x * turn.a] = row[x];
    }
  }
  return turned;
}

}  // namespace glyphmill

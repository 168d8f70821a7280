/*
 * Puts a picture of any size on the 320 x 200 preview. The ground is painted first, the size mode
 * then gives a target rectangle, and the drawing walks the visible part of it, fetching the
 * nearest source pixel for each target pixel and blending it over what is there. Offsets are
 * limited by separate functions that callers apply beforehand; drawing only clips.
 */
#include "engine/Placement.h"

#include <algorithm>

namespace glyphmill {
namespace {

// Width 640 gives 0 to 320, width 100 gives -220 to 0. Low is at most high, as std::clamp
// requires.
OffsetRange RangeFor(int size, int screen) {
  const int bound = size - screen;
  return {std::min(0, bound), std::max(0, bound)};
}

// Puts one source pixel over the preview: transparent pixels leave it, opaque
// ones replace it, partial alpha blends over it.
Pixel Blend(std::uint32_t argb, Pixel under) {
  const std::uint32_t alpha = argb >> 24;
  if (alpha == 255) {
    return argb & 0x00FFFFFFu;
  }
  if (alpha == 0) {
    return under;
  }
  // Adding 127 rounds to the nearest value: 255 at alpha 128 over 0 gives 32767 / 255 = 128. A
  // channel stays within 255, so none spills into the next.
  std::uint32_t result = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const std::uint32_t top = (argb >> shift) & 0xFFu;
    const std::uint32_t bottom = (under.value >> shift) & 0xFFu;
    result |= ((top * alpha + bottom * (255 - alpha) + 127) / 255) << shift;
  }
  return result;
}

// Draws the source scaled to the rectangle, each target pixel taking the
// nearest source pixel, clipped to the preview.
void DrawScaled(const SourcePicture& source, const PlacementRect& rect, Picture& target) {
  // Also keeps the divisions below from dividing by zero; an empty keep-aspect rectangle ends
  // here.
  if (rect.width <= 0 || rect.height <= 0 || source.width <= 0 || source.height <= 0) {
    return;
  }
  // Clipping keeps the writes inside the preview and the source positions from going negative.
  const int left = std::max(rect.x, 0);
  const int top = std::max(rect.y, 0);
  // Added in 64 bits, so a far-off rectangle cannot overflow before the limit applies.
  const int right = std::min<long long>(static_cast<long long>(rect.x) + rect.width, kScreenWidth);
  const int bottom =
      std::min<long long>(static_cast<long long>(rect.y) + rect.height, kScreenHeight);
  for (int y = top; y < bottom; ++y) {
    // Rounds down, so the last row stays below the source height. With 400 source rows on 200, row
    // 5 takes row 10.
    const long long sy = static_cast<long long>(y - rect.y) * source.height / rect.height;
    const std::uint32_t* row = source.pixels + sy * source.stride;
    for (int x = left; x < right; ++x) {
      const long long sx = static_cast<long long>(x - rect.x) * source.width / rect.width;
      target.Set(x, y, Blend(row[sx], target.At(x, y)));
    }
  }
}

}  // namespace

SourcePicture SourcePicture::FromPixels(int width, int height, std::vector<std::uint32_t> argb,
                                        Pixel transparentColour) {
  // The shared buffer is also the owner, so copies of the picture keep the pixel pointer valid.
  auto buffer = std::make_shared<const std::vector<std::uint32_t>>(std::move(argb));
  return {width, height, buffer->data(), width, buffer, transparentColour};
}

OffsetRange HorizontalRange(int width) {
  return RangeFor(width, kScreenWidth);
}
OffsetRange VerticalRange(int height) {
  return RangeFor(height, kScreenHeight);
}

// The cast loses nothing up to the largest picture sides: width 33087 gives an upper bound of
// 32767.
std::int16_t ClampOffset(int value, const OffsetRange& range) {
  return static_cast<std::int16_t>(std::clamp(value, range.low, range.high));
}

Offsets DragOffsets(const Offsets& offsets, int lastX, int lastY, int x, int y,
                    const OffsetRange& horizontal, const OffsetRange& vertical) {
  // Last minus now, because a larger offset moves the picture left: dragging from 100 to 90 adds
  // 10. Difference and sum are both cut to 16 bits before the range applies.
  const auto moved = [](std::int16_t offset, int last, int now) {
    return static_cast<std::int16_t>(offset + static_cast<std::int16_t>(last - now));
  };
  return {ClampOffset(moved(offsets.x, lastX, x), horizontal),
          ClampOffset(moved(offsets.y, lastY, y), vertical)};
}

PlacementRect KeepAspectRect(int width, int height) {
  if (width <= 0 || height <= 0) {
    return {};  // no picture: nothing to place, and no ratio to take
  }
  const double ratio =
      static_cast<double>(static_cast<long double>(width) / static_cast<long double>(height));
  const long double r = ratio;
  // 640 x 200 has ratio 3.2 and becomes 320 x 100 at y 50; a square becomes 200 x 200 at x 60.
  // Fractions are cut off.
  if (ratio > 1.6) {
    return {0, static_cast<int>((200.0L - 320.0L / r) * 0.5L), 320, static_cast<int>(320.0L / r)};
  }
  return {static_cast<int>((320.0L - r * 200.0L) * 0.5L), 0, static_cast<int>(r * 200.0L), 200};
}

Picture PreviewGround(Pixel fill) {
  Picture preview(fill.value & 0x00FFFFFFu);
  // The black lines belong to the ground, so opaque picture pixels cover them.
  for (int x = 0; x < kScreenWidth; ++x) {
    preview.Set(x, 0, 0);
  }
  for (int y = 0; y < kScreenHeight; ++y) {
    preview.Set(0, y, 0);
  }
  return preview;
}

Picture Redraw(const SourcePicture* source, FitMode mode, const Offsets& offsets) {
  Picture preview = PreviewGround(source != nullptr ? source->transparentColour : 0);
  if (source == nullptr || source->width <= 0 || source->height <= 0) {
    return preview;
  }
  switch (mode) {
    case FitMode::Original:
      // Negated: offset 10 puts source column 10 at the left edge.
      DrawScaled(*source, {-offsets.x, -offsets.y, source->width, source->height}, preview);
      break;
    case FitMode::Stretch:
      DrawScaled(*source, {0, 0, kScreenWidth, kScreenHeight}, preview);
      break;
    case FitMode::KeepAspect:
      DrawScaled(*source, KeepAspectRect(source->width, source->height), preview);
      break;
  }
  return preview;
}

}  // namespace glyphmill

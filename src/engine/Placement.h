#pragma once
// Placement of a decoded picture of any size into the 320 x 200 load
// preview: the three size modes, the offsets with their ranges, and the
// nearest-pixel drawing with transparency.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/Picture.h"

namespace glyphmill {

// A decoded picture at its own size: pixels 0xAARRGGBB, not premultiplied,
// and the colour that fills what it does not cover. The pixels stay where
// the decoder put them (row y starts at pixels + y * stride); the owner keeps
// them alive, so a photo-sized picture is never copied.
struct SourcePicture {
  int width = 0;
  int height = 0;
  const std::uint32_t* pixels = nullptr;
  std::ptrdiff_t stride = 0;  // in pixels
  std::shared_ptr<const void> owner;
  Pixel transparentColour = 0;  // pixel form 0x00RRGGBB
  // The size of the picture in its file, where the decoder gave a smaller
  // one (0: width and height); "Keep aspect ratio" follows it.
  int originalWidth = 0;
  int originalHeight = 0;

  std::uint32_t At(int x, int y) const { return pixels[y * stride + x]; }

  // A picture that owns a plain buffer of width x height pixels.
  static SourcePicture FromPixels(int width, int height, std::vector<std::uint32_t> argb,
                                  Pixel transparentColour = 0);
};

// The load dialog's "Original", "200 * 320" and "200 * 320" with "Keep
// aspect ratio".
enum class FitMode { Original, Stretch, KeepAspect };

struct Offsets {
  std::int16_t x = 0;
  std::int16_t y = 0;
  friend bool operator==(const Offsets&, const Offsets&) = default;
};

// The offsets run from 0 to size - 320 (or - 200); for a picture smaller than
// the preview that bound is negative and the range runs from it up to 0.
struct OffsetRange {
  int low = 0;
  int high = 0;
  friend bool operator==(const OffsetRange&, const OffsetRange&) = default;
};

// The largest picture side the 16-bit offsets can address.
inline constexpr int kMaxPictureWidth = kScreenWidth + 32767;
inline constexpr int kMaxPictureHeight = kScreenHeight + 32767;

OffsetRange HorizontalRange(int width);
OffsetRange VerticalRange(int height);
std::int16_t ClampOffset(int value, const OffsetRange& range);

// Dragging by the pointer in "Original": the picture follows the pointer,
// in 16-bit signed arithmetic, brought into range.
Offsets DragOffsets(const Offsets& offsets, int lastX, int lastY, int x, int y,
                    const OffsetRange& horizontal, const OffsetRange& vertical);

struct PlacementRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const PlacementRect&, const PlacementRect&) = default;
};

// Where "Keep aspect ratio" puts a picture of this size: the ratio in 80-bit
// extended precision stored as a double; above 1.6 full width, otherwise
// full height; the band is computed from the unrounded size. A picture
// without pixels gets an empty rectangle.
PlacementRect KeepAspectRect(int width, int height);

// The preview before a picture is drawn: the fill colour everywhere but a
// black column 0 and row 0 (the outline's left and top sides).
Picture PreviewGround(Pixel fill);

// Draws the load preview: the transparent colour everywhere with a black
// column 0 and row 0, then the picture (if any) by nearest source pixel.
Picture Redraw(const SourcePicture* source, FitMode mode, const Offsets& offsets);

}  // namespace glyphmill

#pragma once
// The 32-bit pixels of a decoded picture in memory of their own: a photo's
// in pages the kernel may back with huge pages (its rows are walked many
// times while it is placed), a small picture's on the heap.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "engine/Placement.h"

namespace glyphmill {

class PixelBuffer {
 public:
  // Rows of `width` pixels, uninitialised; nullopt when the memory cannot be
  // had. With `rowMultiple` the rows are that many pixels apart rounded up,
  // and a row more is kept after the last: room for writers that fill whole
  // blocks of pixels (FFmpeg's scaler writes eight at a time).
  static std::optional<PixelBuffer> Make(int width, int height, int rowMultiple = 1);

  int Width() const { return width_; }
  int Height() const { return height_; }
  // The pixels from one row to the next.
  std::ptrdiff_t Stride() const { return stride_; }
  std::uint32_t* Row(int y) { return pixels_.get() + y * stride_; }
  const std::uint32_t* Row(int y) const { return pixels_.get() + y * stride_; }

  // The source picture these pixels make, which keeps them alive.
  SourcePicture Picture() const;

 private:
  PixelBuffer(int width, int height, std::ptrdiff_t stride, std::shared_ptr<std::uint32_t> pixels)
      : width_(width), height_(height), stride_(stride), pixels_(std::move(pixels)) {}

  int width_;
  int height_;
  std::ptrdiff_t stride_;
  std::shared_ptr<std::uint32_t> pixels_;
};

}  // namespace glyphmill

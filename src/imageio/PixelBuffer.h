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
  // had.
  static std::optional<PixelBuffer> Make(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  std::uint32_t* Row(int y) { return pixels_.get() + static_cast<std::ptrdiff_t>(y) * width_; }
  const std::uint32_t* Row(int y) const {
    return pixels_.get() + static_cast<std::ptrdiff_t>(y) * width_;
  }

  // The source picture these pixels make, which keeps them alive.
  SourcePicture Picture() const;

 private:
  PixelBuffer(int width, int height, std::shared_ptr<std::uint32_t> pixels)
      : width_(width), height_(height), pixels_(std::move(pixels)) {}

  int width_;
  int height_;
  std::shared_ptr<std::uint32_t> pixels_;
};

}  // namespace glyphmill

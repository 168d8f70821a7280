#pragma once
// The 320 x 200 picture that every step of the conversion passes along: the
// input, work and output pictures of the main window are all of this type.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/Colour.h"

namespace glyphmill {

inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr int kScreenPixels = kScreenWidth * kScreenHeight;

// 64,000 pixels in pixel form (0x00RRGGBB), row by row from the top.
class Picture {
 public:
  // A blank picture is white, like a freshly created bitmap of the window.
  explicit Picture(Pixel fill = 0x00FFFFFFu) : pixels_(kScreenPixels, fill) {}

  Pixel At(int x, int y) const { return pixels_[Index(x, y)]; }
  void Set(int x, int y, Pixel pixel) { pixels_[Index(x, y)] = pixel; }

  std::span<Pixel> Pixels() { return pixels_; }
  std::span<const Pixel> Pixels() const { return pixels_; }

  friend bool operator==(const Picture&, const Picture&) = default;

 private:
  static std::size_t Index(int x, int y) {
    return static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x);
  }
  std::vector<Pixel> pixels_;
};

}  // namespace glyphmill

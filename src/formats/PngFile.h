#pragma once
// The output picture as a PNG file, for sharing: optionally enlarged by a
// whole factor (1-8), each C64 pixel a square of pixels, never blurred.
// 8-bit RGB.

#include <cstdint>
#include <vector>

#include "engine/Picture.h"

namespace glyphmill {

inline constexpr int kMaxPngScale = 8;

std::vector<std::uint8_t> EncodePng(const Picture& picture, int scale);

}  // namespace glyphmill

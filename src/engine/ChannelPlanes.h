#pragma once
// The three channel planes of one Process run: red, green and blue, each
// 320 x 200 signed values indexed (x, y). Values are never clamped: diffusion
// may push them below 0 or above 255 before they are matched.

#include <cstdint>
#include <vector>

#include "engine/Picture.h"

namespace glyphmill {

struct ChannelPlanes {
  std::vector<std::int32_t> red = std::vector<std::int32_t>(kScreenPixels);
  std::vector<std::int32_t> green = std::vector<std::int32_t>(kScreenPixels);
  std::vector<std::int32_t> blue = std::vector<std::int32_t>(kScreenPixels);

  static std::size_t Index(int x, int y) {
    return static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x);
  }
};

}  // namespace glyphmill

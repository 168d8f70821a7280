#pragma once
// The Windows bitmap form of a 320 x 200 picture: 32 bits per pixel, no
// colour table, bottom row first, 256054 bytes. The converted screen is
// saved so, and on the command line also the picture it was made from and
// the placed input picture.

#include <cstdint>
#include <vector>

#include "engine/Picture.h"

namespace glyphmill {

inline constexpr std::size_t kBmpFileSize = 54 + 4 * kScreenPixels;

std::vector<std::uint8_t> EncodeBmp(const Picture& picture);

}  // namespace glyphmill

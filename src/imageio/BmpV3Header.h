#pragma once
// A BMP with the 56-byte info header that Photoshop writes (the 40-byte
// header and the red, green, blue and alpha masks) has the same start as the
// 108-byte V4 header, which the readers know; this pads it to that.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace glyphmill {

// The widened file; nullopt for every other file, which is read as it is.
std::optional<std::vector<std::uint8_t>> WidenBmpV3Header(std::span<const std::uint8_t> bytes);

}  // namespace glyphmill

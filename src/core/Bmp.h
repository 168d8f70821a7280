#pragma once
// The Windows bitmap form of a 320 x 200 picture: 32 bits per pixel, no
// colour table, bottom row first, 256054 bytes.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Picture.h"

namespace glyphmill {

inline constexpr std::size_t kBmpFileSize = 54 + 4 * kScreenPixels;

std::vector<std::uint8_t> EncodeBmp(const Picture& picture);
// `reason`, when given, receives why a save failed.
bool SaveBmp(const std::filesystem::path& target, const Picture& picture,
             std::string* reason = nullptr);

}  // namespace glyphmill

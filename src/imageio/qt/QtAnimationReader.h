#pragma once
// Animated GIF and WebP files read by QtGui's readers a frame at a time.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>

#include "imageio/AnimationDecoder.h"

namespace glyphmill {

// nullopt when the file holds one picture only (or the reader made none of
// it): it is read as a still picture.
Result<std::optional<AnimationSummary>> ReadAnimationWithQt(
    std::span<const std::uint8_t> bytes, const char* format, const ClipReading& reading,
    const std::function<void(DecodedFrame)>& take);

// The frames the file holds, from their headers; 0 when the reader cannot
// tell.
int CountFramesWithQt(const std::filesystem::path& file, const char* format);

}  // namespace glyphmill

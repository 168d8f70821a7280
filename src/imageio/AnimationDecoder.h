#pragma once
// The frames of an animated GIF or WebP, each composited as a viewer shows
// it (the reader applies every frame's disposal and blending), with how long
// it stays. Any other picture is one frame. Every frame gets the checks and
// limits of a still picture; the frames are handed over one at a time, so a
// long clip never has more than one full-size frame in memory.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "imageio/ImageDecoder.h"

namespace glyphmill {

struct DecodedFrame {
  SourcePicture picture;
  int delayMs = 0;  // 0: a still picture, or a frame with no delay of its own
};

struct AnimationSummary {
  int frames = 0;     // handed over
  bool more = false;  // the file holds more than the limit allowed
  std::vector<std::string> warnings;
};

// Hands every frame, up to `maxFrames`, to `take`.
Result<AnimationSummary> DecodeAnimationBytes(std::span<const std::uint8_t> bytes, FormatHint hint,
                                              const DecodeOptions& options, int maxFrames,
                                              const std::function<void(DecodedFrame)>& take,
                                              const std::string& name = {});
Result<AnimationSummary> DecodeAnimationFile(const std::filesystem::path& path, FormatHint hint,
                                             const DecodeOptions& options, int maxFrames,
                                             const std::function<void(DecodedFrame)>& take);

}  // namespace glyphmill

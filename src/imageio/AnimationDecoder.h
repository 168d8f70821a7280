#pragma once
// The frames of an animated GIF or WebP, each composited as a viewer shows
// it (the reader applies every frame's disposal and blending), with how long
// it stays. Any other picture is one frame. Every frame gets the checks and
// limits of a still picture; the frames are handed over one at a time, so a
// long clip never has more than one full-size frame in memory.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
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
  int decoded = 0;  // a video's frames its decoder made (those passed over too)
};

// Which frames of a clip are read.
struct ClipReading {
  int maxFrames = 1;
  // Videos: frames a second to take (nullopt: the video's own rate, at
  // most 25), and the part of the video, in seconds.
  std::optional<double> fps;
  double start = 0;
  std::optional<double> duration;
  // Videos: the frames before this one (counted from `start` at the rate
  // taken) are passed over: the reading seeks to its time, decoding from
  // the key frame before it.
  int from = 0;
  // Once set (from another thread), reading stops with the frames so far:
  // a count nobody waits for any more is not finished.
  const std::atomic<bool>* stop = nullptr;

  bool Stopped() const { return stop != nullptr && stop->load(); }

  static ClipReading FirstFrames(int count) {
    ClipReading reading;
    reading.maxFrames = count;
    return reading;
  }
};

// Hands every frame, up to `reading.maxFrames`, to `take`.
Result<AnimationSummary> DecodeAnimationBytes(std::span<const std::uint8_t> bytes, FormatHint hint,
                                              const DecodeOptions& options,
                                              const ClipReading& reading,
                                              const std::function<void(DecodedFrame)>& take,
                                              const std::string& name = {});
// Also reads videos (VideoDecoder.h), which are never read whole, and a
// folder of numbered pictures, one frame each in number order (frame2
// before frame10), each staying 1/fps.
Result<AnimationSummary> DecodeAnimationFile(const std::filesystem::path& path, FormatHint hint,
                                             const DecodeOptions& options,
                                             const ClipReading& reading,
                                             const std::function<void(DecodedFrame)>& take);

// The bytes of a file read already (standard input or a pipe, which cannot
// be read twice), taken as DecodeAnimationFile takes an animation's;
// `name` is the file's, for the messages.
Result<AnimationSummary> DecodeAnimationRead(std::span<const std::uint8_t> bytes,
                                             const std::string& name, FormatHint hint,
                                             const DecodeOptions& options,
                                             const ClipReading& reading,
                                             const std::function<void(DecodedFrame)>& take);

// Whether the file is a video (by its first bytes); a pipe or a device is
// never taken for one, as looking would use up its first bytes.
bool IsVideoFile(const std::filesystem::path& path);

// How many frames reading the file would hand over, known before any frame
// is decoded: a video's duration at the rate it is taken at, an animated
// GIF's or WebP's frame count; none for other files or when it cannot be
// told.
std::optional<int> FramesAhead(const std::filesystem::path& path, const ClipReading& reading);

// Whether the file may hold more than one frame: a video, an animated GIF or
// WebP (by their first bytes; ordinary files only, as IsVideoFile).
bool MayBeAnimated(const std::filesystem::path& path);

}  // namespace glyphmill

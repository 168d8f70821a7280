#pragma once
// Video files (MP4, MOV, WebM, MKV, AVI) read with the FFmpeg libraries as a
// clip: the frames from a start time on, for a duration, taken at a frame
// rate, each with the delay that rate gives it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "imageio/AnimationDecoder.h"

namespace glyphmill {

// The highest frame rate a clip is taken at unless another is asked for.
inline constexpr double kMaxDefaultFps = 25;

// Whether the file's first bytes (the whole `ftyp` box of an ISO media
// file: kMediaStartBytes) are those of a video container it reads.
inline constexpr std::size_t kMediaStartBytes = 256;
bool LooksLikeVideo(std::span<const std::uint8_t> start);

// Whether a file's name ends as the videos it reads do (.mp4, .mov, .mkv,
// .webm, .avi, ...), for the walk of a batch's folders.
bool HasVideoExtension(const std::string& fileName);

// Whether an ISO media file's `ftyp` box names a HEIF or AVIF picture's
// brand (the file is a photo, read by libheif).
bool HoldsStillImageBrand(std::span<const std::uint8_t> start);

// How many frames reading the video would take, from its duration and rate
// before any frame is decoded; none when the container gives no duration.
Result<std::optional<int>> VideoFramesAhead(const std::filesystem::path& path,
                                            const ClipReading& reading);

// Hands the frames to `take`, at most `reading.maxFrames`, turned as the
// stream's display matrix says when `autoOrient`.
Result<AnimationSummary> DecodeVideoFile(const std::filesystem::path& path,
                                         const ClipReading& reading, bool autoOrient,
                                         const std::function<void(DecodedFrame)>& take);

}  // namespace glyphmill

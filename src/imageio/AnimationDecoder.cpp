#include "imageio/AnimationDecoder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <new>
#include <optional>
#include <string_view>

#include "imageio/PictureStructure.h"
#include "imageio/QtReaders.h"
#include "imageio/VideoDecoder.h"
#include "io/ReadFile.h"

namespace glyphmill {
namespace {

// The most frames of an animation read to take a part of it at other times.
constexpr int kMaxTimedFrames = 100000;

// The reader of an animated format, or nullptr for a still picture.
const char* AnimatedFormat(std::span<const std::uint8_t> bytes) {
  const auto at = [&bytes](std::size_t pos, std::string_view text) {
    return bytes.size() >= pos + text.size() &&
           std::memcmp(bytes.data() + pos, text.data(), text.size()) == 0;
  };
  if (at(0, "GIF87a") || at(0, "GIF89a")) {
    return "gif";
  }
  if (at(0, "RIFF") && at(8, "WEBP")) {
    return "webp";
  }
  return nullptr;
}

// The canvas an animation's frames are laid on, from its header: a GIF's
// logical screen, an extended WebP's canvas (0 x 0 when the header has
// none).
PictureSize CanvasOf(std::span<const std::uint8_t> file) {
  const auto little = [&](std::size_t at, int bytes) {
    int value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
      value = (value << 8) | file[at + static_cast<std::size_t>(i)];
    }
    return value;
  };
  if (file.size() >= 10 && std::memcmp(file.data(), "GIF8", 4) == 0) {
    return {little(6, 2), little(8, 2)};
  }
  if (file.size() >= 30 && std::memcmp(file.data() + 12, "VP8X", 4) == 0) {
    return {1 + little(24, 3), 1 + little(27, 3)};
  }
  return {};
}

// Names in the order people number frames: runs of digits compare as
// numbers, so frame2 comes before frame10.
bool NumberedBefore(const std::string& a, const std::string& b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const bool digitA = std::isdigit(static_cast<unsigned char>(a[i])) != 0;
    const bool digitB = std::isdigit(static_cast<unsigned char>(b[j])) != 0;
    if (digitA && digitB) {
      std::size_t endA = i, endB = j;
      while (endA < a.size() && std::isdigit(static_cast<unsigned char>(a[endA]))) {
        ++endA;
      }
      while (endB < b.size() && std::isdigit(static_cast<unsigned char>(b[endB]))) {
        ++endB;
      }
      // Leading zeros aside, the longer run is the larger number.
      std::string_view x(a.data() + i, endA - i), y(b.data() + j, endB - j);
      x.remove_prefix(std::min(x.find_first_not_of('0'), x.size()));
      y.remove_prefix(std::min(y.find_first_not_of('0'), y.size()));
      if (x.size() != y.size()) {
        return x.size() < y.size();
      }
      if (x != y) {
        return x < y;
      }
      i = endA;
      j = endB;
    } else {
      if (a[i] != b[j]) {
        return a[i] < b[j];
      }
      ++i;
      ++j;
    }
  }
  return a.size() - i < b.size() - j || (a.size() - i == b.size() - j && a < b);
}

// What tells a folder's frames apart: the name without its extension, in
// small letters, each run of digits without its leading zeros.
std::string FrameKey(const std::string& name) {
  const std::string stem = std::filesystem::path(name).stem().string();
  std::string key;
  bool inNumber = false;
  for (const char c : stem) {
    const bool digit = std::isdigit(static_cast<unsigned char>(c)) != 0;
    if (digit && c == '0' && !inNumber) {
      continue;  // a leading zero
    }
    if (digit && !inNumber) {
      key += '#';
    }
    inNumber = digit;
    key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return key;
}

// Takes the frames of an animation at the times a clip reading asks for:
// those from `start` for `duration`, and, when `fps` is given, one frame
// every 1/fps (the frame shown at that time) each staying 1/fps.
class TimedTake {
 public:
  TimedTake(const ClipReading& reading, bool resample,
            const std::function<void(DecodedFrame)>& take)
      : reading_(reading),
        resample_(resample && reading.fps),
        take_(take),
        end_(reading.duration ? reading.start + *reading.duration : INFINITY),
        next_(reading.start) {}

  void operator()(DecodedFrame frame) {
    const double from = time_;
    time_ += frame.delayMs / 1000.0;
    if (!resample_) {
      // Each frame that shows within the part, as it is.
      if (time_ > reading_.start + 1e-9 && from < end_ - 1e-9) {
        Give(std::move(frame));
      }
      return;
    }
    const double step = 1.0 / *reading_.fps;
    frame.delayMs = static_cast<int>(std::lround(1000.0 / *reading_.fps));
    while (next_ < time_ - 1e-9 && next_ < end_ - 1e-9) {
      if (next_ + 1e-9 >= from) {
        Give(frame);
      }
      next_ += step;
    }
  }

  AnimationSummary Summary(AnimationSummary inner) const {
    inner.frames = given_;
    inner.more = more_ || (inner.more && !resample_ && time_ < end_);
    return inner;
  }

 private:
  void Give(DecodedFrame frame) {
    if (given_ == reading_.maxFrames) {
      more_ = true;
      return;
    }
    take_(std::move(frame));
    ++given_;
  }

  const ClipReading& reading_;
  bool resample_;
  const std::function<void(DecodedFrame)>& take_;
  double end_;
  double next_;
  double time_ = 0;
  int given_ = 0;
  bool more_ = false;
};

// The pictures of a folder as the frames of a clip, in number order, each
// staying 1/fps.
Result<AnimationSummary> DecodeFrameFolder(const std::filesystem::path& folder, FormatHint hint,
                                           const DecodeOptions& options, const ClipReading& reading,
                                           const std::function<void(DecodedFrame)>& take) {
  std::error_code error;
  std::vector<std::string> names;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (entry->is_regular_file(error) && HasPictureExtension(name)) {
      names.push_back(name);
    }
  }
  if (error) {
    return Error(ErrorKind::CannotReadFolder, error.message());
  }
  if (names.empty()) {
    return Error(ErrorKind::NotAPicture, "the folder holds no pictures");
  }
  std::ranges::sort(names, NumberedBefore);
  // frame1.png, frame01.png and frame1.JPG would all be frame 1: which one
  // was meant cannot be told.
  std::map<std::string, std::string> byFrame;
  for (const std::string& name : names) {
    const auto [at, added] = byFrame.emplace(FrameKey(name), name);
    if (!added) {
      return Error(ErrorKind::NotAPicture,
                   at->second + " and " + name + " are the same frame of the folder");
    }
  }
  const double fps = reading.fps.value_or(kMaxDefaultFps);
  const int delayMs = static_cast<int>(std::lround(1000.0 / fps));
  AnimationSummary summary;
  for (const std::string& name : names) {
    if (reading.Stopped()) {
      break;
    }
    if (summary.frames == reading.maxFrames) {
      summary.more = true;
      break;
    }
    Result<DecodedPicture> frame = DecodePictureFile(folder / name, hint, options);
    if (!frame) {
      const std::string& detail = frame.Failure().Detail();
      return Error(frame.Failure().Kind(), name + (detail.empty() ? "" : ": " + detail));
    }
    for (const std::string& warning : frame->warnings) {
      summary.warnings.push_back(name + ": " + warning);
    }
    take(DecodedFrame{frame->picture, delayMs});
    ++summary.frames;
  }
  return summary;
}

}  // namespace

Result<AnimationSummary> DecodeAnimationBytes(std::span<const std::uint8_t> file, FormatHint hint,
                                              const DecodeOptions& options,
                                              const ClipReading& reading,
                                              const std::function<void(DecodedFrame)>& take,
                                              const std::string& name) {
  const int maxFrames = reading.maxFrames;
  try {
    if (const char* format = AnimatedFormat(file)) {
      // The canvas every frame is laid on is checked as a still picture's
      // size is, before a frame is decoded.
      if (const PictureSize canvas = CanvasOf(file); TooLarge(canvas)) {
        return TooLargeError(SizeText(canvas));
      }
      const Result<const QtReaders*> readers = LoadQtReaders();
      if (!readers) {
        return readers.Failure();
      }
      Result<std::optional<AnimationSummary>> animated =
          (*readers)->readAnimation(file, format, reading, take);
      if (!animated) {
        return animated.Failure();
      }
      if (*animated) {
        return std::move(**animated);
      }
    }
    // A still picture: one frame.
    if (maxFrames < 1) {
      return AnimationSummary{0, true, {}};
    }
    Result<DecodedPicture> still = DecodePictureBytes(file, hint, options, name);
    if (!still) {
      return still.Failure();
    }
    take(DecodedFrame{still->picture, 0});
    return AnimationSummary{1, false, still->warnings};
  } catch (const std::bad_alloc&) {
    return Error(ErrorKind::TooLarge, "out of memory");
  }
}

bool IsVideoFile(const std::filesystem::path& path) {
  // Only an ordinary file is looked into: the first bytes of a pipe
  // (/dev/stdin) would be gone for the picture reader.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    return false;
  }
  const Result<std::vector<std::uint8_t>> start = ReadFileStart(path, kMediaStartBytes);
  return start && LooksLikeVideo(*start);
}

std::optional<int> FramesAhead(const std::filesystem::path& path, const ClipReading& reading) {
  if (IsVideoFile(path)) {
    const Result<std::optional<int>> frames = VideoFramesAhead(path, reading);
    return frames ? *frames : std::nullopt;
  }
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    return std::nullopt;
  }
  const Result<std::vector<std::uint8_t>> start = ReadFileStart(path, 16);
  if (!start) {
    return std::nullopt;
  }
  const char* format = AnimatedFormat(*start);
  // Taken at other times, an animation gives another count than its own.
  if (format == nullptr || reading.fps || reading.start > 0 || reading.duration) {
    return std::nullopt;
  }
  // The reader counts the frames from their headers, without decoding them.
  const Result<const QtReaders*> readers = LoadQtReaders();
  const int count = readers ? (*readers)->countFrames(path, format) : 0;
  return count > 0 ? std::optional<int>(count) : std::nullopt;
}

bool MayBeAnimated(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    return false;
  }
  const Result<std::vector<std::uint8_t>> start = ReadFileStart(path, kMediaStartBytes);
  if (!start) {
    return false;
  }
  return LooksLikeVideo(*start) || AnimatedFormat(*start) != nullptr;
}

namespace {

// Reads the frames with `decode` at the times the reading asks for (a
// folder's frames already stay 1/fps each).
Result<AnimationSummary> DecodeAtTimes(
    const ClipReading& reading, bool folder, const std::function<void(DecodedFrame)>& take,
    const std::function<Result<AnimationSummary>(
        const ClipReading&, const std::function<void(DecodedFrame)>&)>& decode) {
  const bool timed = reading.fps || reading.start > 0 || reading.duration;
  if (!timed) {
    return decode(reading, take);
  }
  ClipReading inner = reading;
  inner.maxFrames = kMaxTimedFrames;
  TimedTake timedTake(reading, !folder, take);
  const Result<AnimationSummary> summary = decode(inner, std::ref(timedTake));
  if (!summary) {
    return summary;
  }
  AnimationSummary taken = timedTake.Summary(*summary);
  if (taken.frames == 0) {
    return Error(ErrorKind::DamagedOrTruncated, "no frame lies in the part asked for");
  }
  return taken;
}

}  // namespace

Result<AnimationSummary> DecodeAnimationFile(const std::filesystem::path& path, FormatHint hint,
                                             const DecodeOptions& options,
                                             const ClipReading& reading,
                                             const std::function<void(DecodedFrame)>& take) {
  if (path != "-" && IsVideoFile(path)) {
    return DecodeVideoFile(path, reading, options.autoOrient, take);
  }
  std::error_code error;
  if (path != "-" && std::filesystem::is_directory(path, error)) {
    return DecodeAtTimes(reading, true, take, [&](const ClipReading& inner, const auto& taking) {
      return DecodeFrameFolder(path, hint, options, inner, taking);
    });
  }
  const Result<std::vector<std::uint8_t>> bytes =
      ReadWholeFile(path, static_cast<std::size_t>(kMaxInputBytes));
  if (!bytes) {
    return bytes.Failure();
  }
  return DecodeAnimationRead(*bytes, path.filename().string(), hint, options, reading, take);
}

Result<AnimationSummary> DecodeAnimationRead(std::span<const std::uint8_t> bytes,
                                             const std::string& name, FormatHint hint,
                                             const DecodeOptions& options,
                                             const ClipReading& reading,
                                             const std::function<void(DecodedFrame)>& take) {
  return DecodeAtTimes(reading, false, take, [&](const ClipReading& inner, const auto& taking) {
    return DecodeAnimationBytes(bytes, hint, options, inner, taking, name);
  });
}

}  // namespace glyphmill

#include "conversion/ClipConversion.h"

#include <atomic>
#include <functional>
#include <system_error>
#include <utility>

#include "io/ReadFile.h"

namespace glyphmill {
namespace {

// The clip's frames, read as often as a conversion needs them: a file or a
// folder from the disk each time, what cannot be read twice (standard
// input, a pipe) from its bytes read the first time.
class FrameReader {
 public:
  static Result<FrameReader> For(const ClipRequest& request) {
    FrameReader reader(request);
    std::error_code error;
    const bool again =
        request.file != "-" && (std::filesystem::is_regular_file(request.file, error) ||
                                std::filesystem::is_directory(request.file, error));
    if (!again) {
      Result<std::vector<std::uint8_t>> bytes =
          ReadWholeFile(request.file, static_cast<std::size_t>(kMaxInputBytes));
      if (!bytes) {
        return bytes.Failure();
      }
      reader.bytes_ = std::move(*bytes);
    }
    return reader;
  }

  Result<AnimationSummary> Read(const ClipReading& reading,
                                const std::function<void(DecodedFrame)>& take) const {
    if (bytes_) {
      return DecodeAnimationRead(*bytes_, request_->file.filename().string(), request_->hint,
                                 request_->decoding, reading, take);
    }
    return DecodeAnimationFile(request_->file, request_->hint, request_->decoding, reading, take);
  }

 private:
  explicit FrameReader(const ClipRequest& request) : request_(&request) {}

  const ClipRequest* request_;
  std::optional<std::vector<std::uint8_t>> bytes_;
};

// Whether the first `frames` screens are checked against the formats' room
// after this frame: at doubling counts, so that all the checks together
// cost about as much as the one over the whole clip.
bool CheckpointAt(int frames) {
  return frames >= 32 && (frames & (frames - 1)) == 0;
}

// The first format of the request whose file cannot hold the clip so far.
std::optional<ClipTooLong> TooLongFor(const ClipRequest& request, const ConvertedClip& clip,
                                      const std::vector<int>& delaysMs) {
  const SavedClip saved{clip.screens, request.options.palette, delaysMs};
  const int frames = static_cast<int>(clip.screens.size());
  for (const OutputFormat* format : request.formats) {
    if (format->framesThatFit) {
      if (const int fit = format->framesThatFit(saved); fit < frames) {
        return ClipTooLong{format, fit, frames};
      }
    }
  }
  return std::nullopt;
}

// Reports the frames gone through to the progress, and tells the readers
// to stop when it asks to cancel.
class Steps {
 public:
  Steps(Progress* progress, const ClipReading& reading) : progress_(progress), outer_(reading) {}

  // The reading with the stop of this conversion.
  ClipReading Reading() const {
    ClipReading reading = outer_;
    reading.stop = &stop_;
    return reading;
  }
  void Stop() { stop_ = true; }
  // One frame gone through; false when the work is to stop.
  bool Step() {
    ++done_;
    if (progress_ != nullptr) {
      progress_->Report(done_, total_);
    }
    if (Cancelled()) {
      stop_ = true;
    }
    return !stop_;
  }
  void ExpectTotal(int total) { total_ = total; }
  bool Cancelled() const {
    return (progress_ != nullptr && progress_->Cancelled()) || outer_.Stopped();
  }

 private:
  Progress* progress_;
  const ClipReading& outer_;
  std::atomic<bool> stop_{false};
  int done_ = 0;
  int total_ = 0;
};

constexpr std::size_t kPlacedFrameBytes = kScreenPixels * sizeof(Pixel);

// One conversion of a clip from its file.
class ClipRun {
 public:
  ClipRun(const ClipRequest& request, const CharacterRom& rom, Progress* progress,
          FrameReader reader)
      : request_(request),
        rom_(rom),
        options_(request.options),
        reader_(std::move(reader)),
        steps_(progress, request.reading) {}

  Result<ClipConversion> Convert() {
    const bool choosing = !options_.background.has_value();
    if (request_.file != "-") {
      steps_.ExpectTotal(FramesAhead(request_.file, request_.reading).value_or(0) *
                         (choosing ? 2 : 1));
    }
    if (!choosing) {
      return ConvertFrames(*options_.background);
    }
    ClipBackground chooser(options_, rom_);
    std::vector<std::pair<Picture, int>> kept;
    bool keeping = true;
    const Result<AnimationSummary> read = reader_.Read(
        steps_.Reading(), Placing([&](const Picture& placed, int delayMs) {
          chooser.Add(placed);
          keeping = keeping && (kept.size() + 1) * kPlacedFrameBytes <= request_.keptFramesBytes;
          if (keeping) {
            kept.emplace_back(placed, delayMs);
          } else {
            kept.clear();
          }
        }));
    if (!read) {
      return read.Failure();
    }
    if (auto end = Ended(*read)) {
      return std::move(*end);
    }
    total_ = read->frames;
    steps_.ExpectTotal(2 * total_);
    if (!keeping) {
      waiting_ = 0;
      return ConvertFrames(chooser.Choice());
    }
    ClipConverter converter(options_, rom_, chooser.Choice(), request_.coherence);
    for (const auto& [placed, delayMs] : kept) {
      if (!steps_.Step()) {
        return Error(ErrorKind::Cancelled);
      }
      Add(converter, placed, delayMs);
      if (result_.tooLong) {
        break;
      }
    }
    return Finish(std::move(converter), read->more);
  }

 private:
  using Use = std::function<void(const Picture& placed, int delayMs)>;

  // The decoded frames placed for `use`, one at a time; with
  // oneFrameAsStill the first waits unplaced for a second.
  std::function<void(DecodedFrame)> Placing(Use use) {
    return [this, use = std::move(use)](DecodedFrame frame) {
      if (!steps_.Step()) {
        return;
      }
      if (request_.oneFrameAsStill && ++waiting_ == 1) {
        first_ = std::move(frame);
        return;
      }
      if (first_) {
        use(PlaceSource(first_->picture, options_), first_->delayMs);
        first_.reset();
      }
      use(PlaceSource(frame.picture, options_), frame.delayMs);
    };
  }

  // What ends a reading without a clip: the user's cancel, no frames, one
  // frame that is to be a still picture, or more frames than may be.
  std::optional<Result<ClipConversion>> Ended(const AnimationSummary& read) {
    if (steps_.Cancelled()) {
      return Error(ErrorKind::Cancelled);
    }
    if (read.frames == 0) {
      return Error(ErrorKind::NotAPicture, "the file holds no frame");
    }
    result_.warnings = read.warnings;
    if (first_) {
      result_.still = std::move(first_->picture);
      return std::move(result_);
    }
    if (read.more && request_.refuseMore) {
      result_.more = true;
      return std::move(result_);
    }
    return std::nullopt;
  }

  void Add(ClipConverter& converter, const Picture& placed, int delayMs) {
    converter.Add(placed);
    result_.delaysMs.push_back(delayMs);
    if (CheckpointAt(converter.Frames())) {
      result_.tooLong = TooLongFor(request_, converter.Clip(), result_.delaysMs);
    }
  }

  // Reads the frames (again) and converts them over `background`.
  Result<ClipConversion> ConvertFrames(ColourIndex background) {
    ClipConverter converter(options_, rom_, background, request_.coherence);
    const auto convert =
        Placing([&](const Picture& placed, int delayMs) { Add(converter, placed, delayMs); });
    const Result<AnimationSummary> read = reader_.Read(steps_.Reading(), [&](DecodedFrame frame) {
      if (!result_.tooLong) {
        convert(std::move(frame));
      } else if (total_ > 0) {
        steps_.Stop();  // the clip's length is known already
      } else if (steps_.Step()) {
        ++readPast_;
      }
    });
    if (!read) {
      return read.Failure();
    }
    result_.warnings = read->warnings;
    if (!result_.tooLong) {
      if (auto end = Ended(*read)) {
        return std::move(*end);
      }
    }
    return Finish(std::move(converter), read->more);
  }

  Result<ClipConversion> Finish(ClipConverter converter, bool more) {
    if (steps_.Cancelled()) {
      return Error(ErrorKind::Cancelled);
    }
    result_.more = more;
    if (result_.tooLong) {
      result_.tooLong->frames = total_ > 0 ? total_ : result_.tooLong->frames + readPast_;
      result_.delaysMs.clear();
      return std::move(result_);
    }
    result_.clip = std::move(converter).Take();
    if (auto tooLong = TooLongFor(request_, result_.clip, result_.delaysMs)) {
      result_.tooLong = tooLong;
      result_.clip = ConvertedClip();
      result_.delaysMs.clear();
    }
    return std::move(result_);
  }

  const ClipRequest& request_;
  CharacterRom rom_;
  const ConversionOptions& options_;
  FrameReader reader_;
  Steps steps_;
  ClipConversion result_;
  std::optional<DecodedFrame> first_;  // waiting for a second frame
  int waiting_ = 0;                    // frames seen while one may be waiting
  int total_ = 0;                      // the clip's frames, once read
  int readPast_ = 0;                   // frames after the clip was too long: counted only
};

}  // namespace

Result<ClipConversion> ConvertClipFile(const ClipRequest& request, const CharacterRom& rom,
                                       Progress* progress) {
  Result<FrameReader> reader = FrameReader::For(request);
  if (!reader) {
    return reader.Failure();
  }
  return ClipRun(request, rom, progress, std::move(*reader)).Convert();
}

}  // namespace glyphmill

/*
 * Fetches single frames of a clip by index. The first request settles whether the file is a video,
 * and that answer picks the route for every later one. A video is opened anew for each request,
 * while anything else is read from its start and leaves a run of frames behind for later requests.
 * Both routes add to one count of decoded frames. Requests change this state without a lock, so
 * callers sharing an object must take turns.
 */
#include "imageio/ClipFrames.h"

#include <utility>

#include "engine/Clip.h"

namespace glyphmill {

ClipFrames::ClipFrames(std::filesystem::path file, FormatHint hint, DecodeOptions options,
                       std::size_t keptBytes)
    : file_(std::move(file)), hint_(hint), options_(options), keptBytes_(keptBytes) {}

Result<DecodedPicture> ClipFrames::Frame(int index) {
  if (index < 0) {
    return Error(ErrorKind::DamagedOrTruncated, "no frame " + std::to_string(index + 1));
  }
  if (!video_) {
    video_ = IsVideoFile(file_);
  }
  return *video_ ? VideoFrame(index) : KeptFrame(index);
}

Result<DecodedPicture> ClipFrames::VideoFrame(int index) {
  ClipReading reading = ClipReading::FirstFrames(1);
  // The rate is left unset, so the index counts frames at the video's own rate, at most 25 a
  // second.
  reading.from = index;
  std::optional<SourcePicture> wanted;
  const Result<AnimationSummary> summary =
      DecodeAnimationFile(file_, hint_, options_, reading,
                          [&](DecodedFrame frame) { wanted = std::move(frame.picture); });
  if (!summary) {
    return summary.Failure();
  }
  decoded_ += summary->decoded;
  // A reading can succeed and still hand over nothing, which means the index lies past the end.
  if (!wanted) {
    return Error(ErrorKind::DamagedOrTruncated,
                 "the file holds fewer than " + std::to_string(index + 1) + " frames");
  }
  return DecodedPicture{std::move(*wanted), summary->warnings};
}

Result<DecodedPicture> ClipFrames::KeptFrame(int index) {
  if (static_cast<std::size_t>(index) < kept_.size()) {
    return DecodedPicture{kept_[static_cast<std::size_t>(index)], warnings_};
  }
  // Once the count is known, an index past it is refused without decoding again.
  if (read_ && index >= frames_) {
    return Error(ErrorKind::DamagedOrTruncated, "the file holds " + std::to_string(frames_) +
                                                    " frames, not " + std::to_string(index + 1));
  }
  // Read from the first frame: the frames are kept while they fit the
  // budget (the first reading keeps as many as it can), and the one wanted
  // is taken whether kept or not.
  std::optional<SourcePicture> wanted;
  std::size_t bytes = 0;
  for (const SourcePicture& frame : kept_) {
    bytes += static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height) * 4;
  }
  int seen = 0;
  const bool keeping = kept_.empty();
  // The first reading goes on past the wanted frame, up to kMaxClipFrames, to learn the frame
  // count and fill the cache; later ones stop at the wanted frame.
  const Result<AnimationSummary> summary = DecodeAnimationFile(
      file_, hint_, options_, ClipReading::FirstFrames(read_ ? index + 1 : kMaxClipFrames),
      [&](DecodedFrame frame) {
        ++decoded_;
        const std::size_t size = static_cast<std::size_t>(frame.picture.width) *
                                 static_cast<std::size_t>(frame.picture.height) * 4;
        // Taken before the move below, which may empty this same frame.
        if (seen == index) {
          wanted = frame.picture;
        }
        // Comparing with the cache's size keeps kept_[i] equal to frame i. If frame 3 does not
        // fit, the size stays 3, and a smaller frame 4 is not put in its place.
        if (keeping && static_cast<std::size_t>(seen) == kept_.size() &&
            bytes + size <= keptBytes_) {
          kept_.push_back(std::move(frame.picture));
          bytes += size;
        }
        ++seen;
      });
  if (!summary) {
    return summary.Failure();
  }
  if (!read_) {
    read_ = true;
    frames_ = summary->frames;
    warnings_ = summary->warnings;
  }
  if (!wanted) {
    return Error(ErrorKind::DamagedOrTruncated, "the file holds " + std::to_string(seen) +
                                                    " frames, not " + std::to_string(index + 1));
  }
  return DecodedPicture{std::move(*wanted), warnings_};
}

}  // namespace glyphmill

/*
 * Reads one picture, choosing between the still decoder and the animation decoder by the file's
 * name.
 */
#include "conversion/PictureConversion.h"

#include <optional>

namespace glyphmill {

Outcome<DecodedPicture> LoadPicture(const PictureRequest& request) {
  const std::string name = request.file.string();
  // "-" is tested first, so standard input always takes the still path.
  if (name == "-" || !IsVideoFile(request.file)) {
    Result<DecodedPicture> decoded =
        DecodePictureFile(request.file, request.hint, request.decoding);
    if (!decoded) {
      return LoadFailed(name, decoded.Failure());
    }
    return std::move(*decoded);
  }
  ClipReading reading = request.reading;
  // Overrides the caller's limit, which may be a whole clip's, while the start time is kept.
  reading.maxFrames = 1;
  std::optional<SourcePicture> frame;
  const Result<AnimationSummary> summary =
      DecodeAnimationFile(request.file, request.hint, request.decoding, reading,
                          [&frame](DecodedFrame decoded) { frame = std::move(decoded.picture); });
  if (!summary) {
    return LoadFailed(name, summary.Failure());
  }
  // Decoding can succeed without the callback ever running, which leaves `frame` empty.
  if (!frame) {
    return LoadFailed(name, Error(ErrorKind::NotAPicture, "the file holds no frame"));
  }
  return DecodedPicture{std::move(*frame), summary->warnings};
}

}  // namespace glyphmill

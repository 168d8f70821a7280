/*
 * Builds the failures and error texts that the conversion steps return, pairing a fixed message
 * with the file and the reason.
 */
#include "conversion/Messages.h"

#include "conversion/ClipConversion.h"

namespace glyphmill {

// The format's `picture` flag alone decides between the save and the export wording.
std::string_view SaveFailed(const OutputFormat& format) {
  return format.picture ? kCantSavePicture : kCantExportPicture;
}

Failure LoadFailed(std::string file, Error error) {
  return Failure{kCantLoadPicture, std::move(file), std::move(error)};
}

Failure SaveFailed(const OutputFormat& format, std::string file, Error error) {
  return Failure{SaveFailed(format), std::move(file), std::move(error)};
}

Error TooManyFrames() {
  return Error(ErrorKind::TooLarge, "more than " + std::to_string(kMaxClipFrames) +
                                        " frames: --max-frames N converts the first N");
}

// With 40 of 100 frames fitting and the option "--max-frames", the text starts with "40 of 100
// frames fit" and ends in "; --max-frames 40 converts the first 40". An empty option drops that
// ending.
Error DoesNotFit(const ClipTooLong& tooLong, std::string_view fewerFramesOption) {
  const std::string fit = std::to_string(tooLong.fit);
  std::string detail = "the clip does not fit into the C64's memory: " + fit + " of " +
                       std::to_string(tooLong.frames) +
                       " frames fit with the player between $0801 and $CFFF";
  if (!fewerFramesOption.empty()) {
    detail += "; " + std::string(fewerFramesOption) + " " + fit + " converts the first " + fit;
  }
  return Error(ErrorKind::TooLarge, detail);
}

}  // namespace glyphmill

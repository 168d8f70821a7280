#pragma once
// One picture as both front ends read it from its file, a video's frame
// standing for the video. A file that cannot be read says so in the user's
// words (Messages.h), so the window and the command line report it alike.

#include <filesystem>

#include "conversion/Messages.h"
#include "imageio/AnimationDecoder.h"
#include "imageio/ImageDecoder.h"

namespace glyphmill {

struct PictureRequest {
  std::filesystem::path file;  // "-": standard input
  FormatHint hint = FormatHint::Any;
  DecodeOptions decoding;
  // A video has no picture of its own: its frame at reading.start stands
  // for it.
  ClipReading reading = ClipReading::FirstFrames(1);
};

// The picture, with what the user should know about the file.
Outcome<DecodedPicture> LoadPicture(const PictureRequest& request);

}  // namespace glyphmill

#pragma once
// The frames of a clip's file by number, for stepping through them (the
// load dialog's Frame box): frame N costs about as much as frame 1, not N
// decodes. A video seeks to the frame's time and decodes from the key frame
// before it; an animation (whose frames are laid each over the one before)
// or a folder is decoded once and its frames kept, as long as they take no
// more than a budget; past it, frames are decoded from the first again.

#include <filesystem>
#include <optional>
#include <vector>

#include "imageio/AnimationDecoder.h"

namespace glyphmill {

class ClipFrames {
 public:
  ClipFrames(std::filesystem::path file, FormatHint hint, DecodeOptions options = {},
             std::size_t keptBytes = std::size_t{256} << 20);

  // Frame `index` (from 0), read as DecodeAnimationFile reads the file,
  // with the warnings about the file; a still picture has frame 0 only.
  Result<DecodedPicture> Frame(int index);

  // How many frames the decoders have made so far: what the steps cost.
  int Decoded() const { return decoded_; }

 private:
  Result<DecodedPicture> VideoFrame(int index);
  Result<DecodedPicture> KeptFrame(int index);

  std::filesystem::path file_;
  FormatHint hint_;
  DecodeOptions options_;
  std::size_t keptBytes_;
  std::optional<bool> video_;  // found at the first frame asked for
  // An animation's frames from the first, as far as they were kept.
  std::vector<SourcePicture> kept_;
  std::vector<std::string> warnings_;
  bool read_ = false;  // the animation was read once
  int frames_ = 0;     // its frames, once read
  int decoded_ = 0;
};

}  // namespace glyphmill

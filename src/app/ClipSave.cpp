#include "app/ClipSave.h"

#include <string>
#include <vector>

#include "engine/Clip.h"
#include "imageio/AnimationDecoder.h"

namespace glyphmill {

Result<void> SaveWholeClip(const ClipSave& save) {
  std::vector<Picture> placed;
  std::vector<int> delays;
  const Result<AnimationSummary> read =
      DecodeAnimationFile(save.file, save.hint, {}, ClipReading::FirstFrames(kMaxClipFrames),
                          [&](const DecodedFrame& frame) {
                            placed.push_back(PlaceSource(frame.picture, save.options));
                            delays.push_back(frame.delayMs);
                          });
  if (!read) {
    return read.Failure();
  }
  if (placed.empty()) {
    return Error(ErrorKind::NotAPicture, "the file holds no frame");
  }
  const ConvertedClip clip = ConvertClip(placed, save.options);
  const SavedClip frames{clip.screens, clip.outputs, delays};
  if (save.format->framesThatFit) {
    const int fit = save.format->framesThatFit(frames);
    if (fit < static_cast<int>(clip.screens.size())) {
      return Error(ErrorKind::TooLarge,
                   "the animation does not fit into the C64's memory: " + std::to_string(fit) +
                       " of " + std::to_string(clip.screens.size()) +
                       " frames fit with the player");
    }
  }
  const SavedScreen saved{clip.screens.front(), clip.outputs.front(), clip.firstWork,
                          placed.front(), &frames};
  return SaveScreen(*save.format, save.target, saved, save.settings);
}

}  // namespace glyphmill

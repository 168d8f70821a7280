/*
 * Turns a clip's playback figures into one line of text, with showing times also given as rates at
 * 50 PAL frames a second.
 */
#include "cli/ClipFigures.h"

#include <algorithm>
#include <cstdio>

namespace glyphmill {
namespace {

// PAL frames as frames a second: 50, 25, 16.7, 12.5 ...
std::string Rate(int palFrames) {
  char text[16];
  std::snprintf(text, sizeof text, "%.3g", 50.0 / palFrames);
  return text;
}

}  // namespace

std::string ClipFigures(const ClipPlayback& playback) {
  // The list must hold at least one frame, since minmax of an empty range is undefined.
  const auto [fewest, most] = std::ranges::minmax(playback.palFrames);
  std::string text = std::to_string(playback.palFrames.size()) + " frames on the C64, ";
  if (fewest == most) {
    text += "each shown " + std::to_string(most) + " PAL frame" + (most == 1 ? "" : "s") + " (" +
            Rate(most) + " frames a second)";
  } else {
    // Longer showing means a lower rate, so the rates swap ends: 2 to 4 PAL frames read as 12.5 to
    // 25.
    text += "shown " + std::to_string(fewest) + " to " + std::to_string(most) + " PAL frames (" +
            Rate(most) + " to " + Rate(fewest) + " frames a second)";
  }
  return text + ", " + std::to_string(playback.bytes) + " of " +
         std::to_string(playback.bytesAvailable) + " bytes";
}

}  // namespace glyphmill

#pragma once
// The figures of a clip written for the C64, as the command line says them:
// what the C64 will show before anyone tries it.

#include <string>

#include "formats/OutputFormat.h"

namespace glyphmill {

// "24 frames on the C64, each shown 2 PAL frames (25 frames a second),
// 31234 of 51199 bytes".
std::string ClipFigures(const ClipPlayback& playback);

}  // namespace glyphmill

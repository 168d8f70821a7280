#pragma once
// The converted screen as a GIF, for sharing: a clip's frames as an animated
// GIF that loops, each frame with its delay. The colours are exactly those
// of the rendered screens (at most the palette's sixteen), one colour table
// for all frames; written with giflib.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/Picture.h"

namespace glyphmill {

// `outputs`: the rendered 320 x 200 screens; `delaysMs`: one per frame
// (ignored for a single frame); `scale`: each pixel as N x N.
std::vector<std::uint8_t> EncodeGif(std::span<const Picture> outputs, std::span<const int> delaysMs,
                                    int scale);

}  // namespace glyphmill

#pragma once
// The converted screen as a GIF, for sharing: a clip's frames as an animated
// GIF that loops, each frame with its delay. The colours are exactly those
// of the rendered screens (at most the palette's sixteen), one colour table
// for all frames; written with giflib.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "engine/Picture.h"

namespace glyphmill {

// `draw(f, picture)` draws frame f, a rendered 320 x 200 screen, into the
// picture; each frame is drawn when it is needed (twice: for the colour
// table, then for its pixels), so that a long clip is never held drawn.
// `delaysMs`: one per frame (ignored for a single frame); `scale`: each
// pixel as N x N.
std::vector<std::uint8_t> EncodeGif(std::size_t frames,
                                    const std::function<void(std::size_t, Picture&)>& draw,
                                    std::span<const int> delaysMs, int scale);
// The frames already drawn.
std::vector<std::uint8_t> EncodeGif(std::span<const Picture> outputs, std::span<const int> delaysMs,
                                    int scale);

}  // namespace glyphmill

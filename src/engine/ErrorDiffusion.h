#pragma once
// Stevenson-Arce error diffusion: the weighted error of a matched pixel is
// spread over one later pixel of its row and eleven in the next three rows.

#include "engine/ChannelPlanes.h"

namespace glyphmill {

// Adds e * k * 0.005 to each neighbour inside the picture, channel by channel,
// and truncates the sum toward zero. The arithmetic is 80-bit extended with
// the double nearest to 0.005, which lies a trace above 1/200: a share that
// is whole in exact arithmetic comes out a trace larger in magnitude, and
// that decides the truncation when share and sum differ in sign. Shares that
// fall outside the picture are lost.
void DiffuseError(ChannelPlanes& planes, int x, int y, double redError, double greenError,
                  double blueError);

}  // namespace glyphmill

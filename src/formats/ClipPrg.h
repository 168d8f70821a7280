#pragma once
// The runnable PRG of a clip: a C64 program that plays the frames on a PAL
// C64, each for its delay, over and over until a key is pressed, then goes
// back to BASIC. The player (src/formats/c64/play-clip.a, assembled at build
// time) is followed by the border, the background, $D018, the address of
// the record to loop to, and one record per frame holding only the cells
// that change from the frame before: spans of changed cells (skip, count,
// codes, colours), which a still background makes small, and which the
// player copies at the speed of a screen copy.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/C64petsciiimage.h"

namespace glyphmill {

// The assembled player with no clip, load address first.
std::span<const std::uint8_t> PlayClipProgram();

// The last address a clip may use: BASIC's memory ends below $D000.
inline constexpr int kClipLastAddress = 0xCFFF;

// How many PAL frames (1/50 s) a delay lasts: at least one.
int PalFrames(int delayMs);

// How many of the clip's first frames fit into the C64's memory with the
// player (all of them when the whole clip fits).
int FramesThatFit(std::span<const C64PetsciiImage> screens, std::span<const int> delaysMs);

// The program for the whole clip; empty when it does not fit (FramesThatFit).
std::vector<std::uint8_t> BuildClipPrg(std::span<const C64PetsciiImage> screens,
                                       std::span<const int> delaysMs, int border);

// Whether the bytes are a whole clip program: the player, and records that
// end with the clip's end mark.
bool LooksLikeClipPrg(std::span<const std::uint8_t> bytes);

}  // namespace glyphmill

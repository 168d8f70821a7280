#pragma once
// The runnable PRG of a clip: a C64 program that plays the frames on a PAL
// C64, each for its delay, over and over until a key is pressed, then goes
// back to BASIC. The player (src/formats/c64/play-clip.a, assembled at build
// time, where its design is described) is followed by the first frame's
// codes on the second screen and the clip: the first frame's colours, then
// one record a frame holding only the cells that change.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/C64petsciiimage.h"

namespace glyphmill {

// The assembled player with no clip, load address first.
std::span<const std::uint8_t> PlayClipProgram();

// How many PAL frames (1/50 s) a delay lasts: at least one.
int PalFrames(int delayMs);

// How a clip plays on the C64 with the player.
struct ClipPlan {
  int frames = 0;              // the clip's first frames that fit into the memory
  std::vector<int> palFrames;  // how long each of them shows, in PAL frames
  int held = 0;                // frames shown longer than their delay asks
  std::size_t bytes = 0;       // the program's, from $0801
  std::size_t bytesAvailable = 0;
};

// The plan for as many of the clip's first frames as fit.
ClipPlan PlanClip(std::span<const C64PetsciiImage> screens, std::span<const int> delaysMs);

// How many of the clip's first frames fit into the C64's memory with the
// player (all of them when the whole clip fits).
int FramesThatFit(std::span<const C64PetsciiImage> screens, std::span<const int> delaysMs);

// The program for the whole clip; empty when it does not fit (FramesThatFit).
std::vector<std::uint8_t> BuildClipPrg(std::span<const C64PetsciiImage> screens,
                                       std::span<const int> delaysMs, int border);

// Whether the bytes are a whole clip program: the player, the first frame
// and a clip that ends with the end mark.
bool LooksLikeClipPrg(std::span<const std::uint8_t> bytes);

}  // namespace glyphmill

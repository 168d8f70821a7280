#pragma once
// The clip player's records for a clip: for each frame whether it is drawn
// on the screen shown (a race behind the beam) or on the other screen first
// (then only its colours race), the delays the player can keep, and the
// bytes, laid out as the program holds them.

#include <cstdint>
#include <span>
#include <vector>

#include "formats/ClipRecords.h"

namespace glyphmill::clip {

// A frame as the player shows it, and for how many video frames.
struct Frame {
  Cells codes{};
  Cells colours{};
  int delay = 1;  // video frames, at least one
};

// Where the clip lies in the C64's memory.
inline constexpr int kClipStart = 0x0FE8;  // after the second screen
inline constexpr int kClipEnd = 0xD000;    // the I/O area begins

struct PlannedClip {
  std::vector<std::uint8_t> bytes;  // from kClipStart on
  int loopAddress = 0;              // of the record the clip goes on with, less one
  int firstDelay = 1;               // of the first frame's first record (at most 127)
  std::vector<int> shown;           // each frame's video frames, as the loop shows them
  int firstShown = 1;               // the first frame's at the start
};

// The frames from the start that fit, and the bytes they would take (from
// kClipStart); at least one frame.
struct Fitting {
  int frames = 0;
  std::size_t bytes = 0;
};
Fitting FramesThatFit(std::span<const Frame> frames);

// The clip of all the frames (they must fit).
PlannedClip PlanFrames(std::span<const Frame> frames);

}  // namespace glyphmill::clip

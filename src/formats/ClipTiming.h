#pragma once
// When the clip player's work gets done on a PAL C64: the cycles its code
// takes (counted from src/formats/c64/play-clip.a, as upper bounds), the
// cycles the VIC-II takes from the CPU on bad lines and the KERNAL's
// interrupt takes while interrupts are on, and the deadlines the beam sets.
// A clip's plan asks it whether a frame's changes are written in time for
// the frame to show exactly when its delay says, or must wait longer.

#include <span>

#include "formats/ClipRecords.h"

namespace glyphmill::clip {

inline constexpr long kCyclesPerLine = 63;
inline constexpr long kLinesPerFrame = 312;
inline constexpr long kCyclesPerFrame = kCyclesPerLine * kLinesPerFrame;

// A span as the player meets it: where its values lie in memory (a read
// that crosses a page costs a cycle) and how many rows its skip moved on.
struct TimedSpan {
  Span span;
  int address = 0;  // of its first value
  int rowsMoved = 0;
};

// The work of one record, in the player's order.
struct RecordWork {
  bool loopsBack = false;  // the clip's end comes first: the screens made alike
  bool flips = false;      // its codes go to the screen not shown first
  std::span<const TimedSpan> prep;
  std::span<const TimedSpan> race;
};

// The player's progress through the video frames, record by record.
class Timeline {
 public:
  // The first frame shows from video frame 0 for `firstDelay` video frames.
  explicit Timeline(int firstDelay);

  // Whether the record's work is done in time when the frame shown stays
  // `extra` video frames longer than planned.
  bool Fits(const RecordWork& work, int extra) const;
  // Takes the record with the frame before it `extra` frames longer; the
  // frame it draws stays `delay` video frames.
  void Take(const RecordWork& work, int extra, int delay);

  // How far behind its frame the player is after the last record taken: a
  // pass over the clip that reaches a record with no more lag than an
  // earlier pass plays on as that pass did.
  long Lag() const { return ready_ - shownFrom_ * kCyclesPerFrame; }

 private:
  struct Outcome {
    bool inTime = true;
    long raceEnd = 0;
  };
  Outcome Run(const RecordWork& work, long due) const;

  long ready_ = 0;      // the race before is written: the player goes on
  long shownFrom_ = 0;  // the video frame the frame shown began in
  long due_ = 0;        // the video frame the next frame is due in
};

}  // namespace glyphmill::clip

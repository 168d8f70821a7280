#include "formats/ClipTiming.h"

#include <algorithm>
#include <array>

namespace glyphmill::clip {
namespace {

// The lines of the text area's rows: row 0's bad line (the VIC-II reads the
// row's codes and colours there), the first line after it, and the line
// whose latch marks the bottom of a video frame.
constexpr long kFirstBadLine = 51;
constexpr long kRowRead = 52;
constexpr long kLatchLine = 251;
// A bad line holds the CPU from cycle 12 to the end of its reads, 54.
constexpr long kStallFrom = 12, kStallTo = 55;

// The KERNAL's timer interrupt comes once a timer period (60 a second);
// while the clip plays its routine is the player's, which with the KERNAL's
// entry and exit takes under 100 cycles. One held back while interrupts
// were off comes as soon as they are on again.
constexpr long kTimerPeriod = 0x4025 + 1;
constexpr long kInterrupt = 100;

// The player's cycles (upper bounds, page crossings of its own branches
// included), from play-clip.a.
constexpr long kLatchCounted = 100;  // newframe, the screens switched
constexpr long kDoneTail = 50;       // due moved on, the keyboard read, to the next record
constexpr long kDonePoll = 23;       // one turn of the loop that waits for the frame
constexpr long kDoneExit = 112;      // the turn that sees the latch
constexpr long kRecordHead = 40;
constexpr long kLoopBack = 30;  // the end mark: on from the loop's record
constexpr long kListStart = 28, kListEnd = 25;
constexpr long kWaitTurn = 60;  // one turn of the loop before the race, the keyboard read
constexpr long kWaitExit = 54;
constexpr long kRaceEntry = 20;  // the race set up
constexpr long kRaceSpanCodes = 240, kRaceSpanColours = 242, kRaceSpanBoth = 250;
constexpr long kLongHead = 7;  // a race span's count in a byte of its own
constexpr long kSpanRow = 19;  // each row a race span reaches into after its first
constexpr long kRaceWaitTurn = 40;
constexpr long kPrepSpan = 155;
constexpr long kRowMoved = 42;

// Copying n values: 130 cycles, 11 a value and 3 each four, and one for
// each read that crosses a page.
long CopyCycles(int address, int count) {
  // The loop reads `base + y` for y = count .. 1 with base = address - 1.
  const int base = address - 1;
  const int crossing = std::max(0, (base & 0xFF) + count - 255);
  return 130 + 11L * count + 3L * ((count + 3) / 4) + crossing;
}

long SpanCycles(const TimedSpan& timed, long own) {
  long cycles = own + kRowMoved * timed.rowsMoved;
  int address = timed.address;
  for (const bool part : {timed.span.codes, timed.span.colours}) {
    if (part) {
      cycles += CopyCycles(address, timed.span.cells);
      address += timed.span.cells;
    }
  }
  return cycles;
}

long RaceCycles(const TimedSpan& timed) {
  const Span& span = timed.span;
  const long own = span.codes && span.colours ? kRaceSpanBoth
                   : span.codes               ? kRaceSpanCodes
                                              : kRaceSpanColours;
  const long rows = (span.first % 40 + span.cells - 1) / 40;
  return SpanCycles(timed, own + (span.cells > kShortRaceSpan ? kLongHead : 0) + kSpanRow * rows);
}

long PrepCycles(std::span<const TimedSpan> spans) {
  long cycles = kListStart + kListEnd;
  for (const TimedSpan& timed : spans) {
    cycles += SpanCycles(timed, kPrepSpan);
  }
  return cycles;
}

long LineTime(long frame, long line) {
  return frame * kCyclesPerFrame + line * kCyclesPerLine;
}
long LatchTime(long frame) {
  return LineTime(frame, kLatchLine);
}

bool BadLine(long line) {
  return line >= kFirstBadLine && line < kFirstBadLine + 8 * 25 && (line - kFirstBadLine) % 8 == 0;
}

// The CPU's cycles in a line up to `cycle`, and in a video frame.
long InLine(long line, long cycle) {
  if (!BadLine(line)) {
    return cycle;
  }
  return std::min(cycle, kStallFrom) + std::max(0L, cycle - kStallTo);
}
constexpr long kCpuPerFrame = kCyclesPerFrame - 25 * (kStallTo - kStallFrom);

// The CPU's cycles from the start of a video frame to the start of each
// line.
struct LineStarts {
  std::array<long, kLinesPerFrame + 1> cpu{};
  LineStarts() {
    for (long line = 0; line < kLinesPerFrame; ++line) {
      cpu[static_cast<std::size_t>(line + 1)] =
          cpu[static_cast<std::size_t>(line)] + InLine(line, kCyclesPerLine);
    }
  }
};
const LineStarts kLineStarts;

// When `work` cycles of the CPU's from `t` are done, the bad lines' stolen
// cycles counted.
long Advance(long t, long work) {
  if (work <= 0) {
    return t;
  }
  const long frame = t / kCyclesPerFrame;
  const long inFrame = t % kCyclesPerFrame;
  const long line = inFrame / kCyclesPerLine;
  const long done = kLineStarts.cpu[static_cast<std::size_t>(line)] +
                    InLine(line, inFrame % kCyclesPerLine) + work;
  const long frames = frame + done / kCpuPerFrame;
  const long rest = done % kCpuPerFrame;
  if (rest == 0) {
    return frames * kCyclesPerFrame;
  }
  // The line in which the rest is done: the last that starts before it.
  const auto after = std::ranges::lower_bound(kLineStarts.cpu, rest);
  const long at = (after - kLineStarts.cpu.begin()) - 1;
  long offset = rest - kLineStarts.cpu[static_cast<std::size_t>(at)];
  if (BadLine(at) && offset > kStallFrom) {
    offset += kStallTo - kStallFrom;
  }
  return frames * kCyclesPerFrame + at * kCyclesPerLine + offset;
}

// The same with interrupts on: the KERNAL's interrupts and the new video
// frames counted on the way take their cycles too.
long AdvanceWithInterrupts(long t, long work) {
  long end = Advance(t, work);
  for (int turn = 0; turn < 8; ++turn) {
    const long interrupts = (end - t) / kTimerPeriod + 2;
    const long frames = (end - t) / kCyclesPerFrame + 1;
    const long next = Advance(t, work + interrupts * kInterrupt + frames * kLatchCounted);
    if (next <= end) {
      break;
    }
    end = next;
  }
  return end;
}

int FirstRow(const Span& span) {
  return span.first / 40;
}
int LastRow(const Span& span) {
  return (span.first + span.cells - 1) / 40;
}

}  // namespace

Timeline::Timeline(int firstDelay)
    : ready_(LatchTime(0) + kLatchCounted), shownFrom_(1), due_(1 + firstDelay) {}

bool Timeline::Fits(const RecordWork& work, int extra) const {
  return Run(work, due_ + extra).inTime;
}

void Timeline::Take(const RecordWork& work, int extra, int delay) {
  const long due = due_ + extra;
  ready_ = Run(work, due).raceEnd;
  shownFrom_ = due;
  due_ = due + delay;
}

// The record for the frame due in video frame `due`, as play-clip.a does it.
Timeline::Outcome Timeline::Run(const RecordWork& work, long due) const {
  Outcome outcome;
  // Interrupts on: the frame before shows (the loop that waits for it), the
  // record's head and the codes on the screen not shown.
  const long start = std::max(Advance(ready_, kDonePoll), LatchTime(shownFrom_ - 1) + kDoneExit);
  const long busy = kDoneTail + (work.loopsBack ? kLoopBack : 0) + kRecordHead +
                    (work.flips ? PrepCycles(work.prep) : 0);
  const long prepared = AdvanceWithInterrupts(start, busy);
  // Back in the loop that waits for the last video frame of the frame
  // shown before that frame has begun to end; later, the player would hold
  // the frame one more video frame itself.
  if (Advance(prepared, kWaitTurn) >= LatchTime(due - 1)) {
    outcome.inTime = false;
    return outcome;
  }
  const long raceStart =
      std::max(Advance(prepared, kWaitTurn), LatchTime(due - 2) + kWaitExit + kInterrupt);

  // Each span once the beam has read its last row in the last video frame
  // (or the frame has ended), done before the beam reads its first row in
  // the next; the screens switch at the first poll after the latch. The
  // race takes at most two video frames, in which at most four interrupts
  // come.
  long t = Advance(raceStart, kRaceEntry + kListStart + 4 * kInterrupt);
  long switched = -1;
  for (const TimedSpan& timed : work.race) {
    if (switched < 0 && t >= LatchTime(due - 1)) {
      switched = t;
    }
    const long read = LineTime(due - 1, kRowRead + 8L * LastRow(timed.span));
    const long go = switched >= 0 ? Advance(t, kRaceWaitTurn + kLatchCounted)
                                  : std::max(Advance(t, kRaceWaitTurn), read + kRaceWaitTurn);
    t = Advance(go, RaceCycles(timed));
    if (t > LineTime(due, kFirstBadLine + 8L * FirstRow(timed.span))) {
      outcome.inTime = false;
    }
  }
  t = Advance(t, kListEnd + kRaceEntry);
  outcome.raceEnd = t;
  if (work.flips) {
    if (switched < 0) {  // the loop after the race sees the latch
      switched = std::max(t, LatchTime(due - 1)) + kDonePoll + kInterrupt;
    }
    if (switched + kLatchCounted > LineTime(due, kFirstBadLine)) {
      outcome.inTime = false;
    }
  }
  return outcome;
}

}  // namespace glyphmill::clip

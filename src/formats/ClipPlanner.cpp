#include "formats/ClipPlanner.h"

#include <algorithm>
#include <optional>
#include <set>

#include "formats/ClipTiming.h"

namespace glyphmill::clip {
namespace {

constexpr int kLongestDelay = 127;  // a record's; longer frames get records that hold them

// A frame's delay as the records carry it: the first record's part, then
// records that only hold it for the rest, each as long as a record allows,
// so that the next frame's record has all of the last part to prepare in.
std::vector<int> DelayParts(int delay) {
  std::vector<int> parts;
  const int holds = (delay - 1) / kLongestDelay;
  parts.push_back(delay - holds * kLongestDelay);
  parts.insert(parts.end(), static_cast<std::size_t>(holds), kLongestDelay);
  return parts;
}

// What the player holds: the codes of the screen shown and of the other
// one, and the colour RAM.
struct Screens {
  Cells shown{};
  Cells hidden{};
  Cells colours{};
};

// One record of the clip: a frame drawn, or a long frame held.
struct Record {
  int frame = 0;   // the frame it shows
  int drawn = -1;  // the how-manieth frame drawn (-1: it holds one)
  bool holds = false;
  bool flips = false;
  Aim aim = kFewestBytes;
  std::vector<Span> prep;
  std::vector<Span> race;
  int delay = 1;
};

std::size_t RecordBytes(const Record& record) {
  std::size_t bytes = 1 + 1;  // the head and the race's end
  if (record.flips) {
    bytes += 1;
    for (const Span& span : record.prep) {
      bytes += 2 + static_cast<std::size_t>(span.cells);
    }
  }
  for (const Span& span : record.race) {
    bytes += static_cast<std::size_t>(RaceSpanBytes(span));
  }
  return bytes;
}

void AppendRecord(std::vector<std::uint8_t>& bytes, const Record& record, const Frame& frame) {
  bytes.push_back(static_cast<std::uint8_t>((record.flips ? 0x80 : 0) | record.delay));
  if (record.flips) {
    const auto prep = PlainList(record.prep, frame.codes);
    bytes.insert(bytes.end(), prep.begin(), prep.end());
  }
  const auto race = RaceList(record.race, frame.codes, frame.colours);
  bytes.insert(bytes.end(), race.begin(), race.end());
}

// A record's spans as the player meets them, for its timing: where each
// span's values lie when the record starts at `address`.
struct TimedRecord {
  std::vector<TimedSpan> prep;
  std::vector<TimedSpan> race;
  RecordWork Work(bool flips, bool loopsBack) const {
    return {.loopsBack = loopsBack, .flips = flips, .prep = prep, .race = race};
  }
};

TimedRecord Timed(const Record& record, int address) {
  TimedRecord timed;
  int at = address + 1;  // after the record's head
  int row = 0;
  const auto place = [&](const Span& span, int header, int bytes, std::vector<TimedSpan>& into) {
    const int spanRow = span.first / 40;
    into.push_back({span, at + header, spanRow - row});
    row = spanRow;
    at += bytes;
  };
  if (record.flips) {
    for (const Span& span : record.prep) {
      place(span, 2, 2 + span.cells, timed.prep);
    }
    at += 1;
    row = 0;
  }
  for (const Span& span : record.race) {
    place(span, span.cells > kShortRaceSpan ? 3 : 2, RaceSpanBytes(span), timed.race);
  }
  return timed;
}

// The two ways of drawing `frame` over what the player holds.
Record OnScreenShown(const Screens& held, const Frame& frame, int index, Aim aim) {
  Record record;
  record.frame = index;
  record.aim = aim;
  record.race = RaceSpans(held.shown, held.colours, frame.codes, frame.colours, aim);
  return record;
}

Record OnScreenHidden(const Screens& held, const Frame& frame, int index, Aim aim) {
  Record record;
  record.frame = index;
  record.aim = aim;
  record.flips = true;
  record.prep = PlainSpans(held.hidden, frame.codes, aim);
  record.race = RaceSpans(frame.codes, held.colours, frame.codes, frame.colours, aim);
  return record;
}

void Apply(Screens& held, const Record& record, const Frame& frame) {
  if (record.holds) {
    return;
  }
  if (record.flips) {
    held.hidden = held.shown;
  }
  held.shown = frame.codes;
  held.colours = frame.colours;
}

Record Hold(int frame, int delay) {
  Record record;
  record.frame = frame;
  record.holds = true;
  record.delay = delay;
  return record;
}

// The most video frames a frame is held beyond its delay before the
// fastest way of drawing the next one is taken instead.
constexpr int kMostHeld = 16;

// Builds the records one frame after the other, choosing for each frame
// the way of fewer bytes among those the player can do in time (the
// timeline here is a first estimate; the final layout is checked again),
// and the fastest way for the frames drawn `fastest`.
class Builder {
 public:
  explicit Builder(std::span<const Frame> frames, std::set<int> fastest = {})
      : frames_(frames), fastest_(std::move(fastest)), timeline_(DelayParts(frames[0].delay)[0]) {
    held_ = {frames[0].codes, frames[0].codes, frames[0].colours};
    address_ = kClipStart + static_cast<int>(StartList(frames).size());
    const std::vector<int> parts = DelayParts(frames[0].delay);
    for (std::size_t part = 1; part < parts.size(); ++part) {
      Add(Hold(0, parts[part]));
    }
    loopFrom_ = records_.size();
  }

  // The records of frame `index`: the one that draws it, then any that
  // hold it.
  std::vector<Record> RecordsOf(int index) const {
    const Frame& frame = frames_[static_cast<std::size_t>(index)];
    Record chosen = fastest_.contains(drawn_) ? OnScreenHidden(held_, frame, index, kLeastTime)
                                              : Choose(frame, index);
    chosen.drawn = drawn_;
    const std::vector<int> parts = DelayParts(frame.delay);
    chosen.delay = parts[0];
    std::vector<Record> records = {chosen};
    for (std::size_t part = 1; part < parts.size(); ++part) {
      records.push_back(Hold(index, parts[part]));
    }
    return records;
  }

  void Draw(int index) {
    for (const Record& record : RecordsOf(index)) {
      Apply(held_, record, frames_[static_cast<std::size_t>(index)]);
      Add(record);
    }
    ++drawn_;
  }

  const std::vector<Record>& Records() const { return records_; }
  std::size_t LoopFrom() const { return loopFrom_; }
  const Screens& Held() const { return held_; }
  // The clip's bytes so far, the first frame's colours included.
  std::size_t Bytes() const { return static_cast<std::size_t>(address_ - kClipStart); }

  static std::vector<std::uint8_t> StartList(std::span<const Frame> frames) {
    return PlainList(PlainSpans(Cells{}, frames[0].colours), frames[0].colours);
  }

 private:
  // Of the ways that are done in time with the frame before held least
  // longer, the one of fewest bytes.
  Record Choose(const Frame& frame, int index) const {
    std::vector<Record> ways;
    for (const Aim aim : kAims) {
      ways.push_back(OnScreenShown(held_, frame, index, aim));
      ways.push_back(OnScreenHidden(held_, frame, index, aim));
    }
    std::vector<TimedRecord> timed;
    for (const Record& way : ways) {
      timed.push_back(Timed(way, address_));
    }
    for (int extra = 0; extra <= kMostHeld; ++extra) {
      const Record* chosen = nullptr;
      for (std::size_t w = 0; w < ways.size(); ++w) {
        if ((chosen == nullptr || RecordBytes(ways[w]) < RecordBytes(*chosen)) &&
            timeline_.Fits(timed[w].Work(ways[w].flips, false), extra)) {
          chosen = &ways[w];
        }
      }
      if (chosen != nullptr) {
        return *chosen;
      }
    }
    return ways.back();
  }

  void Add(const Record& record) {
    const TimedRecord timed = Timed(record, address_);
    const RecordWork work = timed.Work(record.flips, false);
    int extra = 0;
    while (extra < kLongestDelay && !timeline_.Fits(work, extra)) {
      ++extra;
    }
    timeline_.Take(work, extra, record.delay);
    records_.push_back(record);
    address_ += static_cast<int>(RecordBytes(record));
  }

  std::span<const Frame> frames_;
  std::set<int> fastest_;
  int drawn_ = 0;
  Timeline timeline_;
  Screens held_;
  std::vector<Record> records_;
  std::size_t loopFrom_ = 0;
  int address_ = kClipStart;
};

// A record drawn on the screen not shown writes its codes over what that
// screen holds: the first frame after the start, and in every later pass
// what the end left there. Until the first such record the two differ, so
// it writes every cell where either differs from its frame; from then on
// every pass holds the same. The record's spans for that.
std::optional<std::vector<Span>> SameInEveryPass(const Record& record,
                                                 std::span<const Frame> frames,
                                                 const Cells& leftAtEnd) {
  if (!record.flips) {
    return std::nullopt;
  }
  const Cells& target = frames[static_cast<std::size_t>(record.frame)].codes;
  const Cells& atStart = frames[0].codes;
  Cells either = target;
  for (std::size_t cell = 0; cell < either.size(); ++cell) {
    if (atStart[cell] != target[cell] || leftAtEnd[cell] != target[cell]) {
      either[cell] = static_cast<std::uint8_t>(target[cell] ^ 1);
    }
  }
  return PlainSpans(either, target, record.aim);
}

// What the screen not shown holds after the end's records.
Cells LeftAtEnd(Screens held, const std::vector<Record>& end, std::span<const Frame> frames) {
  for (const Record& record : end) {
    Apply(held, record, frames[static_cast<std::size_t>(record.frame)]);
  }
  return held.hidden;
}

}  // namespace

Fitting FramesThatFit(std::span<const Frame> frames) {
  Builder builder(frames);
  std::optional<std::size_t> firstFlip;  // among the records of the loop
  Fitting fitting{1, 0};
  for (int n = 1; n <= static_cast<int>(frames.size()); ++n) {
    if (n > 1) {
      builder.Draw(n - 1);
      for (std::size_t i = builder.LoopFrom(); !firstFlip && i < builder.Records().size(); ++i) {
        if (builder.Records()[i].flips) {
          firstFlip = i;
        }
      }
    }
    // The clip of the first n frames: the records so far, the way back to
    // the first frame and the end mark.
    const std::vector<Record> back = builder.RecordsOf(0);
    std::size_t bytes = builder.Bytes() + 1;
    for (const Record& record : back) {
      bytes += RecordBytes(record);
    }
    const Record& flipping = firstFlip ? builder.Records()[*firstFlip] : back.front();
    const Cells leftAtEnd = LeftAtEnd(builder.Held(), back, frames);
    if (const auto spans = SameInEveryPass(flipping, frames, leftAtEnd)) {
      Record widened = flipping;
      widened.prep = *spans;
      bytes += RecordBytes(widened) - RecordBytes(flipping);
    }
    if (kClipStart + bytes > static_cast<std::size_t>(kClipEnd)) {
      break;
    }
    fitting = {n, bytes};
  }
  return fitting;
}

namespace {

// The clip with the frames drawn `fastest` drawn the fastest way; the
// frames whose records are not done in time even with the frame before
// held kMostHeld video frames longer go into `tooSlow` (where a faster way
// is left).
PlannedClip Planned(std::span<const Frame> frames, const std::set<int>& fastest,
                    std::set<int>& tooSlow) {
  Builder builder(frames, fastest);
  for (std::size_t n = 1; n < frames.size(); ++n) {
    builder.Draw(static_cast<int>(n));
  }
  const Screens beforeEnd = builder.Held();
  const std::vector<Record> back = builder.RecordsOf(0);
  std::vector<Record> records = builder.Records();
  records.insert(records.end(), back.begin(), back.end());
  const std::size_t loopFrom = builder.LoopFrom();
  const Cells leftAtEnd = LeftAtEnd(beforeEnd, back, frames);
  for (std::size_t i = loopFrom; i < records.size(); ++i) {
    if (const auto spans = SameInEveryPass(records[i], frames, leftAtEnd)) {
      records[i].prep = *spans;
      break;
    }
  }

  // The bytes, and where each record lies.
  PlannedClip clip;
  clip.bytes = Builder::StartList(frames);
  std::vector<int> addresses;
  for (const Record& record : records) {
    addresses.push_back(kClipStart + static_cast<int>(clip.bytes.size()));
    AppendRecord(clip.bytes, record, frames[static_cast<std::size_t>(record.frame)]);
  }
  clip.bytes.push_back(0);
  clip.loopAddress = addresses[loopFrom] - 1;

  // The delays the player keeps, pass after pass over the final layout: a
  // record not done in time holds the frame before it longer (the record
  // before waits more), until a pass reaches the loop no later than the
  // pass before did.
  std::vector<int> delays = {DelayParts(frames[0].delay)[0]};  // the first, then each record's
  for (const Record& record : records) {
    delays.push_back(record.delay);
  }
  std::vector<TimedRecord> timed;
  for (std::size_t i = 0; i < records.size(); ++i) {
    timed.push_back(Timed(records[i], addresses[i]));
  }
  Timeline timeline(delays[0]);
  std::optional<long> lagAtLoop;
  for (int pass = 0; pass < 16; ++pass) {
    if (pass > 0) {
      if (lagAtLoop && timeline.Lag() <= *lagAtLoop) {
        break;
      }
      lagAtLoop = timeline.Lag();
    }
    const std::size_t from = pass == 0 ? 0 : loopFrom;
    for (std::size_t i = from; i < records.size(); ++i) {
      const RecordWork work = timed[i].Work(records[i].flips, pass > 0 && i == from);
      // The delay before it: the record before, the first frame's at the
      // start, the end's at the loop.
      int& before = pass > 0 && i == from ? delays.back() : delays[i];
      int extra = 0;
      while (before + extra < kLongestDelay && !timeline.Fits(work, extra)) {
        ++extra;
      }
      if (extra > kMostHeld && records[i].drawn >= 0 && !fastest.contains(records[i].drawn)) {
        tooSlow.insert(records[i].drawn);
      }
      before += extra;
      timeline.Take(work, extra, delays[i + 1]);
    }
  }
  // The first frame as long at the start as in the loop: whichever is
  // longer (more time only helps the records after it).
  int atStart = delays[0];
  for (std::size_t i = 0; i < loopFrom; ++i) {
    atStart += delays[i + 1];
  }
  int inLoop = 0;
  for (std::size_t i = loopFrom; i < records.size(); ++i) {
    inLoop += records[i].frame == 0 ? delays[i + 1] : 0;
  }
  int& lastAtStart = loopFrom > 0 ? delays[loopFrom] : delays[0];
  lastAtStart = std::min(kLongestDelay, lastAtStart + std::max(0, inLoop - atStart));
  delays.back() = std::min(kLongestDelay, delays.back() + std::max(0, atStart - inLoop));
  clip.firstDelay = delays[0];
  for (std::size_t i = 0; i < records.size(); ++i) {
    clip.bytes[static_cast<std::size_t>(addresses[i] - kClipStart)] =
        static_cast<std::uint8_t>((records[i].flips ? 0x80 : 0) | delays[i + 1]);
  }
  // Each frame's time on screen as the loop plays it, and the first
  // frame's at the start.
  clip.shown.assign(frames.size(), 0);
  for (std::size_t i = loopFrom; i < records.size(); ++i) {
    clip.shown[static_cast<std::size_t>(records[i].frame)] += delays[i + 1];
  }
  clip.firstShown = delays[0];
  for (std::size_t i = 0; i < loopFrom; ++i) {
    clip.firstShown += delays[i + 1];
  }
  return clip;
}

}  // namespace

PlannedClip PlanFrames(std::span<const Frame> frames) {
  // Frames that the way of fewest bytes cannot draw in time are drawn the
  // fastest way, until every frame is.
  std::set<int> fastest;
  while (true) {
    std::set<int> tooSlow;
    PlannedClip clip = Planned(frames, fastest, tooSlow);
    if (tooSlow.empty()) {
      return clip;
    }
    fastest.insert(tooSlow.begin(), tooSlow.end());
  }
}

}  // namespace glyphmill::clip

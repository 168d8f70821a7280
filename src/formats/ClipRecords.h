#pragma once
// The bytes the clip player reads (src/formats/c64/play-clip.a): the spans
// of cells that change from one frame to the next, for the race that writes
// them behind the beam (codes and colours of the screen shown) and for the
// screen not shown (codes only).

#include <array>
#include <cstdint>
#include <vector>

#include "engine/C64petsciiimage.h"

namespace glyphmill::clip {

// The 1000 bytes of a screen's codes or of its colours.
using Cells = std::array<std::uint8_t, kScreenCells>;

// A run of cells written together.
struct Span {
  int first = 0;
  int cells = 0;
  bool codes = true;
  bool colours = false;
};

// The longest span of each list, and the most cells one skip passes over:
// the player keeps its column in a byte, at most 39 before a span.
inline constexpr int kMaxRaceSpan = 215;
inline constexpr int kMaxPrepSpan = 215;
// A race span's header holds up to this many cells; longer ones take a byte
// more for their count.
inline constexpr int kShortRaceSpan = 63;
inline constexpr int kMaxSkip = 215;

// What spans are chosen for, as what a span's header is weighed at in
// values: 2 gives the fewest bytes; the player spends about the time of 32
// values' copying on a span, so at 32 longer spans that carry unchanged
// cells along give the least time. The weights between trade bytes for time.
struct Aim {
  int header = 2;
  friend bool operator==(Aim, Aim) = default;
};
inline constexpr Aim kFewestBytes{2};
inline constexpr Aim kLeastTime{32};
// From the fewest bytes to the least time.
inline constexpr std::array<Aim, 5> kAims = {Aim{2}, Aim{4}, Aim{8}, Aim{16}, Aim{32}};

// The race's spans that turn the screen shown (`codes`, `colours`) into the
// frame `toCodes`, `toColours`: each changed cell in one span that writes
// what changed there (an unchanged cell inside a span is written with the
// value it has).
std::vector<Span> RaceSpans(const Cells& codes, const Cells& colours, const Cells& toCodes,
                            const Cells& toColours, Aim aim = kFewestBytes);

// The spans of codes (or of colours, for the first frame) that turn `from`
// into `to`.
std::vector<Span> PlainSpans(const Cells& from, const Cells& to, Aim aim = kFewestBytes);

// How many bytes a race span takes, its header and its values.
int RaceSpanBytes(const Span& span);

// A list's bytes: each span as its header and its values (codes from
// `codes`, colours from `colours`), then the list's end.
std::vector<std::uint8_t> RaceList(const std::vector<Span>& spans, const Cells& codes,
                                   const Cells& colours);
std::vector<std::uint8_t> PlainList(const std::vector<Span>& spans, const Cells& values);

}  // namespace glyphmill::clip

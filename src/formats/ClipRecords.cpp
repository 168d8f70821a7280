#include "formats/ClipRecords.h"

#include <algorithm>
#include <limits>

namespace glyphmill::clip {
namespace {

// What a span may write: nothing (the cell lies between spans), codes,
// colours or both; a bit each.
constexpr int kCodes = 1, kColours = 2;
constexpr int kKinds = 4;

int SpanCost(Aim aim) {
  return aim.header;
}

int Width(int kind) {
  return (kind & kCodes ? 1 : 0) + (kind & kColours ? 1 : 0);
}

// Long runs are cut to the longest span a list allows, and a gap the skip
// byte cannot pass gets a cell written as it is.
std::vector<Span> Bounded(const std::vector<Span>& runs, int longest) {
  std::vector<Span> spans;
  int position = 0;
  for (const Span& run : runs) {
    while (run.first - position > kMaxSkip) {
      const int carried = position + kMaxSkip;
      spans.push_back({carried, 1, true, false});
      position = carried + 1;
    }
    for (int first = run.first; first < run.first + run.cells; first += longest) {
      spans.push_back(
          {first, std::min(longest, run.first + run.cells - first), run.codes, run.colours});
    }
    position = run.first + run.cells;
  }
  return spans;
}

}  // namespace

std::vector<Span> RaceSpans(const Cells& codes, const Cells& colours, const Cells& toCodes,
                            const Cells& toColours, Aim aim) {
  // The fewest bytes over the screen, cell by cell: each cell lies outside
  // every span (when it needs nothing) or in a span of a kind that writes
  // what it needs, which either goes on from the cell before or starts at
  // it (its header). A span costs its width for each cell. Of two ways of
  // the same cost the one with fewer spans is kept: it is faster.
  constexpr int kNever = std::numeric_limits<int>::max() / 2;
  const int header = SpanCost(aim);
  using Costs = std::array<int, kKinds>;
  std::vector<Costs> best(kScreenCells + 1);
  // How each cell's state was reached: the state of the cell before, or,
  // for a span that starts at the cell, -1 less that state.
  std::vector<std::array<int, kKinds>> reached(kScreenCells + 1);
  best[0] = {0, kNever, kNever, kNever};
  const auto cheapestOf = [](const Costs& costs) {
    return static_cast<int>(std::ranges::min_element(costs) - costs.begin());
  };
  for (int i = 0; i < kScreenCells; ++i) {
    const auto n = static_cast<std::size_t>(i);
    const int needs =
        (codes[n] != toCodes[n] ? kCodes : 0) | (colours[n] != toColours[n] ? kColours : 0);
    const Costs& before = best[n];
    const int cheapest = cheapestOf(before);
    const int lowest = before[static_cast<std::size_t>(cheapest)];
    for (int kind = 0; kind < kKinds; ++kind) {
      const auto k = static_cast<std::size_t>(kind);
      auto& cost = best[n + 1][k];
      auto& way = reached[n + 1][k];
      if ((needs & kind) != needs) {
        cost = kNever;
      } else if (kind == 0) {
        cost = lowest;
        way = cheapest;
      } else if (before[k] + Width(kind) <= lowest + header + Width(kind)) {
        cost = before[k] + Width(kind);
        way = kind;
      } else {
        cost = lowest + header + Width(kind);
        way = -1 - cheapest;
      }
    }
  }
  std::vector<Span> runs;
  int kind = cheapestOf(best[kScreenCells]);
  int end = -1;  // the end of the span being walked back through
  for (int i = kScreenCells; i > 0; --i) {
    const int way = reached[static_cast<std::size_t>(i)][static_cast<std::size_t>(kind)];
    if (kind == 0) {
      kind = way;
      continue;
    }
    if (end < 0) {
      end = i;
    }
    if (way < 0) {
      runs.push_back({i - 1, end - (i - 1), (kind & kCodes) != 0, (kind & kColours) != 0});
      end = -1;
      kind = -1 - way;
    }
  }
  std::ranges::reverse(runs);
  return Bounded(runs, kMaxRaceSpan);
}

std::vector<Span> PlainSpans(const Cells& from, const Cells& to, Aim aim) {
  // Runs of changed cells; unchanged cells between two runs are carried
  // along while they cost less than a new span's header.
  const int carried = SpanCost(aim) - 1;
  std::vector<Span> runs;
  int cell = 0;
  while (true) {
    while (cell < kScreenCells &&
           from[static_cast<std::size_t>(cell)] == to[static_cast<std::size_t>(cell)]) {
      ++cell;
    }
    if (cell == kScreenCells) {
      break;
    }
    const auto changed = [&](int i) {
      return i < kScreenCells &&
             from[static_cast<std::size_t>(i)] != to[static_cast<std::size_t>(i)];
    };
    // On to the last changed cell that follows the one before within
    // `carried` unchanged cells.
    int end = cell + 1;
    for (int next = end; next < kScreenCells && next - end <= carried; ++next) {
      if (changed(next)) {
        end = next + 1;
      }
    }
    runs.push_back({cell, end - cell, true, false});
    cell = end;
  }
  return Bounded(runs, kMaxPrepSpan);
}

int RaceSpanBytes(const Span& span) {
  return (span.cells > kShortRaceSpan ? 3 : 2) +
         span.cells * ((span.codes ? 1 : 0) + (span.colours ? 1 : 0));
}

std::vector<std::uint8_t> RaceList(const std::vector<Span>& spans, const Cells& codes,
                                   const Cells& colours) {
  std::vector<std::uint8_t> bytes;
  int position = 0;
  for (const Span& span : spans) {
    const bool longer = span.cells > kShortRaceSpan;
    bytes.push_back(static_cast<std::uint8_t>((span.codes ? 0x40 : 0) | (span.colours ? 0x80 : 0) |
                                              (longer ? 0 : span.cells)));
    if (longer) {
      bytes.push_back(static_cast<std::uint8_t>(span.cells));
    }
    bytes.push_back(static_cast<std::uint8_t>(span.first - position));
    const auto begin = static_cast<std::ptrdiff_t>(span.first);
    const auto end = begin + span.cells;
    if (span.codes) {
      bytes.insert(bytes.end(), codes.begin() + begin, codes.begin() + end);
    }
    if (span.colours) {
      bytes.insert(bytes.end(), colours.begin() + begin, colours.begin() + end);
    }
    position = span.first + span.cells;
  }
  bytes.push_back(0);
  return bytes;
}

std::vector<std::uint8_t> PlainList(const std::vector<Span>& spans, const Cells& values) {
  std::vector<std::uint8_t> bytes;
  int position = 0;
  for (const Span& span : spans) {
    bytes.push_back(static_cast<std::uint8_t>(span.cells));
    bytes.push_back(static_cast<std::uint8_t>(span.first - position));
    const auto begin = static_cast<std::ptrdiff_t>(span.first);
    bytes.insert(bytes.end(), values.begin() + begin, values.begin() + begin + span.cells);
    position = span.first + span.cells;
  }
  bytes.push_back(0);
  return bytes;
}

}  // namespace glyphmill::clip

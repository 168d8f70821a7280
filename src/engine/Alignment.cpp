/*
 * Searches by brute force for the placement that converts with the least loss. Steps lists up to
 * eight offsets per axis, so at most 64 pairs go through the whole pipeline one after another, and
 * SquaredDifference scores each result.
 */
#include "engine/Alignment.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace glyphmill {
namespace {

// The offsets along one side: eight steps from `from`, in range, each once.
std::vector<std::int16_t> Steps(int from, const OffsetRange& range) {
  const int direction = range.high > 0 ? 1 : -1;
  std::vector<std::int16_t> steps;
  for (int step = 0; step < 8; ++step) {
    const std::int16_t offset = ClampOffset(from + direction * step, range);
    // Clamped offsets repeat only at the end of the range, so comparing with the last one is
    // enough: from 5 with a high of 7 gives 5, 6, 7.
    if (steps.empty() || steps.back() != offset) {
      steps.push_back(offset);
    }
  }
  return steps;
}

std::uint64_t SquaredDifference(const Picture& a, const Picture& b) {
  std::uint64_t sum = 0;
  const auto pixelsA = a.Pixels();
  const auto pixelsB = b.Pixels();
  // Bounded by a alone, so b must hold at least as many pixels.
  for (std::size_t i = 0; i < pixelsA.size(); ++i) {
    for (const int shift : {16, 8, 0}) {
      const int difference = static_cast<int>((pixelsA[i].value >> shift) & 0xFF) -
                             static_cast<int>((pixelsB[i].value >> shift) & 0xFF);
      sum += static_cast<std::uint64_t>(difference * difference);
    }
  }
  return sum;
}

}  // namespace

Offsets BestAlignment(const SourcePicture& source, const ConversionOptions& options,
                      const CharacterRom& rom) {
  ConversionOptions trial = options;
  trial.fit = FitMode::Original;
  const std::vector<std::int16_t> columns = Steps(options.offsets.x, HorizontalRange(source.width));
  const std::vector<std::int16_t> rows = Steps(options.offsets.y, VerticalRange(source.height));
  Offsets best{columns.front(), rows.front()};
  std::uint64_t least = std::numeric_limits<std::uint64_t>::max();
  for (const std::int16_t y : rows) {
    for (const std::int16_t x : columns) {
      trial.offsets = Offsets{x, y};
      // Each screen is scored against its own placed input, since every offset shows a different
      // part of the picture.
      const PipelineResult result = RunPipeline(source, trial, rom);
      const std::uint64_t difference = SquaredDifference(result.output, result.input);
      if (difference < least) {
        least = difference;
        best = trial.offsets;
      }
      if (least == 0) {
        return best;  // the picture is the screen: no later placement can win
      }
    }
  }
  return best;
}

}  // namespace glyphmill

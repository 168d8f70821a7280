#pragma once
// The search of the Structure metric: the exact Oklab error of each choice
// plus its structure term (StructureTerm.h). The plain error of a glyph's
// best foreground and the least structure term any colours could give it
// bound every choice of that glyph from below; only the glyphs and
// foregrounds whose bound does not exceed the best total found so far are
// measured, so the choice is exactly the least total.

#include <array>
#include <cstdint>
#include <optional>

#include "engine/ExactSearch.h"
#include "engine/StructureTerm.h"

namespace glyphmill::best_match {

class StructureSearch : public ExactSearch {
 public:
  using ExactSearch::ExactSearch;

  void Load(const std::array<Point, 64>& points) override;
  std::int64_t ErrorOf(int background, int foreground, int code) const override;
  CellChoice Choose(int background) const override;

 private:
  std::int64_t Term(int background, int foreground, int code) const {
    return lightness_->Term(palette_.point[background].c[0], palette_.point[foreground].c[0],
                            glyphs_.count[code], sum_[0][code]);
  }

  std::optional<CellLightness> lightness_;
  std::array<std::int32_t, 256> leastTerm_{};
  std::array<std::int32_t, 256> reach_{};  // best_ + leastTerm_
};

}  // namespace glyphmill::best_match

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
#include <vector>

#include "engine/ExactSearch.h"
#include "engine/StructureTerm.h"

namespace glyphmill::best_match {

class StructureSearch : public ExactSearch {
 public:
  // `seen` may be nullptr when the seen weight is 0.
  StructureSearch(const Charset& glyphs, const PaletteSpace& palette, const SeenColours* seen,
                  StructureWeights weights)
      : ExactSearch(glyphs, palette), seen_(seen), weights_(weights) {}

  void Load(const std::array<Point, 64>& points) override;
  void SetSeen(const SeenColour& seen) override { target_ = seen; }

  // The `count` choices of least error over the background, least first
  // (then the lower foreground, then the lower code), each with its plain
  // part (the pixels' error without the cell's structure and seen terms).
  struct Candidate {
    CellChoice choice;
    std::int64_t plain = 0;
  };
  void Candidates(int background, std::size_t count, std::vector<Candidate>& out) const;
  std::int64_t ErrorOf(int background, int foreground, int code) const override;
  CellChoice Choose(int background) const override;

 private:
  // The structure term and the seen-colour term of a choice.
  std::int64_t Term(int background, int foreground, int code) const {
    return StructureTerm(background, foreground, code) +
           SeenTerm(background, foreground, glyphs_.Counts()[code]);
  }
  std::int64_t StructureTerm(int background, int foreground, int code) const {
    return lightness_->Term(palette_.point[background].c[0], palette_.point[foreground].c[0],
                            glyphs_.Counts()[code], sum_[0][code]);
  }
  // How far the colour the rendering shows from a distance lies from the
  // picture's: the seen weight per pixel of the squared Oklab distance.
  std::int64_t SeenTerm(int background, int foreground, int set) const {
    if (weights_.seen == 0) {
      return 0;
    }
    const SeenColour& shown = seen_->Of(background, foreground, set);
    std::int32_t distance = 0;
    for (int k = 0; k < 3; ++k) {
      const std::int32_t d = shown[k] - target_[k];
      distance += d * d;
    }
    return static_cast<std::int64_t>(weights_.seen * 64.0 * distance + 0.5);
  }

  const SeenColours* seen_;
  StructureWeights weights_;
  SeenColour target_{};

  std::optional<CellLightness> lightness_;
  // Written in full by every Load(), as ExactSearch's tables are.
  std::array<std::int32_t, 256> leastTerm_;
  std::array<std::int32_t, 256> reach_;  // best_ + leastTerm_
};

}  // namespace glyphmill::best_match

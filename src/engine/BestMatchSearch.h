#pragma once
// The per-cell searches of the best match: for one cell's 64 points, the
// foreground colour and glyph of least error over each background.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Charset.h"
#include "engine/GlyphChoice.h"
#include "engine/PixelError.h"
#include "engine/StructureTerm.h"

namespace glyphmill::best_match {

class StructureSearch;
using Point = PixelError::Point;

// The palette in the metric's space: coordinates and squared length.
struct PaletteSpace {
  std::array<Point, kColourCount> point{};
  std::array<std::int32_t, kColourCount> length{};

  explicit PaletteSpace(const PixelError& error);
};

// A colour in Oklab steps of 1/1024.
using SeenColour = std::array<std::int16_t, 3>;

// What a cell of two colours shows from a distance: for background b,
// foreground f and n set pixels, the mean of the 64 pixels in linear light,
// in Oklab. It depends on the palette alone (a small table, read in the
// search's inner loop: one background's part fits the first-level cache).
class SeenColours {
 public:
  explicit SeenColours(const Palette& palette);
  const SeenColour& Of(int background, int foreground, int set) const {
    return seen_[static_cast<std::size_t>((background * kColourCount + foreground) * 65 + set)];
  }

 private:
  std::vector<SeenColour> seen_;
};

// The seen colour of 64 pixels 0x00RRGGBB, as SeenColours measures it.
SeenColour SeenColourOf(const std::array<Pixel, 64>& pixels);

// The choice for one cell over one background.
struct CellChoice {
  std::int64_t error = 0;
  std::uint8_t foreground = 0;
  std::uint8_t code = 0;
};

class CellSearch {
 public:
  virtual ~CellSearch() = default;
  // Takes the cell's points, row by row.
  virtual void Load(const std::array<Point, 64>& points) = 0;
  // For the cells loaded after this: each pixel shown in colour c costs
  // penalty[c] more (the Structure metric's price of a colour the picture
  // does not have nearby). Searches without one ignore it.
  virtual void SetPenalty(const std::array<std::int32_t, kColourCount>& /*penalty*/) {}
  // For the cells loaded after this: the colour the cell of the picture
  // shows from a distance (its pixels' mean in linear light, in Oklab steps
  // of 1/1024), which the Structure metric's rendering should show too.
  virtual void SetSeen(const SeenColour& /*seen*/) {}
  // The least error over this background: the lowest foreground, then the
  // lowest code among equals.
  virtual CellChoice Choose(int background) const = 0;
  // The error of one choice.
  virtual std::int64_t ErrorOf(int background, int foreground, int code) const = 0;
};

// What the searches share for one conversion: the glyphs, the palette and,
// for the perceptual metric, the eye's blur.
class SearchSetup {
 public:
  // `allowed`: the glyphs a cell may take (the space is always one);
  // `weights`: the Structure metric's.
  SearchSetup(Metric metric, const Palette& palette, const Charset& charset,
              const GlyphMask& allowed = AllGlyphs(), StructureWeights weights = {});
  ~SearchSetup();

  std::unique_ptr<CellSearch> MakeSearch() const;
  // The Structure metric's search itself, for its lists of candidates.
  std::unique_ptr<StructureSearch> MakeStructureSearch() const;
  const PixelError& Error() const { return error_; }
  const Charset& Glyphs() const { return glyphs_; }
  const PaletteSpace& Space() const { return space_; }
  const StructureWeights& Weights() const { return weights_; }
  // The Structure metric's table of what two colours show from a distance
  // (when its seen weight is not 0).
  const SeenColours* Seen() const { return seen_.get(); }

  struct Blur;

 private:
  Metric metric_;
  PixelError error_;
  Charset glyphs_;  // the glyphs a cell may take
  PaletteSpace space_;
  StructureWeights weights_;
  std::unique_ptr<const Blur> blur_;
  std::unique_ptr<const SeenColours> seen_;  // the Structure metric's
};

}  // namespace glyphmill::best_match

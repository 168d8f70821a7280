#pragma once
// The PETSCII screen model: 40 x 25 cells of a screen code and a colour over
// one background colour, shown with one of the two character sets. It
// chooses the character for each cell and draws itself; the files it is
// saved as are the formats' business.

#include <array>
#include <cstdint>
#include <memory>

#include "engine/Charset.h"
#include "engine/Colour.h"
#include "engine/Picture.h"

namespace glyphmill {

inline constexpr int kScreenColumns = 40;
inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCells = kScreenColumns * kScreenRows;

class C64PetsciiImage {
 public:
  // Shown with the glyphs of `rom`, the upper set first.
  explicit C64PetsciiImage(const CharacterRom& rom);

  // Zeroes all colours and screen codes; background and character set stay.
  void Clear();
  void SetBackground(ColourIndex colour);
  // Selects the set that later searches and renders use and the files
  // record; the stored screen codes are not matched again.
  void SetCharset(CharacterSet set);
  // Stores the colour and the screen code whose glyph matches the bitmap best.
  void SetCell(ColourIndex colour, const CellBitmap& bitmap, int index);
  // Stores a colour and a screen code chosen elsewhere (by the best match).
  void PutCell(ColourIndex colour, ScreenCode code, int index);

  // Draws every cell's glyph in the selected set: set bits in the cell's
  // colour, clear bits in the background colour.
  void Render(Picture& target, const Palette& palette) const;

  ColourIndex Background() const { return background_; }
  ColourIndex Colour(int index) const { return colours_[static_cast<std::size_t>(index)]; }
  ScreenCode Code(int index) const { return screenCodes_[static_cast<std::size_t>(index)]; }
  CharacterSet Set() const { return glyphs_->Set(); }
  const CharacterRom& Rom() const { return rom_; }
  // The glyphs of the selected set.
  const Charset& Glyphs() const { return *glyphs_; }
  const CellBitmap& Glyph(int code) const { return glyphs_->Glyph(code); }

  friend bool operator==(const C64PetsciiImage& a, const C64PetsciiImage& b) {
    return a.background_ == b.background_ && a.colours_ == b.colours_ &&
           a.screenCodes_ == b.screenCodes_ && a.Set() == b.Set();
  }

 private:
  ColourIndex background_{};
  std::array<ColourIndex, kScreenCells> colours_{};
  std::array<ScreenCode, kScreenCells> screenCodes_{};
  // Both sets of the ROM, shared and never changed, so that a screen is
  // cheap to copy.
  CharacterRom rom_;
  const Charset* glyphs_;
};

}  // namespace glyphmill

#pragma once
// The PETSCII screen model: 40 x 25 cells of a screen code and a colour over
// one background colour, drawn with one of the two sets of the character ROM.
// It chooses the character for each cell and writes itself as a PRG file and
// as C source for a PETSCII screen editor.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "core/Charset.h"
#include "core/Colour.h"
#include "core/Picture.h"

namespace glyphmill {

inline constexpr int kScreenColumns = 40;
inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCells = kScreenColumns * kScreenRows;
inline constexpr std::size_t kPrgSize = 2026;

// One byte per pixel row from the top; bit 7 is the leftmost pixel and a set
// bit marks a foreground pixel. Glyphs have the same form.
using CellBitmap = std::array<std::uint8_t, 8>;

class C64PetsciiImage {
 public:
  // Uses the character ROM carried by the program.
  C64PetsciiImage();
  explicit C64PetsciiImage(const CharsetRom& rom);

  // Zeroes all colours and screen codes; background and character set stay.
  void Clear();
  void SetBackground(std::uint8_t colour);
  // Selects the set that later searches, renders and saves use; the stored
  // screen codes are not matched again.
  void SetCharset(bool upper);
  // Stores the colour and the screen code whose glyph matches the bitmap best.
  void SetCell(std::uint8_t colour, const CellBitmap& bitmap, int index);
  // Stores a colour and a screen code chosen elsewhere (by the best match).
  void PutCell(std::uint8_t colour, std::uint8_t code, int index);

  // The character search of SetCell: fewest differing pixels; among equals the
  // highest code with an identical row, else the lowest code.
  std::uint8_t FindCharacter(const CellBitmap& bitmap) const;

  // Draws every cell's glyph in the selected set: set bits in the cell's
  // colour, clear bits in the background colour.
  void Render(Picture& target, Palette palette) const;

  // The 2026-byte program file: load address $3C00, Color RAM, $D021, $D018,
  // zeros, Video RAM.
  // `reason`, when given, receives why a save failed.
  bool SavePrg(const std::filesystem::path& target, std::string* reason = nullptr);
  const std::array<std::uint8_t, kPrgSize>& BuildPrg();

  // The C array of 2002 numbers with CR LF line ends and none after "};".
  bool ExportPetscii(const std::filesystem::path& target, std::string* reason = nullptr) const;
  std::string PetsciiSource() const;

  std::uint8_t Background() const { return background_; }
  std::uint8_t Colour(int index) const { return colours_[index]; }
  std::uint8_t ScreenCode(int index) const { return screenCodes_[index]; }
  std::int32_t CharsetOffset() const { return charsetOffset_; }
  // The 8 rows of a screen code's glyph in the selected set.
  CellBitmap Glyph(int code) const;

 private:
  std::uint8_t background_ = 0;
  std::array<std::uint8_t, kScreenCells> colours_{};
  std::array<std::uint8_t, kScreenCells> screenCodes_{};
  std::array<std::uint8_t, kPrgSize> prgBuffer_{};
  std::unique_ptr<CharsetRom> charset_;
  std::int32_t charsetOffset_ = 0;  // in characters: 0 upper set, 256 lower set
  // Each glyph packed into 64 bits (row k in byte k), so comparing a cell with
  // a glyph is one XOR and one popcount.
  std::array<std::uint64_t, 512> glyphMasks_{};
};

}  // namespace glyphmill

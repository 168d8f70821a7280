/*
 * Keeps a colour and a screen code per cell and draws them back into pixels. SetCell searches the
 * selected glyphs for a code, PutCell takes one as given, and Render looks the codes up in the set
 * selected at that moment, so SetCharset belongs before the first SetCell.
 */
#include "engine/C64petsciiimage.h"

namespace glyphmill {

// glyphs_ points into the sets that rom_ shares, so rom_ has to be initialised, and thus declared,
// before it.
C64PetsciiImage::C64PetsciiImage(const CharacterRom& rom)
    : rom_(rom), glyphs_(&rom_.Glyphs(CharacterSet::Upper)) {}

void C64PetsciiImage::Clear() {
  colours_.fill(ColourIndex(0));
  screenCodes_.fill(ScreenCode(0));
}

void C64PetsciiImage::SetBackground(ColourIndex colour) {
  background_ = colour;
}

void C64PetsciiImage::SetCharset(CharacterSet set) {
  glyphs_ = &rom_.Glyphs(set);
}

void C64PetsciiImage::SetCell(ColourIndex colour, const CellBitmap& bitmap, int index) {
  colours_[static_cast<std::size_t>(index)] = colour;
  screenCodes_[static_cast<std::size_t>(index)] = glyphs_->FindCharacter(bitmap);
}

void C64PetsciiImage::PutCell(ColourIndex colour, ScreenCode code, int index) {
  colours_[static_cast<std::size_t>(index)] = colour;
  screenCodes_[static_cast<std::size_t>(index)] = code;
}

void C64PetsciiImage::Render(Picture& target, const Palette& palette) const {
  const Pixel background = SwapRedBlue(palette[background_]);
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      const int index = row * kScreenColumns + column;
      const Pixel foreground = SwapRedBlue(palette[Colour(index)]);
      const CellBitmap& glyph = Glyph(Code(index));
      for (int k = 0; k < 8; ++k) {
        for (int l = 0; l < 8; ++l) {
          // Bit 7 is the leftmost pixel: l = 0 shifts by 7, l = 7 by 0.
          const bool set = (glyph[static_cast<std::size_t>(k)] >> (7 - l)) & 1;
          target.Set(8 * column + l, 8 * row + k, set ? foreground : background);
        }
      }
    }
  }
}

}  // namespace glyphmill

/*
 * Draws one 10 x 10 picture from a ROM glyph; the pixmap and the icon's sizes are enlargements of
 * it.
 */
#include "app/ProgramIcon.h"

#include "engine/C64petsciiimage.h"
#include "engine/Presets.h"

namespace glyphmill {

QImage ProgramImage(const CharacterRom& rom, int size) {
  const C64PetsciiImage screen(rom);
  const CellBitmap letter = screen.Glyph(7);  // "G" in the upper set
  const auto colour = [](int n) {
    const TColor c = kVicePreset[n];
    return QColor(Channel(c, 1), Channel(c, 2), Channel(c, 3));
  };
  QImage image(10, 10, QImage::Format_RGB32);
  image.fill(colour(14));  // light blue border
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // Bit 7 is the leftmost pixel: x = 0 shifts by 7, x = 7 by 0.
      const bool set = (letter[y] >> (7 - x)) & 1;
      // The offset of 1 leaves rows and columns 0 and 9 as border.
      image.setPixelColor(x + 1, y + 1, set ? colour(14) : colour(6));
    }
  }
  // Repeats pixels; smoothing would blend the two colours at their edges.
  return image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

QPixmap ProgramPixmap(const CharacterRom& rom, int size) {
  return QPixmap::fromImage(ProgramImage(rom, size));
}

QIcon ProgramIcon(const CharacterRom& rom) {
  QIcon icon;
  for (const int size : {16, 32, 64, 128}) {
    icon.addPixmap(ProgramPixmap(rom, size));
  }
  return icon;
}

}  // namespace glyphmill

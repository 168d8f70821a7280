#pragma once
// The program's icon: the C64's own "G" from the character ROM, light blue on
// blue like the machine's start-up screen.

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include "engine/CharacterRom.h"

namespace glyphmill {

// The 10 x 10 picture enlarged to size x size, every pixel a sharp square.
QImage ProgramImage(const CharacterRom& rom, int size);
QPixmap ProgramPixmap(const CharacterRom& rom, int size);
QIcon ProgramIcon(const CharacterRom& rom);

}  // namespace glyphmill

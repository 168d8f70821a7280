#pragma once
// The program's icon: the C64's own "G" from the character ROM, light blue on
// blue like the machine's start-up screen.

#include <QIcon>
#include <QPixmap>

namespace glyphmill {

QPixmap ProgramPixmap(int size);
QIcon ProgramIcon();

}  // namespace glyphmill

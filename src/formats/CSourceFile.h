#pragma once
// The C source of the screen for a PETSCII editor: "unsigned char img[]={",
// the background twice, 25 lines of 40 screen codes and 25 lines of 40
// colours, then "};" -- 2002 numbers, CR LF line ends, none after the last.
// It carries no character set: only screens of the upper set are exported.

#include <string>

#include "engine/C64petsciiimage.h"

namespace glyphmill {

std::string EncodeCSource(const C64PetsciiImage& screen);

}  // namespace glyphmill

#pragma once
// The SEQ file: a stream of PETSCII that draws the screen when a C64 prints
// it (from BASIC, a BBS or a SEQ viewer): clear screen, the character set,
// then every cell with its colour code and reverse on or off as needed.
// The last cell is drawn without scrolling the screen: it is printed one
// column early, the cursor goes back over it and INST pushes it into the
// last column, and the cell before it is printed in the gap.

#include <cstdint>
#include <vector>

#include "engine/C64petsciiimage.h"

namespace glyphmill {

std::vector<std::uint8_t> BuildSeq(const C64PetsciiImage& screen);

// The PETSCII code that prints a screen code 0-127.
std::uint8_t PetsciiForScreenCode(int code);

}  // namespace glyphmill

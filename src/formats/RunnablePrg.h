#pragma once
// The runnable PRG: a C64 program that shows the screen when RUN and goes
// back to the text screen at a key. It loads at $0801 with the line
// 10 SYS 2061; the display routine (src/formats/c64/show-screen.a,
// assembled at build time) is followed by the border, the background, the
// $D018 value, the 1000 screen codes and the 1000 colours.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/C64petsciiimage.h"

namespace glyphmill {

// The assembled program with an empty screen, load address first.
std::span<const std::uint8_t> ShowScreenProgram();

std::vector<std::uint8_t> BuildRunnablePrg(const C64PetsciiImage& screen, int border);

}  // namespace glyphmill

#pragma once
// The C64 program file of the screen's data: 2026 bytes that load at $3C00,
// the Color RAM, the background ($D021) and the $D018 value of the
// character set, 22 zeros, then the Video RAM (the screen codes) at $4000.

#include <array>
#include <cstdint>

#include "engine/C64petsciiimage.h"

namespace glyphmill {

inline constexpr std::size_t kPrgSize = 2026;

std::array<std::uint8_t, kPrgSize> EncodePrg(const C64PetsciiImage& screen);

}  // namespace glyphmill

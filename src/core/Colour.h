#pragma once
// Colours as the palette holds them and as pictures hold them, and the C64's
// 16-entry palette with the names of its colours.

#include <array>
#include <cstdint>
#include <string_view>

namespace glyphmill {

// A palette colour laid out 0x00BBGGRR: red in bits 0-7, blue in bits 16-23.
using TColor = std::uint32_t;

// A picture pixel laid out 0x00RRGGBB: blue in bits 0-7, red in bits 16-23.
using Pixel = std::uint32_t;

inline constexpr int kColourCount = 16;

// Position = C64 colour number 0-15.
using Palette = std::array<TColor, kColourCount>;

// Exchanges bits 0-7 with bits 16-23; converts between TColor and Pixel.
constexpr std::uint32_t SwapRedBlue(std::uint32_t value) {
  return (value & 0xFF00FF00u) | ((value & 0xFFu) << 16) | ((value >> 16) & 0xFFu);
}

// Channel 1 is red, 2 green, 3 blue, as the palette grid and file count them.
constexpr int Channel(TColor colour, int channel) {
  return static_cast<int>((colour >> (8 * (channel - 1))) & 0xFFu);
}

constexpr TColor MakeColor(int red, int green, int blue) {
  return static_cast<TColor>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}

inline constexpr std::array<std::string_view, kColourCount> kColourNames = {
    "Black",  "White", "Red",   "Cyan",   "Purple", "Green",   "Blue",   "Yellow",
    "Orange", "Brown", "L.red", "D.grey", "Grey",   "L.green", "L.blue", "L.grey"};

}  // namespace glyphmill

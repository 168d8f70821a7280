#pragma once
// Colours as the palette holds them and as pictures hold them, the C64 colour
// numbers, and the 16-entry palette with the names of its colours. The two
// layouts of a colour are distinct types, so that one cannot be handed over
// where the other is meant.

#include <array>
#include <compare>
#include <cstdint>
#include <ostream>
#include <string_view>

namespace glyphmill {

// A palette colour laid out 0x00BBGGRR: red in bits 0-7, green in bits 8-15,
// blue in bits 16-23. Compared in all 32 bits, as Convert counts colours.
struct TColor {
  std::uint32_t value = 0;

  constexpr TColor() = default;
  constexpr explicit TColor(std::uint32_t layout) : value(layout) {}
  friend constexpr auto operator<=>(TColor, TColor) = default;
};

// A picture pixel laid out 0x00RRGGBB: blue in bits 0-7, red in bits 16-23.
// Written as a number where pictures are drawn by hand.
struct Pixel {
  std::uint32_t value = 0;

  constexpr Pixel() = default;
  constexpr Pixel(std::uint32_t layout) : value(layout) {}  // NOLINT: pixels are numbers
  friend constexpr auto operator<=>(Pixel, Pixel) = default;
};

constexpr int Red(TColor colour) {
  return static_cast<int>(colour.value & 0xFFu);
}
constexpr int Green(TColor colour) {
  return static_cast<int>((colour.value >> 8) & 0xFFu);
}
constexpr int Blue(TColor colour) {
  return static_cast<int>((colour.value >> 16) & 0xFFu);
}
constexpr int Red(Pixel pixel) {
  return static_cast<int>((pixel.value >> 16) & 0xFFu);
}
constexpr int Green(Pixel pixel) {
  return static_cast<int>((pixel.value >> 8) & 0xFFu);
}
constexpr int Blue(Pixel pixel) {
  return static_cast<int>(pixel.value & 0xFFu);
}

constexpr TColor MakeColor(int red, int green, int blue) {
  return TColor(
      static_cast<std::uint32_t>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16)));
}
constexpr Pixel MakePixel(int red, int green, int blue) {
  return Pixel(
      static_cast<std::uint32_t>(((red & 0xFF) << 16) | ((green & 0xFF) << 8) | (blue & 0xFF)));
}

// Exchanges bits 0-7 with bits 16-23 and keeps bits 8-15 and 24-31: the
// same colour in the other layout.
constexpr std::uint32_t SwapRedBlue(std::uint32_t value) {
  return (value & 0xFF00FF00u) | ((value & 0xFFu) << 16) | ((value >> 16) & 0xFFu);
}
constexpr Pixel SwapRedBlue(TColor colour) {
  return Pixel(SwapRedBlue(colour.value));
}
constexpr TColor SwapRedBlue(Pixel pixel) {
  return TColor(SwapRedBlue(pixel.value));
}

// Channel 1 is red, 2 green, 3 blue: the columns of the palette grid and the
// bytes of the palette file count them so.
constexpr int Channel(TColor colour, int channel) {
  return static_cast<int>((colour.value >> (8 * (channel - 1))) & 0xFFu);
}

inline constexpr int kColourCount = 16;

// A C64 colour number 0-15, the position of a colour in a palette.
struct ColourIndex {
  std::uint8_t value = 0;

  constexpr ColourIndex() = default;
  constexpr explicit ColourIndex(int number) : value(static_cast<std::uint8_t>(number)) {}
  constexpr operator int() const { return value; }  // NOLINT: it indexes palettes and counts
};

// Position = C64 colour number 0-15.
using Palette = std::array<TColor, kColourCount>;

inline constexpr std::array<std::string_view, kColourCount> kColourNames = {
    "Black",  "White", "Red",   "Cyan",   "Purple", "Green",   "Blue",   "Yellow",
    "Orange", "Brown", "L.red", "D.grey", "Grey",   "L.green", "L.blue", "L.grey"};

// Failures print colours as their numbers.
inline std::ostream& operator<<(std::ostream& out, TColor colour) {
  return out << "TColor 0x" << std::hex << colour.value << std::dec;
}
inline std::ostream& operator<<(std::ostream& out, Pixel pixel) {
  return out << "0x" << std::hex << pixel.value << std::dec;
}

}  // namespace glyphmill

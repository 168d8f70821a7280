#pragma once
// The colour spaces the best-match conversion and the smooth scaling work in:
// linear light for averaging, and Oklab, where distances follow how different
// two colours look.

#include <array>
#include <cstdint>

namespace glyphmill {

// sRGB component 0-255 to linear light 0-1.
double SrgbToLinear(int value);

// Linear light to the nearest sRGB component 0-255 (rounded in sRGB, so
// every component survives the round trip exactly); clamped to 0-255.
int LinearToSrgb(double linear);

struct Oklab {
  double L;
  double a;
  double b;
};

// Björn Ottosson's Oklab of a linear-light sRGB colour.
Oklab LinearToOklab(double red, double green, double blue);

// Oklab of a pixel 0x00RRGGBB.
Oklab PixelToOklab(std::uint32_t pixel);

}  // namespace glyphmill

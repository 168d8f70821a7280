#pragma once
// The colour spaces the best-match conversion and the smooth scaling work in:
// linear light for averaging, and Oklab, where distances follow how different
// two colours look.

#include <array>
#include <cstddef>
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

// Oklab of `count` pixels 0x00RRGGBB, each as PixelToOklab gives it to the
// last bit (its coordinates are single-precision values), four at a time
// where the machine can: a picture's 64,000 pixels in a fraction of the
// time.
void PixelsToOklab(const std::uint32_t* pixels, std::size_t count, float* L, float* a, float* b);

}  // namespace glyphmill

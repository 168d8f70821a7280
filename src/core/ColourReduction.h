#pragma once
// Process: reduces the input picture to the 16 palette colours, pixel by pixel
// in row order, optionally spreading each pixel's weighted error over later
// pixels, and counts the colours to preselect the background.

#include <array>
#include <cstdint>
#include <vector>

#include "core/Colour.h"
#include "core/Picture.h"

namespace glyphmill {

// Item indices of the Brightness and Dithering groups.
enum class Brightness { Reduced = 0, Normal = 1 };
// Floyd-Steinberg belongs to the best-match conversion; Process treats it
// as no diffusion.
enum class Dithering { StevensonArce = 0, None = 1, FloydSteinberg = 2 };

struct ChannelWeights {
  double red;
  double green;
  double blue;
};

// "Reduced" pairs red with 0.114 and blue with 0.299: the reverse of the
// luminance weights its hint shows, kept because it decides every match.
ChannelWeights WeightsFor(Brightness brightness);

// Three planes of signed values indexed (x, y). Values are never clamped:
// diffusion may push them below 0 or above 255 before they are matched.
struct ChannelPlanes {
  std::vector<std::int32_t> red = std::vector<std::int32_t>(kScreenPixels);
  std::vector<std::int32_t> green = std::vector<std::int32_t>(kScreenPixels);
  std::vector<std::int32_t> blue = std::vector<std::int32_t>(kScreenPixels);

  static std::size_t Index(int x, int y) {
    return static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x);
  }
};

ChannelPlanes SplitChannels(const Picture& input);

// The colour number at the smallest weighted distance. Each channel term is
// truncated toward zero on its own; the search starts at distance 765 and
// takes only strictly smaller distances, so ties go to the lower number and
// a pixel 765 or more away from every entry gets colour 0.
int FindNearestColour(const ChannelPlanes& planes, int x, int y, const Palette& palette,
                      const ChannelWeights& weights);

using ColourCounts = std::array<std::int32_t, kColourCount>;

// The lowest colour number among the most frequent colours.
int ChooseBackground(const ColourCounts& counts);

struct ProcessResult {
  Picture work;
  ColourCounts counts{};
  int background = 0;
};

ProcessResult Process(const Picture& input, const Palette& palette, Brightness brightness,
                      Dithering dithering);

}  // namespace glyphmill

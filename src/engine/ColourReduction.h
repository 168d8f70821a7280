#pragma once
// Process: reduces the input picture to the 16 palette colours, pixel by pixel
// in row order, optionally spreading each pixel's weighted error over later
// pixels, and counts the colours to preselect the background.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/ChannelPlanes.h"
#include "engine/Colour.h"
#include "engine/Picture.h"

namespace glyphmill {

// The channel weights of the Brightness group's two choices.
enum class Brightness { Reduced, Normal };
// The diffusion of Process (Stevenson-Arce) and of the best match
// (Floyd-Steinberg); Process treats Floyd-Steinberg as no diffusion.
enum class Dithering { None, StevensonArce, FloydSteinberg };

struct ChannelWeights {
  double red;
  double green;
  double blue;
};

// "Reduced" pairs red with 0.114 and blue with 0.299: the reverse of the
// luminance weights its hint shows, kept because it decides every match.
ChannelWeights WeightsFor(Brightness brightness);

ChannelPlanes SplitChannels(const Picture& input);

// The colour number at the smallest weighted distance. Each channel term is
// truncated toward zero on its own; the search starts at distance 765 and
// takes only strictly smaller distances, so ties go to the lower number and
// a pixel 765 or more away from every entry gets colour 0.
int FindNearestColour(const ChannelPlanes& planes, int x, int y, const Palette& palette,
                      const ChannelWeights& weights);

using ColourCounts = std::array<std::int32_t, kColourCount>;

// The lowest colour number among the most frequent colours.
ColourIndex ChooseBackground(const ColourCounts& counts);

struct ProcessResult {
  Picture work;
  ColourCounts counts{};
  ColourIndex background{};
};

ProcessResult Process(const Picture& input, const Palette& palette, Brightness brightness,
                      Dithering dithering);

}  // namespace glyphmill

#pragma once
// Colours that a picture file records in its own header but that QtGui's
// reader does not report: it decodes a GIF to ARGB32 without its colour
// table, so neither the transparent index's colour nor the background colour
// can be asked for, and it ignores a PNG's bKGD chunk.

#include <cstdint>
#include <optional>
#include <span>

namespace glyphmill {

// The fill colour the file asks for, as pixel form 0x00RRGGBB: for a palette
// picture with a transparent index, that index's colour; otherwise the
// background colour it records; nullopt when it records neither.
std::optional<std::uint32_t> RecordedFillColour(std::span<const std::uint8_t> file);

// True for a PNG without a colour profile (iCCP) or sRGB chunk whose gAMA is
// within 1% of 1/2.2 and whose cHRM (if any) holds the sRGB primaries and
// white point: ImageMagick and many other writers mark ordinary sRGB
// pictures so, and QtGui's reader would take them for a pure 2.2 gamma and
// shift exact colours by a step or three. Viewers treat them as sRGB.
bool PngMarksSrgbByGamma(std::span<const std::uint8_t> file);

}  // namespace glyphmill

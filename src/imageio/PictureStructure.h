#pragma once
// What a picture file's own structure says before anything is decoded: a
// JPEG, GIF, PNG or BMP whose data ends early, and a JPEG that would cost
// far more work than a picture of its size should. The image decoders read
// such files without complaint (a truncated JPEG comes out half grey), so
// the program looks at the bytes itself. Plain byte parsing, no Qt.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/Error.h"

namespace glyphmill {

struct StructureVerdict {
  // Why the file is refused (damaged or truncated, too large, unsupported
  // variant); none: it may be decoded.
  std::optional<Error> refusal = std::nullopt;
  // A file that decodes, but not as its maker meant (a progressive JPEG
  // whose encoder stopped before the last scans comes out blurred).
  std::string warning = {};

  bool Fine() const { return !refusal; }
};

inline constexpr const char* kBlurredJpegWarning =
    "progressive JPEG lacks its last scans; the picture is blurred";

// The most pixel-scans (pixels times progressive scans) a JPEG may ask for:
// a 100-megapixel photo in a dozen scans stays far below it, a file of ten
// thousand empty scans over 11000 x 11000 pixels far above.
inline constexpr double kMaxJpegPixelScans = 2e10;

// A GIF's logical screen, which the decoder paints whole, may be far larger
// than its first picture only up to this size.
inline constexpr std::uint64_t kGifScreenPixelsAlone = 16'000'000;

StructureVerdict CheckStructure(std::span<const std::uint8_t> bytes);

// The parts, for tests and the fuzz target.
StructureVerdict CheckJpeg(std::span<const std::uint8_t> bytes);
StructureVerdict CheckGif(std::span<const std::uint8_t> bytes);
StructureVerdict CheckPng(std::span<const std::uint8_t> bytes);
StructureVerdict CheckBmp(std::span<const std::uint8_t> bytes);
// TGA has no signature: callers check it when they take a file for a TGA.
StructureVerdict CheckTga(std::span<const std::uint8_t> bytes);

// A JPEG whose data stops early decodes with the rest grey; libjpeg only
// warns. Cut short and mended with an end marker, it passes the structure
// check, but not this: the error, when one of the decoder's messages says
// so.
std::optional<Error> JpegEndedEarly(const std::vector<std::string>& messages);

}  // namespace glyphmill

#pragma once
// PNG and JPEG pictures read by the program itself, with libpng and libjpeg
// called as QtGui's readers call them, so that the pictures are QtGui's to
// the last bit. What needs QtGui's colour management (an ICC profile, a
// gamma other than sRGB's) or its conversions of 16-bit samples is left to
// QtGui's readers, and so is every file one of these finds fault with: they
// say what is wrong in their own words.

#include <cstdint>
#include <optional>
#include <span>

#include "imageio/ImageDecoder.h"

namespace glyphmill {

// What one of them made of a picture: the picture, an error QtGui's reader
// would give too, or nothing, when QtGui's reader must read it.
using OwnReading = std::optional<Result<DecodedPicture>>;

OwnReading ReadPng(std::span<const std::uint8_t> file);
OwnReading ReadJpeg(std::span<const std::uint8_t> file, const DecodeOptions& options);

}  // namespace glyphmill

#pragma once
// Readers for the pictures QtGui's reader does not take: HEIC and AVIF
// photos (libheif), and the BMP and TGA variants it refuses (stb_image).
// Each takes the file's bytes and gives an ARGB32 QImage, or says why not.

#include <QByteArray>
#include <QImage>
#include <cstdint>
#include <span>
#include <string>

#include "base/Error.h"
#include "imageio/ImageDecoder.h"

namespace glyphmill {

struct HeifLibrary;

// The primary picture by the opened libheif, turned as its file says unless
// `autoOrient` is off, with the colour profile it carries.
Result<QImage> ReadHeif(const HeifLibrary& heif, const QByteArray& bytes, bool autoOrient,
                        int maxWidth, int maxHeight);

// True for a TGA file by its footer, or (without one) by a plausible header.
bool LooksLikeTga(std::span<const std::uint8_t> bytes);
// BMP (every header version, bit fields, alpha masks) and TGA (true colour,
// grey and colour-mapped, run-length or not, either origin); "not a
// picture" when the bytes are neither.
Result<QImage> ReadWithStb(const QByteArray& bytes, int maxWidth, int maxHeight);

}  // namespace glyphmill

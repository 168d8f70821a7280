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

namespace glyphmill {

// The most pixels any picture may have: 512 MB of 32-bit pixels.
inline constexpr std::int64_t kMaxPixels = std::int64_t{512} * 1024 * 1024 / 4;

// True when the bytes start like an HEIF file (HEIC, AVIF and their kin).
bool LooksLikeHeif(std::span<const std::uint8_t> bytes);
// The primary picture, turned as its file says unless `autoOrient` is off,
// converted to sRGB when it carries another colour profile.
Result<QImage> ReadHeif(const QByteArray& bytes, bool autoOrient, int maxWidth, int maxHeight);

// A BMP with the 56-byte info header that Photoshop writes (the 40-byte header
// and the red, green, blue and alpha masks) has the same start as the
// 108-byte V4 header, which the readers know; this pads it to that. Other
// files come back as they are.
QByteArray WidenBmpV3Header(const QByteArray& bytes);

// True for a TGA file by its footer, or (without one) by a plausible header.
bool LooksLikeTga(std::span<const std::uint8_t> bytes);
// BMP (every header version, bit fields, alpha masks) and TGA (true colour,
// grey and colour-mapped, run-length or not, either origin); "not a
// picture" when the bytes are neither.
Result<QImage> ReadWithStb(const QByteArray& bytes, int maxWidth, int maxHeight);

}  // namespace glyphmill

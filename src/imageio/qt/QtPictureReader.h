#pragma once
// The pictures QtGui's readers read: every format its image plugins know,
// the BMP and TGA variants they refuse (by stb_image), HEIF photos (by
// libheif), each converted to sRGB by the colour profile the file carries.

#include <QImage>
#include <QSize>
#include <cstdint>
#include <span>
#include <string>

#include "imageio/ImageDecoder.h"

namespace glyphmill {

struct HeifLibrary;

// A file whose structure was checked: the hinted format first, then the one
// its bytes announce, then any reader; then the variants QtGui refuses.
Result<DecodedPicture> ReadPictureWithQt(std::span<const std::uint8_t> bytes, FormatHint hint,
                                         const DecodeOptions& options, const std::string& name);

Result<DecodedPicture> ReadHeifWithQt(const HeifLibrary& heif, std::span<const std::uint8_t> bytes,
                                      bool autoOrient);

// A decoded image as the engine's source picture: in sRGB, 32-bit, with the
// fill colour the file records; `fullSize` is its size before any reduction.
Result<SourcePicture> SourceOfImage(QImage image, QSize fullSize,
                                    std::span<const std::uint8_t> file);

}  // namespace glyphmill

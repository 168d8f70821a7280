/*
 * Enlarges the converted picture into a Qt image and has Qt write it to memory as PNG. The format
 * entry ties this to the program: its encode passes the saved output and the chosen scale to
 * EncodePng, and pairs the result with a CannotWrite error for when no bytes come back. Its
 * looksWhole looks only at a file's two ends, not at the data between.
 */
#include "formats/PngFile.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <algorithm>
#include <string_view>

#include "formats/Signatures.h"
#include "formats/OutputFormat.h"

namespace glyphmill {

// Qt's PNG writer (libpng underneath) makes the files: adaptive row
// filters, and the picture's resolution in a pHYs chunk.
std::vector<std::uint8_t> EncodePng(const Picture& picture, int scale) {
  // A scale outside 1 to 8 moves to the nearer end, so 0 gives 1 and 20 gives 8; the divisions
  // below need at least 1.
  scale = std::clamp(scale, 1, kMaxPngScale);
  QImage image(kScreenWidth * scale, kScreenHeight * scale, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      // Whole-number division repeats pixels: at scale 4, x 0 to 3 read column 0 and x 4 reads
      // column 1.
      row[x] = 0xFF000000u | picture.At(x / scale, y / scale).value;
    }
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (!writer.write(image)) {
    return {};
  }
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

const OutputFormat& PngFormat() {
  static const OutputFormat format{
      .id = "png",
      .title = "PNG",
      .valueName = "FILE",
      .help = "the converted screen as PNG",
      .picture = true,
      .takesScale = true,
      .choices = {{.rank = 2, .description = "PNG picture", .extensions = {"png"}, .scale = 1},
                  {.rank = 3, .description = "PNG picture, 2x", .extensions = {"png"}, .scale = 2},
                  {.rank = 4, .description = "PNG picture, 4x", .extensions = {"png"}, .scale = 4}},
      .batchSuffix = [](const SaveSettings&) { return std::string(".png"); },
      .encode = [](const SavedScreen& saved, const SaveSettings& settings) -> Result<Bytes> {
        return MadeOr(EncodePng(saved.output, settings.scale),
                      Error(ErrorKind::CannotWrite, "the PNG could not be made"));
      },
      .looksWhole =
          [](std::span<const std::uint8_t> bytes) {
            // The length 12 is spelled out because the closing IEND chunk starts with zero bytes,
            // which would end a plain C string at once.
            return StartsWith(bytes, "\x89PNG\r\n\x1a\n") &&
                   EndsWith(bytes, std::string_view("\0\0\0\0IEND\xAE\x42\x60\x82", 12));
          },
  };
  return format;
}

}  // namespace glyphmill

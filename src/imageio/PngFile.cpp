/*
 * Draws the fixed-size screen picture as opaque pixels enlarged by a whole factor, encodes it as
 * PNG in memory, and saves it by handing the finished bytes to the atomic file writer, so encoding
 * is over before the target is touched.
 */
#include "imageio/PngFile.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <algorithm>

#include "core/SafeFile.h"

namespace glyphmill {

QByteArray EncodePng(const Picture& picture, int scale) {
  scale = std::clamp(scale, 1, kMaxPngScale);
  QImage image(kScreenWidth * scale, kScreenHeight * scale, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      // Integer division repeats each source pixel: at scale 3, columns 0 to 2 read source column
      // 0 and columns 3 to 5 read column 1.
      row[x] = 0xFF000000u | picture.At(x / scale, y / scale);
    }
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  writer.write(image);
  return bytes;
}

bool SavePng(const std::filesystem::path& target, const Picture& picture, int scale,
             std::string* reason) {
  const QByteArray bytes = EncodePng(picture, scale);
  // An empty array counts as failure.
  if (bytes.isEmpty()) {
    if (reason != nullptr) {
      *reason = "the PNG could not be made";
    }
    return false;
  }
  return WriteFileAtomically(target,
                             std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                       static_cast<std::size_t>(bytes.size())),
                             reason);
}

}  // namespace glyphmill

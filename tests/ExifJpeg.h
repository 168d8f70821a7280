#pragma once
// A small JPEG for the tests of orientation: 40 x 20 pixels, red in its
// stored top-left 6 x 6 corner and blue elsewhere, whose EXIF data gives the
// orientation as a SHORT (type 3), as phones write it, or as a LONG (4) or
// SLONG (9), as some cameras and editors do, in little-endian ("II") or
// big-endian ("MM") TIFF order.

#include <QBuffer>
#include <QImage>
#include <cstdint>
#include <vector>

namespace glyphmill::testing {

inline std::vector<std::uint8_t> TurnedJpeg(int orientation = 6, int type = 3,
                                            bool bigEndian = false) {
  using Bytes = std::vector<std::uint8_t>;
  QImage stored(40, 20, QImage::Format_RGB32);
  stored.fill(qRgb(0, 0, 255));
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x) {
      stored.setPixel(x, y, qRgb(255, 0, 0));
    }
  }
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  stored.save(&buffer, "JPEG", 95);
  const auto put = [bigEndian](Bytes& b, std::uint32_t v, int size) {
    for (int i = 0; i < size; ++i) {
      const int shift = bigEndian ? 8 * (size - 1 - i) : 8 * i;
      b.push_back(static_cast<std::uint8_t>(v >> shift));
    }
  };
  Bytes tiff = bigEndian ? Bytes{'M', 'M'} : Bytes{'I', 'I'};
  put(tiff, 42, 2);
  put(tiff, 8, 4);  // IFD0 right after the header
  put(tiff, 1, 2);  // one entry
  put(tiff, 0x0112, 2);
  put(tiff, static_cast<std::uint32_t>(type), 2);
  put(tiff, 1, 4);  // one value
  if (type == 3) {
    put(tiff, static_cast<std::uint32_t>(orientation), 2);
    put(tiff, 0, 2);
  } else {
    put(tiff, static_cast<std::uint32_t>(orientation), 4);
  }
  put(tiff, 0, 4);  // no further IFD
  Bytes segment = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
  segment.insert(segment.end(), tiff.begin(), tiff.end());
  segment[2] = static_cast<std::uint8_t>((segment.size() - 2) >> 8);
  segment[3] = static_cast<std::uint8_t>(segment.size() - 2);
  Bytes bytes(jpeg.begin(), jpeg.begin() + 2);  // the start marker
  bytes.insert(bytes.end(), segment.begin(), segment.end());
  bytes.insert(bytes.end(), jpeg.begin() + 2, jpeg.end());
  return bytes;
}

}  // namespace glyphmill::testing

#include "imageio/ImageDecoder.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <iterator>
#include <new>

#include "imageio/FileColours.h"

namespace glyphmill {
namespace {

// Colour tables and the chunks before the first image all sit near the start.
constexpr qint64 kHeaderBytes = 1 << 20;

QByteArray FormatName(FormatHint hint) {
  switch (hint) {
    case FormatHint::Bmp:
      return "bmp";
    case FormatHint::Jpeg:
      return "jpeg";
    case FormatHint::Gif:
      return "gif";
    case FormatHint::Any:
      break;
  }
  return {};
}

// One attempt with one reader: the named format only, or (with an empty name)
// whatever the content turns out to be.
QImage ReadAs(const QString& path, const QByteArray& format) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return {};
  }
  QImageReader reader(&file, format);
  reader.setDecideFormatFromContent(format.isEmpty());
  reader.setAllocationLimit(kDecodeAllocationLimitMb);
  const QSize size = reader.size();
  if (size.isValid() && (size.width() > kMaxPictureWidth || size.height() > kMaxPictureHeight)) {
    return {};
  }
  QImage image;
  if (!reader.read(&image)) {
    return {};
  }
  return image;
}

std::uint32_t FillColourOf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return 0;
  }
  return RecordedFillColour(file.read(kHeaderBytes)).value_or(0);  // black when none
}

}  // namespace

std::optional<SourcePicture> DecodePicture(const QString& path, FormatHint hint) {
  try {
    QImage image;
    const QByteArray hinted = FormatName(hint);
    if (!hinted.isEmpty()) {
      image = ReadAs(path, hinted);
    }
    if (image.isNull()) {
      image = ReadAs(path, {});
    }
    if (image.isNull() || image.width() > kMaxPictureWidth || image.height() > kMaxPictureHeight) {
      return std::nullopt;
    }
    // JPEGs arrive as RGB32 and many others as ARGB32: those are copied
    // straight over; anything else is converted first.
    const bool opaque = image.format() == QImage::Format_RGB32;
    if (!opaque && image.format() != QImage::Format_ARGB32) {
      image = image.convertToFormat(QImage::Format_ARGB32);
      if (image.isNull()) {
        return std::nullopt;
      }
    }
    SourcePicture picture;
    picture.width = image.width();
    picture.height = image.height();
    picture.argb.reserve(static_cast<std::size_t>(picture.width) * picture.height);
    for (int y = 0; y < picture.height; ++y) {
      const auto* line = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
      if (opaque) {
        std::transform(line, line + picture.width, std::back_inserter(picture.argb),
                       [](std::uint32_t pixel) { return pixel | 0xFF000000u; });
      } else {
        picture.argb.insert(picture.argb.end(), line, line + picture.width);
      }
    }
    picture.transparentColour = FillColourOf(path);
    return picture;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

QStringList ReadableFormats() {
  QStringList formats;
  for (const QByteArray& format : QImageReader::supportedImageFormats()) {
    formats << QString::fromLatin1(format);
  }
  return formats;
}

}  // namespace glyphmill

#include "imageio/ImageDecoder.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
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
    // RGB32 (what JPEGs give) is ARGB32 with every alpha 0xFF, so both are
    // used where they lie; anything else is converted first.
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32) {
      image = image.convertToFormat(QImage::Format_ARGB32);
      if (image.isNull()) {
        return std::nullopt;
      }
    }
    auto owner = std::make_shared<const QImage>(std::move(image));
    SourcePicture picture;
    picture.width = owner->width();
    picture.height = owner->height();
    picture.pixels = reinterpret_cast<const std::uint32_t*>(owner->constBits());
    picture.stride = owner->bytesPerLine() / 4;
    picture.owner = owner;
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

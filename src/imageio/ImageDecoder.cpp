#include "imageio/ImageDecoder.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <cmath>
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

struct Decoded {
  QImage image;
  QSize fullSize;
};

// One attempt with one reader: the named format only, or (with an empty name)
// whatever the content turns out to be.
Decoded ReadAs(const QString& path, const QByteArray& format, std::optional<QSize> atLeast) {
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
  if (atLeast && size.isValid() && reader.format() == "jpeg") {
    if (const auto reduced = ReducedJpegSize(size, *atLeast)) {
      reader.setScaledSize(*reduced);
    }
  }
  QImage image;
  if (!reader.read(&image)) {
    return {};
  }
  return {image, size.isValid() ? size : image.size()};
}

std::uint32_t FillColourOf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return 0;
  }
  return RecordedFillColour(file.read(kHeaderBytes)).value_or(0);  // black when none
}

}  // namespace

std::optional<QSize> ReducedJpegSize(QSize full, QSize target) {
  if (full.width() < 2 * target.width() || full.height() < 2 * target.height() ||
      target.isEmpty()) {
    return std::nullopt;
  }
  // The DCT averages the stored (gamma) values, which darkens fine detail;
  // keeping two decoded pixels per target pixel each way leaves the last
  // and largest part of the averaging to the linear-light average.
  target *= 2;
  // libjpeg scales by M/8; Qt picks M = ceil(8 / f) with f the smaller of
  // the two shrink factors of the size asked for. Ask for a size that Qt
  // maps back onto the same M, so nothing is resampled after the DCT.
  for (int m = 1; m < 8; ++m) {
    const QSize out((full.width() * m + 7) / 8, (full.height() * m + 7) / 8);
    if (out.width() < target.width() || out.height() < target.height()) {
      continue;
    }
    const double f =
        std::min(double(full.width()) / out.width(), double(full.height()) / out.height());
    if (static_cast<int>(std::ceil(8 / f)) == m) {
      return out;
    }
  }
  return std::nullopt;
}

std::optional<SourcePicture> DecodePicture(const QString& path, FormatHint hint,
                                           std::optional<QSize> atLeast) {
  try {
    Decoded decoded;
    const QByteArray hinted = FormatName(hint);
    if (!hinted.isEmpty()) {
      decoded = ReadAs(path, hinted, atLeast);
    }
    if (decoded.image.isNull()) {
      decoded = ReadAs(path, {}, atLeast);
    }
    QImage& image = decoded.image;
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
    picture.originalWidth = decoded.fullSize.width();
    picture.originalHeight = decoded.fullSize.height();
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

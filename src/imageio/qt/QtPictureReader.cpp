#include "imageio/qt/QtPictureReader.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImage>
#include <QImageReader>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "imageio/ExifOrientation.h"
#include "imageio/FileColours.h"
#include "imageio/PictureStructure.h"
#include "imageio/qt/ImagePlugins.h"
#include "imageio/qt/LargeImage.h"
#include "imageio/qt/ReaderMessages.h"
#include "imageio/qt/ReadersBeyondQt.h"

namespace glyphmill {
namespace {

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

PictureSize SizeOf(QSize size) {
  return {size.width(), size.height()};
}

// The EXIF orientations as QtGui names the turns: mirror (left-right) and
// flip (top-bottom) first, then a quarter turn clockwise.
QImageIOHandler::Transformations TransformationOf(std::optional<int> orientation) {
  switch (orientation.value_or(1)) {
    case 2:
      return QImageIOHandler::TransformationMirror;
    case 3:
      return QImageIOHandler::TransformationRotate180;
    case 4:
      return QImageIOHandler::TransformationFlip;
    case 5:
      return QImageIOHandler::TransformationFlipAndRotate90;
    case 6:
      return QImageIOHandler::TransformationRotate90;
    case 7:
      return QImageIOHandler::TransformationMirrorAndRotate90;
    case 8:
      return QImageIOHandler::TransformationRotate270;
    default:
      return QImageIOHandler::TransformationNone;
  }
}

QImage Transformed(QImage image, QImageIOHandler::Transformations turn) {
  image = std::move(image).mirrored(turn & QImageIOHandler::TransformationMirror,
                                    turn & QImageIOHandler::TransformationFlip);
  if (turn & QImageIOHandler::TransformationRotate90) {
    image = image.transformed(QTransform().rotate(90));
  }
  return image;
}

// Whether the memory a picture needs can be had now (a failed read of a
// large picture is most often memory that ran out).
bool MemoryFor(std::int64_t bytes) {
  const std::unique_ptr<char[]> probe(new (std::nothrow) char[static_cast<std::size_t>(bytes)]);
  return probe != nullptr;
}

struct Attempt {
  QImage image;
  QSize fullSize;  // as shown, after turning
};

// One attempt with QtGui's reader: the named format only, or (with an empty
// name) whatever the content turns out to be.
Result<Attempt> ReadWithQt(const QByteArray& bytes, const QByteArray& format,
                           const DecodeOptions& options) {
  if (NeedsImagePlugin(format)) {
    NeedImagePlugins();
  }
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  reader.setDecideFormatFromContent(format.isEmpty());
  // A named format goes to its own handler only; asking every image plugin
  // whether it reads that format would load them all.
  reader.setAutoDetectImageFormat(format.isEmpty());
  reader.setAllocationLimit(kDecodeAllocationLimitMb);
  reader.setAutoTransform(options.autoOrient);
  const QSize stored = reader.size();
  if (stored.isValid() && TooLarge(SizeOf(stored))) {
    return TooLargeError(SizeText(SizeOf(stored)));
  }
  // The turn the file asks for: QtGui's reader applies what it finds itself;
  // an orientation it does not read (a LONG or SLONG EXIF tag) is applied
  // here after reading.
  QImageIOHandler::Transformations turn = QImageIOHandler::TransformationNone;
  QImageIOHandler::Transformations ownTurn = QImageIOHandler::TransformationNone;
  if (options.autoOrient) {
    turn = reader.transformation();
    if (turn == QImageIOHandler::TransformationNone && reader.format() == "jpeg") {
      ownTurn = TransformationOf(
          JpegExifOrientation({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                               static_cast<std::size_t>(bytes.size())}));
      turn = ownTurn;
    }
  }
  const bool turned = turn & QImageIOHandler::TransformationRotate90;
  if (options.atLeast && stored.isValid() && reader.format() == "jpeg") {
    // The reduction is asked for in the file's own orientation.
    const PictureSize target = turned ? options.atLeast->Transposed() : *options.atLeast;
    if (const auto reduced = ReducedJpegSize(SizeOf(stored), target)) {
      reader.setScaledSize(QSize(reduced->width, reduced->height));
    }
  }
  QImage image;
  // What the decoded picture will take: a reader refuses more than its
  // limit, and memory may run out before; both are a picture too large,
  // whatever the reader calls it.
  const QSize decoded = reader.scaledSize().isValid() ? reader.scaledSize() : stored;
  const std::int64_t needed =
      decoded.isValid()
          ? std::int64_t{decoded.width()} * decoded.height() *
                std::max(4, QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel() / 8)
          : 0;
  if (needed > std::int64_t{kDecodeAllocationLimitMb} << 20) {
    return TooLargeError(SizeText(SizeOf(decoded)) + " need " + std::to_string(needed >> 20) +
                         " MB");
  }
  if (reader.format() == "jpeg" && stored.isValid()) {
    // The JPEG reader fills a picture of the right size and format in place
    // (grey for a grey JPEG, else RGB32).
    const QImage::Format format = reader.imageFormat() == QImage::Format_Grayscale8
                                      ? QImage::Format_Grayscale8
                                      : QImage::Format_RGB32;
    image = LargeImage(decoded, format);
    if (image.isNull()) {
      return TooLargeError("out of memory");
    }
  }
  if (!reader.read(&image)) {
    if (needed > (std::int64_t{16} << 20) && !MemoryFor(needed)) {
      return TooLargeError("out of memory");
    }
    switch (reader.error()) {
      case QImageReader::UnsupportedFormatError:
        return Error(ErrorKind::NotAPicture);
      case QImageReader::InvalidDataError:
        return Error(ErrorKind::DamagedOrTruncated, reader.errorString().toStdString());
      default:
        return Error(ErrorKind::UnsupportedVariant, reader.errorString().toStdString());
    }
  }
  if (ownTurn != QImageIOHandler::TransformationNone) {
    image = Transformed(std::move(image), ownTurn);
    if (image.isNull()) {
      return TooLargeError("out of memory");
    }
  }
  const QSize full = stored.isValid() ? (turned ? stored.transposed() : stored) : image.size();
  return Attempt{image, full};
}

// What the name or the bytes say the picture is, beyond QtGui's formats.
bool TgaByName(const std::string& name) {
  const auto dot = name.find_last_of('.');
  if (dot == std::string::npos) {
    return false;
  }
  std::string suffix = name.substr(dot + 1);
  for (char& c : suffix) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return suffix == "tga" || suffix == "tpic" || suffix == "icb" || suffix == "vda" ||
         suffix == "vst";
}

// The format the first bytes announce, for the formats read most: naming it
// lets QtGui's reader go straight to its handler instead of loading and
// asking every image plugin in turn.
QByteArray FormatByContent(const QByteArray& bytes) {
  if (bytes.startsWith("\x89PNG\r\n\x1a\n")) {
    return "png";
  }
  if (bytes.startsWith("\xff\xd8\xff")) {
    return "jpeg";
  }
  if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")) {
    return "gif";
  }
  if (bytes.startsWith("BM")) {
    return "bmp";
  }
  return {};
}

// The picture from QtGui's readers, each format tried in turn: the one the
// open dialog's filter named, the one the bytes announce, whatever any
// reader makes of them. A picture too large for one is too large for all.
Result<Attempt> ReadWithQtReaders(const QByteArray& bytes, FormatHint hint,
                                  const DecodeOptions& options) {
  const QByteArray hinted = FormatName(hint);
  const QByteArray announced = FormatByContent(bytes);
  Result<Attempt> attempt = Error(ErrorKind::NotAPicture);
  const auto tryAgain = [&attempt] {
    return !attempt && attempt.Failure().Kind() != ErrorKind::TooLarge;
  };
  if (!hinted.isEmpty()) {
    attempt = ReadWithQt(bytes, hinted, options);
  }
  if (tryAgain() && !announced.isEmpty() && announced != hinted) {
    attempt = ReadWithQt(bytes, announced, options);
  }
  if (tryAgain()) {
    attempt = ReadWithQt(bytes, {}, options);
  }
  return attempt;
}

// The BMP and TGA variants QtGui's reader refuses. A TGA's pixel data must be
// all there: a bare header must not become a huge picture.
Result<Attempt> ReadOtherVariants(const QByteArray& bytes, const std::string& name,
                                  Result<Attempt> qtAttempt) {
  const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                           static_cast<std::size_t>(bytes.size()));
  const bool bmp = bytes.startsWith("BM");
  // stb_image tries every kind it knows before TGA, which has no signature:
  // a file signed as another kind (a JPEG named .tga) would reach its JPEG
  // or PNG decoder, whose checks end the program on damaged data.
  const bool signedOtherwise = bytes.startsWith("\xFF\xD8") || bytes.startsWith("\x89PNG") ||
                               bytes.startsWith("GIF8") || bytes.startsWith("8BPS") ||
                               bytes.startsWith("#?R") || bytes.startsWith("\x53\x80\xF6\x34") ||
                               bytes.startsWith("P5") || bytes.startsWith("P6");
  const bool tga = !bmp && !signedOtherwise && (TgaByName(name) || LooksLikeTga(data));
  if (!bmp && !tga) {
    return qtAttempt;
  }
  if (tga) {
    if (const StructureVerdict tgaData = CheckTga(data); !tgaData.Fine()) {
      return *tgaData.refusal;
    }
  }
  const Result<QImage> other = ReadWithStb(bytes, kMaxPictureWidth, kMaxPictureHeight);
  if (other) {
    return Attempt{*other, other->size()};
  }
  // stb's reason counts when the file is surely one of its kind.
  if (other.Failure().Kind() != ErrorKind::NotAPicture && (bmp || TgaByName(name))) {
    return other.Failure();
  }
  return qtAttempt;
}

QByteArray Unowned(std::span<const std::uint8_t> bytes) {
  return QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                 static_cast<qsizetype>(bytes.size()));
}

}  // namespace

Result<SourcePicture> SourceOfImage(QImage image, QSize fullSize,
                                    std::span<const std::uint8_t> file) {
  if (TooLarge(SizeOf(image.size()))) {
    return TooLargeError(SizeText(SizeOf(image.size())));
  }
  // Colours as the file means them: a picture with another colour profile
  // (Display P3, Adobe RGB, ...) is converted to the sRGB the palette is in.
  // A PNG marked with the gamma and primaries of sRGB is sRGB, whatever
  // curve the reader made of it.
  if (PngMarksSrgbByGamma(file)) {
    image.setColorSpace(QColorSpace(QColorSpace::SRgb));
  }
  if (image.colorSpace().isValid() && image.colorSpace() != QColorSpace(QColorSpace::SRgb)) {
    image.convertToColorSpace(QColorSpace::SRgb);
  }
  // RGB32 (what JPEGs give) is ARGB32 with every alpha 0xFF, so both are
  // used where they lie; anything else is converted first.
  if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32) {
    image = image.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) {
      return TooLargeError("out of memory");
    }
  }
  auto owner = std::make_shared<const QImage>(std::move(image));
  SourcePicture picture;
  picture.width = owner->width();
  picture.height = owner->height();
  picture.pixels = reinterpret_cast<const std::uint32_t*>(owner->constBits());
  picture.stride = owner->bytesPerLine() / 4;
  picture.owner = owner;
  picture.originalWidth = fullSize.width();
  picture.originalHeight = fullSize.height();
  picture.transparentColour = RecordedFillColour(file).value_or(0);  // black when none
  return picture;
}

Result<DecodedPicture> ReadPictureWithQt(std::span<const std::uint8_t> data, FormatHint hint,
                                         const DecodeOptions& options, const std::string& name) {
  try {
    const QByteArray bytes = Unowned(data);
    // What the readers say goes into the result, not raw to standard error.
    const auto startsAs = [&bytes](const char(&signature)[5]) {
      return bytes.startsWith(QByteArrayView(signature, 4));
    };
    ReaderMessages said(startsAs("II*\0") || startsAs("MM\0*") || startsAs("II+\0") ||
                        startsAs("MM\0+"));
    Result<Attempt> attempt = ReadWithQtReaders(bytes, hint, options);
    if (!attempt) {
      attempt = ReadOtherVariants(bytes, name, std::move(attempt));
    }
    if (!attempt && !said.tiffError.empty()) {
      attempt = Error(ErrorKind::DamagedOrTruncated, said.tiffError);
    }
    if (std::optional<Error> early = JpegEndedEarly(said.reader)) {
      return *early;
    }
    if (!attempt) {
      return attempt.Failure();
    }
    const Result<SourcePicture> picture =
        SourceOfImage(std::move(attempt->image), attempt->fullSize, data);
    if (!picture) {
      return picture.Failure();
    }
    return DecodedPicture{*picture, said.tiffWarnings};
  } catch (const std::bad_alloc&) {
    return TooLargeError("out of memory");
  }
}

Result<DecodedPicture> ReadHeifWithQt(const HeifLibrary& heif, std::span<const std::uint8_t> data,
                                      bool autoOrient) {
  try {
    const Result<QImage> image =
        ReadHeif(heif, Unowned(data), autoOrient, kMaxPictureWidth, kMaxPictureHeight);
    if (!image) {
      return image.Failure();
    }
    const Result<SourcePicture> picture = SourceOfImage(*image, image->size(), data);
    if (!picture) {
      return picture.Failure();
    }
    return DecodedPicture{*picture, {}};
  } catch (const std::bad_alloc&) {
    return TooLargeError("out of memory");
  }
}

}  // namespace glyphmill

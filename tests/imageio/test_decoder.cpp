// Decoding real files made by other tools, broken files, and our BMP read
// back by an independent decoder.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <cstring>
#include <memory>

#include "Decoded.h"
#include "engine/SmoothScaling.h"
#include "formats/BmpFile.h"
#include "imageio/FileColours.h"
#include "imageio/ImageDecoder.h"
#include "imageio/PictureStructure.h"

namespace glyphmill {
namespace {

QString DataFile(const QString& name) {
  return QDir(QStringLiteral(GLYPHMILL_TEST_DATA)).filePath(name);
}

// Each corner of the 40 x 25 fixture: red, green, blue, white quadrants.
struct Corner {
  int x, y;
  std::uint32_t rgb;
};
constexpr Corner kCorners[] = {
    {2, 2, 0xFF0000}, {37, 2, 0x00FF00}, {2, 22, 0x0000FF}, {37, 22, 0xFFFFFF}};

bool Near(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int shift = 0; shift <= 16; shift += 8) {
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) >
        tolerance) {
      return false;
    }
  }
  return true;
}

TEST(Decoder, ReadsEveryFormatTheReadmeClaims) {
  struct FormatCase {
    const char* file;
    FormatHint hint;
    int tolerance;           // JPEG is lossy
    std::uint32_t fill = 0;  // black unless the file records a background
  };
  for (const FormatCase& c :
       {FormatCase{"quadrants.bmp", FormatHint::Bmp, 0},
        FormatCase{"quadrants.jpg", FormatHint::Jpeg, 40},
        FormatCase{"quadrants.gif", FormatHint::Gif, 0, 0xFF0000},  // background index 0
        FormatCase{"quadrants.png", FormatHint::Any, 0, 0xFFFFFF},  // bKGD chunk
        FormatCase{"quadrants.tiff", FormatHint::Any, 0},
        FormatCase{"quadrants.webp", FormatHint::Any, 0},
        FormatCase{"quadrants.ico", FormatHint::Any, 0},
        // the hinted format fails, the content decides
        FormatCase{"jpeg-named.bmp", FormatHint::Bmp, 40},
        FormatCase{"quadrants.png", FormatHint::Bmp, 0, 0xFFFFFF},
        FormatCase{"quadrants.gif", FormatHint::Jpeg, 0, 0xFF0000}}) {
    SCOPED_TRACE(c.file);
    const auto picture = testing::DecodeNamed(DataFile(c.file), c.hint);
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->width, 40);
    EXPECT_EQ(picture->height, 25);
    for (const Corner& corner : kCorners) {
      const std::uint32_t pixel = picture->At(corner.x, corner.y);
      EXPECT_EQ(pixel >> 24, 0xFFu);
      EXPECT_TRUE(Near(pixel & 0xFFFFFF, corner.rgb, c.tolerance))
          << std::hex << pixel << " at " << std::dec << corner.x << "," << corner.y;
    }
    EXPECT_EQ(picture->transparentColour, c.fill);
  }
}

TEST(Decoder, FillColourComesFromTheFile) {
  const auto transparent = testing::DecodeNamed(DataFile("transparent.gif"), FormatHint::Gif);
  ASSERT_TRUE(transparent.has_value());
  EXPECT_EQ(transparent->transparentColour, 0xFF00FFu);  // the transparent index's colour
  EXPECT_EQ(transparent->At(0, 0) >> 24, 0u);            // and its pixels are transparent

  const auto background = testing::DecodeNamed(DataFile("background.gif"), FormatHint::Gif);
  ASSERT_TRUE(background.has_value());
  EXPECT_EQ(background->transparentColour, 0x0A141Eu);  // the recorded background colour

  // Keep aspect ratio leaves bands of the fill colour above and below.
  const Picture preview = Redraw(&*transparent, FitMode::KeepAspect, {});
  EXPECT_EQ(preview.At(100, 10), 0xFF00FFu);
  EXPECT_EQ(preview.At(0, 10), 0u);
  EXPECT_EQ(preview.At(100, 0), 0u);
  EXPECT_EQ(preview.At(160, 100), 0x00FF00u);
}

// A PNG header followed by a bKGD chunk; the reader checks no CRC.
QByteArray PngWithBackground(int bitDepth, int colourType, QByteArray background) {
  QByteArray file("\x89PNG\r\n\x1a\n", 8);
  const auto chunk = [&file](const char* type, const QByteArray& data) {
    const auto length = static_cast<std::uint32_t>(data.size());
    for (int shift = 24; shift >= 0; shift -= 8) {
      file.append(static_cast<char>((length >> shift) & 0xFF));
    }
    file.append(type, 4);
    file.append(data);
    file.append(4, '\0');
  };
  QByteArray header(13, '\0');
  header[3] = 1;  // width 1
  header[7] = 1;  // height 1
  header[8] = static_cast<char>(bitDepth);
  header[9] = static_cast<char>(colourType);
  chunk("IHDR", header);
  chunk("bKGD", background);
  return file;
}

TEST(FileColours, PngBackgroundsOfEveryDepthAndHostileDepths) {
  struct Case {
    const char* name;
    int depth;
    int type;
    QByteArray background;
    std::optional<std::uint32_t> expected;
  };
  const Case cases[] = {
      {"Grey8", 8, 0, QByteArray("\x00\x80", 2), 0x808080u},
      {"Grey1White", 1, 0, QByteArray("\x00\x01", 2), 0xFFFFFFu},
      {"Grey2SampleWiderThanItsDepth", 2, 0, QByteArray("\x00\xFF", 2), 0xFFFFFFu},
      {"Grey16HighByte", 16, 0, QByteArray("\x12\x34", 2), 0x121212u},
      {"Rgb8", 8, 2, QByteArray("\x00\x11\x00\x22\x00\x33", 6), 0x112233u},
      {"DepthZeroWouldDivideByZero", 0, 0, QByteArray("\x00\x01", 2), std::nullopt},
      {"Depth32WouldShiftOutOfRange", 32, 0, QByteArray("\x00\x01", 2), std::nullopt},
      {"Depth255", 255, 4, QByteArray("\x00\x01", 2), std::nullopt},
      {"Depth3IsNoPngDepth", 3, 0, QByteArray("\x00\x01", 2), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray file = PngWithBackground(c.depth, c.type, c.background);
    EXPECT_EQ(RecordedFillColour({reinterpret_cast<const std::uint8_t*>(file.constData()),
                                  static_cast<std::size_t>(file.size())}),
              c.expected);
  }
}

// Files named after what once could break a loader: each is refused, nothing
// crashes or hangs (the sanitizer build runs this too), and the structure
// checks read nothing past a file's last byte (held in memory of exactly its
// size, as the sanitizers then see).
TEST(Decoder, BrokenFilesAreRefused) {
  const QDir bad(DataFile("bad"));
  const QStringList files = bad.entryList(QDir::Files);
  ASSERT_GE(files.size(), 8);
  for (const QString& name : files) {
    for (const FormatHint hint : {FormatHint::Bmp, FormatHint::Any}) {
      SCOPED_TRACE(name.toStdString());
      EXPECT_FALSE(testing::DecodeNamed(bad.filePath(name), hint).has_value());
    }
    QFile file(bad.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const auto exact = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(bytes.size()));
    std::memcpy(exact.get(), bytes.constData(), static_cast<std::size_t>(bytes.size()));
    static_cast<void>(CheckStructure({exact.get(), static_cast<std::size_t>(bytes.size())}));
  }
  EXPECT_FALSE(testing::DecodeNamed(DataFile("no-such-file.png"), FormatHint::Any).has_value());
  EXPECT_FALSE(testing::DecodeNamed(QString(), FormatHint::Any).has_value());
  EXPECT_FALSE(testing::DecodeNamed(DataFile("bad"), FormatHint::Any).has_value());  // a folder
}

TEST(Decoder, LargePhotoSizedPicturesLoad) {
  QImage large(8000, 6000, QImage::Format_RGB32);
  large.fill(QColor(10, 200, 30));
  const QString path = QDir::temp().filePath("glyphmill-large.jpg");
  ASSERT_TRUE(large.save(path, "JPEG", 50));
  large = QImage();
  const auto picture = testing::DecodeNamed(path, FormatHint::Any);
  QFile::remove(path);
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->width, 8000);
  EXPECT_EQ(picture->height, 6000);
  EXPECT_TRUE(Near(picture->At(4000, 3000), 0x0AC81E, 6));
}

TEST(Decoder, ReducedJpegSizesAreExactDctScalesNeverBelowTheTarget) {
  // Two decoded pixels per screen pixel each way at least, so the last
  // averaging happens in linear light; only the scales the decoder has
  // fast code for: 1/8, 1/4 and 1/2.
  const PictureSize screen{320, 200};
  EXPECT_EQ(ReducedJpegSize({3120, 4208}, screen), PictureSize(780, 1052));  // 1/4
  EXPECT_EQ(ReducedJpegSize({1920, 1080}, screen), PictureSize(960, 540));   // 1/2, not 3/8
  EXPECT_EQ(ReducedJpegSize({4032, 3024}, screen), PictureSize(1008, 756));
  EXPECT_EQ(ReducedJpegSize({5120, 3200}, screen), PictureSize(640, 400));  // 1/8
  EXPECT_EQ(ReducedJpegSize({1280, 800}, screen), PictureSize(640, 400));   // 1/2
  EXPECT_EQ(ReducedJpegSize({639, 400}, screen), std::nullopt);             // not twice as wide
  EXPECT_EQ(ReducedJpegSize({1000, 700}, screen), std::nullopt);            // only 6/8 would fit
  // Odd sizes where the decoder would pick another scale than asked for,
  // and resample afterwards: decoded at full size instead.
  EXPECT_EQ(ReducedJpegSize({1921, 1081}, screen), std::nullopt);
}

TEST(Decoder, AReducedJpegDecodeAveragesLikeTheFullOne) {
  // A photo-sized JPEG with gradients, shapes and grain.
  QImage photo(2560, 1600, QImage::Format_RGB32);
  std::uint32_t state = 12345;
  for (int y = 0; y < photo.height(); ++y) {
    for (int x = 0; x < photo.width(); ++x) {
      state = state * 1664525u + 1013904223u;
      const int grain = static_cast<int>(state >> 28) - 8;
      const bool disc = (x - 1300) * (x - 1300) + (y - 700) * (y - 700) < 400 * 400;
      const auto clamp = [](int v) { return std::clamp(v, 0, 255); };
      photo.setPixel(x, y,
                     qRgb(clamp((disc ? 220 : x / 12) + grain), clamp((disc ? 180 : y / 7) + grain),
                          clamp((disc ? 40 : 200 - x / 20) + grain)));
    }
  }
  const QString path = QDir::temp().filePath("glyphmill-dct.jpg");
  ASSERT_TRUE(photo.save(path, "JPEG", 90));
  const auto full = testing::DecodeNamed(path, FormatHint::Any);
  const auto reduced = testing::DecodeNamed(path, FormatHint::Any, PictureSize{320, 200});
  QFile::remove(path);
  ASSERT_TRUE(full && reduced);
  EXPECT_EQ(reduced->width, 640);  // the 2/8 DCT scale
  EXPECT_EQ(reduced->height, 400);
  EXPECT_EQ(reduced->originalWidth, 2560);
  EXPECT_EQ(reduced->originalHeight, 1600);
  for (const FitMode mode : {FitMode::Stretch, FitMode::KeepAspect}) {
    const Picture a = RedrawSmooth(&*full, mode, {});
    const Picture b = RedrawSmooth(&*reduced, mode, {});
    int largest = 0;
    double total = 0;
    for (int i = 0; i < kScreenPixels; ++i) {
      for (int shift = 0; shift <= 16; shift += 8) {
        const int d = std::abs(static_cast<int>((a.Pixels()[i].value >> shift) & 0xFF) -
                               static_cast<int>((b.Pixels()[i].value >> shift) & 0xFF));
        largest = std::max(largest, d);
        total += d;
      }
    }
    // The DCT's own averaging (of stored values, over 4 x 4 pixels) differs
    // a little from the exact area average in linear light at sharp edges.
    // Measured: 15 at most, 0.2 on average.
    EXPECT_LE(largest, 16);
    EXPECT_LE(total / (3.0 * kScreenPixels), 0.5);
  }
}

TEST(Decoder, PngTiffAndWebpAreAmongTheReadableFormats) {
  const std::vector<std::string> formats = ReadableFormats();
  for (const char* format : {"bmp", "jpeg", "gif", "png", "tiff", "webp", "ico"}) {
    EXPECT_NE(std::ranges::find(formats, format), formats.end()) << format;
  }
}

// Our BMP writer's file, read by QtGui's own BMP decoder.
TEST(BmpFile, IndependentDecoderSeesTheSamePixels) {
  Picture picture;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      picture.Set(
          x, y,
          static_cast<std::uint32_t>((x * 7 + y * 3) & 0xFF) << 16 | (y & 0xFF) << 8 | (x & 0xFF));
    }
  }
  const auto bytes = EncodeBmp(picture);
  QImage image;
  ASSERT_TRUE(image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "BMP"));
  ASSERT_EQ(image.size(), QSize(320, 200));
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      ASSERT_EQ(image.pixel(x, y) & 0xFFFFFF, picture.At(x, y)) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace glyphmill

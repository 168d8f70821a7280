// Damaged, truncated and hostile pictures are refused, quickly, and the
// refusal says why.

#include <gtest/gtest.h>

#include <unistd.h>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <chrono>
#include <fstream>

#include "Decoded.h"
#include "imageio/ImageDecoder.h"
#include "imageio/PictureStructure.h"

namespace glyphmill {
namespace {

QString DataFile(const QString& name) {
  return QDir(QStringLiteral(GLYPHMILL_TEST_DATA)).filePath(name);
}

QByteArray Photo(const char* format, bool progressive) {
  QImage image(320, 240, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      image.setPixel(x, y, qRgb((x * 7 + y) & 0xFF, (y * 3) & 0xFF, (x ^ y) & 0xFF));
    }
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setProgressiveScanWrite(progressive);
  EXPECT_TRUE(writer.write(image));
  return bytes;
}

QByteArray FileBytes(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll();
}

std::string ReasonFor(const QByteArray& bytes) {
  const testing::Decoded result = testing::DecodeBytes(bytes, FormatHint::Any, {});
  return result.picture ? "decoded" : result.reason;
}

TEST(DamagedPictures, CutFilesAreRefusedAsTruncated) {
  struct Case {
    const char* name;
    QByteArray whole;
    double kept;
  };
  const Case cases[] = {
      {"BaselineJpegAtHalf", Photo("jpeg", false), 0.5},
      {"ProgressiveJpegAtHalf", Photo("jpeg", true), 0.5},
      {"JpegWithoutItsEndMarker", Photo("jpeg", false), 0.9995},
      {"GifAtSixtyPercent", FileBytes(DataFile("noise.gif")), 0.6},
      {"PngAtNinetyPercent", Photo("png", false), 0.9},
      {"BmpAtHalf", Photo("bmp", false), 0.5},
  };
  // A TGA is taken by its name: its header alone must not make a picture.
  EXPECT_EQ(testing::DecodeBytes(QByteArray("\0\0\x0A\0\0\0\0\0\0\0\0\0\x04\x08\x02\x60\x18\0", 18),
                                 FormatHint::Any, {}, "header.tga")
                .reason.rfind("damaged or truncated", 0),
            0u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReasonFor(c.whole), "decoded");
    const QByteArray cut = c.whole.left(static_cast<qsizetype>(c.whole.size() * c.kept));
    EXPECT_EQ(ReasonFor(cut).rfind("damaged or truncated", 0), 0u) << ReasonFor(cut);
  }
}

// The positions of a JPEG's scan headers (SOS markers): inside the coded
// data a 0xFF byte is always followed by 0x00 or a restart marker.
std::vector<qsizetype> ScanStarts(const QByteArray& jpeg) {
  std::vector<qsizetype> starts;
  for (qsizetype i = 2; i + 1 < jpeg.size(); ++i) {
    if (static_cast<std::uint8_t>(jpeg[i]) == 0xFF &&
        static_cast<std::uint8_t>(jpeg[i + 1]) == 0xDA) {
      starts.push_back(i);
    }
  }
  return starts;
}

// A progressive JPEG whose encoder stopped before its last scans (every
// marker there up to the end marker) decodes blurred: it is converted, and
// the decoder says so. Whole files and baseline files say nothing.
TEST(DamagedPictures, AProgressiveJpegWithoutItsLastScansDecodesWithAWarning) {
  const QByteArray whole = Photo("jpeg", true);
  const std::vector<qsizetype> scans = ScanStarts(whole);
  ASSERT_GE(scans.size(), 6u);  // the DC scans, the AC bands and their refinements
  struct Case {
    const char* name;
    QByteArray bytes;
    bool blurred;
  };
  // Everything up to a scan, then the end marker (a table segment left
  // before the end marker is harmless).
  const auto withoutScansFrom = [&](std::size_t first) {
    return whole.left(scans[first]) + QByteArray("\xFF\xD9", 2);
  };
  const Case cases[] = {
      {"WholeProgressive", whole, false},
      {"Baseline", Photo("jpeg", false), false},
      {"WithoutTheLastScan", withoutScansFrom(scans.size() - 1), true},
      {"WithOnlyTheFirstScans", withoutScansFrom(2), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::Decoded result = testing::DecodeBytes(c.bytes, FormatHint::Any, {});
    ASSERT_TRUE(result.picture) << result.reason;
    EXPECT_EQ(result.warnings,
              c.blurred ? std::vector<std::string>{"progressive JPEG lacks its last scans; the "
                                                   "picture is blurred"}
                        : std::vector<std::string>{});
  }
}

// A progressive JPEG that declares 11000 x 11000 pixels and then ten
// thousand scans: every scan would cost a pass over 121 million pixels.
QByteArray ScanBomb() {
  QByteArray b("\xFF\xD8", 2);
  const auto segment = [&b](std::uint8_t marker, QByteArray data) {
    b.append('\xFF');
    b.append(static_cast<char>(marker));
    const int length = static_cast<int>(data.size()) + 2;
    b.append(static_cast<char>(length >> 8));
    b.append(static_cast<char>(length & 0xFF));
    b.append(data);
  };
  // Precision 8, 11000 rows, 11000 columns, one component 1x1 using table 0.
  segment(0xC2, QByteArray("\x08\x2A\xF8\x2A\xF8\x01\x01\x11\x00", 9));
  for (int scan = 0; scan < 10000; ++scan) {
    // One component, its tables, spectral 0..0, successive approximation 1/0.
    segment(0xDA, QByteArray("\x01\x01\x00\x00\x00\x10", 6));
  }
  b.append("\xFF\xD9", 2);
  return b;
}

TEST(DamagedPictures, ABombIsRefusedBeforeItIsDecodedAndWithinASecond) {
  const QByteArray bomb = ScanBomb();
  EXPECT_LT(bomb.size(), 150 * 1024);
  const auto start = std::chrono::steady_clock::now();
  const std::string reason = ReasonFor(bomb);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(reason.rfind("too large: ", 0), 0u) << reason;
  EXPECT_LT(took, std::chrono::seconds(1));
  // Ten ordinary scans over the same pixels stay within the bound, when the
  // file holds data enough for the picture it claims: at least a bit for
  // each of its 1375 x 1375 blocks (236,328 bytes). Without it, the header
  // is refused as truncated: it cannot fill what it claims.
  const std::uint8_t head[] = {0xFF, 0xD8, 0xFF, 0xC2, 0x00, 0x0B, 0x08, 0x2A,
                               0xF8, 0x2A, 0xF8, 0x01, 0x01, 0x11, 0x00};
  for (const std::size_t data : {std::size_t{0}, std::size_t{23500}, std::size_t{23700}}) {
    SCOPED_TRACE(data);
    std::vector<std::uint8_t> few(head, head + sizeof head);
    for (int scan = 0; scan < 10; ++scan) {
      for (const std::uint8_t byte : {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x00, 0x10}) {
        few.push_back(byte);
      }
      few.insert(few.end(), data, 0x00);
    }
    few.push_back(0xFF);
    few.push_back(0xD9);
    const StructureVerdict verdict = CheckJpeg(few);
    EXPECT_EQ(verdict.refusal ? verdict.refusal->Kind() : std::optional<ErrorKind>(),
              few.size() >= 236328 ? std::optional<ErrorKind>()
                                   : std::optional<ErrorKind>(ErrorKind::DamagedOrTruncated))
        << (verdict.refusal ? verdict.refusal->Text() : "fine") << " at " << few.size() << " bytes";
  }
}

// JPEG segments: marker, then a length that counts itself.
void Segment(QByteArray& b, std::uint8_t marker, const QByteArray& data) {
  b.append('\xFF');
  b.append(static_cast<char>(marker));
  const int length = static_cast<int>(data.size()) + 2;
  b.append(static_cast<char>(length >> 8));
  b.append(static_cast<char>(length & 0xFF));
  b.append(data);
}

// A baseline grey JPEG header for `width` x `height` pixels with the tables
// a scan needs (each with one code), its scan header, then `data` bytes.
QByteArray JpegClaiming(int width, int height, int data) {
  QByteArray b("\xFF\xD8", 2);
  Segment(b, 0xDB, QByteArray(1, '\0') + QByteArray(64, '\x01'));
  QByteArray frame("\x08", 1);
  frame.append(static_cast<char>(height >> 8)).append(static_cast<char>(height & 0xFF));
  frame.append(static_cast<char>(width >> 8)).append(static_cast<char>(width & 0xFF));
  frame.append(QByteArray("\x01\x01\x11\x00", 4));
  Segment(b, 0xC0, frame);
  QByteArray table(17, '\0');
  table[1] = 1;  // one code of two bits, for symbol 0 (DC: no change; AC: end of block)
  Segment(b, 0xC4, QByteArray(1, '\x00') + table);
  Segment(b, 0xC4, QByteArray(1, '\x10') + table);
  Segment(b, 0xDA, QByteArray("\x01\x01\x00\x00\x3F\x00", 6));
  b.append(QByteArray(data, '\0'));
  b.append("\xFF\xD9", 2);
  return b;
}

// A GIF with a logical screen of `screen` x `screen` pixels and a first
// picture of `picture` x `picture` pixels with `data` bytes of LZW data.
QByteArray GifClaiming(int screen, int picture, int data) {
  QByteArray b("GIF89a", 6);
  const auto put16 = [&b](int v) {
    b.append(static_cast<char>(v & 0xFF)).append(static_cast<char>(v >> 8));
  };
  put16(screen);
  put16(screen);
  b.append(QByteArray("\x80\x00\x00", 3));  // a global table of two colours
  b.append(QByteArray(6, '\0'));
  b.append('\x2C');
  put16(0);
  put16(0);
  put16(picture);
  put16(picture);
  b.append('\0');
  b.append('\x02');  // minimum code size
  for (int left = data; left > 0; left -= 255) {
    b.append(static_cast<char>(std::min(left, 255)));
    b.append(QByteArray(std::min(left, 255), '\x44'));
  }
  b.append(QByteArray("\x00\x3B", 2));
  return b;
}

// Files whose headers claim far more than their data can fill (a few
// hundred bytes claiming 121 million pixels) are refused from their
// structure, before a decoder allocates and paints them; files cut short and
// mended with an end marker too.
TEST(DamagedPictures, HeadersThatClaimMoreThanTheirDataAreRefusedAtOnce) {
  const QByteArray cutBaseline = Photo("jpeg", false);
  const QByteArray cutProgressive = Photo("jpeg", true);
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"JpegOf11000SquaredIn600Bytes", JpegClaiming(11000, 11000, 400),
       "damaged or truncated: the JPEG data cannot fill its 11000 x 11000 pixels"},
      // 2 x 3750 blocks need 938 bytes, whichever way the picture stands.
      {"TallJpegIn600Bytes", JpegClaiming(16, 30000, 400),
       "damaged or truncated: the JPEG data cannot fill its 16 x 30000 pixels"},
      {"WideJpegIn600Bytes", JpegClaiming(30000, 16, 400),
       "damaged or truncated: the JPEG data cannot fill its 30000 x 16 pixels"},
      {"GifScreenOf11585SquaredForOnePixel", GifClaiming(11585, 1, 2),
       "too large: a GIF screen of 11585 x 11585 pixels for a 1 x 1 picture"},
      {"GifPictureOf11585SquaredIn40Bytes", GifClaiming(11585, 11585, 5),
       "damaged or truncated: the GIF data cannot fill its first picture of 11585 x 11585 pixels"},
      {"BaselineJpegCutAndMended",
       cutBaseline.left(cutBaseline.size() * 55 / 100) + QByteArray("\xFF\xD9", 2),
       "damaged or truncated: the JPEG data ends early (Corrupt JPEG data: premature end of data "
       "segment)"},
      {"ProgressiveJpegCutAndMended",
       cutProgressive.left(cutProgressive.size() * 55 / 100) + QByteArray("\xFF\xD9", 2),
       "damaged or truncated: the JPEG data ends early (Corrupt JPEG data: premature end of data "
       "segment)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ReasonFor(c.bytes), c.reason);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  }
  // A screen up to 64 times its first picture is allowed, beyond that not
  // (above 16 megapixels).
  for (const int picture : {512, 511}) {
    const QByteArray gif = GifClaiming(4096, picture, 1000);
    const StructureVerdict verdict = CheckGif(
        {reinterpret_cast<const std::uint8_t*>(gif.data()), static_cast<std::size_t>(gif.size())});
    EXPECT_EQ(verdict.refusal ? verdict.refusal->Kind() : std::optional<ErrorKind>(),
              picture == 512 ? std::optional<ErrorKind>()
                             : std::optional<ErrorKind>(ErrorKind::TooLarge));
  }
  // Data enough for what the header claims passes the check (and decodes).
  EXPECT_EQ(ReasonFor(JpegClaiming(64, 64, 64)), "decoded");
  EXPECT_EQ(ReasonFor(JpegClaiming(16, 30000, 4000)), "decoded");  // 4 bits a block
  EXPECT_EQ(ReasonFor(GifClaiming(200, 100, 200)).rfind("damaged", 0), std::string::npos);
}

// A PNG of 16-bit samples that would take more memory than the reader
// allows is too large, not damaged: 9000 x 8000 pixels of 8 bytes.
TEST(DamagedPictures, APictureOverTheMemoryLimitIsTooLarge) {
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  const auto chunk = [&png](const char* type, const QByteArray& data) {
    const auto put32 = [&png](std::uint32_t v) {
      for (int shift = 24; shift >= 0; shift -= 8) {
        png.append(static_cast<char>((v >> shift) & 0xFF));
      }
    };
    put32(static_cast<std::uint32_t>(data.size()));
    const QByteArray body = QByteArray(type, 4) + data;
    std::uint32_t crc = 0xFFFFFFFFu;  // CRC-32 of ISO 3309, bit by bit
    for (const char byte : body) {
      crc ^= static_cast<std::uint8_t>(byte);
      for (int bit = 0; bit < 8; ++bit) {
        crc = (crc >> 1) ^ (crc & 1 ? 0xEDB88320u : 0u);
      }
    }
    png.append(body);
    put32(crc ^ 0xFFFFFFFFu);
  };
  chunk("IHDR", QByteArray("\x00\x00\x23\x28\x00\x00\x1F\x40\x10\x06\x00\x00\x00", 13));
  chunk("IDAT", qCompress(QByteArray(64, '\0')).mid(4));
  chunk("IEND", {});
  const std::string reason = ReasonFor(png);
  EXPECT_EQ(reason.rfind("too large: 9000 x 8000 pixels need ", 0), 0u) << reason;
}

TEST(DamagedPictures, EveryRefusalSaysWhy) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("glyphmill-reasons-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "text.png") << "just some words, not a picture";
  // A BMP whose pixels are a JPEG: a variant nobody here decodes.
  std::string jpegBmp = "BM";
  jpegBmp += std::string(12, '\0');
  jpegBmp += std::string(
      "\x28\x00\x00\x00\x04\x00\x00\x00\x02\x00\x00\x00\x01\x00\x18\x00"
      "\x04\x00\x00\x00",
      20);
  jpegBmp += std::string(40, '\0');
  std::ofstream(folder / "jpeg.bmp", std::ios::binary) << jpegBmp;

  struct Case {
    std::filesystem::path path;
    const char* reason;
  };
  const Case cases[] = {
      {folder / "missing.png", "cannot open: No such file or directory"},
      {folder, "cannot open: it is a folder"},
      {folder / "text.png", "not a picture"},
      {DataFile("bad/truncated-jpeg.jpg").toStdString(), "damaged or truncated: "},
      {DataFile("bad/absurd-size.png").toStdString(), "too large: 60000 x 60000 pixels"},
      {DataFile("bad/gif-frame-without-pixels.gif").toStdString(),
       "damaged or truncated: the GIF picture has no pixels"},
      {folder / "jpeg.bmp", "unsupported variant: "},
  };
  for (const Case& c : cases) {
    const testing::Decoded result = testing::DecodeFile(c.path, FormatHint::Any);
    EXPECT_FALSE(result.picture) << c.path;
    EXPECT_EQ(result.reason.rfind(c.reason, 0), 0u) << result.reason;
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace glyphmill

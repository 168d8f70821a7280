// The pictures people have: phone photos (HEIC, AVIF, EXIF orientation,
// colour profiles, CMYK), and the BMP and TGA variants that QtGui's reader
// refuses. Small files are built here byte by byte from their formats.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <QColorTransform>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Decoded.h"
#include "ExifJpeg.h"
#include "TestRom.h"
#include "engine/Pipeline.h"
#include "engine/Presets.h"
#include "imageio/ImageDecoder.h"

namespace glyphmill {
namespace {

QString DataFile(const QString& name) {
  return QDir(QStringLiteral(GLYPHMILL_TEST_DATA)).filePath(name);
}

using Bytes = std::vector<std::uint8_t>;
using testing::TurnedJpeg;

void Put16(Bytes& b, std::uint32_t v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

testing::Decoded Decode(const Bytes& bytes, const std::string& name = {}, bool autoOrient = true) {
  DecodeOptions options;
  options.autoOrient = autoOrient;
  return testing::DecodeBytes(
      QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())),
      FormatHint::Any, options, name);
}

// The picture every variant below holds: 4 x 2, top row red, green, blue,
// white; bottom row black, red, red, green.
constexpr std::uint32_t kExpected[2][4] = {{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF},
                                           {0x000000, 0xFF0000, 0xFF0000, 0x00FF00}};

::testing::AssertionResult HoldsTheExpectedPicture(const testing::Decoded& result) {
  if (!result.picture) {
    return ::testing::AssertionFailure() << "refused: " << result.reason;
  }
  const SourcePicture& p = *result.picture;
  if (p.width != 4 || p.height != 2) {
    return ::testing::AssertionFailure() << p.width << " x " << p.height;
  }
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) {
      if ((p.At(x, y) & 0xFFFFFF) != kExpected[y][x] || (p.At(x, y) >> 24) != 0xFF) {
        return ::testing::AssertionFailure()
               << "pixel " << x << "," << y << " is " << std::hex << p.At(x, y);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// A 32-bit BMP with bit fields (red, green, blue and alpha masks) and an
// info header of the given size: 56 (Photoshop's), 108 (V4) or 124 (V5).
Bytes BitfieldBmp(std::uint32_t headerSize) {
  Bytes b = {'B', 'M'};
  const std::uint32_t offset = 14 + headerSize;
  Put32(b, offset + 4 * 8);
  Put32(b, 0);
  Put32(b, offset);
  Put32(b, headerSize);
  Put32(b, 4);
  Put32(b, 2);  // bottom row first
  Put16(b, 1);
  Put16(b, 32);
  Put32(b, 3);  // bit fields
  Put32(b, 4 * 8);
  Put32(b, 2835);
  Put32(b, 2835);
  Put32(b, 0);
  Put32(b, 0);
  for (const std::uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) {
    Put32(b, mask);
  }
  if (headerSize >= 108) {
    Put32(b, 0x73524742);  // 'sRGB'
    for (int i = 0; i < 12; ++i) {
      Put32(b, 0);  // end points and gamma, unused for sRGB
    }
  }
  if (headerSize >= 124) {
    Put32(b, 4);  // rendering intent
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 0);
  }
  for (int y = 1; y >= 0; --y) {
    for (int x = 0; x < 4; ++x) {
      Put32(b, 0xFF000000u | kExpected[y][x]);
    }
  }
  return b;
}

// A palette BMP with run-length data: RLE8 (8 bits) or RLE4 (4 bits).
Bytes RunLengthBmp(bool fourBits) {
  // Palette: 0 black, 1 red, 2 green, 3 blue, 4 white.
  const std::uint32_t colours[] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  Bytes data;
  if (!fourBits) {
    // Bottom row: black, red red, green; top row: red, green, blue, white.
    data = {1, 0, 2, 1, 1, 2, 0, 0, 1, 1, 1, 2, 1, 3, 1, 4, 0, 0, 0, 1};
  } else {
    // Runs of two alternating nibbles: "2, 0x11" is two reds.
    data = {1, 0x00, 2, 0x11, 1, 0x22, 0, 0, 2, 0x12, 2, 0x34, 0, 0, 0, 1};
  }
  Bytes b = {'B', 'M'};
  const std::uint32_t offset = 14 + 40 + 4 * 16;
  Put32(b, offset + static_cast<std::uint32_t>(data.size()));
  Put32(b, 0);
  Put32(b, offset);
  Put32(b, 40);
  Put32(b, 4);
  Put32(b, 2);
  Put16(b, 1);
  Put16(b, fourBits ? 4 : 8);
  Put32(b, fourBits ? 2 : 1);
  Put32(b, static_cast<std::uint32_t>(data.size()));
  Put32(b, 2835);
  Put32(b, 2835);
  Put32(b, 16);
  Put32(b, 0);
  for (int i = 0; i < 16; ++i) {
    Put32(b, i < 5 ? colours[i] : 0);
  }
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// A TGA of the picture: true colour (24 or 32 bits) or grey, run-length or
// not, with its origin at the top or the bottom.
Bytes Tga(int bits, bool runLength, bool topOrigin) {
  Bytes b(18, 0);
  b[2] = static_cast<std::uint8_t>(runLength ? 10 : 2);
  b[12] = 4;
  b[14] = 2;
  b[16] = static_cast<std::uint8_t>(bits);
  b[17] = static_cast<std::uint8_t>((topOrigin ? 0x20 : 0) | (bits == 32 ? 8 : 0));
  const auto pixel = [&](std::uint32_t rgb) {
    b.push_back(rgb & 0xFF);  // blue, green, red, alpha
    b.push_back((rgb >> 8) & 0xFF);
    b.push_back((rgb >> 16) & 0xFF);
    if (bits == 32) {
      b.push_back(0xFF);
    }
  };
  const int rows[2] = {topOrigin ? 0 : 1, topOrigin ? 1 : 0};
  for (const int y : rows) {
    if (!runLength) {
      for (int x = 0; x < 4; ++x) {
        pixel(kExpected[y][x]);
      }
    } else if (y == 1) {
      b.push_back(0x00);  // one raw pixel, a run of two, one raw pixel
      pixel(kExpected[1][0]);
      b.push_back(0x81);
      pixel(kExpected[1][1]);
      b.push_back(0x00);
      pixel(kExpected[1][3]);
    } else {
      b.push_back(0x03);  // four raw pixels
      for (int x = 0; x < 4; ++x) {
        pixel(kExpected[y][x]);
      }
    }
  }
  return b;
}

TEST(PictureVariants, BmpHeadersAndRunLengthsQtRefusesOrReads) {
  EXPECT_TRUE(HoldsTheExpectedPicture(Decode(BitfieldBmp(56)))) << "Photoshop's 56-byte header";
  EXPECT_TRUE(HoldsTheExpectedPicture(Decode(BitfieldBmp(108)))) << "V4";
  EXPECT_TRUE(HoldsTheExpectedPicture(Decode(BitfieldBmp(124)))) << "V5";
  EXPECT_TRUE(HoldsTheExpectedPicture(Decode(RunLengthBmp(false)))) << "RLE8";
  EXPECT_TRUE(HoldsTheExpectedPicture(Decode(RunLengthBmp(true)))) << "RLE4";
}

TEST(PictureVariants, TgaTrueColourRunLengthAndBothOrigins) {
  struct Case {
    int bits;
    bool runLength;
    bool top;
  };
  for (const Case c : {Case{24, false, false}, Case{24, false, true}, Case{32, false, true},
                       Case{24, true, false}, Case{32, true, true}, Case{32, true, false}}) {
    SCOPED_TRACE(::testing::Message()
                 << c.bits << " bits, run-length " << c.runLength << ", top " << c.top);
    EXPECT_TRUE(HoldsTheExpectedPicture(Decode(Tga(c.bits, c.runLength, c.top), "picture.tga")));
  }
  // With the footer of TGA 2.0 the name does not matter.
  Bytes withFooter = Tga(24, true, false);
  for (int i = 0; i < 8; ++i) {
    withFooter.push_back(0);
  }
  const std::string footer = "TRUEVISION-XFILE.";
  withFooter.insert(withFooter.end(), footer.begin(), footer.end());
  withFooter.push_back(0);
  EXPECT_TRUE(HoldsTheExpectedPicture(Decode(withFooter)));
}

// The picture's palette indices (0 black, 1 red, 2 green, 3 blue, 4 white),
// top row first.
constexpr int kIndices[2][4] = {{1, 2, 3, 4}, {0, 1, 1, 2}};
constexpr std::uint32_t kPaletteColours[5] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

// A 24-bit BMP with the 12-byte OS/2 1.x header (16-bit sizes).
Bytes Os2Bmp() {
  Bytes b = {'B', 'M'};
  Put32(b, 14 + 12 + 2 * 12);
  Put32(b, 0);
  Put32(b, 14 + 12);
  Put32(b, 12);
  Put16(b, 4);
  Put16(b, 2);
  Put16(b, 1);
  Put16(b, 24);
  for (int y = 1; y >= 0; --y) {
    for (int x = 0; x < 4; ++x) {
      b.insert(b.end(), {static_cast<std::uint8_t>(kExpected[y][x]),
                         static_cast<std::uint8_t>(kExpected[y][x] >> 8),
                         static_cast<std::uint8_t>(kExpected[y][x] >> 16)});
    }
  }
  return b;
}

// A 24-bit BMP with the usual 40-byte header.
Bytes PlainBmp() {
  Bytes b = {'B', 'M'};
  Put32(b, 14 + 40 + 2 * 12);
  Put32(b, 0);
  Put32(b, 14 + 40);
  Put32(b, 40);
  Put32(b, 4);
  Put32(b, 2);
  Put16(b, 1);
  Put16(b, 24);
  for (int i = 0; i < 6; ++i) {
    Put32(b, 0);
  }
  for (int y = 1; y >= 0; --y) {
    for (int x = 0; x < 4; ++x) {
      b.insert(b.end(), {static_cast<std::uint8_t>(kExpected[y][x]),
                         static_cast<std::uint8_t>(kExpected[y][x] >> 8),
                         static_cast<std::uint8_t>(kExpected[y][x] >> 16)});
    }
  }
  return b;
}

// An RLE8 BMP whose rows are stored as absolute runs of an odd length (3),
// which the format pads to a whole word, then a run of one.
Bytes OddRunLengthBmp() {
  Bytes b = RunLengthBmp(false);
  const std::uint32_t offset = 14 + 40 + 4 * 16;
  b.resize(offset);
  const Bytes data = {0, 3, 0, 1, 1, 0, 1, 2, 0, 0,  // bottom row: absolute 3 (padded), run 1
                      0, 3, 1, 2, 3, 0, 1, 4, 0, 0,  // top row
                      0, 1};
  b.insert(b.end(), data.begin(), data.end());
  b[2] = static_cast<std::uint8_t>(b.size());
  b[34] = static_cast<std::uint8_t>(data.size());
  return b;
}

// A colour-mapped TGA (8-bit indices into a 24-bit map), bottom row first.
Bytes ColourMappedTga() {
  Bytes b(18, 0);
  b[1] = 1;   // a colour map
  b[2] = 1;   // colour-mapped, not run-length
  b[5] = 5;   // five entries
  b[7] = 24;  // of 24 bits
  b[12] = 4;
  b[14] = 2;
  b[16] = 8;
  for (const std::uint32_t colour : kPaletteColours) {
    b.insert(b.end(), {static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
                       static_cast<std::uint8_t>(colour >> 16)});
  }
  for (int y = 1; y >= 0; --y) {
    for (int x = 0; x < 4; ++x) {
      b.push_back(static_cast<std::uint8_t>(kIndices[y][x]));
    }
  }
  return b;
}

// A GIF of the picture with a colour table of its own (the local table)
// and none for the screen; with `transparentIndex`, a graphic control
// extension names that index, marked transparent or not.
Bytes Gif(bool localTable, int transparentIndex = -1, bool transparent = true) {
  Bytes b = {'G', 'I', 'F', '8', '9', 'a', 4, 0, 2, 0};
  // Eight entries: an unused brown first (its bytes read as LZW data would
  // be no picture), then the picture's colours.
  const auto table = [&b] {
    for (int i = 0; i < 8; ++i) {
      const std::uint32_t colour = i == 0 ? 0x804020 : i <= 5 ? kPaletteColours[i - 1] : 0;
      b.insert(b.end(),
               {static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(colour >> 8),
                static_cast<std::uint8_t>(colour)});
    }
  };
  b.push_back(localTable ? 0x00 : 0x82);  // a global table of 8 entries, or none
  b.push_back(5);                         // background: white
  b.push_back(0);
  if (!localTable) {
    table();
  }
  if (transparentIndex >= 0) {
    b.insert(b.end(), {0x21, 0xF9, 4, static_cast<std::uint8_t>(transparent ? 1 : 0), 0, 0,
                       static_cast<std::uint8_t>(transparentIndex), 0});
  }
  b.insert(b.end(), {0x2C, 0, 0, 0, 0, 4, 0, 2, 0});
  b.push_back(localTable ? 0x82 : 0x00);
  if (localTable) {
    table();
  }
  // LZW with a minimum code size of 3 (clear 8, end 9, codes of 4 bits) and
  // a clear code before every two literals, so the codes stay 4 bits wide.
  b.push_back(3);
  std::vector<int> codes;
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) {
      if (x % 2 == 0) {
        codes.push_back(8);
      }
      codes.push_back(kIndices[y][x] + 1);
    }
  }
  codes.push_back(9);
  Bytes packed;
  std::uint32_t bits = 0;
  int count = 0;
  for (const int code : codes) {
    bits |= static_cast<std::uint32_t>(code) << count;
    count += 4;
    while (count >= 8) {
      packed.push_back(static_cast<std::uint8_t>(bits));
      bits >>= 8;
      count -= 8;
    }
  }
  if (count > 0) {
    packed.push_back(static_cast<std::uint8_t>(bits));
  }
  b.push_back(static_cast<std::uint8_t>(packed.size()));
  b.insert(b.end(), packed.begin(), packed.end());
  b.insert(b.end(), {0, 0x3B});
  return b;
}

// A JPEG with fill bytes (0xFF) before its markers, which the format allows.
Bytes JpegWithFillBytes() {
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(qRgb(0, 0, 255));
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 95);
  Bytes b;
  for (qsizetype i = 0; i < jpeg.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(jpeg[i]);
    // Before every marker of the header (not inside the coded data).
    if (i >= 2 && byte == 0xFF && i + 1 < jpeg.size() &&
        static_cast<std::uint8_t>(jpeg[i + 1]) >= 0xC0 &&
        static_cast<std::uint8_t>(jpeg[i + 1]) != 0xD9 && b.size() < 600) {
      b.insert(b.end(), {0xFF, 0xFF});
    }
    b.push_back(byte);
  }
  return b;
}

// Every variant decodes whole, and is refused when the data it declares is
// not all there, whichever header version or packet kind ends early.
TEST(PictureVariants, EveryVariantIsReadToItsLastByte) {
  struct Case {
    const char* name;
    Bytes whole;
    std::string fileName;
    std::size_t cut;  // bytes taken off the end; 0: the whole file only
  };
  const Case cases[] = {
      {"BmpWithTheOs2Header", Os2Bmp(), "", 3},
      {"BmpMissingItsLastRow", PlainBmp(), "", 12},
      {"Rle8BmpWithOddAbsoluteRuns", OddRunLengthBmp(), "", 2},
      {"RunLengthTgaCutInARawPacket", Tga(24, true, false), "picture.tga", 5},
      {"ColourMappedTgaWithoutAName", ColourMappedTga(), "", 0},
      {"GifWithItsOwnColourTable", Gif(true), "", 12},
      {"GifWithTheScreensColourTable", Gif(false), "", 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(HoldsTheExpectedPicture(Decode(c.whole, c.fileName)));
    if (c.cut > 0) {
      const Bytes cut(c.whole.begin(), c.whole.end() - static_cast<std::ptrdiff_t>(c.cut));
      const testing::Decoded result = Decode(cut, c.fileName);
      EXPECT_FALSE(result.picture);
      EXPECT_EQ(result.reason.rfind("damaged or truncated", 0), 0u) << result.reason;
    }
  }
  const testing::Decoded filled = Decode(JpegWithFillBytes());
  ASSERT_TRUE(filled.picture) << filled.reason;
  EXPECT_EQ(filled.picture->width, 16);
  EXPECT_EQ(filled.picture->At(8, 8) & 0xFF, 0xFEu);  // blue, through the JPEG's rounding
}

// A GIF's fill colour is its transparent index's colour only when the graphic
// control extension marks it transparent; otherwise the screen's background.
TEST(PictureVariants, AGifsFillIsItsTransparentColourOnlyWhenMarkedSo) {
  const testing::Decoded marked = Decode(Gif(false, 4, true));
  ASSERT_TRUE(marked.picture) << marked.reason;
  EXPECT_EQ(marked.picture->transparentColour, 0x0000FFu);
  const testing::Decoded unmarked = Decode(Gif(false, 4, false));
  ASSERT_TRUE(unmarked.picture) << unmarked.reason;
  EXPECT_EQ(unmarked.picture->transparentColour, 0xFFFFFFu);  // the background, white
  EXPECT_TRUE(HoldsTheExpectedPicture(unmarked));
}

TEST(PictureVariants, HeicAndAvifPhotosAndCmykJpegs) {
  struct Case {
    const char* file;
    int height;
    int tolerance;
  };
  for (const Case c :
       {Case{"quadrants.heic", 25, 6}, Case{"quadrants.avif", 26, 6}, Case{"cmyk.jpg", 25, 6}}) {
    SCOPED_TRACE(c.file);
    const testing::Decoded result =
        testing::DecodeFile(DataFile(c.file).toStdString(), FormatHint::Any);
    ASSERT_TRUE(result.picture) << result.reason;
    EXPECT_EQ(result.picture->width, 40);
    EXPECT_EQ(result.picture->height, c.height);
    const std::uint32_t corners[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    const int at[4][2] = {{2, 2}, {37, 2}, {2, c.height - 3}, {37, c.height - 3}};
    for (int i = 0; i < 4; ++i) {
      const std::uint32_t p = result.picture->At(at[i][0], at[i][1]);
      for (int shift = 0; shift <= 16; shift += 8) {
        EXPECT_NEAR(static_cast<int>((p >> shift) & 0xFF),
                    static_cast<int>((corners[i] >> shift) & 0xFF), c.tolerance)
            << "corner " << i << std::hex << " " << p;
      }
    }
  }
}

// Where the red corner of TurnedJpeg's picture ended up.
std::string RedCorner(const SourcePicture& picture) {
  const auto red = [&](int x, int y) { return ((picture.At(x, y) >> 16) & 0xFF) > 200; };
  const int right = picture.width - 3;
  const int bottom = picture.height - 3;
  std::string corners;
  corners += red(2, 2) ? "top-left " : "";
  corners += red(right, 2) ? "top-right " : "";
  corners += red(2, bottom) ? "bottom-left " : "";
  corners += red(right, bottom) ? "bottom-right " : "";
  return corners;
}

TEST(PictureVariants, PhonePhotosAreTurnedAsTheirExifSays) {
  const testing::Decoded turned = Decode(TurnedJpeg());
  ASSERT_TRUE(turned.picture) << turned.reason;
  EXPECT_EQ(turned.picture->width, 20);
  EXPECT_EQ(turned.picture->height, 40);
  EXPECT_EQ(turned.picture->originalWidth, 20);
  // Turned clockwise, the stored top-left corner is now the top-right one.
  EXPECT_EQ(RedCorner(*turned.picture), "top-right ");

  const testing::Decoded stored = Decode(TurnedJpeg(), {}, /*autoOrient=*/false);
  ASSERT_TRUE(stored.picture) << stored.reason;
  EXPECT_EQ(stored.picture->width, 40);
  EXPECT_EQ(stored.picture->height, 20);
  EXPECT_EQ(RedCorner(*stored.picture), "top-left ");
}

TEST(PictureVariants, ExifOrientationOfEveryIntegerTypeAndByteOrder) {
  struct Turn {
    int orientation;
    int width;
    const char* corner;
  };
  const Turn turns[] = {{1, 40, "top-left "},     {2, 40, "top-right "},  {3, 40, "bottom-right "},
                        {4, 40, "bottom-left "},  {5, 20, "top-left "},   {6, 20, "top-right "},
                        {7, 20, "bottom-right "}, {8, 20, "bottom-left "}};
  for (const int type : {3, 4, 9}) {
    for (const bool bigEndian : {false, true}) {
      for (const Turn& turn : turns) {
        SCOPED_TRACE("type " + std::to_string(type) + (bigEndian ? " MM" : " II") +
                     " orientation " + std::to_string(turn.orientation));
        const testing::Decoded decoded = Decode(TurnedJpeg(turn.orientation, type, bigEndian));
        ASSERT_TRUE(decoded.picture) << decoded.reason;
        EXPECT_EQ(decoded.picture->width, turn.width);
        EXPECT_EQ(decoded.picture->originalWidth, turn.width);
        EXPECT_EQ(RedCorner(*decoded.picture), turn.corner);
        const testing::Decoded kept =
            Decode(TurnedJpeg(turn.orientation, type, bigEndian), {}, /*autoOrient=*/false);
        ASSERT_TRUE(kept.picture) << kept.reason;
        EXPECT_EQ(RedCorner(*kept.picture), "top-left ");
      }
    }
  }
  // Values no orientation has, and other types, leave the picture as stored.
  for (const auto& [orientation, type] : {std::pair{0, 4}, {9, 4}, {-6, 9}, {6, 5}, {70000, 4}}) {
    const testing::Decoded decoded = Decode(TurnedJpeg(orientation, type));
    ASSERT_TRUE(decoded.picture) << decoded.reason;
    EXPECT_EQ(RedCorner(*decoded.picture), "top-left ") << orientation << " " << type;
  }
}

TEST(PictureVariants, AColourProfileIsConvertedToSrgb) {
  // (200, 100, 50) in Display P3 is (215, 93, 31) in sRGB: worked out from the
  // two colour spaces' primaries, white point and transfer curve.
  QImage p3(8, 8, QImage::Format_RGB32);
  p3.fill(qRgb(200, 100, 50));
  p3.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(p3.save(&buffer, "PNG"));
  const testing::Decoded result = Decode(Bytes(png.begin(), png.end()));
  ASSERT_TRUE(result.picture) << result.reason;
  const std::uint32_t pixel = result.picture->At(4, 4);
  EXPECT_NEAR(static_cast<int>((pixel >> 16) & 0xFF), 215, 2);
  EXPECT_NEAR(static_cast<int>((pixel >> 8) & 0xFF), 93, 2);
  EXPECT_NEAR(static_cast<int>(pixel & 0xFF), 31, 2);
}

Bytes BigEndianValues(std::initializer_list<std::uint32_t> values) {
  Bytes bytes;
  for (const std::uint32_t v : values) {
    for (int shift = 24; shift >= 0; shift -= 8) {
      bytes.push_back(static_cast<std::uint8_t>(v >> shift));
    }
  }
  return bytes;
}

// PNG chunks as the format lays them out: length, type, data, CRC-32 of
// type and data (the polynomial of ISO 3309, worked out bit by bit here).
Bytes Chunk(const char* type, const Bytes& data) {
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const std::uint8_t byte : body) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc >> 1) ^ (crc & 1 ? 0xEDB88320u : 0u);
    }
  }
  crc ^= 0xFFFFFFFFu;
  Bytes chunk = BigEndianValues({static_cast<std::uint32_t>(data.size())});
  chunk.insert(chunk.end(), body.begin(), body.end());
  const Bytes check = BigEndianValues({crc});
  chunk.insert(chunk.end(), check.begin(), check.end());
  return chunk;
}

// A PNG of 16 stripes in the exact VICE colours, with the given chunks put
// after its header (IHDR).
Bytes PalettePng(const std::vector<Bytes>& chunks) {
  QImage image(320, 200, QImage::Format_RGB32);
  for (int x = 0; x < 320; ++x) {
    const TColor colour = kVicePreset[static_cast<std::size_t>(x / 20)];
    for (int y = 0; y < 200; ++y) {
      image.setPixel(x, y, qRgb(Channel(colour, 1), Channel(colour, 2), Channel(colour, 3)));
    }
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, "PNG"));
  Bytes bytes(png.begin(), png.begin() + 8 + 25);  // signature and IHDR
  for (const Bytes& chunk : chunks) {
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
  }
  bytes.insert(bytes.end(), png.begin() + 8 + 25, png.end());
  return bytes;
}

TEST(PictureVariants, AGammaOfOneOverTwoPointTwoWithSrgbPrimariesIsSrgb) {
  const Bytes srgbPoints = BigEndianValues({31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000});
  const Bytes plain = PalettePng({});
  struct Marks {
    const char* name;
    std::vector<Bytes> chunks;
    bool exact;
  };
  const std::vector<Marks> cases = {
      {"ImageMagick's gAMA and cHRM",
       {Chunk("gAMA", BigEndianValues({45455})), Chunk("cHRM", srgbPoints)},
       true},
      {"gAMA alone", {Chunk("gAMA", BigEndianValues({45455}))}, true},
      {"gAMA 1% off", {Chunk("gAMA", BigEndianValues({45000}))}, true},
      {"gAMA 1.0", {Chunk("gAMA", BigEndianValues({100000}))}, false},
      {"gAMA 1/1.8", {Chunk("gAMA", BigEndianValues({55556}))}, false},
      {"other primaries",
       {Chunk("gAMA", BigEndianValues({45455})),
        Chunk("cHRM", BigEndianValues({31270, 32900, 68000, 32000, 26500, 69000, 15000, 6000}))},
       false},
  };
  const testing::Decoded reference = Decode(plain);
  ASSERT_TRUE(reference.picture) << reference.reason;
  ConversionOptions options;
  options.mode = ConversionMode::Best;
  const PipelineResult referenceScreen = RunPipeline(*reference.picture, options, testing::Rom());
  for (const Marks& marks : cases) {
    SCOPED_TRACE(marks.name);
    const testing::Decoded decoded = Decode(PalettePng(marks.chunks));
    ASSERT_TRUE(decoded.picture) << decoded.reason;
    bool same = true;
    for (int x = 10; x < 320; x += 20) {
      const TColor colour = kVicePreset[static_cast<std::size_t>(x / 20)];
      const std::uint32_t expected = static_cast<std::uint32_t>(Channel(colour, 1)) << 16 |
                                     Channel(colour, 2) << 8 | Channel(colour, 3);
      same = same && (decoded.picture->At(x, 100) & 0xFFFFFFu) == expected;
    }
    EXPECT_EQ(same, marks.exact);
    if (marks.exact) {
      const PipelineResult screen = RunPipeline(*decoded.picture, options, testing::Rom());
      EXPECT_EQ(screen.output, referenceScreen.output);
    }
  }
}

// Just outside the tolerance sRGB's gamma is taken with (1/2.4 and 1/2.0,
// 8 and 10 per cent off 1/2.2) the file's gamma is followed: each stripe's
// sample v shows light (v / 255)^(1 / gamma), then put in sRGB's curve. A
// PNG with an ICC profile follows its profile (here Display P3) whatever its
// gAMA says.
TEST(PictureVariants, GammasBesideSrgbsAndProfilesAreFollowed) {
  const auto srgb = [](double light) {
    const double encoded =
        light <= 0.0031308 ? 12.92 * light : 1.055 * std::pow(light, 1 / 2.4) - 0.055;
    return static_cast<int>(std::lround(255 * encoded));
  };
  QByteArray profile = qCompress(QColorSpace(QColorSpace::DisplayP3).iccProfile());
  profile.remove(0, 4);  // qCompress's length in front of the zlib stream
  Bytes iccp = {'P', '3', 0, 0};
  iccp.insert(iccp.end(), profile.begin(), profile.end());
  const QColorTransform fromP3 =
      QColorSpace(QColorSpace::DisplayP3).transformationToColorSpace(QColorSpace::SRgb);
  struct Case {
    const char* name;
    std::vector<Bytes> chunks;
    std::function<int(int)> channel;  // the sample's value as shown, for gammas
  };
  const std::vector<Case> cases = {
      {"gAMA 1/2.4",
       {Chunk("gAMA", BigEndianValues({41667}))},
       [&](int v) { return srgb(std::pow(v / 255.0, 2.4)); }},
      {"gAMA 1/2.0",
       {Chunk("gAMA", BigEndianValues({50000}))},
       [&](int v) { return srgb(std::pow(v / 255.0, 2.0)); }},
      {"iCCP and gAMA 1/2.2", {Chunk("iCCP", iccp), Chunk("gAMA", BigEndianValues({45455}))}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::Decoded decoded = Decode(PalettePng(c.chunks));
    ASSERT_TRUE(decoded.picture) << decoded.reason;
    for (int x = 10; x < 320; x += 20) {
      const TColor colour = kVicePreset[static_cast<std::size_t>(x / 20)];
      const int r = Channel(colour, 1), g = Channel(colour, 2), b = Channel(colour, 3);
      QRgb expected = qRgb(r, g, b);
      if (c.channel) {
        expected = qRgb(c.channel(r), c.channel(g), c.channel(b));
      } else {
        expected = fromP3.map(expected);
      }
      const std::uint32_t pixel = decoded.picture->At(x, 100);
      EXPECT_NEAR(static_cast<int>((pixel >> 16) & 0xFF), qRed(expected), 3) << x;
      EXPECT_NEAR(static_cast<int>((pixel >> 8) & 0xFF), qGreen(expected), 3) << x;
      EXPECT_NEAR(static_cast<int>(pixel & 0xFF), qBlue(expected), 3) << x;
    }
  }
}

}  // namespace
}  // namespace glyphmill

// The program's own PNG and JPEG readers against QtGui's, which read every
// picture before them: for each colour type and depth of PNG and the JPEG
// variants cameras, phones and editors write, the same size, fill colour and
// pixels to the last bit; and what needs QtGui's colour management or its
// 16-bit conversions is left to QtGui.

#include <gtest/gtest.h>
#include <png.h>

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <csetjmp>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ExifJpeg.h"
#include "imageio/OwnReaders.h"
#include "imageio/QtReaders.h"

namespace glyphmill {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A PNG made by libpng: `rows` hold the samples as the file stores them.
struct PngRecipe {
  // Neither side is a multiple of 8, so rows below 8 bits a pixel end in a partly used byte (37
  // pixels of 1 bit leave 5 bits in the fifth) and interlacing meets incomplete 8 x 8 blocks at
  // the edges.
  int width = 37;
  int height = 23;
  int depth = 8;
  int type = PNG_COLOR_TYPE_RGB;
  bool interlaced = false;
  int paletteSize = 0;               // colour type 3: that many entries
  // One alpha per palette entry, from index 0 on. The list may be shorter than the palette;
  // entries past its end are opaque.
  std::vector<std::uint8_t> alphas;  // tRNS of a palette
  // Given as a raw sample of the file's own depth, not scaled to 8 bits: for a 2-bit picture it
  // lies between 0 and 3.
  std::optional<int> transparentGrey;
  bool transparentRgb = false;
  std::optional<int> gamma;  // gAMA, times 100000
  bool srgbPrimaries = false;
  bool srgb = false;
  QByteArray profile;       // iCCP
  bool background = false;  // bKGD
};

// libpng's write callback. The io pointer is the vector MakePng registers with png_set_write_fn,
// which must therefore live until the last chunk is written.
void AppendBytes(png_structp png, png_bytep data, std::size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Chunks are set on `info` according to the recipe, written ahead of the pixels, and followed by
// generated rows. The samples come from a fixed seed, so one recipe gives the same pixels on every
// run.
Bytes MakePng(const PngRecipe& s) {
  Bytes file;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // With no error handler given, libpng reports an error by jumping back to here. The jump target
  // has to be set before the calls below that can fail; the test is then marked as failed and gets
  // an empty file.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "libpng could not make the test picture";
    return {};
  }
  png_set_write_fn(png, &file, AppendBytes, nullptr);
  png_set_benign_errors(png, 1);  // indices past the palette are written too
  png_set_IHDR(png, info, static_cast<png_uint_32>(s.width), static_cast<png_uint_32>(s.height),
               s.depth, s.type, s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette(static_cast<std::size_t>(std::max(s.paletteSize, 1)));
  for (std::size_t i = 0; i < palette.size(); ++i) {
    // The sums wrap at 256: entry 14 has green 255 - 266 = -11, stored as 245. Since 37, 19 and 91
    // are odd, no channel value repeats within 256 entries, so a wrong index shows up as a wrong
    // colour.
    palette[i] = {static_cast<png_byte>(37 * i + 5), static_cast<png_byte>(255 - 19 * i),
                  static_cast<png_byte>(91 * i)};
  }
  if (s.paletteSize > 0) {
    png_set_PLTE(png, info, palette.data(), s.paletteSize);
  }
  png_color_16 transparent{};
  if (s.transparentGrey) {
    transparent.gray = static_cast<png_uint_16>(*s.transparentGrey);
  }
  if (s.transparentRgb) {
    transparent.red = 200;
    transparent.green = 100;
    transparent.blue = 40;
  }
  if (!s.alphas.empty() || s.transparentGrey || s.transparentRgb) {
    // The colour type decides which argument counts: a palette picture takes the list of alphas, a
    // grey or RGB one the single colour in `transparent`.
    png_set_tRNS(png, info, s.alphas.empty() ? nullptr : s.alphas.data(),
                 static_cast<int>(s.alphas.size()), &transparent);
  }
  if (s.gamma) {
    png_set_gAMA_fixed(png, info, *s.gamma);
  }
  if (s.srgbPrimaries) {
    // Pairs of x and y times 100000, in the order white point, red, green, blue: the white point
    // is (0.3127, 0.3290).
    png_set_cHRM_fixed(png, info, 31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000);
  }
  if (s.srgb) {
    png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  }
  if (!s.profile.isEmpty()) {
    png_set_iCCP(png, info, "profile", PNG_COMPRESSION_TYPE_BASE,
                 reinterpret_cast<png_const_bytep>(s.profile.constData()),
                 static_cast<png_uint_32>(s.profile.size()));
  }
  png_color_16 background{};
  // Again the colour type picks the field: index for a palette, gray for grey, the other three for
  // RGB. Index 2 needs a palette of at least three entries; grey 1 fits even a depth of 1 bit.
  background.index = 2;
  background.gray = 1;
  background.red = 12;
  background.green = 34;
  background.blue = 56;
  if (s.background) {
    png_set_bKGD(png, info, &background);
  }
  // Whatever belongs ahead of the pixels must be in `info` by now, because this call writes those
  // chunks out.
  png_write_info(png, info);
  // Samples of every value the depth allows, in a pattern that differs
  // from row to row.
  const int channels = s.type == PNG_COLOR_TYPE_RGB          ? 3
                       : s.type == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                       : s.type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                             : 1;
  const int bits = s.depth * channels;
  // Rounded up to whole bytes: 37 pixels of 1 bit need (37 + 7) / 8 = 5 bytes, 37 of 8-bit RGB
  // need (888 + 7) / 8 = 111.
  const std::size_t rowBytes = (static_cast<std::size_t>(s.width) * bits + 7) / 8;
  std::vector<Bytes> rows(static_cast<std::size_t>(s.height), Bytes(rowBytes));
  std::uint32_t state = 2024;
  for (Bytes& row : rows) {
    for (std::uint8_t& byte : row) {
      state = state * 1103515245u + 12345u;
      // Taken from bits 16 to 23, since the lowest bits of this kind of generator repeat after
      // very few steps.
      byte = static_cast<std::uint8_t>(state >> 16);
    }
  }
  std::vector<png_bytep> pointers;
  for (Bytes& row : rows) {
    pointers.push_back(row.data());
  }
  // Handles interlacing itself: for Adam7 it goes over the same full rows once per pass, so the
  // rows need no rearranging here.
  png_write_image(png, pointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return file;
}

// Encodes with Qt's JPEG writer. A failed write is recorded but does not stop the caller, which
// gets whatever bytes were written.
Bytes SavedByQt(const QImage& image, bool progressive = false, int quality = 90) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(quality);
  writer.setProgressiveScanWrite(progressive);
  EXPECT_TRUE(writer.write(image));
  return Bytes(bytes.begin(), bytes.end());
}

// A photo-like picture: gradients, a disc and grain.
QImage Photo(int width, int height, QImage::Format format = QImage::Format_RGB32) {
  QImage photo(width, height, QImage::Format_RGB32);
  std::uint32_t state = 7;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      // The top four bits give 0 to 15, so the grain runs from -8 to 7. The three channels of a
      // pixel share it, and the clamp keeps sums such as 255 + 7 within a byte.
      const int grain = static_cast<int>(state >> 28) - 8;
      // Squared distances save a root. At 301 x 187 the centre is (150, 62) and the radius 46, all
      // by integer division.
      const bool disc = (x - width / 2) * (x - width / 2) + (y - height / 3) * (y - height / 3) <
                        (height / 4) * (height / 4);
      const auto clamp = [](int v) { return std::clamp(v, 0, 255); };
      photo.setPixel(x, y,
                     qRgb(clamp((disc ? 220 : x * 255 / width) + grain),
                          clamp((disc ? 170 : y * 255 / height) + grain),
                          clamp((disc ? 30 : 255 - x * 200 / width) + grain)));
    }
  }
  return photo.convertToFormat(format);
}

// The JPEG with an EXIF segment that asks for `orientation`, as a phone
// writes it (a SHORT in IFD0).
Bytes WithOrientation(const Bytes& jpeg, int orientation) {
  // Only the EXIF segment of this small picture is used; its pixels are dropped. `jpeg` must hold
  // at least its two-byte start marker, which is read below without a check.
  const Bytes small = testing::TurnedJpeg(orientation);
  // The small JPEG's EXIF segment follows its start marker.
  const std::size_t length = (std::size_t{small[4]} << 8) | small[5];
  Bytes turned;
  turned.reserve(jpeg.size() + length + 2);
  turned.push_back(jpeg[0]);
  turned.push_back(jpeg[1]);
  for (std::size_t i = 2; i < 4 + length; ++i) {
    turned.push_back(small[i]);
  }
  // The rest of the picture follows unchanged, so its own segments now come after the EXIF one.
  for (std::size_t i = 2; i < jpeg.size(); ++i) {
    turned.push_back(jpeg[i]);
  }
  return turned;
}

void ExpectSamePictures(const SourcePicture& own, const SourcePicture& qt) {
  // The sizes are asserted, not just expected: the loop below reads both pictures at the same
  // coordinates and must not start when they differ.
  ASSERT_EQ(own.width, qt.width);
  ASSERT_EQ(own.height, qt.height);
  EXPECT_EQ(own.originalWidth, qt.originalWidth);
  EXPECT_EQ(own.originalHeight, qt.originalHeight);
  EXPECT_EQ(own.transparentColour.value, qt.transparentColour.value);
  int differing = 0;
  std::string first;
  for (int y = 0; y < own.height; ++y) {
    for (int x = 0; x < own.width; ++x) {
      if (own.At(x, y) != qt.At(x, y)) {
        // All differences are counted but only the first is described, so a wholly wrong picture
        // gives one message instead of thousands.
        if (differing++ == 0) {
          char text[80];
          std::snprintf(text, sizeof text, "(%d, %d): %08X, QtGui %08X", x, y, own.At(x, y),
                        qt.At(x, y));
          first = text;
        }
      }
    }
  }
  EXPECT_EQ(differing, 0) << "first " << first;
}

// Read by the program's own reader (which must take it) and by QtGui's.
void ExpectAsQtReadsIt(const std::function<OwnReading(const Bytes&)>& own, const Bytes& file,
                       const DecodeOptions& options = {}) {
  // Two layers: an empty value means the reader leaves the file to QtGui, while a present one
  // holds either a picture or a failure. They are checked separately so that the message tells
  // which it was.
  const OwnReading mine = own(file);
  ASSERT_TRUE(mine.has_value()) << "left to QtGui";
  const Result<const QtReaders*> readers = LoadQtReaders();
  ASSERT_TRUE(readers) << readers.Failure().Text();
  const Result<DecodedPicture> qt = (*readers)->readPicture(file, FormatHint::Any, options, {});
  ASSERT_TRUE(qt) << qt.Failure().Text();
  ASSERT_TRUE(*mine) << mine->Failure().Text();
  ExpectSamePictures((*mine)->picture, qt->picture);
}

const auto kPng = [](const Bytes& file) { return ReadPng(file); };

TEST(OwnReaders, EveryPngColourTypeAndDepthAsQtGuiReadsIt) {
  const auto grey = [](int depth) {
    PngRecipe s;
    s.type = PNG_COLOR_TYPE_GRAY;
    s.depth = depth;
    return s;
  };
  const auto palette = [](int depth, int size) {
    PngRecipe s;
    s.type = PNG_COLOR_TYPE_PALETTE;
    s.depth = depth;
    s.paletteSize = size;
    return s;
  };
  // Takes the recipe by value and returns the changed copy, so `rgb` stays at its defaults for the
  // cases that share it.
  const auto with = [](PngRecipe s, const std::function<void(PngRecipe&)>& change) {
    change(s);
    return s;
  };
  const PngRecipe rgb;
  struct Case {
    const char* name;
    PngRecipe recipe;
  };
  const Case cases[] = {
      {"Grey1", grey(1)},
      {"Grey1BlackTransparent", with(grey(1), [](PngRecipe& s) { s.transparentGrey = 0; })},
      {"Grey1WhiteTransparent", with(grey(1), [](PngRecipe& s) { s.transparentGrey = 1; })},
      {"Grey2", grey(2)},
      {"Grey2Transparent", with(grey(2), [](PngRecipe& s) { s.transparentGrey = 2; })},
      {"Grey4", grey(4)},
      {"Grey8", grey(8)},
      {"Grey8Transparent", with(grey(8), [](PngRecipe& s) { s.transparentGrey = 100; })},
      {"GreyAlpha8", with(grey(8), [](PngRecipe& s) { s.type = PNG_COLOR_TYPE_GRAY_ALPHA; })},
      {"Rgb8", rgb},
      {"Rgb8Transparent", with(rgb, [](PngRecipe& s) { s.transparentRgb = true; })},
      {"Rgba8", with(rgb, [](PngRecipe& s) { s.type = PNG_COLOR_TYPE_RGB_ALPHA; })},
      {"Palette1", palette(1, 2)},
      {"Palette2", palette(2, 4)},
      {"Palette4Transparent", with(palette(4, 16),
                                   [](PngRecipe& s) {
                                     // Four alphas for sixteen entries: indices 4 to 15 have none
                                     // and must come out opaque.
                                     s.alphas = {0, 128, 255, 30};
                                   })},
      {"Palette8", palette(8, 256)},
      // Indices past the palette are taken as index 0.
      {"Palette8ShortOfIndices", palette(8, 40)},
      {"Palette8TransparentAndBackground", with(palette(8, 256),
                                                [](PngRecipe& s) {
                                                  s.alphas = {255, 0, 7};
                                                  // The background is index 2, which is (79, 217, 182)
                                                  // in the generated palette and has alpha 7 here.
                                                  s.background = true;
                                                })},
      {"Rgb8Interlaced", with(rgb, [](PngRecipe& s) { s.interlaced = true; })},
      {"Palette4Interlaced", with(palette(4, 16), [](PngRecipe& s) { s.interlaced = true; })},
      {"Grey2Interlaced", with(grey(2), [](PngRecipe& s) { s.interlaced = true; })},
      {"Rgb8Background", with(rgb, [](PngRecipe& s) { s.background = true; })},
      {"Rgb8MarkedSrgb", with(rgb, [](PngRecipe& s) { s.srgb = true; })},
      {"Rgb8MarkedSrgbByGammaAndPrimaries", with(rgb,
                                                 [](PngRecipe& s) {
                                                   // 0.45455 is 1/2.2, close to sRGB's curve; with the
                                                   // primaries as well, the own reader has to take the
                                                   // file rather than leave it.
                                                   s.gamma = 45455;
                                                   s.srgbPrimaries = true;
                                                 })},
      {"Rgb8OneRow", with(rgb, [](PngRecipe& s) { s.height = 1; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An assertion that fails in the helper leaves just the helper, so the remaining cases still
    // run.
    ExpectAsQtReadsIt(kPng, MakePng(c.recipe));
  }
}

TEST(OwnReaders, PngsWhoseColoursNeedConvertingAreLeftToQtGui) {
  const PngRecipe rgb;
  PngRecipe rgb16;
  rgb16.depth = 16;
  PngRecipe grey16 = rgb16;
  grey16.type = PNG_COLOR_TYPE_GRAY;
  PngRecipe rgba16 = rgb16;
  rgba16.type = PNG_COLOR_TYPE_RGB_ALPHA;
  PngRecipe linear = rgb;
  // A gamma of 1.0 says that the samples are linear light, so they cannot be shown as sRGB without
  // conversion.
  linear.gamma = 100000;
  PngRecipe profiled = rgb;
  profiled.profile = QColorSpace(QColorSpace::AdobeRgb).iccProfile();
  for (const auto& [name, recipe] : {std::pair{"Rgb16", rgb16},
                                     {"Grey16", grey16},
                                     {"Rgba16", rgba16},
                                     {"Gamma1", linear},
                                     {"AdobeRgbProfile", profiled}}) {
    // The reader has to decline, which is not the same as failing. If MakePng could not build the
    // file it has already recorded a failure, so an empty file does not pass unnoticed.
    EXPECT_FALSE(ReadPng(MakePng(recipe)).has_value()) << name;
  }
}

TEST(OwnReaders, JpegsAsQtGuiReadsThem) {
  // Binds a copy of the options to the reader. ExpectAsQtReadsIt passes its own `options` to
  // QtGui's reader alone, so callers must give the same ones in both places.
  const auto jpeg = [](const DecodeOptions& options = {}) {
    return [options](const Bytes& bytes) { return ReadJpeg(bytes, options); };
  };
  // 301 x 187 is no multiple of 8 or 16, so the last blocks of each row and column reach past the
  // picture's edge.
  const Bytes colour = SavedByQt(Photo(301, 187));
  ExpectAsQtReadsIt(jpeg(), colour);
  const Bytes grey = SavedByQt(Photo(301, 187, QImage::Format_Grayscale8));
  ExpectAsQtReadsIt(jpeg(), grey);
  const Bytes progressive = SavedByQt(Photo(301, 187), /*progressive=*/true, 75);
  ExpectAsQtReadsIt(jpeg(), progressive);
  const QByteArray cmyk = [] {
    QFile file(QStringLiteral(GLYPHMILL_TEST_DATA "/cmyk.jpg"));
    // A file that cannot be opened becomes an empty array, which holds no picture to decode, so
    // the test fails instead of skipping the case.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }();
  ExpectAsQtReadsIt(jpeg(), Bytes(cmyk.begin(), cmyk.end()));

  // Turned as EXIF data asks, with and without turning.
  for (int orientation = 1; orientation <= 8; ++orientation) {
    for (const int type : {3, 4}) {
      for (const bool autoOrient : {true, false}) {
        SCOPED_TRACE(::testing::Message() << "orientation " << orientation << ", type " << type
                                          << (autoOrient ? ", turned" : ", as stored"));
        DecodeOptions options;
        options.autoOrient = autoOrient;
        const Bytes turned = testing::TurnedJpeg(orientation, type);
        ExpectAsQtReadsIt(jpeg(options), turned, options);
      }
    }
  }

  // Decoded at a fraction of its size by the DCT, turned or not.
  DecodeOptions reduced;
  reduced.atLeast = PictureSize(320, 200);
  const Bytes large = SavedByQt(Photo(1280, 800));
  ExpectAsQtReadsIt(jpeg(reduced), large, reduced);
  // Orientation 6 swaps the sides: stored as 1600 x 1280, the picture is shown as 1280 x 1600.
  const Bytes upright = WithOrientation(SavedByQt(Photo(1600, 1280)), 6);
  ExpectAsQtReadsIt(jpeg(reduced), upright, reduced);
  // Read once more for its size, since the comparison above would also hold if both readers
  // decoded at full size.
  const OwnReading read = ReadJpeg(upright, reduced);
  ASSERT_TRUE(read && *read);
  // Half its size, the smallest scale that covers the screen turned upright
  // twice over (a quarter would be 320 pixels high): 800 x 640, turned.
  EXPECT_EQ((*read)->picture.width, 640);
  EXPECT_EQ((*read)->picture.height, 800);
  // The original size is the full one after turning, so its width is the stored height, 1280, and
  // not the reduced 640.
  EXPECT_EQ((*read)->picture.originalWidth, 1280);
}

TEST(OwnReaders, JpegsWithAColourProfileAreLeftToQtGui) {
  QImage wide = Photo(64, 48);
  // Tags the image without changing its pixel values; the JPEG writer then embeds the profile,
  // which is what the reader must notice.
  wide.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
  EXPECT_FALSE(ReadJpeg(SavedByQt(wide), {}).has_value());
}

}  // namespace
}  // namespace glyphmill

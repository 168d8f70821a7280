// glyphmill-cli: the command-line contract, mostly in process with the output
// streams captured, and a few runs of the built program.

#include <gtest/gtest.h>
#include "TestFiles.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <span>
#include <sstream>

#include "ExifJpeg.h"
#include "InProcessCli.h"
#include "KnownScreen.h"
#include "ScreenPrinter.h"
#include "cli/Cli.h"
#include "engine/Presets.h"
#include "formats/PaletteFile.h"

namespace glyphmill {
namespace {

using testing::ReadAll;

using testing::ScratchFolder;

using testing::Cli;
using testing::CliRun;

// The save-failure cases rely on this picture loading well: with an unreadable input they would
// stop at the load message and never reach the save they test.
const std::string kSample = GLYPHMILL_SAMPLE;

// Saves pixels 0x00RRGGBB as an opaque PNG.
void SavePng(const std::filesystem::path& path, int width, int height,
             const std::vector<std::uint32_t>& pixels) {
  // Format_RGB32 keeps a pixel as 0xFFRRGGBB, so the top byte is filled in below. PNG is lossless,
  // which lets the tests compare what comes back pixel for pixel.
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.setPixel(x, y, 0xFF000000u | pixels[static_cast<std::size_t>(y) * width + x]);
    }
  }
  // A fatal assertion needs a function returning void, and it leaves only this helper: after a
  // failed save the calling test carries on and fails again where it needs the picture.
  ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
}

// A BMP as an independent reader sees it: 320 x 200 pixels 0x00RRGGBB.
std::vector<std::uint32_t> ReadBmp(const std::filesystem::path& path) {
  const QImage image =
      QImage(QString::fromStdString(path.string()), "BMP").convertToFormat(QImage::Format_RGB32);
  std::vector<std::uint32_t> pixels;
  // A file that cannot be read gives a null image, whose size differs too. The empty vector
  // returned for both cannot equal a 64000-pixel picture, so the caller's comparison fails.
  if (image.size() != QSize(320, 200)) {
    return pixels;
  }
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      // The mask drops the alpha byte that QImage sets to 0xFF, leaving the 0x00RRGGBB form that
      // SavePng takes and the known screens are drawn in.
      pixels.push_back(image.pixel(x, y) & 0xFFFFFFu);
    }
  }
  return pixels;
}

std::string Text(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

TEST(Cli, AKnownScreenComesBackWithTheWindowsDefaults) {
  ScratchFolder folder;
  // The second argument is the background colour: the tests below pass the same number to
  // --background or find it again in the written files.
  const testing::KnownScreen screen = testing::MakeKnownScreen(11, 6);
  const auto drawn = screen.Draw(kVicePreset);
  SavePng(folder / "screen.png", 320, 200, drawn);
  const CliRun run =
      Cli({folder / "screen.png", "--prg", folder / "a.prg", "--bmp", folder / "a.bmp", "--export",
           folder / "a.c", "--work-bmp", folder / "w.bmp", "--input-bmp", folder / "i.bmp"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ReadAll(folder / "a.prg"), screen.Prg());
  EXPECT_EQ(Text(ReadAll(folder / "a.c")), screen.CSource());
  EXPECT_TRUE(ReadBmp(folder / "a.bmp") == drawn);
  EXPECT_TRUE(ReadBmp(folder / "w.bmp") == drawn);  // every pixel is a palette colour already
  EXPECT_TRUE(ReadBmp(folder / "i.bmp") == drawn);  // 320 x 200 stretches onto itself

  // The same with the Colodore palette, for a screen drawn in its colours.
  const auto colodore = screen.Draw(kColodorePreset);
  SavePng(folder / "colodore.png", 320, 200, colodore);
  ASSERT_EQ(
      Cli({folder / "colodore.png", "--palette", "colodore", "--prg", folder / "c.prg"}).status, 0);
  // The same bytes as with the first palette are expected, because a PRG holds screen codes and
  // colour numbers, not RGB values. Only the drawn picture depends on the palette.
  EXPECT_EQ(ReadAll(folder / "c.prg"), screen.Prg());
}

// A screen drawn 5 pixels right and 1 down in a larger picture: "--offset
// auto" finds the placement whose cells are the screen's, in both modes; a
// clip from standard input cannot be looked at twice, and the other fits
// have no offset.
TEST(Cli, OffsetAutoLinesTheCellsUpWithThePicture) {
  ScratchFolder folder;
  const testing::KnownScreen screen = testing::MakeKnownScreen(23, 6);
  const auto drawn = screen.Draw(kVicePreset);
  // The frame around the screen takes the colour of the screen's first pixel, so it adds no colour
  // that the screen does not have already.
  std::vector<std::uint32_t> shifted(340 * 220, drawn[0]);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      // Pixel (0, 0) of the screen lands at index 1 * 340 + 0 + 5 = 345. The last one lands at
      // (324, 200), still inside 340 x 220, so nothing is cut off.
      shifted[static_cast<std::size_t>(y + 1) * 340 + x + 5] = drawn[y * 320 + x];
    }
  }
  SavePng(folder / "shifted.png", 340, 220, shifted);
  for (const std::string mode : {"classic", "best"}) {
    const CliRun aligned = Cli({folder / "shifted.png", "--mode", mode, "--fit", "original",
                                "--offset", "auto", "--prg", folder / "aligned.prg"});
    ASSERT_EQ(aligned.status, 0) << aligned.err;
    EXPECT_EQ(ReadAll(folder / "aligned.prg"), screen.Prg()) << mode;
    // Without it, the cells fall across the glyphs.
    ASSERT_EQ(Cli({folder / "shifted.png", "--mode", mode, "--fit", "original", "--prg",
                   folder / "corner.prg"})
                  .status,
              0);
    EXPECT_NE(ReadAll(folder / "corner.prg"), screen.Prg()) << mode;
  }
  // No --fit is given here, so the picture is stretched, and an offset of any kind is refused as a
  // usage error.
  const CliRun stretched =
      Cli({folder / "shifted.png", "--offset", "auto", "--prg", folder / "s.prg"});
  EXPECT_EQ(stretched.status, 2);
  EXPECT_NE(stretched.err.find("--offset needs --fit original"), std::string::npos);
  // Nothing is fed to standard input, so the refusal has to come from the arguments alone, before
  // any attempt to read the clip.
  const CliRun piped = Cli(
      {"-", "--fit", "original", "--offset", "auto", "--frames", "all", "--gif", folder / "p.gif"});
  EXPECT_EQ(piped.status, 2);
  EXPECT_NE(piped.err.find("the clip cannot come from standard input"), std::string::npos);
}

// The scene's formats, each checked against the known screen's own numbers:
// the runnable PRG ends in border, background, $D018, codes and colours; the
// PNG is the drawn screen enlarged; the Petmate workspace holds the cells.
TEST(Cli, TheScenesFormatsCarryTheKnownScreen) {
  ScratchFolder folder;
  const testing::KnownScreen screen = testing::MakeKnownScreen(16, 7, /*upper=*/false);
  const auto drawn = screen.Draw(kVicePreset);
  SavePng(folder / "screen.png", 320, 200, drawn);
  for (const std::string border : {"auto", "5"}) {
    SCOPED_TRACE(border);
    const CliRun run = Cli({folder / "screen.png", "--charset", "lower", "--border", border,
                            "--run-prg", folder / "r.prg", "--png", folder / "s.png", "--scale",
                            "2", "--petmate", folder / "s.petmate", "--seq", folder / "s.seq",
                            "--asm", folder / "s.s", "--asm-dialect", "ca65"});
    ASSERT_EQ(run.status, 0) << run.err;
    // With "auto" the border follows the background, which is 7 for this screen. The explicit 5
    // differs from it, so a border that merely copied the background would fail the second round.
    const int borderColour = border == "auto" ? 7 : 5;

    const auto prg = ReadAll(folder / "r.prg");
    // This has to stop the test on a short file, since the iterator below steps back 2003 bytes
    // from the end: border, background and $D018 are 3 bytes, then come 1000 codes and 1000
    // colours.
    ASSERT_GT(prg.size(), 2003u);
    // The first two bytes are the load address, low byte first: $0801, where BASIC programs start
    // on the C64.
    EXPECT_EQ(prg[0], 0x01);
    EXPECT_EQ(prg[1], 0x08);
    const auto tail = prg.end() - 2003;
    EXPECT_EQ(tail[0], borderColour);
    EXPECT_EQ(tail[1], 7);
    EXPECT_EQ(tail[2], 0x16);
    // Codes start at tail + 3 and end before tail + 1003, where the colours begin and run to the
    // end of the file.
    EXPECT_TRUE(std::equal(screen.codes.begin(), screen.codes.end(), tail + 3));
    EXPECT_TRUE(std::equal(screen.colours.begin(), screen.colours.end(), tail + 1003));

    const QImage png = QImage(QString::fromStdString(folder / "s.png"), "PNG");
    ASSERT_EQ(png.size(), QSize(640, 400));
    // The odd steps of 3 and 5 reach both the even and the odd pixels of each doubled pair without
    // testing all 256000. For example (5, 3) must equal the drawn pixel (2, 1).
    for (int y = 0; y < 400; y += 3) {
      for (int x = 0; x < 640; x += 5) {
        ASSERT_EQ(png.pixel(x, y) & 0xFFFFFFu, drawn[(y / 2) * 320 + x / 2]) << x << "," << y;
      }
    }

    const auto json = ReadAll(folder / "s.petmate");
    const QJsonObject screenObject =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(json.data()),
                                           static_cast<qsizetype>(json.size())))
            .object()["framebufs"]
            .toArray()[0]
            .toObject();
    EXPECT_EQ(screenObject["backgroundColor"].toInt(), 7);
    EXPECT_EQ(screenObject["borderColor"].toInt(), borderColour);
    EXPECT_EQ(screenObject["charset"].toString(), "lower");
    // The screen's name is the output file's name without its folder and extension: "s" from
    // s.petmate.
    EXPECT_EQ(screenObject["name"].toString(), "s");
    const QJsonArray rows = screenObject["framebuf"].toArray();
    ASSERT_EQ(rows.size(), 25);
    for (int i = 0; i < 1000; ++i) {
      // The cells are 25 rows of 40, so cell 83 is row 2, column 3. The row count is asserted
      // first because this indexing depends on it.
      const QJsonObject cell = rows[i / 40].toArray()[i % 40].toObject();
      ASSERT_EQ(cell["code"].toInt(), screen.codes[i]) << i;
      ASSERT_EQ(cell["color"].toInt(), screen.colours[i]) << i;
    }

    const auto seq = ReadAll(folder / "s.seq");
    ASSERT_GT(seq.size(), 1000u);
    EXPECT_EQ(seq[0], 0x93);  // clear screen first
    const std::string source = Text(ReadAll(folder / "s.s"));
    EXPECT_NE(source.find("screen_codes:"), std::string::npos);
    EXPECT_NE(source.find(".byte"), std::string::npos);
  }
}

// Each assembler's dialect reaches the source (ACME's !byte and labels with
// colons, ca65's .byte with colons, 64tass's .byte without), and a batch
// names the file as that assembler's users do (.a, .s, .asm).
TEST(Cli, AssemblerDialectsShapeAndNameTheirSource) {
  ScratchFolder folder;
  const testing::KnownScreen screen = testing::MakeKnownScreen(17, 2);
  SavePng(folder / "screen.png", 320, 200, screen.Draw(kVicePreset));
  struct Dialect {
    std::vector<std::string> option;
    const char* extension;
    const char* label;
    const char* directive;
  };
  // The empty option list expects the same as acme, which pins the default dialect. The newlines
  // around each label matter: "\nscreen_codes\n" cannot match a label that ends in a colon, so the
  // 64tass case fails if a colon slips in.
  const Dialect dialects[] = {
      {{}, ".a", "\nscreen_codes:\n", "!byte"},
      {{"--asm-dialect", "acme"}, ".a", "\nscreen_codes:\n", "!byte"},
      {{"--asm-dialect", "ca65"}, ".s", "\nscreen_codes:\n", ".byte"},
      {{"--asm-dialect", "64tass"}, ".asm", "\nscreen_codes\n", ".byte"},
  };
  for (const Dialect& d : dialects) {
    SCOPED_TRACE(d.extension);
    // A single picture goes to exactly the name given, here one.src, so the dialect shows only in
    // the text. The extension is chosen by the program only in the batch run below.
    std::vector<std::string> one = {folder / "screen.png", "--asm", folder / "one.src"};
    one.insert(one.end(), d.option.begin(), d.option.end());
    ASSERT_EQ(Cli(one).status, 0);
    const std::string source = Text(ReadAll(folder / "one.src"));
    EXPECT_NE(source.find(d.label), std::string::npos) << source.substr(0, 400);
    EXPECT_NE(source.find(d.directive), std::string::npos);

    std::vector<std::string> batch = {folder / "screen.png", "--out-dir", folder / "out",
                                      "--formats", "asm"};
    batch.insert(batch.end(), d.option.begin(), d.option.end());
    // The first two cases both write screen.a. Without emptying the folder, the file of the first
    // could stand in for one that the second failed to write.
    std::filesystem::remove_all(folder / "out");
    ASSERT_EQ(Cli(batch).status, 0);
    // The batch must write the very text of the single run. As the two files have different names,
    // this also holds the source to not depending on its own file name.
    EXPECT_EQ(Text(ReadAll(folder / "out" / (std::string("screen") + d.extension))), source);
  }
}

// --fit original places the picture unscaled, so every pixel of a large
// JPEG counts: it is decoded at full size even in best mode, where scaled
// fits decode a reduced picture.
TEST(Cli, FitOriginalDecodesALargeJpegWhole) {
  ScratchFolder folder;
  QImage stripes(1280, 800, QImage::Format_RGB32);
  for (int y = 0; y < stripes.height(); ++y) {
    for (int x = 0; x < stripes.width(); ++x) {
      // Bands two pixels wide and three high are fine enough that a reduced decode would blend
      // them, so the exact comparison below would fail.
      stripes.setPixel(x, y, (x / 2 + y / 3) % 2 ? qRgb(240, 30, 30) : qRgb(20, 40, 230));
    }
  }
  ASSERT_TRUE(stripes.save(QString::fromStdString(folder / "stripes.jpg"), "JPEG", 90));
  // JPEG is lossy, so the stripes as drawn cannot serve as the reference. The saved file is
  // decoded again at full size and the program's pixels are compared with that.
  const QImage decoded(QString::fromStdString(folder / "stripes.jpg"), "JPEG");
  ASSERT_EQ(decoded.size(), QSize(1280, 800));
  // The window from (400, 300) reaches to (720, 500), well inside 1280 x 800, so the offset is
  // used as given and no background shows.
  ASSERT_EQ(Cli({folder / "stripes.jpg", "--mode", "best", "--fit", "original", "--offset",
                 "400,300", "--input-bmp", folder / "i.bmp"})
                .status,
            0);
  const std::vector<std::uint32_t> placed = ReadBmp(folder / "i.bmp");
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      ASSERT_EQ(placed[y * 320 + x], decoded.pixel(400 + x, 300 + y) & 0xFFFFFFu) << x << "," << y;
    }
  }
}

// --no-auto-orient keeps the picture as stored; without it, a photo whose
// EXIF data says so is turned (the red corner stored top left goes top right).
TEST(Cli, NoAutoOrientKeepsTheStoredOrientation) {
  ScratchFolder folder;
  const std::vector<std::uint8_t> jpeg = testing::TurnedJpeg(6, 4);
  std::ofstream(folder / "turned.jpg", std::ios::binary)
      .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
  // Asks for much red and little blue, with margins that leave room for JPEG loss. The blue limit
  // keeps white from passing as red. The points tested lie 10 pixels in from the left or right
  // edge and from the top.
  const auto redAt = [](const std::vector<std::uint32_t>& picture, int x, int y) {
    return ((picture[y * 320 + x] >> 16) & 0xFF) > 200 && (picture[y * 320 + x] & 0xFF) < 60;
  };
  ASSERT_EQ(Cli({folder / "turned.jpg", "--input-bmp", folder / "turned.bmp"}).status, 0);
  const auto turned = ReadBmp(folder / "turned.bmp");
  EXPECT_TRUE(redAt(turned, 310, 10));
  EXPECT_FALSE(redAt(turned, 10, 10));
  ASSERT_EQ(
      Cli({folder / "turned.jpg", "--no-auto-orient", "--input-bmp", folder / "stored.bmp"}).status,
      0);
  const auto stored = ReadBmp(folder / "stored.bmp");
  EXPECT_TRUE(redAt(stored, 10, 10));
  EXPECT_FALSE(redAt(stored, 310, 10));
}

TEST(Cli, OptionsReachThePipeline) {
  ScratchFolder folder;
  // The palette is written to a file so that --palette is tried with a path here and with a
  // preset's name in the second run.
  ASSERT_TRUE(SavePaletteFile(folder / "pal.bin", kCcsPreset));
  // The screen sits at (320, 50) of a larger picture whose other pixels are
  // white; --offset 9999,50 is brought into range: 640 - 320 = 320.
  const testing::KnownScreen screen = testing::MakeKnownScreen(12, 6, /*upper=*/false);
  const auto drawn = screen.Draw(kCcsPreset);
  std::vector<std::uint32_t> picture(640 * 260, 0xFFFFFFu);
  for (int y = 0; y < 200; ++y) {
    // Row 0 of the screen starts at index 50 * 640 + 320 = 32320 of the larger picture, and each
    // further row 640 later.
    std::copy_n(drawn.begin() + y * 320, 320, picture.begin() + (y + 50) * 640 + 320);
  }
  SavePng(folder / "big.png", 640, 260, picture);
  // Both spellings of an option, --fit=original and --offset followed by its value, are used on
  // purpose. The dithering does not disturb the result: each pixel is already a palette colour, so
  // there is no error to spread.
  const CliRun run = Cli({folder / "big.png", "--fit=original", "--offset", "9999,50", "--palette",
                          folder / "pal.bin", "--dither", "stevenson-arce", "--background", "6",
                          "--charset", "lower", "--prg", folder / "a.prg"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadAll(folder / "a.prg"), screen.Prg());  // $D018 22 for the lower set

  // Another background given: the $D021 byte follows it.
  ASSERT_EQ(Cli({folder / "big.png", "--fit", "original", "--offset", "320,50", "--palette", "ccs",
                 "--background", "0", "--charset", "lower", "--prg", folder / "b.prg"})
                .status,
            0);
  // After the two bytes of load address, index 1002 is the byte 1000 places into the data.
  EXPECT_EQ(ReadAll(folder / "b.prg")[1002], 0);
}

// Process as its rules define it, written out here on its own: the nearest
// palette colour by weighted, truncated channel terms, starting at 765; with
// diffusion each weighted error spread over twelve later pixels in 80-bit
// arithmetic, only sums truncated.
std::vector<std::uint32_t> ReferenceReduction(const std::vector<std::uint32_t>& input,
                                              const Palette& palette, double wr, double wg,
                                              double wb, bool diffuse) {
  // The planes are signed and wider than a byte because diffusion pushes values below 0 and above
  // 255, and they are not clamped: a later pixel is matched with whatever value it has gathered.
  std::vector<std::array<std::int32_t, 3>> planes(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    planes[i] = {static_cast<std::int32_t>((input[i] >> 16) & 0xFF),
                 static_cast<std::int32_t>((input[i] >> 8) & 0xFF),
                 static_cast<std::int32_t>(input[i] & 0xFF)};
  }
  const double weights[3] = {wr, wg, wb};
  struct Share {
    int dx, dy, k;
  };
  // Each entry is a step right, a step down and a share. The shares add up to 200, and 200 * 0.005
  // = 1, so inside the picture the whole weighted error is passed on. Every target comes later in
  // reading order, so no finished pixel is touched.
  const Share kernel[] = {{2, 0, 32}, {-3, 1, 12}, {-1, 1, 26}, {1, 1, 30},
                          {3, 1, 16}, {-2, 2, 12}, {0, 2, 26},  {2, 2, 12},
                          {-3, 3, 5}, {-1, 3, 12}, {1, 3, 12},  {3, 3, 5}};
  std::vector<std::uint32_t> work(input.size());
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      auto& v = planes[static_cast<std::size_t>(y) * 320 + x];
      // 765 is 3 * 255. The comparison below is strict, so of two equally near colours the lower
      // number wins, and if no colour comes under 765, which gathered errors can cause, colour 0
      // stays.
      int best = 765, colour = 0;
      for (int n = 0; n < 16; ++n) {
        int distance = 0;
        for (int c = 0; c < 3; ++c) {
          // Each channel's term is cut to a whole number before the sum, not after it. A
          // difference of 5 at weight 0.299 is 1.495 and counts as 1; a difference of 8 at 0.114
          // is 0.912 and counts as 0.
          distance += std::abs(static_cast<int>((v[c] - Channel(palette[n], c + 1)) * weights[c]));
        }
        if (distance < best) {
          best = distance;
          colour = n;
        }
      }
      double errors[3];
      for (int c = 0; c < 3; ++c) {
        // The error must be taken before the next line replaces the gathered value with the
        // palette's. It carries the weight too, so with reduced brightness less than the plain
        // difference is spread.
        errors[c] = (v[c] - Channel(palette[colour], c + 1)) * weights[c];
        v[c] = Channel(palette[colour], c + 1);
      }
      work[static_cast<std::size_t>(y) * 320 + x] =
          static_cast<std::uint32_t>((v[0] << 16) | (v[1] << 8) | v[2]);
      // Without diffusion the span is empty and the loop does nothing, so both kinds of reduction
      // share the code above.
      for (const Share& s : std::span<const Share>(kernel, diffuse ? 12 : 0)) {
        const int nx = x + s.dx, ny = y + s.dy;
        // Shares that fall outside the picture are dropped, not given to other pixels. No test for
        // ny below 0 is needed, as no step goes up.
        if (nx < 0 || nx > 319 || ny > 199) {
          continue;
        }
        auto& target = planes[static_cast<std::size_t>(ny) * 320 + nx];
        for (int c = 0; c < 3; ++c) {
          // The sum is cut towards zero as it is stored, once for each share. An error of 10 with
          // share 32 adds 1.6, so 100 becomes 101.6 and is kept as 101. The factor is the double
          // 0.005 widened, not 0.005L; the two differ slightly, and near a whole number that can
          // change the result.
          target[c] = static_cast<std::int32_t>(static_cast<long double>(target[c]) +
                                                static_cast<long double>(errors[c]) * s.k *
                                                    static_cast<long double>(0.005));
        }
      }
    }
  }
  return work;
}

TEST(Cli, DitheringAndBrightnessChooseTheWeights) {
  ScratchFolder folder;
  // The fixed seed makes the generator give the same numbers in every run.
  std::mt19937 random(7);
  std::vector<std::uint32_t> gradient(320 * 200);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const auto noisy = [&](int v) {
        // The noise runs from -30 to 30, as the remainder is 0 to 60. Clamping keeps each channel
        // within its byte, so the shifts below cannot spill into a neighbour.
        return std::clamp(v + static_cast<int>(random() % 61) - 30, 0, 255);
      };
      // Red grows to the right, green downwards and blue along the diagonal. C++ leaves the order
      // of the three noisy calls open, which does not matter here: the program and the reference
      // are given the same pixels.
      gradient[y * 320 + x] = static_cast<std::uint32_t>(
          (noisy(x * 255 / 319) << 16) | (noisy(y * 255 / 199) << 8) | noisy((x + y) * 255 / 519));
    }
  }
  SavePng(folder / "g.png", 320, 200, gradient);
  struct Case {
    const char* name;
    std::vector<std::string> options;
    double wr, wg, wb;
    bool diffuse;
  };
  // Dithering switches to the reduced weights by itself, but a brightness named on the command
  // line wins over that, as the last case shows. Red carries 0.114 and blue 0.299; exchanging them
  // would change the expected picture.
  const Case cases[] = {
      {"Default", {}, 1, 1, 1, false},
      {"Reduced", {"--brightness", "reduced"}, 0.114, 0.587, 0.299, false},
      {"DitherForcesReduced", {"--dither", "stevenson-arce"}, 0.114, 0.587, 0.299, true},
      {"DitherWithNormalGiven",
       {"--dither", "stevenson-arce", "--brightness", "normal"},
       1,
       1,
       1,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments = {folder / "g.png", "--work-bmp", folder / "w.bmp"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const CliRun run = Cli(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(ReadBmp(folder / "w.bmp") ==
                ReferenceReduction(gradient, kVicePreset, c.wr, c.wg, c.wb, c.diffuse));
  }
}

TEST(Cli, BestModeFindsAKnownScreenExactly) {
  ScratchFolder folder;
  const testing::KnownScreen screen = testing::MakeKnownScreen(14, 9);
  const auto drawn = screen.Draw(kPeptoPreset);
  SavePng(folder / "screen.png", 320, 200, drawn);
  // The screen can be matched without any error, so all four ways of measuring must agree on it,
  // although they rank imperfect matches differently.
  for (const char* metric : {"oklab", "rgb", "perceptual", "structure"}) {
    SCOPED_TRACE(metric);
    const CliRun run =
        Cli({folder / "screen.png", "--mode", "best", "--metric", metric, "--palette", "pepto",
             "--prg", folder / "a.prg", "--work-bmp", folder / "w.bmp", "--bmp", folder / "a.bmp"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadAll(folder / "a.prg"), screen.Prg());
    EXPECT_TRUE(ReadBmp(folder / "w.bmp") == drawn);  // the picture matched, full colour
    EXPECT_TRUE(ReadBmp(folder / "a.bmp") == drawn);
  }
  // A background given is kept, and dithering has nothing to spread.
  ASSERT_EQ(Cli({folder / "screen.png", "--mode=best", "--palette=pepto", "--background=9",
                 "--dither=floyd-steinberg", "--prg", folder / "b.prg"})
                .status,
            0);
  EXPECT_EQ(ReadAll(folder / "b.prg"), screen.Prg());
}

// Cells keep to the glyphs allowed: the graphics of the set, a file's list,
// less the codes excluded; the space is always there. A known screen of
// graphics only comes back whole under --glyphs graphics.
TEST(Cli, GlyphsKeepTheScreenToTheCodesAllowed) {
  ScratchFolder folder;
  const testing::KnownScreen screen = testing::MakeKnownScreen(14, 9);
  SavePng(folder / "screen.png", 320, 200, screen.Draw(kPeptoPreset));
  // Codes 128 to 255 are the reversed forms, so the remainder folds them onto the plain ones. Code
  // 193 becomes 65: text in the lower set, graphics in the upper. The space, 32, and its reverse,
  // 160, are left out of the text ranges and so count as allowed.
  const auto text = [](int code, bool lower) {
    const int low = code % 128;
    return low <= 31 || (low >= 33 && low <= 63) || (lower && low >= 65 && low <= 90);
  };
  // The list shows its whole syntax: a comment line, ranges, single codes, and both commas and
  // line ends between entries. The stream is a temporary, closed at the end of the statement, so
  // the file is complete before the program reads it.
  std::ofstream(folder / "house.txt") << "# blocks and lines\n64-127\n160, 224-255\n";
  struct Case {
    std::vector<std::string> options;
    std::function<bool(int)> allowed;
  };
  const Case cases[] = {
      {{"--glyphs", "graphics"}, [&](int code) { return !text(code, false); }},
      {{"--glyphs", "graphics", "--charset", "lower"}, [&](int code) { return !text(code, true); }},
      {{"--exclude-codes", "0-127"}, [](int code) { return code >= 128 || code == 32; }},
      {{"--glyphs", folder / "house.txt", "--exclude-codes", "96-127,250"},
       [](int code) {
         // The list less the exclusions: 64-127 loses 96-127, and 224-255 loses 250. Code 32 is in
         // neither range, yet it must be accepted because the space stays available.
         return code == 32 || (code >= 64 && code <= 95) || code == 160 ||
                (code >= 224 && code <= 255 && code != 250);
       }},
  };
  for (const Case& c : cases) {
    // The trace takes the second option, so every case needs at least two entries in its options.
    SCOPED_TRACE(c.options[1]);
    std::vector<std::string> arguments = {
        folder / "screen.png", "--mode", "best", "--palette", "pepto", "--prg", folder / "a.prg"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const CliRun run = Cli(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::uint8_t> prg = ReadAll(folder / "a.prg");
    ASSERT_EQ(prg.size(), 2026u);
    std::set<int> used;
    for (int i = 0; i < 1000; ++i) {
      // The codes start 1024 bytes after the two-byte load address, at index 1026, and fill the
      // file to its end: 1026 + 1000 = 2026, the size asserted above.
      used.insert(prg[1026 + static_cast<std::size_t>(i)]);
    }
    for (const int code : used) {
      EXPECT_TRUE(c.allowed(code)) << "code " << code;
    }
    // Guards against an empty success: a screen of nothing but spaces would pass every check
    // above.
    EXPECT_GT(used.size(), 8u);
  }
  // A screen of graphics only comes back exactly under --glyphs graphics.
  testing::KnownScreen graphics = screen;
  std::vector<int> unique;
  for (const int code : testing::UniqueCodes(true)) {
    if (!text(code, false)) {
      unique.push_back(code);
    }
  }
  for (std::uint8_t& code : graphics.codes) {
    // The remainder maps any code into the filtered list, which must not be empty. Only the codes
    // change; colours and background stay those of the copied screen.
    code = static_cast<std::uint8_t>(unique[code % unique.size()]);
  }
  SavePng(folder / "graphics.png", 320, 200, graphics.Draw(kPeptoPreset));
  ASSERT_EQ(Cli({folder / "graphics.png", "--mode", "best", "--palette", "pepto", "--glyphs",
                 "graphics", "--prg", folder / "b.prg"})
                .status,
            0);
  EXPECT_EQ(ReadAll(folder / "b.prg"), graphics.Prg());

  // A list that cannot be read, or is not a list, stops before any work.
  std::ofstream(folder / "bad.txt") << "64-127 spade\n";
  // Both lists fail with status 1, as file errors do, while a bad range typed straight into
  // --exclude-codes is a usage error with status 2.
  for (const auto& [list, reason] :
       {std::pair<std::string, std::string>{folder / "none.txt", "No such file or directory"},
        {folder / "bad.txt", "\"spade\" is not a screen code 0-255 or a range such as 0-63"}}) {
    const CliRun run =
        Cli({folder / "screen.png", "--mode", "best", "--glyphs", list, "--prg", folder / "c.prg"});
    EXPECT_EQ(run.status, 1);
    // Searching backwards from position 0 can only match at the start, so this checks that the
    // message begins with these words and names the list.
    EXPECT_EQ(run.err.rfind("Can't load glyph list! (" + list + ": ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "c.prg"));
  }
}

TEST(Cli, BestModeMeasuresStructureUnlessToldOtherwise) {
  // Columns of two close reddish browns, four pixels each: the plain error
  // fills a cell with one flat colour, the structure metric keeps the edge.
  ScratchFolder folder;
  std::vector<std::uint32_t> stripes(320 * 200);
  for (int i = 0; i < 320 * 200; ++i) {
    // 320 is a multiple of 8, so the running index gives the same columns in every row, and each
    // cell has its edge down the middle.
    stripes[i] = i % 8 < 4 ? 0x604040u : 0x785858u;
  }
  SavePng(folder / "stripes.png", 320, 200, stripes);
  const auto screen = [&](std::vector<std::string> options) {
    std::vector<std::string> arguments = {folder / "stripes.png", "--mode", "best", "--prg",
                                          folder / "s.prg"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const CliRun run = Cli(arguments);
    // The lambda returns a value, so a fatal assertion cannot be used here. Each call overwrites
    // s.prg and returns its bytes, which keeps the runs apart.
    EXPECT_EQ(run.status, 0) << run.err;
    return ReadAll(folder / "s.prg");
  };
  const auto byDefault = screen({});
  EXPECT_EQ(byDefault, screen({"--metric", "structure"}));
  EXPECT_NE(byDefault, screen({"--metric", "oklab"}));
}

TEST(Cli, ScalingChoosesNearestOrTheAreaAverage) {
  ScratchFolder folder;
  std::vector<std::uint32_t> board(640 * 400);
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) {
      // At half size each target pixel covers two white and two black ones. Nearest must pick one
      // of them: for (100, 100) both (200, 200) and (201, 201) are black.
      board[y * 640 + x] = (x + y) % 2 ? 0xFFFFFFu : 0x000000u;
    }
  }
  SavePng(folder / "board.png", 640, 400, board);
  struct Case {
    std::vector<std::string> options;
    std::uint32_t pixel;  // what (100, 100) of the placed picture is
  };
  // 0xBC is 188, the sRGB value for half the light; averaging the stored values would give about
  // 128. The board has the screen's own 8:5 shape, so the aspect fit fills the screen and expects
  // the same grey.
  const Case cases[] = {
      {{}, 0x000000},                       // classic: nearest
      {{"--scaling", "smooth"}, 0xBCBCBC},  // half the light
      {{"--mode", "best"}, 0xBCBCBC},       // best: smooth unless told
      {{"--mode", "best", "--scaling", "nearest"}, 0x000000},
      {{"--fit", "aspect", "--scaling", "smooth"}, 0xBCBCBC},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {folder / "board.png", "--input-bmp", folder / "i.bmp"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const CliRun run = Cli(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadBmp(folder / "i.bmp")[100 * 320 + 100], c.pixel)
        << ::testing::PrintToString(c.options);
  }
}

TEST(Cli, UsageErrorsExitWith2AndAReason) {
  struct UsageCase {
    std::vector<std::string> arguments;
    const char* reason;
  };
  // An option counts as given even with a harmless value: --offset 0,0 is refused with --fit
  // aspect. Output names such as "a" and "o" are relative to the current folder, so a new case
  // must be one that is refused before anything is written.
  const UsageCase cases[] = {
      {{}, "no input picture given"},
      {{kSample}, "nothing to write"},
      {{kSample, "--prg"}, "--prg: 1 required FILE missing"},
      {{kSample, "--bogus", "x"}, "The following argument was not expected: --bogus"},
      {{kSample, "--fit", "zoom", "--prg", "a"}, "unknown fit 'zoom'"},
      {{kSample, "--background", "16", "--prg", "a"}, "0..15"},
      {{kSample, "--offset", "3", "--prg", "a"}, "X,Y"},
      {{kSample, "--offset", "3,4", "--prg", "a"}, "--offset needs --fit original"},
      {{kSample, "--fit", "aspect", "--offset", "0,0", "--prg", "a"},
       "--offset needs --fit original"},
      {{kSample, "--export", "a.c", "--charset", "lower"}, "--export needs --charset upper"},
      {{kSample, "other.png", "--prg", "a"}, "more than one input picture"},
      {{kSample, "--mode", "fast", "--prg", "a"}, "unknown mode 'fast'"},
      {{kSample, "--mode", "best", "--metric", "lab", "--prg", "a"}, "unknown metric 'lab'"},
      {{kSample, "--dither", "floyd-steinberg", "--prg", "a"},
       "--dither floyd-steinberg needs --mode best"},
      {{kSample, "--metric", "rgb", "--prg", "a"}, "--metric needs --mode best"},
      {{kSample, "--mode", "best", "--dither", "stevenson-arce", "--prg", "a"},
       "--dither stevenson-arce belongs to the classic mode"},
      {{kSample, "--mode", "best", "--brightness", "normal", "--prg", "a"},
       "--brightness belongs to the classic mode"},
      {{kSample, "--fit", "original", "--scaling", "smooth", "--prg", "a"},
       "--scaling does not apply to --fit original"},
      {{kSample, "--png", "a.png", "--scale", "9"}, "scale '9' is not a whole number from 1 to 8"},
      {{kSample, "--prg", "a", "--scale", "2"}, "--scale needs --png"},
      {{kSample, "--asm", "a.s", "--asm-dialect", "kick"}, "unknown assembler 'kick'"},
      {{kSample, "--prg", "a", "--asm-dialect", "acme"}, "--asm-dialect needs --asm"},
      {{kSample, "--run-prg", "a", "--border", "16"}, "border '16' is not auto"},
      {{kSample, "--run-prg", "a", "--png", "a"}, "--run-prg and --png name the same file"},
      {{kSample, "--formats", "prg"}, "--formats needs --out-dir DIR"},
      {{kSample, "--out-dir", "o"}, "--out-dir needs --formats"},
      {{kSample, "--out-dir", "o", "--formats", "prg", "--bmp", "a"},
       "--bmp names the file of one picture; with --out-dir give the kinds with --formats"},
      {{kSample, "--out-dir", "o", "--formats", "prg,jpg"}, "--formats: unknown format 'jpg'"},
      {{kSample, "--out-dir", "o", "--formats", "prg,run-prg"},
       "--formats prg and run-prg would both write NAME.prg"},
      {{kSample, "--out-dir", "o", "--formats", "prg", "--jobs", "0"},
       "--jobs: jobs '0' is not a whole number from 1 to 1024"},
      {{kSample, "--recursive", "--prg", "a"}, "--recursive needs --out-dir"},
      {{kSample, "--json", "--prg", "-"}, "--json writes the report to standard output"},
      {{kSample, "--out-dir", "o", "--formats", "export", "--charset", "lower"},
       "--export needs --charset upper"},
      {{std::string(GLYPHMILL_TEST_DATA), "--prg", "a"}, "is a folder: give --out-dir DIR"},
      {{kSample, "--glyphs", "graphics", "--prg", "a"}, "--glyphs needs --mode best"},
      {{kSample, "--exclude-codes", "1", "--prg", "a"}, "--exclude-codes needs --mode best"},
      {{kSample, "--prg", "a", "--disk-name", "DEMO"}, "--disk-name needs --d64"},
      {{kSample, "--out-dir", "o", "--d64", "a.d64", "--skip-existing"},
       "--skip-existing leaves pictures out, but --d64 holds every picture of the batch"},
      {{kSample, "--out-dir", "o", "--d64", "a.d64", "--prg", "b"},
       "--prg names the file of one picture"},
      {{kSample, "--mode", "best", "--exclude-codes", "1-300", "--prg", "a"},
       "\"1-300\" is not a screen code 0-255 or a range such as 0-63"},
  };
  for (const UsageCase& c : cases) {
    const CliRun run = Cli(c.arguments);
    EXPECT_EQ(run.status, 2) << c.reason;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Try 'glyphmill-cli --help'."), std::string::npos);
  }
  const CliRun help = Cli({"--help"});
  // Help asked for is a success and goes to standard output, unlike the hint after a usage error,
  // which is looked for in the error text.
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: glyphmill-cli [options] [INPUT...]"), std::string::npos);
  for (const char* group : {"Conversion:", "Picture:", "Colours:", "Output of one picture",
                            "Output settings:", "Batch (many pictures or folders):", "Report:"}) {
    EXPECT_NE(help.out.find(group), std::string::npos) << group;
  }
  const CliRun version = Cli({"--version"});
  EXPECT_EQ(version.status, 0);
  // The literals are joined at compile time, so the version macro must be a quoted string.
  EXPECT_EQ(version.out, "glyphmill-cli " GLYPHMILL_VERSION "\n");
}

TEST(Cli, FileErrorsExitWith1AndTheProgramsMessage) {
  ScratchFolder folder;
  // The parent folder does not exist, so opening the file fails whatever the format. The check
  // after the loop makes sure the program does not create that folder to help itself.
  const std::string missing = folder / "missing" / "out";
  const std::string broken = std::string(GLYPHMILL_TEST_DATA) + "/bad/text-renamed.jpg";
  struct FileCase {
    std::vector<std::string> arguments;
    const char* message;
  };
  // Each output has its own case because the wording depends on the kind: some say "save" and
  // others "export". The load failures name a writable a.prg, so that its absence afterwards shows
  // they stopped before writing.
  const FileCase cases[] = {
      {{broken, "--prg", folder / "a.prg"}, "Can't load selected picture!"},
      {{folder / "nothing.png", "--prg", folder / "a.prg"}, "Can't load selected picture!"},
      {{kSample, "--palette", folder / "none.bin", "--prg", folder / "a.prg"},
       "Can't load selected palette!"},
      {{kSample, "--prg", missing}, "Can't save picture!"},
      {{kSample, "--bmp", missing}, "Can't save picture!"},
      {{kSample, "--work-bmp", missing}, "Can't save picture!"},
      {{kSample, "--input-bmp", missing}, "Can't save picture!"},
      {{kSample, "--export", missing}, "Can't export picture!"},
      {{kSample, "--run-prg", missing}, "Can't save picture!"},
      {{kSample, "--png", missing}, "Can't save picture!"},
      {{kSample, "--petmate", missing}, "Can't export picture!"},
      {{kSample, "--seq", missing}, "Can't export picture!"},
      {{kSample, "--asm", missing}, "Can't export picture!"},
  };
  for (const FileCase& c : cases) {
    const CliRun run = Cli(c.arguments);
    EXPECT_EQ(run.status, 1) << c.message;
    EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
  EXPECT_FALSE(std::filesystem::exists(folder / "a.prg"));
}

// The built program, end to end.
TEST(CliProgram, ExitStatusesOfTheRealBinary) {
  ScratchFolder folder;
  const auto status = [](const std::string& command) {
    const int raw = std::system((command + " >/dev/null 2>&1").c_str());
    // A command that did not end by itself gives -1, which matches none of the expected statuses,
    // so a crash is not taken for an ordinary failure.
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  };
  const std::string cli = GLYPHMILL_CLI;
  EXPECT_EQ(status(cli + " '" + kSample + "' --prg '" + (folder / "a.prg").string() + "'"), 0);
  // 2026 is the two-byte load address, 1024 bytes up to the codes, and the 1000 codes.
  EXPECT_EQ(std::filesystem::file_size(folder / "a.prg"), 2026u);
  EXPECT_EQ(status(cli + " '" + kSample + "' --prg '" + (folder / "x" / "a.prg").string() + "'"),
            1);
  EXPECT_EQ(status(cli + " --what"), 2);
  EXPECT_EQ(status(cli + " --help"), 0);
}

// HEIF and AVIF photos are ISO media files like MP4 videos; their brands
// make them pictures. The fixture's ftyp box (24 bytes: major brand, a
// version, two compatible ones) is rewritten in place to the layouts phones
// write: the iPhone's major `heic`, and `mif1` with the photo's brand only
// among the compatible ones. Each converts as the same picture saved as PNG.
TEST(CliProgram, HeifAndAvifPhotosArePicturesNotVideos) {
  ScratchFolder folder;
  const std::string data = GLYPHMILL_TEST_DATA;
  const auto withBrands = [&](const std::string& from, const char* name, const char* brands) {
    QFile in(QString::fromStdString(data + "/" + from));
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray bytes = in.readAll();
    // The brands begin after the box's four-byte size and its four-byte type. Sixteen bytes
    // replace sixteen, so the file keeps its length and positions stored further on stay right.
    // The length is passed explicitly because the strings contain zero bytes, at which a plain C
    // string would end.
    bytes.replace(8, 16, QByteArray(brands, 16));
    QFile out(QString::fromStdString((folder / name).string()));
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    return (folder / name).string();
  };
  const auto converted = [&](const std::string& input) {
    const auto png = folder / "out.png";
    // Removing the former output means that a failed run leaves no file, and the null image then
    // fails the size check instead of the previous photo's result passing for this one.
    std::filesystem::remove(png);
    const std::string command =
        std::string(GLYPHMILL_CLI) + " '" + input + "' --png '" + png.string() + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << input;
    return QImage(QString::fromStdString(png.string()));
  };
  const QImage expected = converted(data + "/quadrants.png");
  ASSERT_EQ(expected.size(), QSize(320, 200));
  for (const std::string& photo :
       {data + "/quadrants.heic", data + "/quadrants.avif",
        withBrands("quadrants.heic", "iphone.heic", "heic\0\0\0\0mif1heic"),
        withBrands("quadrants.heic", "mif1.heic", "mif1\0\0\0\0miafheic")}) {
    const QImage out = converted(photo);
    ASSERT_EQ(out.size(), QSize(320, 200)) << photo;
    // The points are the centres of the four quarters, far from the edges where lossy compression
    // blurs. The output holds palette colours, so small differences in decoding can vanish and the
    // pixels can be compared exactly.
    for (const QPoint centre :
         {QPoint(80, 50), QPoint(240, 50), QPoint(80, 150), QPoint(240, 150)}) {
      EXPECT_EQ(out.pixel(centre), expected.pixel(centre)) << photo;
    }
  }
}

}  // namespace
}  // namespace glyphmill

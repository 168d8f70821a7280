// The best-match conversion: the fast search against adding up every pixel
// of every background, foreground and glyph; screens that are already
// PETSCII; the automatic background; dithering.

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <set>

#include "BestMatchBruteForce.h"
#include "KnownScreen.h"
#include "ScreenPrinter.h"
#include "TestRom.h"
#include "engine/BestMatch.h"
#include "engine/Presets.h"

namespace glyphmill {
namespace {

using testing::BruteForceCell;
using testing::Choice;
using testing::PhotoLikePicture;
using testing::RandomPicture;
using testing::StructureObjective;

struct SearchCase {
  const char* name;
  Picture (*picture)();
  Metric metric;
  bool upper;
};

void PrintTo(const SearchCase& c, std::ostream* os) {
  *os << c.name;
}

class BestMatchSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(BestMatchSearch, EqualsAddingUpEveryCombination) {
  const SearchCase& c = GetParam();
  const Picture picture = c.picture();
  const PixelError error(c.metric, kVicePreset);
  C64PetsciiImage model(testing::Rom());
  model.SetCharset(c.upper ? CharacterSet::Upper : CharacterSet::Lower);

  // Every background fixed in turn: sampled cells equal the brute force, and
  // the automatic choice is the least of the sixteen totals.
  std::array<std::int64_t, 16> totals{};
  std::mt19937 random(11);
  for (int b = 0; b < 16; ++b) {
    SCOPED_TRACE(::testing::Message() << "background " << b);
    BestMatchOptions options;
    options.metric = c.metric;
    options.background = b;
    const BestMatchResult result = BestMatch(picture, kVicePreset, options, model);
    totals[b] = result.error;
    EXPECT_EQ(model.Background(), b);
    for (int n = 0; n < 3; ++n) {
      const int cell = static_cast<int>(random() % 1000);
      const Choice expected = BruteForceCell(picture, cell, b, error, model);
      EXPECT_EQ(model.Colour(cell), expected.foreground) << "cell " << cell;
      EXPECT_EQ(model.Code(cell), expected.code) << "cell " << cell;
    }
  }
  BestMatchOptions automatic;
  automatic.metric = c.metric;
  const BestMatchResult chosen = BestMatch(picture, kVicePreset, automatic, model);
  const int least =
      static_cast<int>(std::min_element(totals.begin(), totals.end()) - totals.begin());
  EXPECT_EQ(chosen.background, least);
  EXPECT_EQ(chosen.error, totals[least]);
  int pixels = 0;
  for (const int count : chosen.counts) {
    pixels += count;
  }
  EXPECT_EQ(pixels, 64000);
}

INSTANTIATE_TEST_SUITE_P(
    PicturesMetricsAndSets, BestMatchSearch,
    ::testing::Values(
        SearchCase{"RandomOklabUpper", [] { return RandomPicture(1); }, Metric::Oklab, true},
        SearchCase{"RandomRgbLower", [] { return RandomPicture(2); }, Metric::Rgb, false},
        SearchCase{"PhotoOklabLower", PhotoLikePicture, Metric::Oklab, false},
        SearchCase{"PhotoRgbUpper", PhotoLikePicture, Metric::Rgb, true}),
    [](const auto& info) { return info.param.name; });

// The Structure metric's screen is the least of its objective over every
// background, foreground and glyph: sampled cells against every combination
// (within the rounding of the structure term to whole units).
TEST(BestMatch, TheStructureMetricFindsTheLeastOfItsObjective) {
  for (const bool upper : {true, false}) {
    const Picture picture = upper ? PhotoLikePicture() : RandomPicture(4);
    const PixelError error(Metric::Structure, kVicePreset);
    C64PetsciiImage model(testing::Rom());
    model.SetCharset(upper ? CharacterSet::Upper : CharacterSet::Lower);
    std::mt19937 random(5);
    for (const int b : {0, 6, 11, 15}) {
      SCOPED_TRACE(::testing::Message() << (upper ? "upper" : "lower") << " background " << b);
      BestMatchOptions options;
      options.metric = Metric::Structure;
      options.background = b;
      BestMatch(picture, kVicePreset, options, model);
      for (int n = 0; n < 40; ++n) {
        const int cell = static_cast<int>(random() % 1000);
        const auto objective = StructureObjective::OfCell(picture, cell, error);
        const double least = objective.Least(b, model);
        const double chosen = objective.Of(b, model.Colour(cell), model.Glyph(model.Code(cell)));
        EXPECT_NEAR(chosen, least, 1.0) << "cell " << cell;
      }
    }
  }
}

// Where the plain error settles for a flat patch of the right average, the
// Structure metric keeps the outline: cells whose left half is a grey of
// 0x40 and right half one of 0x58, two greys no palette colour matches.
TEST(BestMatch, TheStructureMetricKeepsAnEdgeThePlainErrorFlattens) {
  // Columns of two close reddish browns, four pixels each.
  Picture picture(0x604040u);
  for (int y = 0; y < 200; ++y) {
    for (int x = 4; x < 320; x += 8) {
      for (int i = 0; i < 4; ++i) {
        picture.Set(x + i, y, 0x785858u);
      }
    }
  }
  // The set pixels of the first cell's glyph in its left and right halves.
  const auto halves = [&](Metric metric) {
    C64PetsciiImage model(testing::Rom());
    BestMatchOptions options;
    options.metric = metric;
    BestMatch(picture, kVicePreset, options, model);
    const CellBitmap glyph = model.Glyph(model.Code(0));
    std::pair<int, int> set{0, 0};
    for (int i = 0; i < 64; ++i) {
      const int bit = (glyph[i / 8] >> (7 - i % 8)) & 1;
      (i % 8 < 4 ? set.first : set.second) += bit;
    }
    return set;
  };
  EXPECT_EQ(halves(Metric::Oklab), std::pair(32, 32));  // one flat colour
  const auto [left, right] = halves(Metric::Structure);
  EXPECT_EQ(std::abs(right - left), 32);  // one half in each colour
}

TEST(BestMatch, ARenderedScreenComesBackWithNoError) {
  for (const Metric metric : {Metric::Oklab, Metric::Rgb}) {
    for (const bool upper : {true, false}) {
      SCOPED_TRACE(::testing::Message()
                   << "metric " << static_cast<int>(metric) << (upper ? " upper" : " lower"));
      const testing::KnownScreen screen = testing::MakeKnownScreen(5, 9, upper);
      Picture picture;
      const auto drawn = screen.Draw(kPeptoPreset);
      std::copy(drawn.begin(), drawn.end(), picture.Pixels().begin());
      C64PetsciiImage model(testing::Rom());
      model.SetCharset(upper ? CharacterSet::Upper : CharacterSet::Lower);
      BestMatchOptions options;
      options.metric = metric;
      const BestMatchResult result = BestMatch(picture, kPeptoPreset, options, model);
      EXPECT_EQ(result.error, 0);
      EXPECT_EQ(result.background, 9);
      Picture rendered;
      model.Render(rendered, kPeptoPreset);
      EXPECT_TRUE(rendered == picture) << testing::ScreenCodeGrid(model);
    }
  }
}

// A screen all of the background's colour (black over black above all): no
// glyph has a pixel of a colour of its own to show, and every metric must
// still find a screen of no error, its sums starting from nothing (the
// sanitizer build sees an overflow where a sum starts from the largest
// number).
TEST(BestMatch, AScreenOfTheBackgroundsColourComesBackWithNoError) {
  for (const Metric metric : {Metric::Oklab, Metric::Rgb, Metric::Perceptual, Metric::Structure}) {
    for (const int colour : {0, 1, 6}) {
      SCOPED_TRACE(::testing::Message()
                   << "metric " << static_cast<int>(metric) << " colour " << colour);
      const TColor c = kPeptoPreset[static_cast<std::size_t>(colour)];
      const Picture picture(Pixel(static_cast<std::uint32_t>(Red(c)) << 16 |
                                  static_cast<std::uint32_t>(Green(c)) << 8 |
                                  static_cast<std::uint32_t>(Blue(c))));
      for (const std::optional<int> background :
           {std::optional<int>(colour), std::optional<int>()}) {
        C64PetsciiImage model(testing::Rom());
        BestMatchOptions options;
        options.metric = metric;
        options.background = background;
        const BestMatchResult result = BestMatch(picture, kPeptoPreset, options, model);
        EXPECT_EQ(result.error, 0);
        Picture rendered;
        model.Render(rendered, kPeptoPreset);
        EXPECT_TRUE(rendered == picture) << testing::ScreenCodeGrid(model);
      }
    }
  }
}

TEST(BestMatch, TiesGoToTheLowerForegroundThenTheLowerCode) {
  // A screen of the background colour alone: every glyph in the background
  // colour and the blank glyphs in any colour are exact. The lowest
  // foreground is 0, and its lowest exact code is the blank 32 (or code 0
  // where colour 0 is the background itself).
  C64PetsciiImage model(testing::Rom());
  BestMatchOptions options;
  for (const Metric metric : {Metric::Oklab, Metric::Structure}) {
    SCOPED_TRACE(::testing::Message() << "metric " << static_cast<int>(metric));
    options.metric = metric;
    options.background = 6;
    BestMatch(Picture(SwapRedBlue(kVicePreset[6])), kVicePreset, options, model);
    EXPECT_EQ(model.Colour(0), 0);
    EXPECT_EQ(model.Code(0), 32);
    options.background = 0;
    BestMatch(Picture(0), kVicePreset, options, model);
    EXPECT_EQ(model.Colour(500), 0);
    EXPECT_EQ(model.Code(500), 0);
  }
  options.metric = Metric::Oklab;

  // Two entries alike: the lower one is the foreground.
  Palette twins = kVicePreset;
  twins[12] = twins[4];
  const testing::KnownScreen screen = testing::MakeKnownScreen(8, 0);
  testing::KnownScreen purple = screen;
  purple.colours.fill(12);
  Picture picture;
  const auto drawn = purple.Draw(twins);
  std::copy(drawn.begin(), drawn.end(), picture.Pixels().begin());
  options.background = 0;
  BestMatch(picture, twins, options, model);
  for (int i = 0; i < kScreenCells; ++i) {
    ASSERT_EQ(model.Colour(i), 4) << i;
  }
}

TEST(BestMatch, MetricPointsAndDistances) {
  const PixelError rgb(Metric::Rgb, kVicePreset);
  EXPECT_EQ(rgb.Between(rgb.Of(0xFF0000), rgb.Of(0x000000)), 65025);
  EXPECT_EQ(rgb.Between(rgb.Of(0x102030), rgb.OfColour(1)), 239 * 239 + 223 * 223 + 207 * 207);
  const PixelError oklab(Metric::Oklab, kVicePreset);
  const auto white = oklab.Of(0xFFFFFF);
  EXPECT_EQ(white.c[0], 1024);
  EXPECT_EQ(white.c[1], 0);
  EXPECT_EQ(white.c[2], 0);
  const auto black = oklab.Of(0x000000);
  EXPECT_EQ(oklab.Between(white, black), 1024 * 1024);
  // Oklab's red: L 0.628, a 0.225, b 0.126.
  const auto red = oklab.Of(0xFF0000);
  EXPECT_NEAR(red.c[0], 643, 1);
  EXPECT_NEAR(red.c[1], 230, 1);
  EXPECT_NEAR(red.c[2], 129, 1);
}

// A picture's points are worked out many pixels at once (four to a machine
// instruction): each is the point of its pixel alone, to the last step, for
// every red and green and a fifth of the blues, the top byte set or not.
TEST(BestMatch, PointsOfManyPixelsAreThoseOfEachAlone) {
  for (const Metric metric : {Metric::Oklab, Metric::Rgb}) {
    const PixelError error(metric, kVicePreset);
    std::vector<Pixel> pixels;
    for (std::uint32_t rg = 0; rg < 0x10000; ++rg) {
      for (std::uint32_t blue = rg % 5; blue < 256; blue += 5) {
        pixels.emplace_back((rg % 3 == 0 ? 0xFF000000u : 0u) | (rg << 8) | blue);
      }
    }
    std::vector<PixelError::Point> points(pixels.size());
    error.OfAll(pixels, points);
    int wrong = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      const PixelError::Point alone = error.Of(pixels[i].value & 0x00FFFFFFu);
      if (alone.c[0] != points[i].c[0] || alone.c[1] != points[i].c[1] ||
          alone.c[2] != points[i].c[2]) {
        ADD_FAILURE_AT(__FILE__, __LINE__) << std::hex << pixels[i].value;
        if (++wrong == 5) {
          break;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(BestMatch, DitheringSpreadsTheResidualAndStaysExactOnPetscii) {
  // A flat colour between two palette colours: plain best match gives one
  // flat screen, dithering a mixture whose average comes nearer.
  const Pixel between = 0x5A5A5A;  // between D.grey 96 and black 0
  C64PetsciiImage model(testing::Rom());
  BestMatchOptions options;
  options.metric = Metric::Rgb;
  options.background = 0;
  BestMatch(Picture(between), kVicePreset, options, model);
  Picture plain;
  model.Render(plain, kVicePreset);
  options.dither = true;
  const BestMatchResult dithered = BestMatch(Picture(between), kVicePreset, options, model);
  Picture mixed;
  model.Render(mixed, kVicePreset);
  std::set<Pixel> plainColours(plain.Pixels().begin(), plain.Pixels().end());
  std::set<Pixel> mixedColours(mixed.Pixels().begin(), mixed.Pixels().end());
  EXPECT_EQ(plainColours.size(), 1u);
  EXPECT_GE(mixedColours.size(), 2u);
  long sum = 0;
  for (const Pixel p : mixed.Pixels()) {
    sum += Blue(p);
  }
  EXPECT_NEAR(static_cast<double>(sum) / 64000.0, 0x5A, 4.0);
  EXPECT_GT(dithered.error, 0);

  // Nothing to spread on a screen that is PETSCII already.
  const testing::KnownScreen screen = testing::MakeKnownScreen(6, 3);
  Picture picture;
  const auto drawn = screen.Draw(kVicePreset);
  std::copy(drawn.begin(), drawn.end(), picture.Pixels().begin());
  options.background.reset();
  EXPECT_EQ(BestMatch(picture, kVicePreset, options, model).error, 0);
}

// The threads share the rows and cells between them, the last ones included
// when the count does not divide evenly (7 threads, 200 rows, 1000 cells).
TEST(BestMatch, OneThreadOrManyGiveTheSameScreen) {
  const Picture picture = PhotoLikePicture();
  C64PetsciiImage one(testing::Rom());
  BestMatchOptions options;
  options.threads = 1;
  const auto a = BestMatch(picture, kVicePreset, options, one);
  for (const int threads : {2, 3, 5, 7, 16}) {
    SCOPED_TRACE(threads);
    C64PetsciiImage many(testing::Rom());
    options.threads = threads;
    const auto b = BestMatch(picture, kVicePreset, options, many);
    EXPECT_EQ(a.background, b.background);
    EXPECT_EQ(a.error, b.error);
    EXPECT_TRUE(one == many);
  }
}

// Floyd-Steinberg hands on the residual of the colour kept within the
// palette's reach, not of the colour as it was: with a palette whose
// channels stop short of 255, pure white above grey gives the screen that
// the palette's brightest reachable colour above that grey gives. (Residuals
// flow right and down only, so nothing flows back into the white.)
TEST(BestMatch, DitheringHandsOnTheResidualWithinThePalettesReach) {
  Palette narrow{};
  for (int c = 0; c < kColourCount; ++c) {
    narrow[c] = MakeColor(40 + Channel(kVicePreset[c], 1) * 170 / 255,
                          40 + Channel(kVicePreset[c], 2) * 170 / 255,
                          40 + Channel(kVicePreset[c], 3) * 170 / 255);
  }
  const auto halves = [](Pixel top) {
    Picture picture(0x787878);
    for (int y = 0; y < 100; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        picture.Set(x, y, top);
      }
    }
    return picture;
  };
  BestMatchOptions options;
  options.metric = Metric::Rgb;
  options.dither = true;
  options.background = 0;
  C64PetsciiImage white(testing::Rom()), reach(testing::Rom());
  BestMatch(halves(0xFFFFFF), narrow, options, white);
  BestMatch(halves(0xD2D2D2), narrow, options, reach);  // 210: the reach of every channel
  EXPECT_TRUE(white == reach);
}

}  // namespace
}  // namespace glyphmill

// Process: nearest-colour matching, error diffusion, counts and background.

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>

#include "engine/ColourReduction.h"
#include "engine/ErrorDiffusion.h"
#include "engine/Presets.h"

namespace glyphmill {
namespace {

// Checks colour reduction from its smallest step to the whole picture. Single matches and single
// diffusion steps are held to worked values, and the diffusion also to an extended-precision
// restatement. Process is then compared with a plain scan that finds a colour, takes the error and
// passes it on. That scan calls the engine's own FindNearestColour, DiffuseError and
// ChooseBackground, so the comparison cannot vouch for these; the other tests do.
ChannelPlanes PlanesWith(int x, int y, int red, int green, int blue) {
  ChannelPlanes planes;
  const std::size_t i = ChannelPlanes::Index(x, y);
  planes.red[i] = red;
  planes.green[i] = green;
  planes.blue[i] = blue;
  return planes;
}

// One pixel, one palette and the entry that must win. The channels are plain ints because
// diffusion can push them below 0 or above 255.
struct MatchCase {
  const char* name;
  Palette palette;
  Brightness brightness;
  int red, green, blue;
  int expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// MatchCase; a failing case then prints its name instead of raw bytes.
void PrintTo(const MatchCase& c, std::ostream* os) {
  *os << c.name;
}

// Entry 5 sits at (100, 100, 100); entry 3, lower, at (100, 100, 100) plus the
// offset under test, so ties between the two must go to 3.
Palette TwoGreys(int red, int green, int blue) {
  Palette palette;
  // Magenta is 155 + 100 + 155 = 410 from the grey (100, 100, 100) under Normal, so for pixels
  // near that grey the filler loses to entries 3 and 5.
  palette.fill(MakeColor(255, 0, 255));
  palette[3] = MakeColor(100 + red, 100 + green, 100 + blue);
  palette[5] = MakeColor(100, 100, 100);
  return palette;
}

Palette AllBlack() {
  return Palette{};
}

// Separates the start distance from the tie rule. With AllBlack, colour 0 would also win as the
// lowest of equals; here entry 7 is strictly nearer than entry 0, so a search that started above
// 765 would answer 7.
Palette OneAt765() {
  Palette palette;
  palette.fill(MakeColor(255, 0, 0));  // 256 + 255 + 255 from (-1, 255, 255)
  palette[7] = MakeColor(254, 0, 0);   // 255 + 255 + 255
  return palette;
}

class NearestColour : public ::testing::TestWithParam<MatchCase> {};

TEST_P(NearestColour, FollowsTheWeightsTruncationAndTieRules) {
  const MatchCase& c = GetParam();
  const ChannelPlanes planes = PlanesWith(7, 9, c.red, c.green, c.blue);
  EXPECT_EQ(FindNearestColour(planes, 7, 9, c.palette, WeightsFor(c.brightness)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, NearestColour,
    ::testing::Values(
        MatchCase{"ExactEntryWins", kVicePreset, Brightness::Normal, 103, 82, 0, 9},
        MatchCase{"NormalIsSumOfAbsoluteDifferences", TwoGreys(0, 0, 30), Brightness::Normal, 100,
                  100, 116, 3},  // 14 from entry 3, 16 from entry 5
        MatchCase{"EqualEntriesGoToTheLowerNumber", TwoGreys(0, 0, 0), Brightness::Normal, 100, 100,
                  100, 3},
        MatchCase{"ReducedRed8IsDistanceZero", TwoGreys(8, 0, 0), Brightness::Reduced, 100, 100,
                  100, 3},
        MatchCase{"ReducedRed9Counts", TwoGreys(9, 0, 0), Brightness::Reduced, 100, 100, 100, 5},
        MatchCase{"ReducedRedMinus8IsDistanceZero", TwoGreys(-8, 0, 0), Brightness::Reduced, 100,
                  100, 100, 3},
        MatchCase{"ReducedGreen1IsDistanceZero", TwoGreys(0, 1, 0), Brightness::Reduced, 100, 100,
                  100, 3},
        MatchCase{"ReducedGreen2Counts", TwoGreys(0, 2, 0), Brightness::Reduced, 100, 100, 100, 5},
        MatchCase{"ReducedBlue3IsDistanceZero", TwoGreys(0, 0, 3), Brightness::Reduced, 100, 100,
                  100, 3},
        MatchCase{"ReducedBlue4Counts", TwoGreys(0, 0, 4), Brightness::Reduced, 100, 100, 100, 5},
        MatchCase{"NormalRed1Counts", TwoGreys(1, 0, 0), Brightness::Normal, 100, 100, 100, 5},
        MatchCase{"AllBlackPaletteWhitePixelGetsColour0", AllBlack(), Brightness::Normal, 255, 255,
                  255, 0},
        MatchCase{"FarOutsideTheRangeGetsColour0", TwoGreys(0, 0, 0), Brightness::Normal, 900, -300,
                  100, 0},
        // Entry 7 is exactly 765 away and every other entry 766: nothing is
        // closer than the start distance, so colour 0 stays.
        MatchCase{"Exactly765AwayIsNotCloserThanTheStart", OneAt765(), Brightness::Normal, -1, 255,
                  255, 0}),
    [](const auto& info) { return info.param.name; });

TEST(ErrorDiffusion, SharesAreAddedUntruncatedAndOnlyTheSumIsTruncated) {
  struct ShareCase {
    const char* name;
    int start;
    double error;
    int dx, dy;  // the neighbour whose weight applies
    int expected;
  };
  // Truncating each share before adding it would break three of these: the second would stay at
  // 100, the third at -5, and the fourth would end at 98. The fourth also needs more than double
  // precision, in which -400 x 0.005 rounds to exactly -2.
  const ShareCase cases[] = {
      {"PlusPoint9Stays", 100, 6.0, 1, 1, 100},           // 6 x 30 x 0.005 = 0.9
      {"MinusPoint001Drops", 100, -0.00625, 2, 0, 99},    // -0.00625 x 32 x 0.005 = -0.001
      {"NegativeTowardZero", -5, 20.0, -3, 3, -4},        // 20 x 5 x 0.005 = 0.5
      {"WholeShareIsATraceBelow", 100, -25.0, 3, 1, 97},  // -25 x 16 x 0.005 = -2 - a trace
  };
  for (const ShareCase& c : cases) {
    SCOPED_TRACE(c.name);
    ChannelPlanes planes;
    // Far enough from the edges that every neighbour offset lies inside the picture.
    const int x = 100, y = 100;
    const std::size_t target = ChannelPlanes::Index(x + c.dx, y + c.dy);
    planes.red[target] = planes.green[target] = planes.blue[target] = c.start;
    DiffuseError(planes, x, y, c.error, c.error, c.error);
    EXPECT_EQ(planes.red[target], c.expected);
    EXPECT_EQ(planes.green[target], c.expected);
    EXPECT_EQ(planes.blue[target], c.expected);
  }
}

// Which neighbours receive a share at the picture's edges: all planes start at
// 100 and a large error reaches every neighbour inside the picture.
std::set<std::pair<int, int>> ChangedBy(int x, int y) {
  ChannelPlanes planes;
  std::fill(planes.red.begin(), planes.red.end(), 100);
  planes.green = planes.blue = planes.red;
  // Opposite signs show the direction as well as the reach. Even the smallest weight, 5, moves a
  // value: 100 x 5 x 0.005 = 2.5 makes red 102 and blue 97, so no neighbour is missed.
  DiffuseError(planes, x, y, 100.0, 0.0, -100.0);
  std::set<std::pair<int, int>> changed;
  for (int py = 0; py < kScreenHeight; ++py) {
    for (int px = 0; px < kScreenWidth; ++px) {
      const std::size_t i = ChannelPlanes::Index(px, py);
      if (planes.red[i] != 100 || planes.blue[i] != 100) {
        EXPECT_GT(planes.red[i], 100);
        EXPECT_LT(planes.blue[i], 100);
        EXPECT_EQ(planes.green[i], 100);
        changed.insert({px - x, py - y});
      }
    }
  }
  return changed;
}

TEST(ErrorDiffusion, NeighboursOutsideThePictureAreSkipped) {
  using Offsets = std::set<std::pair<int, int>>;
  const Offsets all = {{2, 0}, {-3, 1}, {-1, 1}, {1, 1},  {3, 1}, {-2, 2},
                       {0, 2}, {2, 2},  {-3, 3}, {-1, 3}, {1, 3}, {3, 3}};
  EXPECT_EQ(ChangedBy(100, 50), all);
  // At x = 319 every positive dx falls off the right edge. Its share must vanish rather than turn
  // up in another row, where it would appear here as an extra offset.
  EXPECT_EQ(ChangedBy(319, 50), (Offsets{{-3, 1}, {-1, 1}, {-2, 2}, {0, 2}, {-3, 3}, {-1, 3}}));
  EXPECT_EQ(ChangedBy(0, 50), (Offsets{{2, 0}, {1, 1}, {3, 1}, {0, 2}, {2, 2}, {1, 3}, {3, 3}}));
  EXPECT_EQ(ChangedBy(100, 199), (Offsets{{2, 0}}));
  EXPECT_EQ(ChangedBy(318, 199), Offsets{});
  EXPECT_EQ(ChangedBy(100, 198), (Offsets{{2, 0}, {-3, 1}, {-1, 1}, {1, 1}, {3, 1}}));
  EXPECT_EQ(ChangedBy(100, 197),
            (Offsets{{2, 0}, {-3, 1}, {-1, 1}, {1, 1}, {3, 1}, {-2, 2}, {0, 2}, {2, 2}}));
}

// The update as the diffusion defines it, neighbour by neighbour, channel by
// channel, all in extended precision.
void ReferenceDiffuse(ChannelPlanes& planes, int x, int y, double er, double eg, double eb) {
  struct N {
    int dx, dy, k;
  };
  // The weights add up to 200, so with a factor of 1/200 an inner pixel hands on its whole error.
  // Near an edge the cut shares are lost, not given to the other neighbours.
  const N kernel[] = {{2, 0, 32}, {-3, 1, 12}, {-1, 1, 26}, {1, 1, 30},  {3, 1, 16}, {-2, 2, 12},
                      {0, 2, 26}, {2, 2, 12},  {-3, 3, 5},  {-1, 3, 12}, {1, 3, 12}, {3, 3, 5}};
  // A literal 0.005L would be another number, and whole shares, which hang on the tiny excess,
  // could then truncate differently. The excess can be rounded away where long double is no wider
  // than double.
  const long double factor = 0.005;  // the double nearest to 0.005, widened
  for (const N& n : kernel) {
    const int nx = x + n.dx, ny = y + n.dy;
    // ny needs no lower check because dy is never negative.
    if (nx < 0 || nx > 319 || ny > 199) {
      continue;
    }
    const std::size_t i = ChannelPlanes::Index(nx, ny);
    const auto add = [&](std::int32_t& v, double e) {
      v = static_cast<std::int32_t>(static_cast<long double>(v) +
                                    static_cast<long double>(e) * n.k * factor);
    };
    add(planes.red[i], er);
    add(planes.green[i], eg);
    add(planes.blue[i], eb);
  }
}

TEST(ErrorDiffusion, AgreesWithTheExtendedPrecisionRuleEverywhere) {
  std::mt19937 random(5);
  std::uniform_int_distribution<int> value(-700, 1000);
  std::uniform_int_distribution<int> difference(-900, 900);
  std::uniform_int_distribution<int> position(0, kScreenPixels - 1);
  const double weights[] = {0.114, 0.587, 0.299, 1.0};
  for (int run = 0; run < 20; ++run) {
    ChannelPlanes planes;
    for (auto* plane : {&planes.red, &planes.green, &planes.blue}) {
      for (auto& v : *plane) {
        v = value(random);
      }
    }
    // Both copies take the same 3000 updates without a reset, so later sums build on earlier
    // truncations.
    ChannelPlanes expected = planes;
    for (int n = 0; n < 3000; ++n) {
      const int at = position(random);
      const int x = at % kScreenWidth, y = at / kScreenWidth;
      // Whole-number errors under weight 1 make whole shares, where the
      // trace above 1/200 decides; the other weights make fractional ones.
      const double w = weights[random() % 4];
      // Separate initialisers run in order, which fixes the draw each channel gets; as function
      // arguments their order would be unspecified.
      const double er = difference(random) * w, eg = difference(random) * w,
                   eb = (random() % 8 == 0) ? 0.0 : difference(random) * w;
      DiffuseError(planes, x, y, er, eg, eb);
      ReferenceDiffuse(expected, x, y, er, eg, eb);
    }
    ASSERT_EQ(planes.red, expected.red);
    ASSERT_EQ(planes.green, expected.green);
    ASSERT_EQ(planes.blue, expected.blue);
  }
}

TEST(ErrorDiffusion, ZeroErrorChangesNothing) {
  EXPECT_TRUE(ChangedBy(100, 50).size() == 12);
  ChannelPlanes planes;
  const ChannelPlanes before = planes;
  DiffuseError(planes, 10, 10, 0.0, 0.0, 0.0);
  EXPECT_EQ(planes.red, before.red);
}

// The plain algorithm, step for step, to hold the engine's faster Process to.
ProcessResult ReferenceProcess(const Picture& input, const Palette& palette, Brightness brightness,
                               Dithering dithering) {
  const ChannelWeights w = WeightsFor(brightness);
  ChannelPlanes planes = SplitChannels(input);
  ProcessResult result;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      // The search reads the planes, not the input, so it sees what earlier pixels have passed on.
      // Shares go to the right or to later rows, so in this scan order a pixel is final once it is
      // reached.
      const int n = FindNearestColour(planes, x, y, palette, w);
      const std::size_t i = ChannelPlanes::Index(x, y);
      // The error must be taken before the plane is overwritten below. With weight 1, red 120
      // matched by 104 leaves 16, and the neighbour two to the right gains 16 x 32 x 0.005 = 2.56.
      const double er = (planes.red[i] - Channel(palette[n], 1)) * w.red;
      const double eg = (planes.green[i] - Channel(palette[n], 2)) * w.green;
      const double eb = (planes.blue[i] - Channel(palette[n], 3)) * w.blue;
      planes.red[i] = Channel(palette[n], 1);
      planes.green[i] = Channel(palette[n], 2);
      planes.blue[i] = Channel(palette[n], 3);
      ++result.counts[n];
      if (dithering == Dithering::StevensonArce) {
        DiffuseError(planes, x, y, er, eg, eb);
      }
      // Palette entries hold red and blue the other way round from a Pixel, which has red in bits
      // 16 to 23.
      result.work.Set(x, y, SwapRedBlue(palette[n]));
    }
  }
  result.background = ChooseBackground(result.counts);
  return result;
}

// Red rises from left to right, green from top to bottom and blue along both, with noise of up to
// 40 either way. The variant is the seed.
Picture NoisyGradient(unsigned variant) {
  std::mt19937 random(variant);
  std::uniform_int_distribution<int> noise(-40, 40);
  Picture picture;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      // Clamping must come before the shifts, as a negative channel would set the bits of those
      // above it. Blue can need it even without noise: (319 + 199) / 2 = 259.
      const auto clamp = [](int v) { return std::clamp(v, 0, 255); };
      const int r = clamp(x * 255 / 319 + noise(random));
      const int g = clamp(y * 255 / 199 + noise(random));
      const int b = clamp((x + y) / 2 + noise(random));
      // The 0xAB top byte must not reach the result, whose pixels are checked against palette
      // entries with top byte 0.
      picture.Set(x, y, static_cast<Pixel>(0xAB000000u | (r << 16) | (g << 8) | b));
    }
  }
  return picture;
}

TEST(Process, MatchesThePlainAlgorithmAndKeepsItsInvariants) {
  Palette duplicates = kVicePreset;
  // Entry 12 can no longer win, as equal entries go to the lower number, 11; its count must stay
  // 0.
  duplicates[12] = duplicates[11];
  const Picture input = NoisyGradient(1);
  for (const Palette& palette : {kVicePreset, kPeptoPreset, duplicates}) {
    for (const Brightness brightness : {Brightness::Reduced, Brightness::Normal}) {
      for (const Dithering dithering : {Dithering::StevensonArce, Dithering::None}) {
        SCOPED_TRACE(::testing::Message() << "brightness " << static_cast<int>(brightness)
                                          << " dithering " << static_cast<int>(dithering));
        const ProcessResult result = Process(input, palette, brightness, dithering);
        const ProcessResult expected = ReferenceProcess(input, palette, brightness, dithering);
        EXPECT_TRUE(result.work == expected.work);
        EXPECT_EQ(result.counts, expected.counts);
        EXPECT_EQ(result.background, expected.background);

        int total = 0;
        for (const int count : result.counts) {
          total += count;
        }
        EXPECT_EQ(total, 64000);
        std::set<Pixel> allowed;
        for (const TColor c : palette) {
          allowed.insert(SwapRedBlue(c));
        }
        for (const Pixel p : result.work.Pixels()) {
          ASSERT_TRUE(allowed.count(p)) << std::hex << p;  // top byte 0, a palette entry
        }
        // A second call must give the same answer, so nothing left by the first may influence it.
        const ProcessResult again = Process(input, palette, brightness, dithering);
        EXPECT_TRUE(again.work == result.work);
        EXPECT_EQ(again.counts, result.counts);
      }
    }
  }
  EXPECT_EQ(Process(input, duplicates, Brightness::Normal, Dithering::None).counts[12], 0);
  // Without this, a diffusion that did nothing could pass the comparison, since the reference
  // would do nothing as well.
  EXPECT_FALSE(Process(input, kVicePreset, Brightness::Reduced, Dithering::StevensonArce).work ==
               Process(input, kVicePreset, Brightness::Reduced, Dithering::None).work);
}

TEST(Process, ALeadingRunOfBlackTakesTheEntryThatIsBlack) {
  // Black is entry 5 here and entry 0 is green: the first pixels are black.
  Palette palette = kVicePreset;
  // A shortcut that takes black to be colour 0 would answer green here.
  std::swap(palette[0], palette[5]);
  Picture input(0x000000);
  input.Set(319, 199, 0xFFFFFF);
  // Black and white both match exactly, so no error arises and dithering must not change the
  // result.
  for (const Dithering dithering : {Dithering::None, Dithering::StevensonArce}) {
    const ProcessResult result = Process(input, palette, Brightness::Normal, dithering);
    EXPECT_EQ(result.work.At(0, 0), 0x000000u);
    EXPECT_EQ(result.work.At(318, 199), 0x000000u);
    EXPECT_EQ(result.work.At(319, 199), 0xFFFFFFu);
    EXPECT_EQ(result.counts[5], 63999);
    EXPECT_EQ(result.counts[1], 1);
    EXPECT_EQ(result.background, 5);
  }
}

TEST(Process, BackgroundIsTheLowestOfTheMostFrequentColours) {
  Picture oneColour(SwapRedBlue(kVicePreset[7]));
  const ProcessResult yellow = Process(oneColour, kVicePreset, Brightness::Normal, Dithering::None);
  EXPECT_EQ(yellow.counts[7], 64000);
  EXPECT_EQ(yellow.background, 7);

  // Each half is 160 x 200 = 32000 pixels, a tie that the lower number, 4, must win.
  Picture halves(SwapRedBlue(kVicePreset[9]));
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth / 2; ++x) {
      halves.Set(x, y, SwapRedBlue(kVicePreset[4]));
    }
  }
  const ProcessResult split = Process(halves, kVicePreset, Brightness::Normal, Dithering::None);
  EXPECT_EQ(split.counts[4], 32000);
  EXPECT_EQ(split.counts[9], 32000);
  EXPECT_EQ(split.background, 4);

  EXPECT_EQ(Process(Picture(0), kVicePreset, Brightness::Normal, Dithering::None).background, 0);
}

}  // namespace
}  // namespace glyphmill

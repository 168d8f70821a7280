// Convert: colour counts, foreground choice, two-colour reduction and the
// characters the screen ends up with.

#include <gtest/gtest.h>

#include <functional>

#include "KnownScreen.h"
#include "ScreenPrinter.h"
#include "TestRom.h"
#include "engine/CellConversion.h"
#include "engine/Presets.h"

namespace glyphmill {
namespace {

// A work picture with one cell (column 0, row 0) drawn by a function of the
// cell's pixel position; every other pixel has the background colour.
Picture WithCell(const Palette& palette, int background,
                 const std::function<TColor(int x, int y)>& pixel) {
  Picture work(SwapRedBlue(palette[background]));
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      work.Set(x, y, SwapRedBlue(pixel(x, y)));
    }
  }
  return work;
}

struct CellCase {
  const char* name;
  Palette palette;
  int background;
  std::function<TColor(int, int)> pixel;
  int colour;
  std::function<bool(int, int)> bitSet;  // expected cell bitmap
};

void PrintTo(const CellCase& c, std::ostream* os) {
  *os << c.name;
}

const Palette kVice = kVicePreset;
TColor V(int n) {
  return kVicePreset[n];
}

Palette WithEqualEntries() {
  Palette p = kVicePreset;
  p[13] = p[6];  // 6 and 13 look alike
  return p;
}

Palette WithLightGrey200() {
  Palette p = kVicePreset;
  p[12] = MakeColor(200, 200, 200);
  return p;
}

class ConvertCell : public ::testing::TestWithParam<CellCase> {};

TEST_P(ConvertCell, ChoosesColourAndBitmap) {
  const CellCase& c = GetParam();
  const Picture work = WithCell(c.palette, c.background, c.pixel);
  Cell cell = ExtractCell(work, 0, 0);
  const ColourIndex foreground =
      ChooseForeground(CountCellColours(cell, c.palette), ColourIndex(c.background));
  EXPECT_EQ(foreground, c.colour);
  MapCellColours({c.palette[c.background], c.palette[foreground]}, cell);
  const CellBitmap bitmap = MakeCellBitmap(cell, c.palette[foreground]);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(((bitmap[y] >> (7 - x)) & 1) != 0, c.bitSet(x, y)) << "x=" << x << " y=" << y;
    }
  }
}

const auto kNone = [](int, int) { return false; };
const auto kAll = [](int, int) { return true; };
const auto kLeftHalf = [](int x, int) { return x < 4; };

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, ConvertCell,
    ::testing::Values(
        CellCase{"BackgroundOnlyCellGetsColour0AndNoBits", kVice, 6, [](int, int) { return V(6); },
                 0, kNone},
        CellCase{"BlackOnBlackSetsEveryBit", kVice, 0, [](int, int) { return V(0); }, 0, kAll},
        CellCase{"BackgroundAndOneColour", kVice, 6, [](int x, int) { return x < 4 ? V(7) : V(6); },
                 7, kLeftHalf},
        CellCase{"ThirdColourGoesToTheNearerOne", kVice, 0,
                 // white (many) and light grey (4): grey is nearer to white than to black
                 [](int x, int y) { return y == 0 && x < 4 ? V(15) : (x < 4 ? V(1) : V(0)); }, 1,
                 kLeftHalf},
        CellCase{"ThirdColourTieGoesToBackground", WithLightGrey200(), 0,
                 // (100,100,100) is 300 from black and 300 from (200,200,200)
                 [](int x, int y) {
                   if (x == 0 && y == 0)
                     return MakeColor(100, 100, 100);
                   return x < 4 ? MakeColor(200, 200, 200) : V(0);
                 },
                 12, [](int x, int y) { return x < 4 && !(x == 0 && y == 0); }},
        CellCase{"NoBackgroundPixelMoreFrequentColourIsForeground", kVice, 6,
                 // yellow (48 pixels) and white (16); white is nearer to yellow than to blue
                 [](int, int y) { return y < 6 ? V(7) : V(1); }, 7, kAll},
        CellCase{"EqualCountsHigherNumberWins", kVice, 0,
                 [](int x, int) { return x < 4 ? V(2) : V(5); }, 5,
                 // red (146,74,64) is 284 from black and 146 from green (114,177,75)
                 kAll},
        CellCase{"EqualEntriesCountForTheHigherNumber", WithEqualEntries(), 0,
                 [](int x, int) { return x < 4 ? V(6) : V(0); }, 13, kLeftHalf},
        CellCase{"BackgroundTwinEntryHoldsTheBackgroundPixels", WithEqualEntries(), 13,
                 [](int x, int) { return x < 4 ? V(6) : V(0); }, 0,
                 // fg 0 is black: blue pixels are nearer to the background
                 [](int x, int) { return x >= 4; }},
        CellCase{"PixelsMatchOnlyWithAllThirtyTwoBits", kVice, 0,
                 // yellow with a top byte counts for no entry, so red (16 pixels)
                 // is the foreground; the yellow pixels are nearer to red than to black
                 [](int x, int y) {
                   if (x < 4)
                     return TColor(V(7).value | 0x01000000u);
                   return y < 4 ? V(2) : V(0);
                 },
                 2, [](int x, int y) { return x < 4 || y < 4; }},
        CellCase{"PixelsMatchingNoEntryAreMappedButNotCounted", kVice, 6,
                 // (80,60,170) is no entry, 10 from blue: it goes to the background
                 [](int x, int) { return x < 2 ? MakeColor(80, 60, 170) : V(7); }, 7,
                 [](int x, int) { return x >= 2; }}),
    [](const auto& info) { return info.param.name; });

TEST(ConvertCell, ForegroundAndBackgroundWithTheSameValueSetEveryBit) {
  Palette palette = kVicePreset;
  palette[3] = palette[6];
  Cell cell;
  cell.fill(palette[6]);
  cell[0] = palette[1];
  MapCellColours({palette[6], palette[3]}, cell);
  EXPECT_EQ(MakeCellBitmap(cell, palette[3]),
            (CellBitmap{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

// A hand-made screen: a white "A" in the top-left cell of a blue picture.
TEST(ConvertScreen, LetterOnBlueGivesTheExpectedPrg) {
  C64PetsciiImage model(testing::Rom());
  const CellBitmap letterA = model.Glyph(1);
  const Picture work = WithCell(
      kVicePreset, 6, [&](int x, int y) { return (letterA[y] >> (7 - x)) & 1 ? V(1) : V(6); });
  Convert(work, kVicePreset, ColourIndex(6), model);

  // The screen's data in the PRG's layout: Color RAM, $D021, $D018, Video RAM.
  std::array<std::uint8_t, 2026> prg{};
  prg[1] = 0x3C;
  for (int i = 0; i < kScreenCells; ++i) {
    prg[2 + static_cast<std::size_t>(i)] = model.Colour(i).value;
    prg[1026 + static_cast<std::size_t>(i)] = model.Code(i).value;
  }
  prg[1002] = model.Background().value;
  prg[1003] = D018Value(model.Set());
  std::array<std::uint8_t, 2026> expected{};
  expected[1] = 0x3C;
  expected[2] = 1;      // colour of cell 0: white; all others 0 (black, no set bits)
  expected[1002] = 6;   // blue background
  expected[1003] = 20;  // upper set
  expected[1026] = 1;   // "A"
  std::fill(expected.begin() + 1027, expected.end(), 96);  // blank cells
  EXPECT_EQ(prg, expected) << testing::ScreenCodeGrid(model);

  Picture output;
  model.Render(output, kVicePreset);
  EXPECT_TRUE(output == work);
}

// Every cell of a drawn screen, in both sets: each comes back with its own
// colour and code at its own index.
TEST(ConvertScreen, EveryCellOfAKnownScreenComesBack) {
  for (const bool upper : {true, false}) {
    SCOPED_TRACE(upper ? "upper" : "lower");
    const testing::KnownScreen screen = testing::MakeKnownScreen(21, 11, upper);
    Picture work;
    const auto drawn = screen.Draw(kVicePreset);
    std::copy(drawn.begin(), drawn.end(), work.Pixels().begin());
    C64PetsciiImage model(testing::Rom());
    model.SetCharset(upper ? CharacterSet::Upper : CharacterSet::Lower);
    Convert(work, kVicePreset, ColourIndex(11), model);
    for (int i = 0; i < kScreenCells; ++i) {
      ASSERT_EQ(model.Code(i), screen.codes[i]) << "cell " << i << "\n"
                                                << testing::ScreenCodeGrid(model);
      ASSERT_EQ(model.Colour(i), screen.colours[i]) << "cell " << i;
    }
  }
}

}  // namespace
}  // namespace glyphmill

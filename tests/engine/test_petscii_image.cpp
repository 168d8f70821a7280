// The screen model's character search, rendering and character set switch.

#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <random>
#include <vector>

#include "ScreenPrinter.h"
#include "TestRom.h"
#include "engine/C64petsciiimage.h"
#include "engine/Presets.h"

namespace glyphmill {
namespace {

// Checks how the screen model turns 8 x 8 cells into character codes and draws them again. A cell
// is eight bytes, one for each row, with the leftmost pixel in the top bit. The search is tried on
// glyphs of the test ROM and on hand-made ROMs that force ties, then held to ReferenceSearch on
// thousands of cells. The screen tests store cells through SetCell and read back codes, colours
// and rendered pixels.
constexpr CellBitmap kBlank = {0, 0, 0, 0, 0, 0, 0, 0};
constexpr CellBitmap kFull = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

TEST(CharacterSearch, BlankAndFullCellsTakeTheHigherOfTheTwoEqualGlyphs) {
  C64PetsciiImage model(testing::Rom());
  for (const bool upper : {true, false}) {
    SCOPED_TRACE(upper ? "upper set" : "lower set");
    model.SetCharset(upper ? CharacterSet::Upper : CharacterSet::Lower);
    // Code 32 reaches distance 0 first, then 96 draws level with no differing row and takes over.
    EXPECT_EQ(model.Glyphs().FindCharacter(kBlank), 96);  // 32 is blank too
    EXPECT_EQ(model.Glyphs().FindCharacter(kFull), 224);  // 160 is full too
  }
}

TEST(CharacterSearch, AGlyphThatOccursOnceIsFoundAtDistanceZero) {
  C64PetsciiImage model(testing::Rom());
  for (const bool upper : {true, false}) {
    model.SetCharset(upper ? CharacterSet::Upper : CharacterSet::Lower);
    // Repeated glyphs are left out because an equal glyph with a higher code would take their
    // place.
    std::map<CellBitmap, int> occurrences;
    for (int code = 0; code < 256; ++code) {
      ++occurrences[model.Glyph(code)];
    }
    int unique = 0;
    for (int code = 0; code < 256; ++code) {
      const CellBitmap glyph = model.Glyph(code);
      if (occurrences[glyph] == 1) {
        ++unique;
        EXPECT_EQ(model.Glyphs().FindCharacter(glyph), code)
            << (upper ? "upper" : "lower") << " set";
      }
    }
    // Keeps the test from passing with hardly any glyph checked.
    EXPECT_GT(unique, 200);
  }
}

// A ROM whose glyphs are all full, so an empty cell is 64 pixels from each of
// them, except two codes placed at distance 8 with or without an identical row.
struct TieCase {
  const char* name;
  CellBitmap lower;   // glyph of code 10
  CellBitmap higher;  // glyph of code 20
  int expected;
};

void PrintTo(const TieCase& c, std::ostream* os) {
  *os << c.name;
}

// Each of these four shapes has 8 set pixels, so each is at distance 8 from a blank cell and the
// rows alone decide.
constexpr CellBitmap kOneRowFull = {0xFF, 0, 0, 0, 0, 0, 0, 0};    // 7 identical rows
constexpr CellBitmap kOtherRowFull = {0, 0xFF, 0, 0, 0, 0, 0, 0};  // 7 identical rows
constexpr CellBitmap kRightColumn = {1, 1, 1, 1, 1, 1, 1, 1};      // no identical row
constexpr CellBitmap kLeftColumn = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};

class CharacterSearchTies : public ::testing::TestWithParam<TieCase> {};

TEST_P(CharacterSearchTies, FollowTheIdenticalRowRule) {
  CharsetRom rom;
  rom.fill(0xFF);
  const TieCase& c = GetParam();
  // A glyph takes 8 bytes, so code 10 starts at byte 80 and code 20 at byte 160.
  std::copy(c.lower.begin(), c.lower.end(), rom.begin() + 8 * 10);
  std::copy(c.higher.begin(), c.higher.end(), rom.begin() + 8 * 20);
  // The braces are needed: with parentheses this would declare a function with a parameter named
  // rom.
  const C64PetsciiImage model{CharacterRom(rom)};
  EXPECT_EQ(model.Glyphs().FindCharacter(kBlank), c.expected);
}

// Code 10 is the first to reach distance 8 and holds the place. Code 20 ties with it and takes
// over only if it has an identical row itself, so the rows of the lower glyph play no part.
INSTANTIATE_TEST_SUITE_P(
    EqualDistance, CharacterSearchTies,
    ::testing::Values(TieCase{"OnlyLowerHasIdenticalRow", kOneRowFull, kRightColumn, 10},
                      TieCase{"OnlyHigherHasIdenticalRow", kRightColumn, kOneRowFull, 20},
                      TieCase{"BothHaveIdenticalRows", kOneRowFull, kOtherRowFull, 20},
                      TieCase{"NeitherHasIdenticalRow", kRightColumn, kLeftColumn, 10}),
    [](const auto& info) { return info.param.name; });

// The search step by step as the screen model defines it, to hold the
// model's faster search to on many cells.
int ReferenceSearch(const C64PetsciiImage& model, const CellBitmap& cell) {
  // A distance of 64 means that all eight rows differ, so neither test below lets such a glyph
  // replace the start values.
  int bestDistance = 64;
  int bestCode = 32;
  for (int code = 0; code < 256; ++code) {
    const CellBitmap glyph = model.Glyph(code);
    int distance = 0;
    int differentRows = 0;
    for (int k = 0; k < 8; ++k) {
      distance += std::popcount(static_cast<unsigned>(cell[k] ^ glyph[k]));
      differentRows += cell[k] != glyph[k];
    }
    if (distance < bestDistance) {
      bestDistance = distance;
      bestCode = code;
    }
    // This can also hold for a code that has just become the best, where it changes nothing.
    if (distance == bestDistance && differentRows < 8) {
      bestCode = code;
    }
  }
  return bestCode;
}

TEST(CharacterSearch, AgreesWithTheStepByStepSearch) {
  C64PetsciiImage model(testing::Rom());
  std::mt19937 random(11);
  for (const bool upper : {true, false}) {
    model.SetCharset(upper ? CharacterSet::Upper : CharacterSet::Lower);
    for (int n = 0; n < 4000; ++n) {
      CellBitmap cell;
      for (auto& row : cell) {
        // Sparse, dense and glyph-like rows, so that ties are common.
        const unsigned kind = random() % 4;
        // Kind 2 keeps the random byte, while kind 3 replaces it below with a row of a real glyph.
        row = kind == 0 ? 0 : kind == 1 ? 0xFF : static_cast<std::uint8_t>(random());
        if (kind == 3) {
          row = model.Glyph(static_cast<int>(random() % 256))[random() % 8];
        }
      }
      ASSERT_EQ(model.Glyphs().FindCharacter(cell), ReferenceSearch(model, cell)) << n;
    }
  }
}

TEST(CharacterSearch, NothingCloserThanTheStartDistanceKeepsCode32) {
  CharsetRom rom;
  rom.fill(0xFF);
  const C64PetsciiImage model{CharacterRom(rom)};
  // Full glyphs are 64 away, which is not below the start distance, so 32 comes back although its
  // own glyph is full here too.
  EXPECT_EQ(model.Glyphs().FindCharacter(kBlank), 32);
}

TEST(ScreenModel, RenderDrawsStoredCodesInTheSelectedSetAndSetCharsetDoesNotRematch) {
  C64PetsciiImage model(testing::Rom());
  model.SetBackground(ColourIndex(6));
  // Copied before the sets are switched, so the last check can compare it with glyph 1 of the
  // lower set.
  const CellBitmap letterA = model.Glyph(1);
  model.SetCell(ColourIndex(1), letterA, 0);  // top-left: white "A"
  model.SetCell(ColourIndex(2), kFull, 999);  // bottom-right: full red cell
  ASSERT_EQ(model.Code(0), 1) << testing::ScreenCodeGrid(model);
  ASSERT_EQ(model.Code(999), 224);

  for (const bool upper : {true, false}) {
    model.SetCharset(upper ? CharacterSet::Upper : CharacterSet::Lower);
    EXPECT_EQ(model.Code(0), 1);  // not matched again
    Picture picture;
    model.Render(picture, kVicePreset);
    const CellBitmap glyph = model.Glyph(1);
    const Pixel white = SwapRedBlue(kVicePreset[1]);
    const Pixel blue = SwapRedBlue(kVicePreset[6]);
    for (int k = 0; k < 8; ++k) {
      for (int l = 0; l < 8; ++l) {
        const bool set = (glyph[k] >> (7 - l)) & 1;
        EXPECT_EQ(picture.At(l, k), set ? white : blue) << "x=" << l << " y=" << k;
      }
    }
    // Cell 999 is row 24, column 39. Its code 224 is a full glyph in both sets, so this corner is
    // red each time.
    EXPECT_EQ(picture.At(319, 199), SwapRedBlue(kVicePreset[2]));
    EXPECT_EQ(picture.At(8, 0), blue);  // code 0, "@", has its top-left pixel clear
  }
  EXPECT_NE(model.Glyph(1), letterA);  // lower set's glyph 1 differs from the upper's
}

TEST(ScreenModel, ClearKeepsBackgroundAndCharset) {
  C64PetsciiImage model(testing::Rom());
  model.SetBackground(ColourIndex(9));
  model.SetCharset(CharacterSet::Lower);
  model.SetCell(ColourIndex(5), kFull, 500);
  model.Clear();
  EXPECT_EQ(model.Background(), 9);
  EXPECT_EQ(model.Set(), CharacterSet::Lower);
  EXPECT_EQ(model.Colour(500), 0);
  // A cleared cell holds code 0, which is "@", not the space at 32.
  EXPECT_EQ(model.Code(500), 0);
}

}  // namespace
}  // namespace glyphmill

// The glyphs a best match may use: the search over a restricted set against
// every allowed combination added up, the text glyphs of each set, and the
// lists of codes that name a set.

#include <gtest/gtest.h>

#include <random>

#include "BestMatchBruteForce.h"
#include "TestRom.h"
#include "engine/BestMatch.h"
#include "engine/GlyphChoice.h"
#include "engine/Presets.h"

namespace glyphmill {
namespace {

using testing::BruteForceCell;
using testing::PhotoLikePicture;
using testing::RandomPicture;
using testing::StructureObjective;

// Checks that BestMatch keeps to the glyphs it is allowed and still finds the best of them. Whole
// screens are matched for each metric, character set and restriction, then sampled cells are
// compared with a brute-force search where the metric has one. The other tests hold the automatic
// background to sixteen runs with a fixed one, and cover the text form of glyph sets that
// CodeListOf writes and ParseCodeList reads.
GlyphMask Codes(std::initializer_list<int> codes) {
  GlyphMask mask;
  for (const int code : codes) {
    mask.set(static_cast<std::size_t>(code));
  }
  return mask;
}

// The sets searched: the graphics of each set, a few blocks (the space is
// added by the search), and nothing at all, which leaves the space alone.
struct Restriction {
  const char* name;
  GlyphMask asked;
  GlyphMask searched;  // with the space
};

std::vector<Restriction> Restrictions(CharacterSet set) {
  GlyphMask graphics;
  for (int code = 0; code < 256; ++code) {
    // Codes 128 to 255 repeat the pattern of the first 128. For the upper set this yields 32,
    // 64-127, 160 and 192-255, worked out here without asking GraphicsGlyphs.
    const int low = code % 128;
    const bool letter = low <= 31 || (low >= 33 && low <= 63) ||
                        (set == CharacterSet::Lower && low >= 65 && low <= 90);
    graphics.set(static_cast<std::size_t>(code), !letter);
  }
  // The first set holds the space already; the other two are asked for without it and gain it in
  // the search.
  return {{"graphics", GraphicsGlyphs(set), graphics},
          {"blocks", Codes({81, 102, 160, 226}), Codes({32, 81, 102, 160, 226})},
          {"none", GlyphMask(), Codes({32})}};
}

class GlyphChoiceSearch : public ::testing::TestWithParam<Metric> {};

TEST_P(GlyphChoiceSearch, FindsTheBestOfTheAllowedGlyphs) {
  const Metric metric = GetParam();
  for (const bool upper : {true, false}) {
    const CharacterSet set = upper ? CharacterSet::Upper : CharacterSet::Lower;
    const Picture picture = upper ? PhotoLikePicture() : RandomPicture(9);
    C64PetsciiImage model(testing::Rom());
    model.SetCharset(set);
    for (const Restriction& restriction : Restrictions(set)) {
      SCOPED_TRACE(::testing::Message() << (upper ? "upper " : "lower ") << restriction.name
                                        << " metric " << static_cast<int>(metric));
      const PixelError error(metric, kVicePreset);
      // Reseeded for each restriction, so every glyph set is tried on the same cells.
      std::mt19937 random(17);
      for (const int b : {0, 14}) {
        BestMatchOptions options;
        options.metric = metric;
        options.background = b;
        options.glyphs = restriction.asked;
        BestMatch(picture, kVicePreset, options, model);
        // All 40 x 25 cells are checked for glyphs outside the set, while the brute-force
        // comparison below takes six sampled cells. For Perceptual this is the sole check.
        for (int cell = 0; cell < 1000; ++cell) {
          ASSERT_TRUE(restriction.searched.test(model.Code(cell))) << "cell " << cell;
        }
        for (int n = 0; n < 6; ++n) {
          const int cell = static_cast<int>(random() % 1000);
          if (metric == Metric::Oklab || metric == Metric::Rgb) {
            const auto expected =
                BruteForceCell(picture, cell, b, error, model, restriction.searched);
            EXPECT_EQ(model.Colour(cell), expected.foreground) << "cell " << cell;
            EXPECT_EQ(model.Code(cell), expected.code) << "cell " << cell;
          } else if (metric == Metric::Structure) {
            // Judged by the value reached, not by colour and code: another choice is accepted if
            // its objective is within 1.0 of the least.
            const auto objective = StructureObjective::OfCell(picture, cell, error);
            const double least = objective.Least(b, model, restriction.searched);
            EXPECT_NEAR(objective.Of(b, model.Colour(cell), model.Glyph(model.Code(cell))), least,
                        1.0)
                << "cell " << cell;
          }
        }
      }
    }
  }
}

std::string MetricName(const ::testing::TestParamInfo<Metric>& info) {
  // Indexed by the enum's value, so the order must be that of Metric, not that of the list below.
  // A fifth metric needs a name here, since operator[] does not check its range.
  constexpr std::array<const char*, 4> kNames = {"Oklab", "Rgb", "Perceptual", "Structure"};
  return kNames[static_cast<std::size_t>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Metrics, GlyphChoiceSearch,
                         ::testing::Values(Metric::Oklab, Metric::Rgb, Metric::Structure,
                                           Metric::Perceptual),
                         MetricName);

// A clip's background over a restricted set is the least of the restricted
// screens' totals, and the automatic background of a still too.
TEST(GlyphChoice, TheAutomaticBackgroundIsTheLeastOverTheAllowedGlyphs) {
  const Picture picture = PhotoLikePicture();
  C64PetsciiImage model(testing::Rom());
  BestMatchOptions options;
  options.metric = Metric::Oklab;
  options.glyphs = GraphicsGlyphs(CharacterSet::Upper);
  std::array<std::int64_t, 16> totals{};
  for (int b = 0; b < 16; ++b) {
    options.background = b;
    totals[b] = BestMatch(picture, kVicePreset, options, model).error;
  }
  // With no colour set, BestMatch picks the background itself; its error must equal the least of
  // the sixteen fixed runs.
  options.background.reset();
  const BestMatchResult chosen = BestMatch(picture, kVicePreset, options, model);
  EXPECT_EQ(chosen.error, *std::min_element(totals.begin(), totals.end()));
  // BackgroundErrors must agree in each entry, not just in the minimum.
  EXPECT_EQ(BackgroundErrors(picture, kVicePreset, options, model.Glyphs()), totals);
}

TEST(GlyphChoice, TheGraphicsOfEachSetAsACodeList) {
  // Neighbouring codes are joined into ranges and lone ones stand alone. The lower set lacks 65-90
  // and 193-218, which are letters there.
  EXPECT_EQ(CodeListOf(GraphicsGlyphs(CharacterSet::Upper)), "32,64-127,160,192-255");
  EXPECT_EQ(CodeListOf(GraphicsGlyphs(CharacterSet::Lower)), "32,64,91-127,160,192,219-255");
  EXPECT_EQ(CodeListOf(AllGlyphs()), "0-255");
  EXPECT_EQ(CodeListOf(GlyphMask()), "");
}

TEST(GlyphChoice, CodeListsAreReadOrRefusedWithTheReason) {
  struct Case {
    const char* text;
    const char* codes;  // as CodeListOf writes them; nullptr: refused
    const char* problem;
  };
  // Reading builds a set, so order and repeats are lost: 7-7,3,3 comes back as 3,7, and 9 followed
  // by 10-12 as 9-12. A refusal quotes the entry at fault, not the whole text: 1,abc names abc.
  const Case cases[] = {
      {"0-63,96", "0-63,96", ""},
      {" 5 , 7\n# the blocks\n9 10-12 # and more\r\n255", "5,7,9-12,255", ""},
      {"7-7,3,3", "3,7", ""},
      {"", "", ""},
      {"256", nullptr, "\"256\" is not a screen code 0-255 or a range such as 0-63"},
      {"5-3", nullptr, "\"5-3\" is not a screen code 0-255 or a range such as 0-63"},
      {"1,abc", nullptr, "\"abc\" is not a screen code 0-255 or a range such as 0-63"},
      {"1-", nullptr, "\"1-\" is not a screen code 0-255 or a range such as 0-63"},
      {"-4", nullptr, "\"-4\" is not a screen code 0-255 or a range such as 0-63"},
      {"12x", nullptr, "\"12x\" is not a screen code 0-255 or a range such as 0-63"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Result<GlyphMask> list = ParseCodeList(c.text);
    if (c.codes == nullptr) {
      // Stops the test before Failure is read from a list that was accepted.
      ASSERT_FALSE(list.Ok());
      EXPECT_EQ(list.Failure().Text(), c.problem);
    } else {
      ASSERT_TRUE(list.Ok()) << list.Failure().Text();
      EXPECT_EQ(CodeListOf(*list), c.codes);
    }
  }
}

}  // namespace
}  // namespace glyphmill

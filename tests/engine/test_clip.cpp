// A clip converted frame by frame: one background for all frames, and cells
// that keep their glyph and colour while that costs little.

#include <gtest/gtest.h>

#include <random>

#include "TestRom.h"
#include "engine/Clip.h"

namespace glyphmill {
namespace {

// A still scene with fresh sensor noise in every frame: the flicker that
// coherence is for.
std::vector<Picture> NoisyStill(int frames) {
  std::mt19937 random(11);
  std::normal_distribution<double> noise(0.0, 10.0);
  std::vector<Picture> clip;
  for (int f = 0; f < frames; ++f) {
    Picture picture;
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        const auto channel = [&](double value) {
          return static_cast<std::uint32_t>(std::clamp(value + noise(random), 0.0, 255.0));
        };
        picture.Set(x, y,
                    Pixel(channel(40 + 0.6 * x) << 16 | channel(30 + 0.9 * y) << 8 |
                          channel(((x / 16 + y / 16) % 2) * 150 + 50)));
      }
    }
    clip.push_back(picture);
  }
  return clip;
}

ConversionOptions Best() {
  ConversionOptions options;
  options.mode = ConversionMode::Best;
  return options;
}

int Changed(const C64PetsciiImage& a, const C64PetsciiImage& b) {
  int changed = 0;
  for (int i = 0; i < kScreenCells; ++i) {
    changed += a.Code(i) != b.Code(i) || a.Colour(i) != b.Colour(i);
  }
  return changed;
}

TEST(Clip, OneBackgroundOfLeastErrorOverAllFramesAndEachFrameItsBestScreenOverIt) {
  const std::vector<Picture> clip = NoisyStill(3);
  const ConvertedClip converted = ConvertClip(clip, Best(), testing::Rom(), 0.0);
  ASSERT_EQ(converted.screens.size(), 3u);
  // The background: each frame's best screen over each background, summed.
  std::int64_t least = 0;
  int background = -1;
  for (int b = 0; b < kColourCount; ++b) {
    std::int64_t total = 0;
    for (const Picture& frame : clip) {
      C64PetsciiImage screen(testing::Rom());
      BestMatchOptions options;
      options.background = b;
      total += BestMatch(frame, kVicePreset, options, screen).error;
    }
    if (background < 0 || total < least) {
      least = total;
      background = b;
    }
  }
  EXPECT_EQ(converted.background, background);
  for (std::size_t f = 0; f < clip.size(); ++f) {
    C64PetsciiImage alone(testing::Rom());
    BestMatchOptions options;
    options.background = background;
    BestMatch(clip[f], kVicePreset, options, alone);
    EXPECT_EQ(Changed(converted.screens[f], alone), 0) << f;
    EXPECT_EQ(converted.screens[f].Background(), background);
  }
}

TEST(Clip, CoherenceKeepsCellsWithinItsToleranceOfTheBest) {
  const std::vector<Picture> clip = NoisyStill(4);
  const ConvertedClip each = ConvertClip(clip, Best(), testing::Rom(), 0.0);
  const ConvertedClip kept = ConvertClip(clip, Best(), testing::Rom(), 0.1);
  ASSERT_EQ(kept.background, each.background);
  int changedEach = 0, changedKept = 0;
  for (std::size_t f = 1; f < clip.size(); ++f) {
    changedEach += Changed(each.screens[f], each.screens[f - 1]);
    changedKept += Changed(kept.screens[f], kept.screens[f - 1]);
  }
  EXPECT_GT(changedEach, 300);  // the noise makes near-equal choices flip
  EXPECT_LT(changedKept, changedEach / 3);
  // The first frame has nothing to follow; each later one differs from its
  // best screen only where the cell is the previous frame's, at an error
  // within 10 % of the best (the whole screen's error stays within 10 %).
  EXPECT_EQ(Changed(kept.screens[0], each.screens[0]), 0);
  for (std::size_t f = 1; f < clip.size(); ++f) {
    for (int i = 0; i < kScreenCells; ++i) {
      if (kept.screens[f].Code(i) != each.screens[f].Code(i) ||
          kept.screens[f].Colour(i) != each.screens[f].Colour(i)) {
        ASSERT_EQ(kept.screens[f].Code(i), kept.screens[f - 1].Code(i)) << f << " " << i;
        ASSERT_EQ(kept.screens[f].Colour(i), kept.screens[f - 1].Colour(i)) << f << " " << i;
      }
    }
    BestMatchOptions options;
    options.background = kept.background;
    C64PetsciiImage best(testing::Rom());
    const std::int64_t leastError = BestMatch(clip[f], kVicePreset, options, best).error;
    options.previous = &kept.screens[f - 1];
    options.coherence = 0.1;
    C64PetsciiImage again(testing::Rom());
    const std::int64_t keptError = BestMatch(clip[f], kVicePreset, options, again).error;
    EXPECT_EQ(Changed(again, kept.screens[f]), 0);
    EXPECT_LE(static_cast<double>(keptError), 1.1 * static_cast<double>(leastError));
    EXPECT_GT(keptError, leastError);
  }
}

TEST(Clip, TheClassicConversionTakesTheMostFrequentColourOfAllFrames) {
  // Two frames: mostly blue (6) in the first, mostly red (2) in the
  // second, red the more frequent over both.
  const Pixel blue = SwapRedBlue(kVicePreset[6]);
  const Pixel red = SwapRedBlue(kVicePreset[2]);
  std::vector<Picture> clip(2, Picture(blue));
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (x < 120) {
        clip[0].Set(x, y, red);
      }
      clip[1].Set(x, y, red);
    }
  }
  ConversionOptions options;
  const ConvertedClip converted = ConvertClip(clip, options, testing::Rom());
  EXPECT_EQ(converted.background, 2);
  EXPECT_EQ(converted.screens[0].Background(), 2);
}

}  // namespace
}  // namespace glyphmill

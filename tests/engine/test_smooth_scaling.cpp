// The smooth placement: area averages in linear light.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/ColourSpace.h"
#include "engine/SmoothScaling.h"

namespace glyphmill {
namespace {

SourcePicture Make(int width, int height, const std::function<std::uint32_t(int, int)>& argb) {
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      pixels.push_back(argb(x, y));
    }
  }
  return SourcePicture::FromPixels(width, height, std::move(pixels));
}

TEST(ColourSpace, EveryComponentSurvivesTheRoundTripThroughLinearLight) {
  for (int v = 0; v < 256; ++v) {
    EXPECT_EQ(LinearToSrgb(SrgbToLinear(v)), v);
  }
  EXPECT_EQ(LinearToSrgb(-1.0), 0);
  EXPECT_EQ(LinearToSrgb(2.0), 255);
  EXPECT_EQ(LinearToSrgb(0.5), 188);  // 0.5 encodes to 187.52
  EXPECT_DOUBLE_EQ(SrgbToLinear(255), 1.0);
  EXPECT_NEAR(SrgbToLinear(128), 0.21586, 1e-5);
}

// Linear light back to sRGB is the code whose rounding interval holds the
// value: the number of half-way points (k + 0.5) / 255, decoded, at or
// below it. Checked against that definition over the whole range, densely
// near black where the points crowd.
TEST(ColourSpace, LinearLightRoundsToTheNearestSrgbCode) {
  const auto decode = [](double v) {
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  const auto expected = [&](double linear) {
    int code = 0;
    for (int k = 0; k < 255; ++k) {
      code += decode((k + 0.5) / 255.0) <= linear ? 1 : 0;
    }
    return code;
  };
  for (int i = -100; i <= 110000; ++i) {
    const double linear = i < 10000 ? i / 1.0e6 : i / 1.0e5;
    ASSERT_EQ(LinearToSrgb(linear), expected(linear)) << linear;
  }
  for (int k = 0; k < 255; ++k) {  // exactly on a half-way point: the upper code
    ASSERT_EQ(LinearToSrgb(decode((k + 0.5) / 255.0)), k + 1);
  }
}

TEST(SmoothScaling, AFlatColourStaysExactlyThatColour) {
  for (const std::uint32_t colour : {0xFF123456u, 0xFFFFFFFFu, 0xFF000000u, 0xFF7F8081u}) {
    for (const FitMode mode : {FitMode::Stretch, FitMode::KeepAspect}) {
      const SourcePicture flat = Make(1003, 617, [&](int, int) { return colour; });
      const Picture preview = RedrawSmooth(&flat, mode, {});
      EXPECT_EQ(preview.At(160, 100), colour & 0xFFFFFFu);
      EXPECT_EQ(preview.At(1, 1), colour & 0xFFFFFFu);
      for (const Pixel p : preview.Pixels()) {
        // Only the black outline and the fill (black) may differ.
        ASSERT_TRUE(p == (colour & 0xFFFFFFu) || p == 0) << std::hex << p;
      }
    }
  }
}

TEST(SmoothScaling, ACheckerboardHalvesToTheLinearLightMeanGrey) {
  const SourcePicture board =
      Make(640, 400, [](int x, int y) { return (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u; });
  const Picture preview = RedrawSmooth(&board, FitMode::Stretch, {});
  // Half white, half black in linear light is 0.5, which sRGB shows as 188,
  // not the 128 of averaging the stored values.
  EXPECT_EQ(preview.At(100, 50), 0xBCBCBCu);
  EXPECT_EQ(preview.At(319, 199), 0xBCBCBCu);
  EXPECT_EQ(preview.At(0, 0), 0xBCBCBCu);  // the picture covers the outline
}

TEST(SmoothScaling, PartlyCoveredPixelsCountByTheirShare) {
  // Three source columns onto two: the middle one is half in each.
  const SourcePicture three = Make(
      3, 1, [](int x, int) { return x == 0 ? 0xFFFFFFFFu : (x == 1 ? 0xFF000000u : 0xFF000000u); });
  Picture target = PreviewGround(0);
  DrawAveraged(three, {10, 10, 2, 1}, target);
  // (1 + 0.5 x 0) / 1.5 = 2/3 linear; and (0.5 x 0 + 1 x 0) / 1.5 = 0.
  EXPECT_EQ(target.At(10, 10), 0xD5D5D5u);
  EXPECT_EQ(target.At(11, 10), 0x000000u);

  // Growing: a 2 x 1 picture over 320 columns keeps each half flat.
  const SourcePicture two = Make(2, 1, [](int x, int) { return x ? 0xFF0000FFu : 0xFFFF0000u; });
  const Picture wide = RedrawSmooth(&two, FitMode::Stretch, {});
  EXPECT_EQ(wide.At(0, 100), 0xFF0000u);
  EXPECT_EQ(wide.At(159, 100), 0xFF0000u);
  EXPECT_EQ(wide.At(160, 100), 0x0000FFu);
}

// Seven columns onto two: each target takes three whole pixels and half of
// the middle one. The sums follow each pixel's share whether the row is
// opaque or not; encoded by the sRGB curve, 3/7 is 175, 1/7 is 106 and 2/7
// is 146.
TEST(SmoothScaling, WideSpansWeighTheirEndsByTheirShare) {
  const SourcePicture opaque =
      Make(7, 1, [](int x, int) { return x == 1 || x == 3 ? 0xFFFFFFFFu : 0xFF000000u; });
  Picture target = PreviewGround(0);
  DrawAveraged(opaque, {10, 10, 2, 1}, target);
  EXPECT_EQ(target.At(10, 10), 0xAFAFAFu);  // (1 + 0.5) / 3.5
  EXPECT_EQ(target.At(11, 10), 0x6A6A6Au);  // 0.5 / 3.5
  // A transparent red in the span adds no red, over black.
  const SourcePicture clear = Make(
      7, 1, [](int x, int) { return x == 1 ? 0xFFFFFFFFu : (x == 2 ? 0x00FF0000u : 0xFF000000u); });
  DrawAveraged(clear, {10, 12, 2, 1}, target);
  EXPECT_EQ(target.At(10, 12), 0x929292u);  // 1 / 3.5
}

// A transparent pixel adds nothing of its colour: pure red that is fully
// transparent, beside grey over a grey fill, leaves the grey exactly grey.
TEST(SmoothScaling, TransparentPixelsWeighByTheirAlpha) {
  auto stripes = Make(640, 400, [](int x, int) { return x % 2 ? 0xFF808080u : 0x00FF0000u; });
  stripes.transparentColour = 0x808080;
  const Picture preview = RedrawSmooth(&stripes, FitMode::Stretch, {});
  for (int y = 1; y < kScreenHeight; y += 17) {
    for (int x = 1; x < kScreenWidth; x += 13) {
      ASSERT_EQ(preview.At(x, y), 0x808080u) << x << "," << y;
    }
  }
}

TEST(SmoothScaling, TransparencyShowsTheFillAndOriginalIsNotScaled) {
  // Half the pixels transparent over a fill of white: the average lies
  // half-way in linear light between the picture's black and the fill.
  auto half = Make(640, 400, [](int x, int) { return x % 2 ? 0x00000000u : 0xFF000000u; });
  half.transparentColour = 0xFFFFFF;
  const Picture preview = RedrawSmooth(&half, FitMode::Stretch, {});
  EXPECT_EQ(preview.At(100, 100), 0xBCBCBCu);

  const SourcePicture big = Make(700, 500, [](int x, int y) {
    return 0xFF000000u | static_cast<std::uint32_t>(x % 256 << 8 | y % 256);
  });
  EXPECT_TRUE(RedrawSmooth(&big, FitMode::Original, {30, 40}) ==
              Redraw(&big, FitMode::Original, {30, 40}));
  // Keep aspect: 700 x 500 is 1.4, full height, 280 wide from x 20.
  const Picture fitted = RedrawSmooth(&big, FitMode::KeepAspect, {});
  EXPECT_EQ(fitted.At(19, 100), 0u);
  EXPECT_NE(fitted.At(20, 100), 0u);
  EXPECT_EQ(fitted.At(300, 100), 0u);
}

// A picture of the screen's own size is placed pixel for pixel: an opaque
// pixel as it is, a transparent one as the fill, a translucent one over the
// fill in linear light (rounded once in sRGB: within a step of the exact
// blend).
TEST(SmoothScaling, APictureOfTheScreensSizeIsPlacedPixelForPixel) {
  std::uint32_t state = 99;
  const SourcePicture picture = Make(kScreenWidth, kScreenHeight, [&](int x, int) {
    state = state * 1664525u + 1013904223u;
    const std::uint32_t alpha = x % 3 == 0 ? (state >> 24) : 0xFF;
    return (alpha << 24) | (state >> 8 & 0xFFFFFF);
  });
  SourcePicture filled = picture;
  filled.transparentColour = 0x3060C0;
  const Picture placed = RedrawSmooth(&filled, FitMode::Stretch, {});
  const Picture ground = PreviewGround(filled.transparentColour);
  int off = 0;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const std::uint32_t argb = picture.At(x, y);
      const double alpha = (argb >> 24) / 255.0;
      const Pixel under = ground.At(x, y);
      for (const int shift : {16, 8, 0}) {
        const int got = static_cast<int>(placed.At(x, y).value >> shift & 0xFF);
        const int below = static_cast<int>(under.value >> shift & 0xFF);
        const int own = static_cast<int>(argb >> shift & 0xFF);
        const int blend =
            LinearToSrgb(SrgbToLinear(own) * alpha + SrgbToLinear(below) * (1 - alpha));
        if (alpha == 1.0 ? got != own : alpha == 0.0 ? got != below : std::abs(got - blend) > 1) {
          ++off;
        }
      }
    }
  }
  EXPECT_EQ(off, 0);
}

}  // namespace
}  // namespace glyphmill

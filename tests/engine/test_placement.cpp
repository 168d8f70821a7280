// Placement into the 320 x 200 load preview: modes, bands, offsets, dragging.

#include <gtest/gtest.h>

#include "engine/Placement.h"
#include "engine/SmoothScaling.h"

namespace glyphmill {
namespace {

constexpr Pixel kFill = 0x00102030;

// A picture whose every pixel names its own position, so a sampled pixel
// tells where it came from.
SourcePicture Numbered(int width, int height) {
  std::vector<std::uint32_t> argb(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      argb[static_cast<std::size_t>(y) * width + x] =
          0xFF000000u | (static_cast<std::uint32_t>(y) << 12) | static_cast<std::uint32_t>(x);
    }
  }
  return SourcePicture::FromPixels(width, height, std::move(argb), kFill);
}

Pixel Sample(int x, int y) {
  return (static_cast<std::uint32_t>(y) << 12) | static_cast<std::uint32_t>(x);
}

struct AspectCase {
  const char* name;
  int width, height;
  PlacementRect expected;
};

void PrintTo(const AspectCase& c, std::ostream* os) {
  *os << c.name;
}

class KeepAspect : public ::testing::TestWithParam<AspectCase> {};

TEST_P(KeepAspect, PlacesThePictureAndItsBands) {
  const AspectCase& c = GetParam();
  EXPECT_EQ(KeepAspectRect(c.width, c.height), c.expected);

  // Outside the picture: the fill, with column 0 and row 0 black.
  const SourcePicture source = Numbered(c.width, c.height);
  const Picture preview = Redraw(&source, FitMode::KeepAspect, {});
  const PlacementRect& r = c.expected;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const bool inside = x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
      if (!inside) {
        ASSERT_EQ(preview.At(x, y), (x == 0 || y == 0) ? 0u : kFill) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(preview.At(r.x + r.width - 1, r.y + r.height - 1),
            Sample((r.width - 1) * c.width / r.width, (r.height - 1) * c.height / r.height));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, KeepAspect,
    ::testing::Values(AspectCase{"ExactScreen", 320, 200, {0, 0, 320, 200}},
                      AspectCase{"Ratio1_6TakesFullHeight", 640, 400, {0, 0, 320, 200}},
                      AspectCase{"FourByThree", 640, 480, {26, 0, 266, 200}},
                      AspectCase{"FullHdHeight180Top9", 1920, 1080, {0, 9, 320, 180}},
                      AspectCase{"OneColumnWider", 321, 200, {0, 0, 320, 199}},
                      AspectCase{"Square", 100, 100, {60, 0, 200, 200}}),
    [](const auto& info) { return info.param.name; });

TEST(Redraw, ScreenSizedPictureIsUnchangedInEveryMode) {
  const SourcePicture source = Numbered(320, 200);
  for (const FitMode mode : {FitMode::Original, FitMode::Stretch, FitMode::KeepAspect}) {
    const Picture preview = Redraw(&source, mode, {});
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        ASSERT_EQ(preview.At(x, y), Sample(x, y)) << "mode " << static_cast<int>(mode);
      }
    }
  }
}

TEST(Redraw, StretchTakesTheNearestSourcePixel) {
  const SourcePicture source = Numbered(640, 100);
  const Picture preview = Redraw(&source, FitMode::Stretch, {});
  EXPECT_EQ(preview.At(0, 0), Sample(0, 0));
  EXPECT_EQ(preview.At(1, 1), Sample(2, 0));
  EXPECT_EQ(preview.At(319, 199), Sample(638, 99));
}

TEST(Redraw, OriginalShowsThePictureFromTheOffset) {
  const SourcePicture big = Numbered(1000, 800);
  const Picture preview = Redraw(&big, FitMode::Original, {680, 600});
  EXPECT_EQ(preview.At(0, 0), Sample(680, 600));
  EXPECT_EQ(preview.At(319, 199), Sample(999, 799));

  // A smaller picture moved right and down by negative offsets: centred.
  const SourcePicture small = Numbered(200, 100);
  const Picture centred = Redraw(&small, FitMode::Original, {-60, -50});
  EXPECT_EQ(centred.At(60, 50), Sample(0, 0));
  EXPECT_EQ(centred.At(259, 149), Sample(199, 99));
  EXPECT_EQ(centred.At(59, 50), kFill);
  EXPECT_EQ(centred.At(260, 149), kFill);
  EXPECT_EQ(centred.At(0, 100), 0u);
}

TEST(Redraw, TransparentPixelsLeaveTheFillAndPartialAlphaBlends) {
  const SourcePicture source = SourcePicture::FromPixels(2, 1, {0x00FFFFFFu, 0x80FFFFFFu});
  const Picture preview = Redraw(&source, FitMode::Stretch, {});
  EXPECT_EQ(preview.At(100, 100), 0u);           // transparent: the fill (black)
  EXPECT_EQ(preview.At(200, 100), 0x00808080u);  // half white over black
}

TEST(Redraw, WithoutAPictureOnlyClears) {
  const Picture preview = Redraw(nullptr, FitMode::Stretch, {});
  EXPECT_EQ(preview, Picture(0));
  // A picture of no pixels has no aspect ratio: nothing is placed, in any
  // mode, smooth or not.
  EXPECT_EQ(KeepAspectRect(0, 0), (PlacementRect{0, 0, 0, 0}));
  EXPECT_EQ(KeepAspectRect(0, 100), (PlacementRect{0, 0, 0, 0}));
  EXPECT_EQ(KeepAspectRect(100, 0), (PlacementRect{0, 0, 0, 0}));
  const SourcePicture empty = SourcePicture::FromPixels(0, 0, {}, 0x123456);
  for (const FitMode mode : {FitMode::Original, FitMode::Stretch, FitMode::KeepAspect}) {
    EXPECT_EQ(Redraw(&empty, mode, {}), PreviewGround(0x123456));
    EXPECT_EQ(RedrawSmooth(&empty, mode, {}), PreviewGround(0x123456));
  }
}

TEST(Offsets, RangesClampingAndDragging) {
  EXPECT_EQ(HorizontalRange(1000), (OffsetRange{0, 680}));
  EXPECT_EQ(VerticalRange(800), (OffsetRange{0, 600}));
  EXPECT_EQ(HorizontalRange(200), (OffsetRange{-120, 0}));
  EXPECT_EQ(VerticalRange(100), (OffsetRange{-100, 0}));
  EXPECT_EQ(HorizontalRange(320), (OffsetRange{0, 0}));
  EXPECT_EQ(ClampOffset(9999, HorizontalRange(1000)), 680);
  EXPECT_EQ(ClampOffset(-5, HorizontalRange(1000)), 0);
  EXPECT_EQ(ClampOffset(-500, HorizontalRange(200)), -120);

  const OffsetRange h = HorizontalRange(1000), v = VerticalRange(800);
  // Dragging right by 10 lowers the horizontal offset by 10, down to 0 at most.
  EXPECT_EQ(DragOffsets({50, 40}, 100, 100, 110, 100, h, v), (Offsets{40, 40}));
  EXPECT_EQ(DragOffsets({5, 40}, 100, 100, 110, 100, h, v), (Offsets{0, 40}));
  EXPECT_EQ(DragOffsets({50, 40}, 100, 100, 90, 95, h, v), (Offsets{60, 45}));
  // 16-bit arithmetic: a move of 32768 wraps to -32768 before the range
  // applies, so the offset ends at 0, not at the top of the range.
  EXPECT_EQ(DragOffsets({0, 0}, 0, 0, -32768, 0, HorizontalRange(33087), v), (Offsets{0, 0}));
}

}  // namespace
}  // namespace glyphmill

// The pictures on a high-density screen (here one with twice the pixels in
// each direction): each picture pixel covers exactly 2 x 2 of the screen's
// own pixels, all of its colour, with no blur at the edges; and zooms the
// screen has no room for are not offered.

#include <QComboBox>
#include <QStandardItemModel>

#include "AppFixture.h"

namespace glyphmill {
namespace {

using testing::AppFixture;

class HighDensity : public AppFixture {};

TEST_F(HighDensity, EveryPicturePixelIsASharpBlockOfScreenPixels) {
  ASSERT_EQ(mainWindow->devicePixelRatio(), 2);
  const testing::KnownScreen screen = testing::MakeKnownScreen(17, 3);
  LoadKnownScreen(screen);
  const std::vector<std::uint32_t> drawn = screen.Draw(kVicePreset);

  // 2x would need a window of 2 x 1432 by 2 x 926 screen pixels, more than
  // this 2560 x 1600 screen has: it is not offered.
  mainWindow->SetZoom(2);
  EXPECT_EQ(mainWindow->Zoom(), 1);
  auto* zoomBox = Main<QComboBox>("ZoomBox");
  EXPECT_EQ(zoomBox->currentIndex(), 0);
  const auto* items = qobject_cast<QStandardItemModel*>(zoomBox->model());
  ASSERT_NE(items, nullptr);
  EXPECT_TRUE(items->item(0)->isEnabled());
  EXPECT_FALSE(items->item(1)->isEnabled());
  EXPECT_FALSE(items->item(2)->isEnabled());

  auto* view = Main<PictureView>("Image1");
  ASSERT_EQ(view->size(), QSize(322, 202));
  const QImage grabbed = view->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  // The frame is one logical pixel, two of the screen's.
  const QImage shown = grabbed.copy(2, 2, 640, 400);
  ASSERT_EQ(shown.size(), QSize(640, 400));
  for (int y = 0; y < shown.height(); ++y) {
    for (int x = 0; x < shown.width(); ++x) {
      ASSERT_EQ(shown.pixel(x, y), 0xFF000000u | drawn[(y / 2) * 320 + x / 2]) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace glyphmill

int main(int argc, char** argv) {
  // The scale the platform reads for a high-density screen, set before the
  // application starts as a desktop session would.
  qputenv("QT_SCALE_FACTOR", "2");
  return glyphmill::testing::RunAllTests(argc, argv);
}

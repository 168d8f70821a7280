// "Glyphs...": the toggles of the 256 glyphs, the three quick choices, the
// keyboard on the real window, and what best match and the settings make of
// the choice.

#include <QGroupBox>
#include <QLabel>

#include "AppFixture.h"
#include "app/GlyphGrid.h"
#include "app/GlyphsDialog.h"

namespace glyphmill {
namespace {

using testing::AppFixture;
using testing::PressRealKeys;

class GlyphsDialogTest : public AppFixture {
 protected:
  GlyphsDialog* Dialog() { return mainWindow->findChild<GlyphsDialog*>("GlyphsDialog"); }
  GlyphGrid* Grid() { return Find<GlyphGrid>(Dialog(), "GlyphGrid"); }
  QString Count() { return Find<QLabel>(Dialog(), "GlyphCount")->text(); }
  // The graphics of the upper set, written out: every code but 0-31 and
  // 33-63, and those plus 128.
  static GlyphMask UpperGraphics() {
    GlyphMask mask;
    for (int code = 0; code < 256; ++code) {
      const int low = code % 128;
      mask.set(static_cast<std::size_t>(code), !(low <= 31 || (low >= 33 && low <= 63)));
    }
    return mask;
  }
};

TEST_F(GlyphsDialogTest, TheChoiceMadeWithTheKeyboardKeepsBestMatchToItAndIsRemembered) {
  auto* glyphsButton = Main<QPushButton>("GlyphsButton");
  EXPECT_FALSE(glyphsButton->isEnabled());  // a best-match choice
  Main<QGroupBox>("BestMatchGroup")->setChecked(true);
  EXPECT_TRUE(glyphsButton->isEnabled());

  modals.When(Dialog(), [this] {
    EXPECT_EQ(Dialog()->windowTitle(), "Glyphs");
    EXPECT_EQ(Count(), "256 of 256 glyphs");
    Click(Dialog(), "GlyphsGraphics");
    EXPECT_EQ(Count(), "130 of 256 glyphs");
    EXPECT_EQ(Grid()->Glyphs(), UpperGraphics());
    // The grid is one stop: the arrows move within it, Space turns the
    // glyph on or off, and Tab leaves it for the first button.
    Grid()->setFocus();
    ASSERT_TRUE(testing::WaitUntilActive(Dialog()));
    for (const char* key : {"Right", "Right", "Down", "space"}) {
      PressRealKeys(key);
    }
    EXPECT_EQ(Grid()->Current(), 18);
    EXPECT_EQ(Count(), "131 of 256 glyphs");
    for (const char* key : {"Down", "Left", "Left", "space"}) {
      PressRealKeys(key);  // the space stays on
    }
    EXPECT_EQ(Grid()->Current(), 32);
    EXPECT_EQ(Count(), "131 of 256 glyphs");
    for (const char* key : {"Home", "Up"}) {
      PressRealKeys(key);
    }
    EXPECT_EQ(Grid()->Current(), 16);
    PressRealKeys("Tab");
    EXPECT_EQ(QApplication::focusWidget(), Find<QWidget>(Dialog(), "GlyphsAll"));
    PressRealKeys("shift+Tab");
    EXPECT_EQ(QApplication::focusWidget(), Grid());
    PressRealKeys("Return");  // OK
  });
  Click(mainWindow.get(), "GlyphsButton");
  ASSERT_TRUE(modals.Done());
  GlyphMask expected = UpperGraphics();
  expected.set(18);
  EXPECT_EQ(mainWindow->State().options.glyphs, expected);

  // Best match keeps to them.
  const testing::KnownScreen screen = testing::MakeKnownScreen(12, 6);
  LoadKnownScreen(screen);
  Click(mainWindow.get(), "Button2");
  Click(mainWindow.get(), "Button3");
  int used = 0;
  for (int cell = 0; cell < 1000; ++cell) {
    ASSERT_TRUE(expected.test(mainWindow->Model().Code(cell))) << cell;
    used += mainWindow->Model().Code(cell) == 18 ? 1 : 0;
  }

  // Cancel keeps the choice; Invert leaves out what was in (the space stays).
  modals.When(Dialog(), [this] {
    Click(Dialog(), "GlyphsInvert");
    EXPECT_EQ(Count(), "126 of 256 glyphs");
    Click(Dialog(), "GlyphsAll");
    Dialog()->reject();
  });
  Click(mainWindow.get(), "GlyphsButton");
  ASSERT_TRUE(modals.Done());
  EXPECT_EQ(mainWindow->State().options.glyphs, expected);

  Restart();
  EXPECT_EQ(mainWindow->State().options.glyphs, expected);
  mainWindow->ResetSettings();
  EXPECT_EQ(mainWindow->State().options.glyphs, AllGlyphs());
}

// The grid draws the set in use from the ROM, and a click turns a glyph
// on or off.
TEST_F(GlyphsDialogTest, AClickTogglesAGlyphOfTheSetInUse) {
  Main<QGroupBox>("BestMatchGroup")->setChecked(true);
  modals.When(Dialog(), [this] {
    // Code 1 (A) at column 1 of row 0; each cell is 28 pixels wide.
    QTest::mouseClick(Grid(), Qt::LeftButton, {}, QPoint(28 + 14, 14));
    EXPECT_EQ(Count(), "255 of 256 glyphs");
    EXPECT_FALSE(Grid()->Glyphs().test(1));
    const QImage off = Grid()->grab().toImage();
    QTest::mouseClick(Grid(), Qt::LeftButton, {}, QPoint(28 + 14, 14));
    EXPECT_EQ(Count(), "256 of 256 glyphs");
    const QImage on = Grid()->grab().toImage();
    // The glyph is drawn from the ROM: the A's pixels, dark when on.
    const auto dark = [](const QImage& image, int x, int y) {
      return qGray(image.pixel(x, y)) < 100;
    };
    int differ = 0;
    for (int y = 0; y < 28; ++y) {
      for (int x = 28; x < 56; ++x) {
        differ += on.pixel(x, y) != off.pixel(x, y) ? 1 : 0;
      }
    }
    EXPECT_GT(differ, 100);
    // Row 1 of the A ($3C: ..XXXX..) at the glyph's pixel 3: set; pixel 0: clear.
    EXPECT_TRUE(dark(on, 28 + 2 + 3 * 3 + 1, 2 + 1 * 3 + 1));
    EXPECT_FALSE(dark(on, 28 + 2 + 0 * 3 + 1, 2 + 1 * 3 + 1));
    Dialog()->reject();
  });
  Click(mainWindow.get(), "GlyphsButton");
  ASSERT_TRUE(modals.Done());
}

}  // namespace
}  // namespace glyphmill

int main(int argc, char** argv) {
  return glyphmill::testing::RunAllTests(argc, argv);
}

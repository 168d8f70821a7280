// Live: the main window converts again at every change, and the load dialog
// shows the screen of each placement while the picture is dragged with the
// real mouse. Each result is compared with what glyphmill-cli writes for the
// same choices.

#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QProcess>

#include "AppFixture.h"

namespace glyphmill {
namespace {

using testing::AppFixture;
using testing::kWindowManagerPatience;
using testing::kWorkPatience;
using testing::TempPath;

// A 480 x 300 picture with shapes and shades everywhere, so that every
// offset gives another screen.
QString MakePicture() {
  QImage image(480, 300, QImage::Format_RGB32);
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 480; ++x) {
      const int ring = ((x - 240) * (x - 240) + (y - 150) * (y - 150)) / 400 % 2;
      image.setPixel(x, y, qRgb(x * 255 / 479, ring ? 220 : 40, y * 255 / 299));
    }
  }
  const QString path = TempPath("live.png");
  EXPECT_TRUE(image.save(path, "PNG"));
  return path;
}

// The output picture glyphmill-cli renders for the picture with `options`.
Picture CliOutput(const QString& picture, QStringList options) {
  const QString bmp = TempPath("cli.bmp");
  QProcess cli;
  cli.start(GLYPHMILL_CLI, QStringList{picture, "--bmp", bmp} + options);
  EXPECT_TRUE(cli.waitForFinished(kWorkPatience));
  EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
  const QImage image = QImage(bmp).convertToFormat(QImage::Format_RGB32);
  QFile::remove(bmp);
  Picture output;
  EXPECT_EQ(image.size(), QSize(320, 200));
  for (int y = 0; y < image.height() && y < 200; ++y) {
    for (int x = 0; x < image.width() && x < 320; ++x) {
      output.Pixels()[static_cast<std::size_t>(y * 320 + x)] = image.pixel(x, y) & 0xFFFFFFu;
    }
  }
  return output;
}

// Runs xdotool with the arguments and waits for it.
void RealMouse(const QStringList& arguments) {
  QProcess xdotool;
  xdotool.start("xdotool", arguments);
  ASSERT_TRUE(xdotool.waitForStarted(kWindowManagerPatience));
  ASSERT_TRUE(QTest::qWaitFor([&] { return xdotool.state() == QProcess::NotRunning; },
                              kWindowManagerPatience));
  EXPECT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
}

class Live : public AppFixture {
 protected:
  void TearDown() override { QFile::remove(TempPath("live.png")); }

  // Live and the best match on, as the user ticks them.
  void TickLiveAndBestMatch() {
    ClickItem(Main<QCheckBox>("Live"));
    Main<QGroupBox>("BestMatchGroup")->setChecked(true);
    WaitForWork(mainWindow.get());
  }
  const Picture& Output() { return Main<PictureView>("Image3")->GetPicture(); }
};

TEST_F(Live, OffAtFirstAndTheWorkFlowStaysStepByStep) {
  const QString picture = MakePicture();
  EXPECT_FALSE(Main<QCheckBox>("Live")->isChecked());
  LoadPicture(picture, 3, [&] {
    EXPECT_FALSE(Find<PictureView>(loadDialog, "LiveOutput")->isVisible());
    EXPECT_EQ(loadDialog->width(), 337);
  });
  WaitForWork(mainWindow.get());
  // Loaded, nothing converted: only Process goes on.
  EXPECT_TRUE(Main<QPushButton>("Button2")->isEnabled());
  EXPECT_FALSE(Main<QPushButton>("Button3")->isEnabled());  // Convert
  EXPECT_FALSE(Main<QPushButton>("Button4")->isEnabled());  // Save PRG
  // Ticking Live converts what is loaded.
  Main<QGroupBox>("BestMatchGroup")->setChecked(true);
  ClickItem(Main<QCheckBox>("Live"));
  WaitForWork(mainWindow.get());
  EXPECT_TRUE(Output() == CliOutput(picture, {"--mode", "best", "--scaling", "nearest"}));
}

TEST_F(Live, TheClassicWorkFlowFollowsEachChoice) {
  const QString picture = MakePicture();
  ClickItem(Main<QCheckBox>("Live"));
  LoadPicture(picture);
  WaitForWork(mainWindow.get());
  EXPECT_TRUE(Output() == CliOutput(picture, {}));
  // Stev. Arce: Process again (with Reduced, which it forces), then Convert.
  ClickItem(Main<RadioGroup>("RadioGroup4")->Item(0));
  WaitForWork(mainWindow.get());
  EXPECT_TRUE(Output() == CliOutput(picture, {"--dither", "stevenson-arce"}));
  // Another background: Convert again over it, the work picture kept.
  ClickItem(Main<RadioGroup>("RadioGroup1")->Item(5));
  WaitForWork(mainWindow.get());
  EXPECT_TRUE(Output() == CliOutput(picture, {"--dither", "stevenson-arce", "--background", "5"}));
}

// The glyphs chosen in "Glyphs..." take effect at once.
TEST_F(Live, TheGlyphsChosenConvertAgain) {
  const QString picture = MakePicture();
  TickLiveAndBestMatch();
  LoadPicture(picture);
  WaitForWork(mainWindow.get());
  auto* glyphs = mainWindow->findChild<QDialog*>("GlyphsDialog");
  modals.When(glyphs, [this, glyphs] {
    Click(glyphs, "GlyphsGraphics");
    glyphs->accept();
  });
  Click(mainWindow.get(), "GlyphsButton");
  ASSERT_TRUE(modals.Done());
  WaitForWork(mainWindow.get());
  EXPECT_TRUE(Output() == CliOutput(picture, {"--mode", "best", "--scaling", "nearest", "--glyphs",
                                              "graphics"}));
  EXPECT_FALSE(Output() == CliOutput(picture, {"--mode", "best", "--scaling", "nearest"}));
}

// Refine converts again as the command line's --refine does; it applies to
// the Structure metric without Floyd-St. only, and is remembered.
TEST_F(Live, RefineConvertsAgainAndIsRemembered) {
  const QString picture = MakePicture();
  TickLiveAndBestMatch();
  LoadPicture(picture);
  WaitForWork(mainWindow.get());
  auto* refine = Main<QCheckBox>("Refine");
  EXPECT_TRUE(refine->isEnabled());
  EXPECT_FALSE(refine->isChecked());
  ClickItem(refine);
  WaitForWork(mainWindow.get());
  EXPECT_TRUE(Output() ==
              CliOutput(picture, {"--mode", "best", "--scaling", "nearest", "--refine"}));
  // Floyd-St. and the other metrics set it aside.
  ClickItem(Main<QCheckBox>("FloydSteinberg"));
  EXPECT_FALSE(refine->isEnabled());
  ClickItem(Main<QCheckBox>("FloydSteinberg"));
  Main<QComboBox>("MetricBox")->setCurrentIndex(0);  // Oklab
  EXPECT_FALSE(refine->isEnabled());
  Main<QComboBox>("MetricBox")->setCurrentIndex(3);  // Structure
  EXPECT_TRUE(refine->isEnabled());
  WaitForWork(mainWindow.get());
  Restart();
  EXPECT_TRUE(Main<QCheckBox>("Refine")->isChecked());
}

TEST_F(Live, DraggingThePictureConvertsEachPlacement) {
  const QString picture = MakePicture();
  TickLiveAndBestMatch();
  QString offsets;
  LoadPicture(picture, 3, [&] {
    // The screen beside the placed picture while Live is on.
    auto* liveView = Find<PictureView>(loadDialog, "LiveOutput");
    EXPECT_TRUE(liveView->isVisible());
    EXPECT_EQ(loadDialog->width(), 664);
    ClickItem(Find<QRadioButton>(loadDialog, "RadioGroup5Item0"));  // Original
    // A drag with the real mouse, up and to the left: the picture follows
    // the pointer, so the offsets grow.
    auto* placed = Find<PictureView>(loadDialog, "Image1");
    const QPoint from = placed->mapToGlobal(QPoint(250, 150));
    const QStringList to = {QString::number(from.x() - 70), QString::number(from.y() - 45)};
    RealMouse({"mousemove", "--sync", QString::number(from.x()), QString::number(from.y()),
               "mousedown", "1"});
    for (int step = 1; step <= 7; ++step) {
      RealMouse({"mousemove", "--sync", QString::number(from.x() - 10 * step),
                 QString::number(from.y() - 45 * step / 7)});
      QTest::qWait(15);
    }
    RealMouse({"mouseup", "1"});
    WaitForWork(loadDialog);
    offsets = Find<QLineEdit>(loadDialog, "Edit1")->text() + "," +
              Find<QLineEdit>(loadDialog, "Edit2")->text();
    EXPECT_EQ(offsets, "70,45");
    EXPECT_TRUE(loadDialog->LiveOutput() ==
                CliOutput(picture, {"--mode", "best", "--fit", "original", "--offset", offsets}));
  });
  // Done: the main window shows the same screen.
  WaitForWork(mainWindow.get());
  EXPECT_TRUE(Output() ==
              CliOutput(picture, {"--mode", "best", "--fit", "original", "--offset", offsets}));
  EXPECT_TRUE(Main<QPushButton>("Button4")->isEnabled());  // Save PRG, as after Convert
}

TEST_F(Live, ABurstOfChangesEndsWithTheLastOnesScreen) {
  const QString picture = MakePicture();
  TickLiveAndBestMatch();
  LoadPicture(picture);
  WaitForWork(mainWindow.get());
  EXPECT_TRUE(Output() == CliOutput(picture, {"--mode", "best", "--scaling", "nearest"}));
  // Twenty changes, a few milliseconds apart, while the conversions run:
  // the metric, the set, Floyd-Steinberg and the background in turn.
  auto* metric = Main<QComboBox>("MetricBox");
  auto* floyd = Main<QCheckBox>("FloydSteinberg");
  const auto click = [](QAbstractButton* item) {
    QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(6, item->height() / 2));
  };
  for (int change = 0; change < 20; ++change) {
    const int round = change / 4;
    switch (change % 4) {
      case 0:
        metric->setCurrentIndex((round + 3) % 4);
        break;
      case 1:
        click(Main<RadioGroup>("RadioGroup2")->Item((round + 1) % 2));
        break;
      case 2:
        floyd->setChecked(!floyd->isChecked());
        break;
      default:
        click(Main<RadioGroup>("RadioGroup1")->Item(change % 16));
    }
    QTest::qWait(4);
  }
  WaitForWork(mainWindow.get());
  // The last of each: Structure, the lower set, Floyd-Steinberg on (five
  // clicks), background 3.
  EXPECT_EQ(metric->currentText(), "Structure");
  EXPECT_TRUE(Output() == CliOutput(picture, {"--mode", "best", "--scaling", "nearest", "--metric",
                                              "structure", "--charset", "lower", "--dither",
                                              "floyd-steinberg", "--background", "3"}));
}

}  // namespace
}  // namespace glyphmill

int main(int argc, char** argv) {
  return glyphmill::testing::RunAllTests(argc, argv);
}

// An animation in the window: the load dialog picks the frame the still work
// flow converts, and "Save as..." writes every frame when the picture has
// several.

#include <QElapsedTimer>
#include <QGroupBox>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QSpinBox>
#include <cstdlib>

#include "AppFixture.h"

namespace glyphmill {
namespace {

using testing::AppFixture;
using testing::KnownScreen;
using testing::PressRealKeys;
using testing::ReadAll;
using testing::TempPath;

// Joins pictures into an animated GIF with ImageMagick, each frame staying
// its hundredths of a second.
void MakeGif(const QString& gif, const std::vector<QString>& frames,
             const std::vector<int>& centiseconds) {
  std::string command = "convert";
  for (std::size_t f = 0; f < frames.size(); ++f) {
    command += " -delay " + std::to_string(centiseconds[f]) + " '" + frames[f].toStdString() + "'";
  }
  command += " '" + gif.toStdString() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

QString SaveFrame(const std::vector<std::uint32_t>& pixels, const QString& name) {
  const QImage image(reinterpret_cast<const uchar*>(pixels.data()), 320, 200, 320 * 4,
                     QImage::Format_RGB32);
  EXPECT_TRUE(image.save(TempPath(name), "PNG"));
  return TempPath(name);
}

Picture AsPicture(const std::vector<std::uint32_t>& pixels) {
  Picture picture(0);
  for (int i = 0; i < 320 * 200; ++i) {
    picture.Set(i % 320, i / 320, pixels[static_cast<std::size_t>(i)] & 0xFFFFFFu);
  }
  return picture;
}

class ClipWindow : public AppFixture {
 protected:
  // Three known screens over one background, 0.1, 0.2 and 0.3 s each.
  void SetUp() override {
    std::vector<QString> frames;
    for (const unsigned screen : {0x3D91u, 0x6B2Eu, 0x1F5Cu}) {
      screens.push_back(testing::MakeKnownScreen(screen, 9));
      frames.push_back(SaveFrame(screens.back().Draw(kVicePreset),
                                 QStringLiteral("frame%1.png").arg(screens.size())));
    }
    MakeGif(TempPath("clip.gif"), frames, {10, 20, 30});
    for (const QString& frame : frames) {
      QFile::remove(frame);
    }
  }
  void TearDown() override {
    for (const char* name : {"clip.gif", "saved.gif", "saved.petmate", "noise.gif"}) {
      QFile::remove(TempPath(name));
    }
  }

  QSpinBox* FrameBox() { return Find<QSpinBox>(loadDialog, "FrameBox"); }
  QString FramesShown() { return Find<QLabel>(loadDialog, "FramesLabel")->text(); }

  std::vector<KnownScreen> screens;
};

TEST_F(ClipWindow, TheFramePickedIsConvertedAndSaveAsWritesEveryFrame) {
  ClickItem(Main<QCheckBox>("Live"));
  LoadPicture(TempPath("clip.gif"), 3, [this] {
    ASSERT_TRUE(FrameBox()->isVisible());
    EXPECT_EQ(FrameBox()->value(), 1);
    EXPECT_EQ(FramesShown(), "of 3");
    EXPECT_EQ(loadDialog->Preview(), AsPicture(screens[0].Draw(kVicePreset)));
    // The keyboard reaches the box by its label's key; a typed number is
    // taken on Enter, and the placed picture and the live screen follow.
    ASSERT_TRUE(testing::WaitUntilActive(loadDialog));
    PressRealKeys("alt+f");
    EXPECT_EQ(QApplication::focusWidget(), FrameBox());
    for (const char* key : {"ctrl+a", "2", "Return"}) {
      PressRealKeys(key);
    }
    WaitForWork(loadDialog);
    EXPECT_EQ(FrameBox()->value(), 2);
    EXPECT_EQ(loadDialog->Preview(), AsPicture(screens[1].Draw(kVicePreset)));
    EXPECT_TRUE(loadDialog->isVisible());  // Enter picked the frame; it did not close the dialog
    ASSERT_TRUE(QTest::qWaitFor([this] { return !loadDialog->Busy(); }, testing::kWorkPatience));
    EXPECT_EQ(loadDialog->LiveOutput(), AsPicture(screens[1].Draw(kVicePreset)));
  });
  ClickItem(Main<QCheckBox>("Live"));  // back to the step-by-step work flow
  EXPECT_EQ(mainWindow->State().input, AsPicture(screens[1].Draw(kVicePreset)));
  Click(mainWindow.get(), "Button2");
  Click(mainWindow.get(), "Button3");
  const C64PetsciiImage& model = mainWindow->Model();
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(model.Code(i).value, screens[1].codes[static_cast<std::size_t>(i)]) << i;
  }

  modals.seen.clear();
  modals.ChooseFile(TempPath("saved.gif"), 14);
  Click(mainWindow.get(), "SaveAsButton");
  ASSERT_TRUE(modals.Done());
  const QStringList filters = modals.seen[0].filters;
  ASSERT_EQ(filters.size(), 17);
  EXPECT_EQ(filters.mid(13),
            QStringList({"C64 program that plays the animation (*.prg)", "Animated GIF (*.gif)",
                         "Petmate workspace, a screen per frame (*.petmate)",
                         "D64 disk with the program that plays the animation (*.d64)"}));
  QImageReader gif(TempPath("saved.gif"), "gif");
  ASSERT_EQ(gif.imageCount(), 3);
  for (int f = 0; f < 3; ++f) {
    SCOPED_TRACE(f);
    QImage image;
    ASSERT_TRUE(gif.read(&image));
    EXPECT_EQ(gif.nextImageDelay(), 100 * (f + 1));
    const std::vector<std::uint32_t> drawn = screens[static_cast<std::size_t>(f)].Draw(kVicePreset);
    for (int i = 0; i < 320 * 200; i += 7) {
      ASSERT_EQ(image.pixel(i % 320, i / 320) & 0xFFFFFFu, drawn[static_cast<std::size_t>(i)]) << i;
    }
  }

  // A name typed under a line of the whole clip keeps to the whole clip.
  modals.ChooseFile(TempPath("saved.petmate"), 14);
  Click(mainWindow.get(), "SaveAsButton");
  ASSERT_TRUE(modals.Done());
  const auto petmate = ReadAll(TempPath("saved.petmate"));
  const QJsonArray framebufs =
      QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(petmate.data()),
                                         static_cast<qsizetype>(petmate.size())))
          .object()["framebufs"]
          .toArray();
  ASSERT_EQ(framebufs.size(), 3);
  for (int f = 0; f < 3; ++f) {
    const QJsonArray rows = framebufs[f].toObject()["framebuf"].toArray();
    for (int i = 0; i < 1000; i += 3) {
      const QJsonObject cell = rows[i / 40].toArray()[i % 40].toObject();
      ASSERT_EQ(cell["code"].toInt(), screens[static_cast<std::size_t>(f)].codes[i]) << f;
      ASSERT_EQ(cell["color"].toInt(), screens[static_cast<std::size_t>(f)].colours[i]) << f;
    }
  }
}

// A picture of one frame has no frame box and no whole-clip lines; a second
// load of an animation starts again at its first frame.
TEST_F(ClipWindow, AStillPictureHasNoFramesToPick) {
  LoadPicture(TempPath("clip.gif"), 3, [this] {
    FrameBox()->setValue(3);
    WaitForWork(loadDialog);
    EXPECT_EQ(loadDialog->Preview(), AsPicture(screens[2].Draw(kVicePreset)));
  });
  LoadPicture(TempPath("clip.gif"), 3, [this] {
    EXPECT_EQ(FrameBox()->value(), 1);
    EXPECT_EQ(loadDialog->Preview(), AsPicture(screens[0].Draw(kVicePreset)));
  });
  LoadPicture(testing::Sample(), 3, [this] { EXPECT_FALSE(FrameBox()->isVisible()); });
  Click(mainWindow.get(), "Button2");
  Click(mainWindow.get(), "Button3");
  modals.seen.clear();
  modals.CancelFile();
  Click(mainWindow.get(), "SaveAsButton");
  ASSERT_TRUE(modals.Done());
  EXPECT_EQ(modals.seen[0].filters.size(), 13);
}

// Forty frames of noise need more than the C64's memory: the program is
// refused with how many frames fit, and nothing is written.
TEST_F(ClipWindow, AnAnimationTooLongForTheC64IsRefused) {
  std::vector<QString> frames;
  std::uint32_t state = 12345;
  std::vector<std::uint32_t> pixels(320 * 200);
  for (int f = 0; f < 40; ++f) {
    for (std::uint32_t& pixel : pixels) {
      state = state * 1103515245u + 12345u;
      pixel = 0xFF000000u | (state >> 8);
    }
    frames.push_back(SaveFrame(pixels, QStringLiteral("noise%1.png").arg(f)));
  }
  MakeGif(TempPath("noise.gif"), frames, std::vector<int>(40, 4));
  for (const QString& frame : frames) {
    QFile::remove(frame);
  }
  LoadPicture(TempPath("noise.gif"), 3, [this] { EXPECT_EQ(FramesShown(), "of 40"); });
  Click(mainWindow.get(), "Button2");
  Click(mainWindow.get(), "Button3");
  modals.seen.clear();
  modals.ChooseFile(TempPath("noise"), 13);
  modals.AnswerBox();
  Click(mainWindow.get(), "SaveAsButton");
  ASSERT_TRUE(modals.Done());
  const std::string boxes = modals.Boxes();
  EXPECT_TRUE(
      boxes.starts_with("Save error:|Can't save picture!\ntoo large: the clip does "
                        "not fit into the C64's memory: "))
      << boxes;
  EXPECT_TRUE(boxes.ends_with(" of 40 frames fit with the player between $0801 and $CFFF;"))
      << boxes;
  EXPECT_FALSE(QFileInfo::exists(TempPath("noise.prg")));
}

// A video's frames are counted at its rate (at most 25 a second), and any
// of them can be picked.
TEST_F(ClipWindow, AVideoShowsItsFramesAtItsRate) {
  const std::string video = TempPath("clip.mp4").toStdString();
  ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i testsrc=size=320x200:rate=30 -t 2 "
                         "-pix_fmt yuv420p '" +
                         video + "'")
                            .c_str()),
            0);
  LoadPicture(QString::fromStdString(video), 3, [this] {
    EXPECT_EQ(FramesShown(), "of 50");
    const Picture first = loadDialog->Preview();
    FrameBox()->setValue(50);
    WaitForWork(loadDialog);
    EXPECT_EQ(FrameBox()->value(), 50);
    EXPECT_NE(loadDialog->Preview(), first);
  });
  QFile::remove(QString::fromStdString(video));
}

// A video whose container does not say how long it is (a live recording)
// is counted frame by frame: the count shows how far it has come, and Stop
// takes the frames counted so far.
TEST_F(ClipWindow, ALongCountShowsItsProgressAndStopTakesTheFramesSoFar) {
  const QString video = TempPath("live.mkv");
  ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i color=c=gray:size=1920x1080:rate=25 "
                         "-t 40 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -live 1 "
                         "-f matroska - > '" +
                         video.toStdString() + "'")
                            .c_str()),
            0);
  int counted = 0;
  modals.ChooseFile(video, 3);
  modals.When(loadDialog, [&] {
    auto* bar = Find<QProgressBar>(loadDialog, "CountBar");
    ASSERT_TRUE(QTest::qWaitFor([bar] { return bar->isVisible() && bar->value() > 0; }, 20000));
    ClickOnly(loadDialog, "StopCount");
    QElapsedTimer clock;
    clock.start();
    WaitForWork(loadDialog);
    EXPECT_LT(clock.elapsed(), 3000) << "the count went on after Stop";
    EXPECT_FALSE(bar->isVisible());
    counted = FramesShown().mid(3).toInt();
    EXPECT_GT(counted, 1);
    EXPECT_LT(counted, 1000);
    EXPECT_TRUE(FrameBox()->isVisible());
    Click(loadDialog, "Button2");
  });
  Click(mainWindow.get(), "Button1");
  ASSERT_TRUE(modals.Done());
  const std::optional<LoadedClip> clip = loadDialog->Clip();
  ASSERT_TRUE(clip.has_value());
  EXPECT_EQ(clip->frames, counted);
  QFile::remove(video);
}

// A long clip's save shows its progress: Escape (the dialog's Cancel) stops
// it and writes nothing, without an error box; closing the window during a
// save stops it too, and the program does not wait for the clip to finish.
TEST_F(ClipWindow, ALongSaveCanBeCancelledAndClosingTheWindowStopsIt) {
  const QString video = TempPath("long.mp4");
  ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i testsrc2=size=320x200:rate=25 -t 40 "
                         "-pix_fmt yuv420p '" +
                         video.toStdString() + "'")
                            .c_str()),
            0);
  LoadPicture(video, 3, [this] { EXPECT_EQ(FramesShown(), "of 1000"); });
  Click(mainWindow.get(), "Button2");
  Click(mainWindow.get(), "Button3");
  const QString target = TempPath("long.prg");
  QFile::remove(target);

  modals.seen.clear();
  modals.ChooseFile(target, 13);
  modals.WhenProgress(
      [](QWidget* progress) { testing::ModalDriver::PressKey(progress, Qt::Key_Escape); });
  QElapsedTimer clock;
  clock.start();
  Click(mainWindow.get(), "SaveAsButton");
  ASSERT_TRUE(modals.WaitUntilDone(60000));
  EXPECT_TRUE(QTest::qWaitFor([this] { return mainWindow->Idle(); }, 20000));
  EXPECT_LT(clock.elapsed(), 10000) << "the save went on after Cancel";
  EXPECT_EQ(modals.Boxes(), "");  // no error box for a save the user stopped
  EXPECT_FALSE(QFileInfo::exists(target));

  // Closing the window while the clip is converted.
  modals.seen.clear();
  modals.ChooseFile(target, 13);
  bool shown = false;
  modals.WhenProgress([&shown](QWidget*) { shown = true; });
  ClickOnly(mainWindow.get(), "SaveAsButton");
  ASSERT_TRUE(modals.WaitUntilDone(60000));
  ASSERT_TRUE(shown);
  clock.restart();
  Restart();
  EXPECT_LT(clock.elapsed(), 5000) << "closing waited for the save";
  EXPECT_FALSE(QFileInfo::exists(target));
  QFile::remove(video);
}

}  // namespace
}  // namespace glyphmill

int main(int argc, char** argv) {
  return glyphmill::testing::RunAllTests(argc, argv);
}

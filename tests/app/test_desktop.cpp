// What the window does for today's desktops: dropped files, the commands'
// keys, zoom, settings that outlive the program, and names for screen
// readers; all with the real platform and the real modal boxes.

#include <QAccessible>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QListWidget>
#include <QMimeData>
#include <QProcess>
#include <QScreen>
#include <QTableWidget>
#include <QToolButton>
#include <QUrl>
#include <fstream>

#include "AppFixture.h"
#include "KnownScreen.h"
#include "app/UpDown.h"
#include "engine/Presets.h"
#include "formats/PaletteFile.h"

namespace glyphmill {
namespace {

using testing::AppFixture;
using testing::Sample;
using testing::TempPath;

class Desktop : public AppFixture {
 protected:
  // Drops `data` on `target` as a drag from another program would end.
  static void Drop(QWidget* target, const QMimeData& data) {
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
  }
  static std::unique_ptr<QMimeData> Files(const QStringList& paths) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& path : paths) {
      urls << QUrl::fromLocalFile(path);
    }
    data->setUrls(urls);
    return data;
  }
  // A key pressed in the window once it has the focus back, as a user
  // presses it after a dialog closes, and the wait for what it set going.
  void Key(QWidget* window, QKeyCombination keys) {
    EXPECT_TRUE(testing::WaitUntilActive(window));
    QTest::keyClick(window, keys.key(), keys.keyboardModifiers());
    WaitForWork(window);
  }
  Picture Shown(const char* view) { return Main<PictureView>(view)->GetPicture(); }
  RadioGroup* Group(const char* name) { return Main<RadioGroup>(name); }
};

TEST_F(Desktop, APictureDroppedOnTheWindowOpensTheLoadDialogWithIt) {
  // Dropped on the output picture: the window takes it.
  modals.When(loadDialog, [this] { Click(loadDialog, "Button2"); });
  Drop(Main("Image3"), *Files({Sample()}));
  ASSERT_TRUE(modals.WaitUntilDone());
  EXPECT_EQ(modals.seen.back().kind, "Form2");
  EXPECT_FALSE(Shown("Image1") == Picture());  // the placed sample
  EXPECT_EQ(Shown("Image1"), loadDialog->Preview());
  EXPECT_TRUE(Main("Button2")->isEnabled());

  // Everything else is refused, with the reason, and changes nothing.
  const Picture before = Shown("Image1");
  std::ofstream(TempPath("notes.txt").toStdString()) << "not a picture\n";
  QMimeData text;
  text.setText("a picture, honestly");
  struct Case {
    std::unique_ptr<QMimeData> data;
    QString reason;
  };
  Case cases[] = {
      {Files({TempPath("notes.txt")}),
       "'" + QFileInfo(TempPath("notes.txt")).fileName() +
           "' is not a picture (BMP, JPEG, GIF, PNG, TIFF, WebP, HEIC, ...)."},
      {Files({Sample(), Sample()}), "Drop one picture file at a time."},
      {Files({QDir::tempPath()}),
       "'" + QFileInfo(QDir::tempPath()).fileName() + "' is a folder: drop one picture file."},
      {std::make_unique<QMimeData>(), "Only a picture file can be dropped here."},
  };
  cases[3].data->setText("a picture, honestly");
  for (const Case& c : cases) {
    modals.seen.clear();
    modals.AnswerBox();
    Drop(mainWindow.get(), *c.data);
    ASSERT_TRUE(modals.WaitUntilDone());
    EXPECT_EQ(modals.Boxes(), "Drop refused:|" + c.reason.toStdString() + ";");
  }
  EXPECT_EQ(Shown("Image1"), before);
  QFile::remove(TempPath("notes.txt"));
}

// `glyphmill photo.jpg`, as a file manager's "Open with" starts it: the
// picture opens in the load dialog as Load would open it, and a file that
// cannot be read gets the usual box.
TEST_F(Desktop, APictureNamedOnTheCommandLineOpensInTheLoadDialog) {
  modals.When(loadDialog, [this] { Click(loadDialog, "Button2"); });
  mainWindow->LoadPictureNamed(Sample());
  ASSERT_TRUE(modals.WaitUntilDone());
  EXPECT_EQ(Shown("Image1"), loadDialog->Preview());
  EXPECT_FALSE(Shown("Image1") == Picture());
  EXPECT_TRUE(Main("Button2")->isEnabled());

  modals.AnswerBox();
  modals.When(loadDialog, [this] { Click(loadDialog, "Button1"); });
  mainWindow->LoadPictureNamed(TempPath("missing.png"));
  ASSERT_TRUE(modals.WaitUntilDone());
  // The box names the file: it was not chosen in a file dialog just now.
  EXPECT_EQ(modals.Boxes(), "Load error:|Can't load selected picture!\n" +
                                QFileInfo(TempPath("missing.png")).fileName().toStdString() +
                                ": cannot open: No such file or directory;");

  // The program itself, started with a picture's name, comes up with the
  // load dialog showing it.
  QProcess program;
  program.start(GLYPHMILL_PROGRAM, {Sample()});
  ASSERT_TRUE(program.waitForStarted(testing::kWindowManagerPatience));
  QProcess search;
  search.start("timeout",
               {"30", "xdotool", "search", "--sync", "--all", "--onlyvisible", "--pid",
                QString::number(program.processId()), "--name", "^Load input picture:$"});
  EXPECT_TRUE(QTest::qWaitFor([&] { return search.state() == QProcess::NotRunning; },
                              testing::kWindowManagerPatience + 5000));
  EXPECT_EQ(search.exitCode(), 0) << "no load dialog came up";
  program.kill();
  program.waitForFinished();
}

// --help and --version are answered on standard output, as Qt programs
// answer them, before any window or ROM; a picture's name is no option.
TEST_F(Desktop, HelpAndVersionAreAnsweredWithoutAWindow) {
  struct Case {
    const char* option;
    const char* said;
  };
  for (const Case& c :
       {Case{"--help", "Usage: "}, Case{"--version", "Glyphmill " GLYPHMILL_VERSION "\n"}}) {
    QProcess program;
    program.start(GLYPHMILL_PROGRAM, {c.option});
    ASSERT_TRUE(program.waitForFinished(10000)) << c.option;
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << c.option;
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    EXPECT_TRUE(out.startsWith(c.said)) << out.toStdString();
  }
  QProcess help;
  help.start(GLYPHMILL_PROGRAM, {"--help"});
  ASSERT_TRUE(help.waitForFinished(10000));
  const QString text = QString::fromUtf8(help.readAllStandardOutput());
  EXPECT_TRUE(text.contains("[picture]")) << text.toStdString();
  EXPECT_TRUE(text.contains("--version")) << text.toStdString();
  // An option it does not know is refused with the reason, and no window.
  QProcess unknown;
  unknown.start(GLYPHMILL_PROGRAM, {"--what"});
  ASSERT_TRUE(unknown.waitForFinished(10000));
  EXPECT_EQ(unknown.exitCode(), 1);
  EXPECT_TRUE(QString::fromUtf8(unknown.readAllStandardError()).contains("Unknown option 'what'"));
}

// The desktop entry hands the file to the program and names the kinds of
// picture it reads, so a file manager offers it for them.
TEST_F(Desktop, TheDesktopEntryOpensEveryKindOfPictureTheProgramReads) {
  QFile entry(GLYPHMILL_DESKTOP_ENTRY);
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly | QIODevice::Text));
  const QStringList lines = QString::fromUtf8(entry.readAll()).split('\n');
  EXPECT_TRUE(lines.contains("Exec=glyphmill %f"));
  QStringList types;
  for (const QString& line : lines) {
    if (line.startsWith("MimeType=")) {
      types = line.mid(9).split(';', Qt::SkipEmptyParts);
    }
  }
  const std::pair<const char*, const char*> kinds[] = {{"bmp", "image/bmp"},
                                                       {"dib", "image/bmp"},
                                                       {"jpg", "image/jpeg"},
                                                       {"jpeg", "image/jpeg"},
                                                       {"jpe", "image/jpeg"},
                                                       {"jfif", "image/jpeg"},
                                                       {"gif", "image/gif"},
                                                       {"png", "image/png"},
                                                       {"tif", "image/tiff"},
                                                       {"tiff", "image/tiff"},
                                                       {"webp", "image/webp"},
                                                       {"ico", "image/vnd.microsoft.icon"},
                                                       {"tga", "image/x-tga"},
                                                       {"heic", "image/heic"},
                                                       {"heif", "image/heif"},
                                                       {"avif", "image/avif"},
                                                       {"pbm", "image/x-portable-bitmap"},
                                                       {"pgm", "image/x-portable-graymap"},
                                                       {"ppm", "image/x-portable-pixmap"},
                                                       {"xbm", "image/x-xbitmap"},
                                                       {"xpm", "image/x-xpixmap"}};
  for (const auto& [extension, type] : kinds) {
    EXPECT_TRUE(HasPictureExtension(std::string("photo.") + extension)) << extension;
    EXPECT_TRUE(types.contains(type)) << type;
  }
}

TEST_F(Desktop, APaletteFileDroppedOnThePaletteDialogLoadsIt) {
  ASSERT_TRUE(SavePaletteFile(TempPath("ccs.bin").toStdString(), kCcsPreset));
  modals.When(paletteDialog, [this] {
    Drop(paletteDialog, *Files({TempPath("ccs.bin")}));
    QTest::qWait(50);  // the drop is taken after the drag ends
    WaitForWork(paletteDialog);
    modals.AnswerBox();
    Drop(paletteDialog, *Files({QDir::tempPath()}));
    EXPECT_TRUE(QTest::qWaitFor([this] { return modals.BoxCount() == 1; },
                                testing::kWindowManagerPatience));
    Click(paletteDialog, "Button1");  // Ok
  });
  Click(mainWindow.get(), "Button7");
  ASSERT_TRUE(modals.WaitUntilDone());
  EXPECT_EQ(mainWindow->MainPalette(), kCcsPreset);
  EXPECT_EQ(modals.Boxes(), "Drop refused:|'" +
                                QFileInfo(QDir::tempPath()).fileName().toStdString() +
                                "' is a folder: drop one palette file.;");
  QFile::remove(TempPath("ccs.bin"));
}

TEST_F(Desktop, EveryCommandHasItsKeyWhichDoesNothingWhileItIsUnavailable) {
  // Before a picture is loaded only Load, Palette and About answer.
  for (const QKeyCombination keys :
       {Qt::CTRL | Qt::Key_P, Qt::CTRL | Qt::Key_R, Qt::CTRL | Qt::Key_S, Qt::CTRL | Qt::Key_B,
        Qt::CTRL | Qt::SHIFT | Qt::Key_S, Qt::CTRL | Qt::Key_E}) {
    Key(mainWindow.get(), keys);
  }
  QTest::qWait(100);
  EXPECT_TRUE(modals.seen.empty());
  EXPECT_EQ(Shown("Image2"), Picture());

  modals.CancelFile();
  Key(mainWindow.get(), Qt::CTRL | Qt::Key_O);
  ASSERT_TRUE(modals.WaitUntilDone());
  EXPECT_EQ(modals.seen.back().title, "Load input picture:");

  LoadPicture(Sample());
  Key(mainWindow.get(), Qt::CTRL | Qt::Key_P);
  EXPECT_FALSE(Shown("Image2") == Picture());
  Key(mainWindow.get(), Qt::CTRL | Qt::Key_R);
  EXPECT_FALSE(Shown("Image3") == Picture());

  struct Saving {
    QKeyCombination keys;
    const char* title;
  };
  for (const Saving& save : {Saving{Qt::CTRL | Qt::Key_S, "Save C64 picture:"},
                             Saving{Qt::CTRL | Qt::Key_B, "Save output pictures as bitmap:"},
                             Saving{Qt::CTRL | Qt::SHIFT | Qt::Key_S, "Save output picture as:"},
                             Saving{Qt::CTRL | Qt::Key_E, "Export PETSCII image:"}}) {
    modals.CancelFile();
    Key(mainWindow.get(), save.keys);
    ASSERT_TRUE(modals.WaitUntilDone()) << save.title;
    EXPECT_EQ(modals.seen.back().title, save.title);
  }
  modals.When(paletteDialog, [] {});
  Key(mainWindow.get(), Qt::CTRL | Qt::Key_L);
  ASSERT_TRUE(modals.WaitUntilDone());
  modals.When(about, [] {});
  Key(mainWindow.get(), Qt::Key_F1);
  ASSERT_TRUE(modals.WaitUntilDone());
  EXPECT_EQ(modals.seen.back().kind, "AboutBox");

  Key(mainWindow.get(), Qt::CTRL | Qt::Key_Q);
  EXPECT_TRUE(QTest::qWaitFor([this] { return !mainWindow->isVisible(); },
                              testing::kWindowManagerPatience));
}

// Each picture pixel is a zoom x zoom square of the same colour, the window
// grows to hold everything, and Ctrl+1 brings the classic size back.
TEST_F(Desktop, ZoomEnlargesThePicturesPixelForPixel) {
  const testing::KnownScreen screen = testing::MakeKnownScreen(41, 6);
  LoadKnownScreen(screen);
  Click(mainWindow.get(), "Button2");
  Click(mainWindow.get(), "Button3");
  const std::vector<std::uint32_t> drawn = screen.Draw(kVicePreset);
  ASSERT_EQ(Shown("Image1").At(0, 0), drawn[0]);
  ASSERT_EQ(Shown("Image3").At(0, 0), drawn[0]);
  const QSize classic = mainWindow->size();
  EXPECT_EQ(classic, QSize(792, 526));

  for (const int zoom : {1, 2, 3, 1}) {
    SCOPED_TRACE(zoom);
    Key(mainWindow.get(), Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + zoom));
    EXPECT_EQ(mainWindow->Zoom(), zoom);
    EXPECT_EQ(Main<QComboBox>("ZoomBox")->currentText(), QString::number(zoom) + "x");
    for (const char* name : {"Image1", "Image2", "Image3"}) {
      auto* view = Main<PictureView>(name);
      ASSERT_EQ(view->size(), QSize(320 * zoom + 2, 200 * zoom + 2));
      const QImage shown = view->grab()
                               .toImage()
                               .convertToFormat(QImage::Format_RGB32)
                               .copy(1, 1, 320 * zoom, 200 * zoom);
      ASSERT_EQ(shown.size(), QSize(320 * zoom, 200 * zoom));
      for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
          ASSERT_EQ(shown.pixel(x, y) & 0xFFFFFFu, drawn[(y / zoom) * 320 + x / zoom])
              << name << " at " << x << "," << y;
        }
      }
    }
    // Every control inside the window, none over a picture.
    const QRect window = mainWindow->rect();
    for (QWidget* child : mainWindow->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (!child->isVisible() || child->isWindow()) {
        continue;
      }
      EXPECT_TRUE(window.contains(child->geometry())) << child->objectName().toStdString();
      for (const char* name : {"Image1", "Image2", "Image3"}) {
        if (child != Main(name)) {
          EXPECT_FALSE(child->geometry().intersects(Main(name)->geometry()))
              << child->objectName().toStdString() << " over " << name;
        }
      }
    }
    if (zoom > 1) {
      EXPECT_GE(mainWindow->width(), 792 + 2 * 320 * (zoom - 1));
      EXPECT_GE(mainWindow->height(), 526 + 2 * 200 * (zoom - 1) - 60);
    }
  }
  EXPECT_EQ(mainWindow->size(), classic);

  // A choice made in the box without a click (a screen reader selects the
  // item) zooms too.
  Main<QComboBox>("ZoomBox")->setCurrentIndex(1);
  EXPECT_EQ(mainWindow->Zoom(), 2);
  EXPECT_EQ(Main("Image1")->size(), QSize(642, 402));
  Main<QComboBox>("ZoomBox")->setCurrentIndex(0);
  EXPECT_EQ(mainWindow->size(), classic);

  // Grown near the screen's corner, the window moves back onto the screen.
  const QRect room = mainWindow->screen()->availableGeometry();
  const QPoint corner(room.right() - 900, room.bottom() - 600);
  mainWindow->move(corner);
  ASSERT_TRUE(QTest::qWaitFor([&] { return mainWindow->pos() == corner; },
                              testing::kWindowManagerPatience));
  Key(mainWindow.get(), Qt::CTRL | Qt::Key_3);
  EXPECT_EQ(mainWindow->Zoom(), 3);
  EXPECT_TRUE(QTest::qWaitFor([&] { return room.contains(mainWindow->frameGeometry()); },
                              testing::kWindowManagerPatience))
      << mainWindow->frameGeometry().x() << "," << mainWindow->frameGeometry().y() << " "
      << mainWindow->frameGeometry().width() << "x" << mainWindow->frameGeometry().height();
}

TEST_F(Desktop, ChoicesPaletteZoomFoldersAndPositionSurviveARestartUntilReset) {
  // A picture loaded from a folder of its own, with smooth scaling.
  const QString folder = TempPath("pictures");
  QDir().mkpath(folder);
  QFile::copy(Sample(), folder + "/sample.png");
  LoadPicture(folder + "/sample.png", 3,
              [this] { ClickItem(Find<QCheckBox>(loadDialog, "SmoothScaling")); });
  // Stev. Arce (which forces Reduced), the lower case set, then the best match
  // with RGB and Floyd-Steinberg; 2x; the CCS palette; the window elsewhere.
  ClickItem(Group("RadioGroup4")->Item(0));
  ClickItem(Group("RadioGroup2")->Item(1));
  auto* best = Main<QGroupBox>("BestMatchGroup");
  best->setChecked(true);
  Main<QComboBox>("MetricBox")->setCurrentIndex(1);
  ClickItem(Main<QCheckBox>("FloydSteinberg"));
  ClickItem(Main<QCheckBox>("Live"));
  Key(mainWindow.get(), Qt::CTRL | Qt::Key_2);
  modals.When(paletteDialog, [this] {
    Click(paletteDialog, "Button4");  // CCS
    Click(paletteDialog, "Button1");  // Ok
  });
  Click(mainWindow.get(), "Button7");
  ASSERT_TRUE(modals.WaitUntilDone());
  mainWindow->move(140, 90);
  ASSERT_TRUE(QTest::qWaitFor([this] { return mainWindow->pos() == QPoint(140, 90); },
                              testing::kWindowManagerPatience));

  Restart();
  EXPECT_EQ(Group("RadioGroup4")->ItemIndex(), 0);
  EXPECT_EQ(Group("RadioGroup6")->ItemIndex(), 0);  // forced by Stev. Arce
  EXPECT_EQ(Group("RadioGroup2")->ItemIndex(), 1);
  EXPECT_EQ(mainWindow->Model().Set(), CharacterSet::Lower);
  EXPECT_TRUE(Main<QGroupBox>("BestMatchGroup")->isChecked());
  EXPECT_FALSE(Group("RadioGroup4")->isEnabled());
  EXPECT_EQ(Main<QComboBox>("MetricBox")->currentIndex(), 1);
  EXPECT_TRUE(Main<QCheckBox>("FloydSteinberg")->isChecked());
  EXPECT_TRUE(Main<QCheckBox>("Live")->isChecked());
  EXPECT_EQ(mainWindow->Zoom(), 2);
  EXPECT_EQ(Main<PictureView>("Image1")->size(), QSize(642, 402));
  // The largest zoom comes back too.
  Key(mainWindow.get(), Qt::CTRL | Qt::Key_3);
  Restart();
  EXPECT_EQ(mainWindow->Zoom(), 3);
  EXPECT_EQ(Main<PictureView>("Image1")->size(), QSize(962, 602));
  EXPECT_EQ(mainWindow->MainPalette(), kCcsPreset);
  EXPECT_EQ(paletteDialog->DialogPalette(), kCcsPreset);
  EXPECT_TRUE(loadDialog->SmoothScaling());
  EXPECT_FALSE(loadDialog->KeepAspect());
  EXPECT_TRUE(QTest::qWaitFor([this] { return mainWindow->pos() == QPoint(140, 90); },
                              testing::kWindowManagerPatience))
      << mainWindow->pos().x() << "," << mainWindow->pos().y();
  modals.CancelFile();
  Click(mainWindow.get(), "Button1");
  ASSERT_TRUE(modals.WaitUntilDone());
  EXPECT_EQ(modals.seen.back().directory, QDir(folder).absolutePath());

  // Best match off and Stev. Arce off: the user's own Normal comes back.
  Main<QGroupBox>("BestMatchGroup")->setChecked(false);
  ClickItem(Group("RadioGroup4")->Item(1));
  EXPECT_EQ(Group("RadioGroup6")->ItemIndex(), 1);

  // Reset, from the About box, asked first.
  modals.When(about, [this] {
    modals.AnswerBox(Qt::Key_Y);
    Click(about, "ResetSettings");
  });
  Click(mainWindow.get(), "SpeedButton1");
  ASSERT_TRUE(modals.WaitUntilDone());
  EXPECT_EQ(modals.Boxes().rfind("Reset settings:|", 0), 0u);
  const auto atDefaults = [this] {
    EXPECT_EQ(Group("RadioGroup4")->ItemIndex(), 1);
    EXPECT_EQ(Group("RadioGroup6")->ItemIndex(), 1);
    EXPECT_EQ(Group("RadioGroup2")->ItemIndex(), 0);
    EXPECT_FALSE(Main<QGroupBox>("BestMatchGroup")->isChecked());
    EXPECT_EQ(Main<QComboBox>("MetricBox")->currentText(), "Structure");
    EXPECT_FALSE(Main<QCheckBox>("FloydSteinberg")->isChecked());
    EXPECT_FALSE(Main<QCheckBox>("Live")->isChecked());
    EXPECT_EQ(mainWindow->Zoom(), 1);
    EXPECT_EQ(mainWindow->size(), QSize(792, 526));
    EXPECT_EQ(mainWindow->MainPalette(), kVicePreset);
    EXPECT_FALSE(loadDialog->SmoothScaling());
  };
  atDefaults();
  Restart();
  atDefaults();
  // The position was forgotten too: the desktop placed the window this time.
  EXPECT_FALSE(settings->WindowPosition().has_value());
  modals.CancelFile();
  Click(mainWindow.get(), "Button1");
  ASSERT_TRUE(modals.WaitUntilDone());
  EXPECT_NE(modals.seen.back().directory, QDir(folder).absolutePath());
  QDir(folder).removeRecursively();
}

// What a screen reader says for each control of the four windows.
TEST_F(Desktop, EveryControlHasANameAScreenReaderSpeaks) {
  LoadPicture(Sample());
  Click(mainWindow.get(), "Button2");
  const auto spoken = [](QObject* object) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
    return face != nullptr ? face->text(QAccessible::Name) : QString();
  };
  for (QWidget* window :
       {static_cast<QWidget*>(mainWindow.get()), static_cast<QWidget*>(loadDialog),
        static_cast<QWidget*>(paletteDialog), static_cast<QWidget*>(about)}) {
    for (QWidget* control : window->findChildren<QWidget*>()) {
      const bool isControl = qobject_cast<QAbstractButton*>(control) != nullptr ||
                             qobject_cast<QComboBox*>(control) != nullptr ||
                             qobject_cast<QAbstractItemView*>(control) != nullptr ||
                             qobject_cast<QLineEdit*>(control) != nullptr ||
                             qobject_cast<QGroupBox*>(control) != nullptr ||
                             qobject_cast<PictureView*>(control) != nullptr ||
                             qobject_cast<UpDown*>(control) != nullptr;
      // The combo boxes' own popup lists are not controls of the window, nor
      // is what is hidden there (the grid's headers).
      if (isControl && control->window() == window && control->isVisibleTo(window)) {
        EXPECT_FALSE(spoken(control).trimmed().isEmpty())
            << window->objectName().toStdString() << " / " << control->metaObject()->className()
            << " " << control->objectName().toStdString();
      }
    }
  }
  EXPECT_EQ(spoken(Main("Image3")), "Output picture");
  EXPECT_EQ(spoken(Group("RadioGroup1")->Item(14)), "Background 14 L.blue");

  // The palette grid's cells say which colour and channel they hold, and the
  // counts which colour they count.
  QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(paletteDialog->Grid());
  ASSERT_NE(grid, nullptr);
  ASSERT_NE(grid->tableInterface(), nullptr);
  QAccessibleInterface* cell = grid->tableInterface()->cellAt(14, 3);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->text(QAccessible::Name),
            "L.blue, blue: " + paletteDialog->Grid()->item(14, 3)->text());
  auto* counts = Main<QListWidget>("ListBox1");
  EXPECT_EQ(counts->item(11)->data(Qt::AccessibleTextRole).toString(),
            "D.grey: " + counts->item(11)->text() + " pixels");
}

}  // namespace
}  // namespace glyphmill

int main(int argc, char** argv) {
  return glyphmill::testing::RunAllTests(argc, argv);
}

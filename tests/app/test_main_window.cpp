// The main window: start-up, the availability of every command through a
// Load -> Process -> Convert -> Save run, the option groups, the output files,
// the clipboard and the About box.

#include <QClipboard>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTableWidget>
#include <fstream>
#include <iterator>

#include <QMouseEvent>

#include "AppFixture.h"
#include "KnownScreen.h"
#include "app/WindowModel.h"
#include "engine/Presets.h"

namespace glyphmill {
namespace {

using testing::AppFixture;
using testing::ReadAll;
using testing::Sample;
using testing::TempPath;

class TheMainWindow : public AppFixture {
 protected:
  // Which of the controls that the commands switch are enabled, as a string
  // of their names, so a failing step shows the whole state at once.
  std::string Enabled() {
    std::string state;
    for (const char* name : {"Button1", "Button7", "Button2", "Button3", "Button6", "Button4",
                             "Button5", "SaveAsButton", "RadioGroup4", "RadioGroup6", "RadioGroup2",
                             "RadioGroup1", "SpeedButton1"}) {
      if (Main(name)->isEnabled()) {
        state += std::string(state.empty() ? "" : " ") + name;
      }
    }
    return state;
  }
  std::string Popups() {
    return std::string(Main<PictureView>("Image2")->AutoPopup() ? "work" : "-") + "," +
           (Main<PictureView>("Image3")->AutoPopup() ? "output" : "-");
  }
  RadioGroup* Group(const char* name) { return Main<RadioGroup>(name); }
};

TEST_F(TheMainWindow, StartsWithItsControlsCaptionsAndColourList) {
  EXPECT_EQ(mainWindow->windowTitle(), "Glyphmill converter");
  EXPECT_EQ(mainWindow->size(), QSize(792, 526));  // the classic 688 and the best-match column
  struct Control {
    const char* name;
    const char* caption;
    const char* hint;
  };
  // The classic hints, with the command's key.
  for (const Control& c :
       {Control{"Button1", "Load", "Load input picture (Ctrl+O)"},
        Control{"Button7", "Palette", "Edit C64 palette (Ctrl+L)"},
        Control{"Button2", "Process", "Process input picture (Ctrl+P)"},
        Control{"Button3", "Convert", "Convert to C64 charset (Ctrl+R)"},
        Control{"Button6", "Export", "Export to Orlo's PETSCII (Ctrl+E)"},
        Control{"Button4", "Save PRG", "Save output picture in C64 format (Ctrl+S)"},
        Control{"Button5", "Save BMP", "Save output picture as Win bmp (Ctrl+B)"},
        // Every kind of file the window saves, the ones the classic buttons
        // write among them.
        Control{"SaveAsButton", "Save as...",
                "Save output picture as a runnable PRG, PRG of the screen's data, PNG, BMP, "
                "Petmate workspace, SEQ, assembler source, C array, D64 disk or GIF "
                "(Ctrl+Shift+S)"}}) {
    auto* button = Main<QPushButton>(c.name);
    EXPECT_EQ(button->text(), c.caption);
    EXPECT_EQ(button->toolTip(), c.hint);
  }
  EXPECT_EQ(Main("SpeedButton1")->toolTip(), "About... (F1)");
  EXPECT_EQ(Group("RadioGroup4")->title(), "Dithering");
  EXPECT_EQ(Group("RadioGroup4")->ItemIndex(), 1);
  EXPECT_EQ(Group("RadioGroup6")->ItemIndex(), 1);
  EXPECT_EQ(Group("RadioGroup6")->toolTip(), "R = G = B = 1");
  EXPECT_EQ(Group("RadioGroup2")->ItemIndex(), 0);
  EXPECT_EQ(Group("RadioGroup1")->ItemIndex(), -1);
  EXPECT_EQ(Group("RadioGroup1")->toolTip(), "Background color $D021");
  for (const char* label : {"Label1", "Label2", "Label4"}) {
    EXPECT_EQ(Main<QLabel>(label)->font().pixelSize(), 16);
  }
  // Where the face is too wide for the room beside Convert, a size less.
  EXPECT_GE(Main<QLabel>("Label3")->font().pixelSize(), 12);
  EXPECT_LE(Main<QLabel>("Label3")->font().pixelSize(), 16);

  auto* colours = Main<QListWidget>("ListView1");
  ASSERT_EQ(colours->count(), 16);
  EXPECT_EQ(colours->item(0)->text(), " 0 : Black");
  EXPECT_EQ(colours->item(10)->text(), " A : L.red");
  EXPECT_EQ(colours->item(15)->text(), " F : L.grey");
  ASSERT_EQ(mainWindow->Swatches().size(), 16u);
  for (int i = 0; i < 16; ++i) {
    const QImage swatch = mainWindow->Swatches()[static_cast<std::size_t>(i)].toImage();
    ASSERT_EQ(swatch.size(), QSize(13, 13));
    EXPECT_EQ(swatch.pixelColor(1, 1), QColor(Qt::white));
    EXPECT_EQ(swatch.pixelColor(11, 11), QColor(Qt::white));
    const TColor c = kVicePreset[i];
    EXPECT_EQ(swatch.pixelColor(2, 2), QColor(Red(c), Green(c), Blue(c)));
    EXPECT_EQ(swatch.pixelColor(10, 10), swatch.pixelColor(2, 2));
  }
  EXPECT_EQ(paletteDialog->Grid()->item(0, 0)->text(), "0 : Black");
  EXPECT_EQ(paletteDialog->Grid()->item(15, 0)->text(), "F : L.grey");
  EXPECT_EQ(mainWindow->MainPalette(), kVicePreset);
  EXPECT_EQ(Main<PictureView>("Image1")->GetPicture(), Picture());  // blank white
}

// The model announces each change with what it touched, and what Save as
// offers follows its state: the C files exactly when Export is available,
// the whole clip's lines exactly when the picture is a frame of one.
TEST(WindowModelTest, AnnouncesEachChangeAndSaveAsFollowsTheState) {
  WindowModel model(testing::Rom());
  std::vector<unsigned> announced;
  QObject::connect(&model, &WindowModel::Changed,
                   [&announced](unsigned touched) { announced.push_back(touched); });
  const auto offers = [&model](const QString& suffix) {
    const auto entries = model.SaveAsChoices();
    return std::any_of(entries.begin(), entries.end(),
                       [&](const SaveAsEntry& e) { return e.suffixes.contains(suffix); });
  };
  const auto offersClip = [&model] {
    const auto entries = model.SaveAsChoices();
    return std::any_of(entries.begin(), entries.end(),
                       [](const SaveAsEntry& e) { return e.choice->wholeClip; });
  };
  EXPECT_EQ(model.PictureName(), "screen");

  LoadedClip clip;
  clip.fileName = "/tmp/My photo.gif";
  clip.frames = 3;
  model.Load(Picture(), clip, clip.fileName);
  EXPECT_EQ(announced, std::vector<unsigned>{WindowModel::kInput});
  EXPECT_TRUE(model.State().loaded);
  EXPECT_EQ(model.PictureName(), "My photo");
  EXPECT_TRUE(offersClip());
  EXPECT_FALSE(offers("c"));

  model.Change(WindowModel::kOutput, [](WindowState& state) {
    state.converted = true;
    state.exportable = true;
  });
  EXPECT_EQ(announced.back(), unsigned{WindowModel::kOutput});
  EXPECT_TRUE(AvailabilityOf(model.State()).exportSource);
  EXPECT_TRUE(offers("c"));
  model.Change(WindowModel::kFlow, [](WindowState& state) { state.exportable = false; });
  EXPECT_FALSE(offers("c"));

  model.Load(Picture(), std::nullopt, "/tmp/.hidden");
  EXPECT_FALSE(offersClip());
  EXPECT_EQ(model.PictureName(), "screen");
  EXPECT_EQ(announced.size(), 4u);
}

TEST_F(TheMainWindow, CommandsBecomeAvailableAlongTheWorkFlow) {
  const std::string atStart = "Button1 Button7 RadioGroup4 RadioGroup6 RadioGroup2 SpeedButton1";
  EXPECT_EQ(Enabled(), atStart);
  EXPECT_EQ(Popups(), "-,-");

  // Cancelled open dialog, then a load dialog closed with Cancel: nothing changes.
  modals.CancelFile();
  Click(mainWindow.get(), "Button1");
  ASSERT_EQ(modals.seen.size(), 1u);
  EXPECT_EQ(modals.seen[0].title, "Load input picture:");
  EXPECT_EQ(modals.seen[0].filters,
            QStringList({"BMP (*.bmp)", "JPEG (*.jpg *.jpeg)", "GIF (*.gif)", "All files (*)"}));
  LoadPicture(Sample(), 3, {}, /*done=*/false);
  EXPECT_EQ(Enabled(), atStart);
  EXPECT_EQ(Main<PictureView>("Image1")->GetPicture(), Picture());

  LoadPicture(Sample());
  EXPECT_EQ(Enabled(), "Button1 Button7 Button2 RadioGroup4 RadioGroup6 RadioGroup2 SpeedButton1");
  EXPECT_EQ(Main<PictureView>("Image1")->GetPicture(), loadDialog->Preview());

  Click(mainWindow.get(), "Button2");  // Process
  EXPECT_EQ(Enabled(),
            "Button1 Button7 Button2 Button3 RadioGroup4 RadioGroup6 RadioGroup2 RadioGroup1 "
            "SpeedButton1");
  EXPECT_EQ(Popups(), "work,-");

  Group("RadioGroup2")->SetItemIndex(1);  // Lower
  Click(mainWindow.get(), "Button3");     // Convert
  EXPECT_EQ(Enabled(),
            "Button1 Button7 Button2 Button3 Button4 Button5 SaveAsButton RadioGroup4 RadioGroup6 "
            "RadioGroup2 RadioGroup1 SpeedButton1");
  EXPECT_EQ(Popups(), "work,output");

  Group("RadioGroup2")->SetItemIndex(0);  // Upper does not enable Export by itself
  EXPECT_FALSE(Main("Button6")->isEnabled());
  Click(mainWindow.get(), "Button3");
  EXPECT_TRUE(Main("Button6")->isEnabled());
  Group("RadioGroup2")->SetItemIndex(1);  // and Lower does not take it away
  EXPECT_TRUE(Main("Button6")->isEnabled());
  // Save as offers the C array exactly when Export does.
  const auto saveAsOffersTheCArray = [this] {
    modals.seen.clear();
    modals.CancelFile();
    Click(mainWindow.get(), "SaveAsButton");
    EXPECT_TRUE(modals.Done());
    return !modals.seen.empty() &&
           modals.seen.back().filters.contains("C array for a PETSCII editor (*.c)");
  };
  EXPECT_TRUE(saveAsOffersTheCArray());
  Click(mainWindow.get(), "Button3");  // Convert with Lower
  EXPECT_FALSE(Main("Button6")->isEnabled());
  EXPECT_FALSE(saveAsOffersTheCArray());
  Group("RadioGroup2")->SetItemIndex(0);
  Click(mainWindow.get(), "Button3");

  // A new Load leaves the later commands and the output picture as they were.
  const Picture output = Main<PictureView>("Image3")->GetPicture();
  LoadPicture(QString(GLYPHMILL_TEST_DATA) + "/quadrants.png");
  EXPECT_TRUE(Main("Button6")->isEnabled());
  EXPECT_TRUE(Main("Button4")->isEnabled());
  EXPECT_EQ(Main<PictureView>("Image3")->GetPicture(), output);

  // Process with Stev. Arce leaves Brightness disabled.
  Group("RadioGroup4")->SetItemIndex(0);
  Click(mainWindow.get(), "Button2");
  EXPECT_FALSE(Group("RadioGroup6")->isEnabled());
  EXPECT_TRUE(Group("RadioGroup4")->isEnabled());
}

// A screen the test drew itself goes through Load, Process and Convert and
// comes back as the same screen, counts and files.
class KnownScreenInTheWindow : public TheMainWindow {
 protected:
  static Picture AsPicture(const std::vector<std::uint32_t>& pixels) {
    Picture picture;
    std::copy(pixels.begin(), pixels.end(), picture.Pixels().begin());
    return picture;
  }
};

TEST_F(KnownScreenInTheWindow, ProcessCountsAndConvertRebuildsTheScreen) {
  const testing::KnownScreen screen = testing::MakeKnownScreen(3, 6);
  LoadKnownScreen(screen);
  const Picture drawn = AsPicture(screen.Draw(kVicePreset));
  EXPECT_EQ(Main<PictureView>("Image1")->GetPicture(), drawn);

  Click(mainWindow.get(), "Button2");
  EXPECT_EQ(Main<PictureView>("Image2")->GetPicture(), drawn);  // every pixel is a palette colour
  auto* counts = Main<QListWidget>("ListBox1");
  ASSERT_EQ(counts->count(), 16);
  const std::array<int, 16> expected = screen.Counts();
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(counts->item(i)->text(), QString::number(expected[i])) << "colour " << i;
  }
  EXPECT_EQ(Group("RadioGroup1")->ItemIndex(), 6);

  Click(mainWindow.get(), "Button3");
  EXPECT_EQ(Main<PictureView>("Image3")->GetPicture(), drawn);
  for (int i = 0; i < kScreenCells; ++i) {
    ASSERT_EQ(mainWindow->Model().Code(i), screen.codes[i]) << "cell " << i;
    ASSERT_EQ(mainWindow->Model().Colour(i), screen.colours[i]) << "cell " << i;
  }

  // The user's choice of background is what Convert uses; Process chooses again.
  Group("RadioGroup1")->SetItemIndex(11);
  Click(mainWindow.get(), "Button3");
  EXPECT_EQ(mainWindow->Model().Background(), 11);
  Click(mainWindow.get(), "Button2");
  EXPECT_EQ(Group("RadioGroup1")->ItemIndex(), 6);
}

// A click on Convert that comes while a long Process runs waits for it, and
// then converts the new work picture over the background the window shows:
// neither the old background nor the old work picture.
TEST_F(KnownScreenInTheWindow, ConvertClickedWhileALongProcessRunsWaitsForIt) {
  const testing::KnownScreen screen = testing::MakeKnownScreen(3, 6);
  LoadKnownScreen(screen);
  const Picture drawn = AsPicture(screen.Draw(kVicePreset));
  Click(mainWindow.get(), "Button2");
  Group("RadioGroup1")->SetItemIndex(11);
  Click(mainWindow.get(), "Button3");
  const Picture overEleven = Main<PictureView>("Image3")->GetPicture();
  ASSERT_NE(overEleven, drawn);

  mainWindow->SetWorkDelayForTests(std::chrono::milliseconds(800));
  ClickOnly(mainWindow.get(), "Button2");
  ClickOnly(mainWindow.get(), "Button3");
  QTest::qWait(100);
  // Process runs; the window answers, and nothing has changed yet.
  EXPECT_TRUE(mainWindow->Busy());
  EXPECT_EQ(Group("RadioGroup1")->ItemIndex(), 11);
  EXPECT_EQ(Main<PictureView>("Image3")->GetPicture(), overEleven);
  EXPECT_TRUE(QTest::qWaitFor([this] { return mainWindow->Idle(); }, testing::kWorkPatience));

  EXPECT_EQ(Group("RadioGroup1")->ItemIndex(), 6);  // Process chose it again
  EXPECT_EQ(mainWindow->Model().Background(), 6);
  EXPECT_EQ(Main<PictureView>("Image3")->GetPicture(), drawn);
  for (int i = 0; i < kScreenCells; ++i) {
    ASSERT_EQ(mainWindow->Model().Code(i), screen.codes[i]) << "cell " << i;
  }
}

// While a long Convert runs the D021 group, the set, Process, Palette and the
// saves are unavailable, and they come back when it is done.
TEST_F(KnownScreenInTheWindow, ControlsWaitOutALongConvert) {
  LoadKnownScreen(testing::MakeKnownScreen(5, 2));
  Click(mainWindow.get(), "Button2");
  mainWindow->SetWorkDelayForTests(std::chrono::milliseconds(800));
  ClickOnly(mainWindow.get(), "Button3");
  QTest::qWait(100);
  EXPECT_FALSE(Group("RadioGroup1")->isEnabled());
  EXPECT_FALSE(Group("RadioGroup2")->isEnabled());
  EXPECT_FALSE(Main("Button2")->isEnabled());
  EXPECT_FALSE(Main("Button7")->isEnabled());
  EXPECT_FALSE(Main("Button4")->isEnabled());
  EXPECT_TRUE(QTest::qWaitFor([this] { return mainWindow->Idle(); }, testing::kWorkPatience));
  for (const char* name : {"RadioGroup1", "RadioGroup2", "Button2", "Button7", "Button4"}) {
    EXPECT_TRUE(Main(name)->isEnabled()) << name;
  }
}

TEST_F(KnownScreenInTheWindow, SavesTheFilesOfTheScreenAndReportsFailures) {
  const testing::KnownScreen screen = testing::MakeKnownScreen(4, 0);
  LoadKnownScreen(screen);
  Click(mainWindow.get(), "Button2");
  Click(mainWindow.get(), "Button3");

  const QString prg = TempPath("screen.prg");
  const QString bmp = TempPath("screen.bmp");
  const QString c = TempPath("screen.c");
  for (const QString& file : {prg, bmp, c}) {
    QFile::remove(file);
  }
  modals.seen.clear();
  SaveAs("Button4", prg);
  SaveAs("Button5", bmp);
  SaveAs("Button6", c);
  EXPECT_EQ(ReadAll(prg), screen.Prg());
  const std::string source = screen.CSource();
  EXPECT_EQ(ReadAll(c), std::vector<std::uint8_t>(source.begin(), source.end()));
  // An independent reader sees the drawn screen, bottom row first in the file.
  const QImage saved = QImage(bmp, "BMP").convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(saved.size(), QSize(320, 200));
  EXPECT_EQ(ReadAll(bmp).size(), 256054u);
  std::vector<std::uint32_t> read;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      read.push_back(saved.pixel(x, y) & 0xFFFFFFu);
    }
  }
  EXPECT_TRUE(read == screen.Draw(kVicePreset));
  ASSERT_EQ(modals.seen.size(), 3u);
  EXPECT_EQ(modals.seen[0].title, "Save C64 picture:");
  EXPECT_EQ(modals.seen[0].filters, QStringList({"C64 PRG (*.prg *.bin)", "All files (*)"}));
  EXPECT_EQ(modals.seen[0].defaultSuffix, "prg");
  EXPECT_EQ(modals.seen[1].title, "Save output pictures as bitmap:");
  EXPECT_EQ(modals.seen[1].defaultSuffix, "bmp");
  EXPECT_EQ(modals.seen[2].filters, QStringList({"PETSCII images (*.c)", "All files (*)"}));
  EXPECT_EQ(modals.seen[2].defaultSuffix, "c");
  EXPECT_TRUE(modals.seen[0].saving && modals.seen[1].saving && modals.seen[2].saving);

  // A name without an extension gets the dialog's; the replace question is asked.
  QFile::remove(TempPath("plain.bmp"));
  SaveAs("Button5", TempPath("plain"));
  EXPECT_EQ(ReadAll(TempPath("plain.bmp")).size(), 256054u);

  // Save BMP after another Process still saves the last Convert's picture.
  Group("RadioGroup4")->SetItemIndex(0);
  Click(mainWindow.get(), "Button2");
  const auto before = ReadAll(bmp);
  SaveAs("Button5", bmp);
  EXPECT_EQ(ReadAll(bmp), before);

  // A folder that does not exist: each save reports its failure and why.
  modals.seen.clear();
  for (const char* button : {"Button4", "Button5", "Button6"}) {
    modals.ChooseFile(TempPath("no-such-folder/x"));
    modals.AnswerBox();
    Click(mainWindow.get(), button);
  }
  EXPECT_EQ(modals.Boxes(),
            "Save error:|Can't save picture!\nNo such file or directory;"
            "Save error:|Can't save picture!\nNo such file or directory;"
            "Save error:|Can't export picture!\nNo such file or directory;");
  EXPECT_FALSE(QFileInfo::exists(TempPath("no-such-folder")));
  for (const QString& file : {prg, bmp, c, TempPath("plain.bmp")}) {
    QFile::remove(file);
  }
}

// "Save as..." writes each format, chosen by the filter or by the extension
// typed, and checked against the known screen's own numbers.
TEST_F(KnownScreenInTheWindow, SaveAsWritesTheFormatOfTheFilterOrTheExtension) {
  const testing::KnownScreen screen = testing::MakeKnownScreen(8, 14);
  LoadKnownScreen(screen);
  Click(mainWindow.get(), "Button2");
  Click(mainWindow.get(), "Button3");
  modals.seen.clear();
  const auto text = [](const QString& path) {
    const auto bytes = ReadAll(path);
    return std::string(bytes.begin(), bytes.end());
  };
  const auto startsWith = [&text](const char* prefix) {
    return [&text, prefix](const QString& path) {
      EXPECT_EQ(text(path).rfind(prefix, 0), 0u) << text(path).substr(0, 80);
    };
  };
  struct Case {
    int filter;
    const char* typed;
    const char* written;
    std::function<void(const QString&)> check;
  };
  const Case cases[] = {
      {0, "run", "run.prg",
       [&screen](const QString& path) {
         const auto prg = ReadAll(path);
         ASSERT_GT(prg.size(), 2003u);
         EXPECT_EQ(prg[0], 0x01);
         EXPECT_EQ(prg[1], 0x08);
         const auto tail = prg.end() - 2003;
         EXPECT_EQ(std::vector<int>(tail, tail + 3), (std::vector<int>{14, 14, 0x14}));
         EXPECT_TRUE(std::equal(screen.codes.begin(), screen.codes.end(), tail + 3));
         EXPECT_TRUE(std::equal(screen.colours.begin(), screen.colours.end(), tail + 1003));
       }},
      {1, "data.prg", "data.prg",
       [&screen](const QString& path) { EXPECT_EQ(ReadAll(path), screen.Prg()); }},
      {3, "big", "big.png",
       [&screen](const QString& path) {
         const QImage png(path, "PNG");
         ASSERT_EQ(png.size(), QSize(640, 400));
         const auto drawn = screen.Draw(kVicePreset);
         for (int y = 0; y < 400; y += 7) {
           for (int x = 0; x < 640; x += 3) {
             ASSERT_EQ(png.pixel(x, y) & 0xFFFFFFu, drawn[(y / 2) * 320 + x / 2]);
           }
         }
       }},
      // The extension wins over a filter that does not claim it.
      {0, "work.petmate", "work.petmate", startsWith(R"({"version":2,"screens":[0],)")},
      {2, "print.seq", "print.seq", startsWith("\x93")},
      {9, "source.asm", "source.asm",
       [&text](const QString& path) {  // the ca65 dialect: labels with colons, .byte
         EXPECT_NE(text(path).find("\nscreen_codes:\n        .byte $"), std::string::npos);
       }},
      {11, "array.c", "array.c",
       [&screen, &text](const QString& path) { EXPECT_EQ(text(path), screen.CSource()); }},
      // A 1541 disk: its directory's first entry is a PRG named from the
      // picture's file name in capitals, at most 16 characters.
      {12, "disk", "disk.d64",
       [](const QString& path) {
         const std::string picture =
             QFileInfo(TempPath("screen.png")).completeBaseName().toUpper().left(16).toStdString();
         const auto d64 = ReadAll(path);
         ASSERT_EQ(d64.size(), 174848u);
         const std::size_t entry = 357 * 256 + 256;  // track 18, sector 1
         EXPECT_EQ(d64[entry + 2], 0x82);
         const std::string name(d64.begin() + entry + 5, d64.begin() + entry + 21);
         EXPECT_EQ(name, picture);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    QFile::remove(TempPath(c.written));
    modals.ChooseFile(TempPath(c.typed), c.filter);
    Click(mainWindow.get(), "SaveAsButton");
    ASSERT_TRUE(modals.Done());
    c.check(TempPath(c.written));
    QFile::remove(TempPath(c.written));
  }

  ASSERT_EQ(modals.seen.size(), std::size(cases));
  EXPECT_EQ(modals.seen[0].title, "Save output picture as:");
  EXPECT_TRUE(modals.seen[0].saving);
  EXPECT_EQ(modals.seen[0].filters,
            QStringList(
                {"C64 program that shows the screen (*.prg)",
                 "C64 screen data at $3C00 (*.prg *.bin)", "PNG picture (*.png)",
                 "PNG picture, 2x (*.png)", "PNG picture, 4x (*.png)", "BMP picture (*.bmp)",
                 "Petmate workspace (*.petmate)", "SEQ file to print on a C64 (*.seq)",
                 "ACME source (*.a *.asm)", "ca65 source (*.s *.asm)", "64tass source (*.asm *.s)",
                 "C array for a PETSCII editor (*.c)", "D64 disk with the C64 program (*.d64)"}));
  EXPECT_EQ(modals.seen[0].defaultSuffix, "prg");
  // Each dialog comes up with the filter chosen last.
  EXPECT_EQ(modals.seen[3].selectedFilter, "PNG picture, 2x (*.png)");
  EXPECT_EQ(modals.seen[3].defaultSuffix, "png");

  // The lower set has no C array; a failed save says what went wrong.
  Group("RadioGroup2")->SetItemIndex(1);
  Click(mainWindow.get(), "Button3");
  modals.seen.clear();
  modals.ChooseFile(TempPath("no-such-folder/x.png"), 2);
  modals.AnswerBox();
  Click(mainWindow.get(), "SaveAsButton");
  ASSERT_TRUE(modals.Done());
  EXPECT_EQ(modals.seen[0].filters.size(), 12);
  EXPECT_EQ(modals.Boxes(), "Save error:|Can't save picture!\nNo such file or directory;");
  EXPECT_FALSE(QFileInfo::exists(TempPath("no-such-folder")));
}

TEST_F(KnownScreenInTheWindow, BestMatchFindsTheScreenAndConvertsWithTheChosenBackground) {
  const testing::KnownScreen screen = testing::MakeKnownScreen(13, 5);
  LoadKnownScreen(screen);
  const Picture drawn = AsPicture(screen.Draw(kVicePreset));
  auto* best = Main<QGroupBox>("BestMatchGroup");
  EXPECT_FALSE(best->isChecked());
  best->setChecked(true);
  EXPECT_FALSE(Group("RadioGroup4")->isEnabled());  // the classic options stand aside
  EXPECT_FALSE(Group("RadioGroup6")->isEnabled());

  Click(mainWindow.get(), "Button2");
  EXPECT_EQ(Main<PictureView>("Image2")->GetPicture(), drawn);  // the picture being matched
  const std::array<int, 16> expected = screen.Counts();
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(Main<QListWidget>("ListBox1")->item(i)->text(), QString::number(expected[i]));
  }
  EXPECT_EQ(Group("RadioGroup1")->ItemIndex(), 5);
  EXPECT_FALSE(Group("RadioGroup4")->isEnabled());

  Click(mainWindow.get(), "Button3");
  EXPECT_EQ(Main<PictureView>("Image3")->GetPicture(), drawn);
  for (int i = 0; i < kScreenCells; ++i) {
    ASSERT_EQ(mainWindow->Model().Code(i), screen.codes[i]) << "cell " << i;
  }
  EXPECT_TRUE(Main("Button4")->isEnabled());

  // Another background: Convert matches again over it.
  Group("RadioGroup1")->SetItemIndex(0);
  Click(mainWindow.get(), "Button3");
  EXPECT_EQ(mainWindow->Model().Background(), 0);
  EXPECT_FALSE(Main<PictureView>("Image3")->GetPicture() == drawn);

  // Off again: the classic groups come back as they were.
  best->setChecked(false);
  EXPECT_TRUE(Group("RadioGroup4")->isEnabled());
  EXPECT_TRUE(Group("RadioGroup6")->isEnabled());
}

// The set stays available while a best-match Process runs; a result the
// user's new choice has made out of date is not shown: Process runs again.
TEST_F(TheMainWindow, ASetChosenWhileABestMatchProcessRunsIsTheOneProcessed) {
  LoadPicture(Sample());
  Main<QGroupBox>("BestMatchGroup")->setChecked(true);
  const auto counts = [this] {
    QStringList texts;
    auto* list = Main<QListWidget>("ListBox1");
    for (int i = 0; i < list->count(); ++i) {
      texts << list->item(i)->text();
    }
    return texts.join(' ');
  };
  Click(mainWindow.get(), "Button2");
  const QString upper = counts();

  mainWindow->SetWorkDelayForTests(std::chrono::milliseconds(800));
  ClickOnly(mainWindow.get(), "Button2");
  QTest::qWait(100);
  ASSERT_TRUE(mainWindow->Busy());
  ClickItem(Group("RadioGroup2")->Item(1));  // Lower, and the wait for Process
  const QString afterChange = counts();
  const int background = Group("RadioGroup1")->ItemIndex();

  mainWindow->SetWorkDelayForTests(std::chrono::milliseconds(0));
  Click(mainWindow.get(), "Button2");  // the lower set again, undisturbed
  EXPECT_NE(counts(), upper);
  EXPECT_EQ(afterChange, counts());
  EXPECT_EQ(background, Group("RadioGroup1")->ItemIndex());
}

TEST_F(TheMainWindow, StevensonArceSpreadsAFlatGreyOverSeveralColours) {
  QImage grey(320, 200, QImage::Format_RGB32);
  grey.fill(qRgb(128, 128, 128));
  ASSERT_TRUE(grey.save(TempPath("grey.png"), "PNG"));
  LoadPicture(TempPath("grey.png"));
  QFile::remove(TempPath("grey.png"));
  const auto used = [this] {
    int colours = 0;
    auto* counts = Main<QListWidget>("ListBox1");
    for (int i = 0; i < counts->count(); ++i) {
      colours += counts->item(i)->text() != "0";
    }
    return colours;
  };
  Click(mainWindow.get(), "Button2");
  EXPECT_EQ(used(), 1);  // 128 is nearest to Grey (138) everywhere
  EXPECT_EQ(Main<QListWidget>("ListBox1")->item(12)->text(), "64000");
  Group("RadioGroup4")->SetItemIndex(0);
  Click(mainWindow.get(), "Button2");
  EXPECT_GE(used(), 2);
}

TEST_F(TheMainWindow, DitheringForcesReducedAndRestoresTheSavedBrightness) {
  RadioGroup* dithering = Group("RadioGroup4");
  RadioGroup* brightness = Group("RadioGroup6");
  const QString reducedHint = "R = 0.299\nG = 0.587\nB = 0.114";
  dithering->SetItemIndex(0);
  EXPECT_EQ(brightness->ItemIndex(), 0);
  EXPECT_FALSE(brightness->isEnabled());
  EXPECT_EQ(brightness->toolTip(), reducedHint);
  dithering->SetItemIndex(1);
  EXPECT_EQ(brightness->ItemIndex(), 1);
  EXPECT_TRUE(brightness->isEnabled());
  EXPECT_EQ(brightness->toolTip(), "R = G = B = 1");

  ClickItem(brightness->Item(0));  // the user picks Reduced
  EXPECT_EQ(brightness->toolTip(), reducedHint);
  dithering->SetItemIndex(0);
  dithering->SetItemIndex(1);
  EXPECT_EQ(brightness->ItemIndex(), 0);
  EXPECT_EQ(brightness->toolTip(), reducedHint);
}

TEST_F(TheMainWindow, PopupMenusCopyThePicturesToTheClipboard) {
  LoadPicture(Sample());
  Click(mainWindow.get(), "Button2");
  Click(mainWindow.get(), "Button3");
  const auto same = [](const QImage& copied, const Picture& picture) {
    if (copied.size() != QSize(320, 200)) {
      return false;
    }
    // Pasted into a program that keeps alpha, every pixel must be opaque.
    const QImage argb = copied.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        if (argb.pixel(x, y) != (0xFF000000u | picture.At(x, y).value)) {
          return false;
        }
      }
    }
    return true;
  };
  mainWindow->findChild<QAction*>("Copybmptoclipboard1")->trigger();
  EXPECT_TRUE(same(QApplication::clipboard()->image(), Main<PictureView>("Image2")->GetPicture()));
  mainWindow->findChild<QAction*>("MenuItem1")->trigger();
  EXPECT_TRUE(same(QApplication::clipboard()->image(), Main<PictureView>("Image3")->GetPicture()));
  EXPECT_EQ(mainWindow->findChild<QMenu*>("PopupMenu1")->actions().at(0)->text(),
            "Copy bmp to clipboard");
}

TEST_F(TheMainWindow, AboutBoxDescribesThePrgLayout) {
  auto* description = Find<QLabel>(about, "Label1");
  const QStringList lines = description->text().split('\n');
  const QStringList expected = {"Load address : $3C00",
                                "",
                                "$D021 : $3FE8",
                                "$D018 : $3FE9",
                                "",
                                "Color RAM : $3C00 - $3FE7",
                                "",
                                "Video RAM : $4000 - $43E7"};
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(Find<QLabel>(about, "ProductName")->text(), "Glyphmill");
  EXPECT_EQ(Find<QLabel>(about, "Version")->text(), "Version: 1.0");
  EXPECT_EQ(Find<QLabel>(about, "Label2")->text(), "Format Description:");
  EXPECT_EQ(about->windowTitle(), "About");
  modals.When(about, [this] {
    EXPECT_TRUE(about->isVisible());
    testing::ModalDriver::PressKey(about, Qt::Key_Return);
    EXPECT_FALSE(about->isVisible());
  });
  Click(mainWindow.get(), "SpeedButton1");
  EXPECT_TRUE(modals.Done());
  EXPECT_FALSE(about->isVisible());
}

TEST_F(TheMainWindow, CaptionsStayClearOfTheButtons) {
  for (const auto& [label, button] :
       {std::pair{"Label1", "Button1"}, std::pair{"Label2", "Button7"},
        std::pair{"Label3", "Button3"}}) {
    const QRect caption = Main(label)->geometry();
    EXPECT_LE(caption.right(), Main(button)->geometry().left()) << label;
    auto* text = Main<QLabel>(label);
    EXPECT_LE(text->fontMetrics().horizontalAdvance(text->text()), caption.width()) << label;
  }
}

}  // namespace
}  // namespace glyphmill

int main(int argc, char** argv) {
  return glyphmill::testing::RunAllTests(argc, argv);
}

// The main window: start-up, the availability of every command through a
// Load -> Process -> Convert -> Save run, the option groups, the output files,
// the clipboard and the About box.

#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTableWidget>
#include <fstream>
#include <iterator>

#include "AppFixture.h"
#include "core/Bmp.h"
#include "core/CellConversion.h"
#include "core/ColourReduction.h"
#include "core/Presets.h"

namespace glyphmill {
namespace {

using testing::AppFixture;
using testing::ReadAll;
using testing::Sample;
using testing::TempPath;

class MainWindow : public AppFixture {
 protected:
  // Which of the controls that the commands switch are enabled, as a string
  // of their names, so a failing step shows the whole state at once.
  std::string Enabled() {
    std::string state;
    for (const char* name :
         {"Button1", "Button7", "Button2", "Button3", "Button6", "Button4", "Button5",
          "RadioGroup4", "RadioGroup6", "RadioGroup2", "RadioGroup1", "SpeedButton1"}) {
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

TEST_F(MainWindow, StartsWithItsControlsCaptionsAndColourList) {
  EXPECT_EQ(form1->windowTitle(), "Glyphmill converter");
  EXPECT_EQ(form1->size(), QSize(688, 526));
  struct Control {
    const char* name;
    const char* caption;
    const char* hint;
  };
  for (const Control& c : {Control{"Button1", "Load", "Load input picture"},
                           Control{"Button7", "Palette", "Edit C64 palette"},
                           Control{"Button2", "Process", "Process input picture"},
                           Control{"Button3", "Convert", "Convert to C64 charset"},
                           Control{"Button6", "Export", "Export to Orlo's PETSCII"},
                           Control{"Button4", "Save PRG", "Save output picture in C64 format"},
                           Control{"Button5", "Save BMP", "Save output picture as Win bmp"}}) {
    auto* button = Main<QPushButton>(c.name);
    EXPECT_EQ(button->text(), c.caption);
    EXPECT_EQ(button->toolTip(), c.hint);
  }
  EXPECT_EQ(Main("SpeedButton1")->toolTip(), "About...");
  EXPECT_EQ(Group("RadioGroup4")->title(), "Dithering");
  EXPECT_EQ(Group("RadioGroup4")->ItemIndex(), 1);
  EXPECT_EQ(Group("RadioGroup6")->ItemIndex(), 1);
  EXPECT_EQ(Group("RadioGroup6")->toolTip(), "R = G = B = 1");
  EXPECT_EQ(Group("RadioGroup2")->ItemIndex(), 0);
  EXPECT_EQ(Group("RadioGroup1")->ItemIndex(), -1);
  EXPECT_EQ(Group("RadioGroup1")->toolTip(), "Background color $D021");
  for (const char* label : {"Label1", "Label2", "Label3", "Label4"}) {
    EXPECT_EQ(Main<QLabel>(label)->font().pixelSize(), 16);
  }

  auto* colours = Main<QListWidget>("ListView1");
  ASSERT_EQ(colours->count(), 16);
  EXPECT_EQ(colours->item(0)->text(), " 0 : Black");
  EXPECT_EQ(colours->item(10)->text(), " A : L.red");
  EXPECT_EQ(colours->item(15)->text(), " F : L.grey");
  ASSERT_EQ(form1->Swatches().size(), 16u);
  for (int i = 0; i < 16; ++i) {
    const QImage swatch = form1->Swatches()[static_cast<std::size_t>(i)].toImage();
    ASSERT_EQ(swatch.size(), QSize(13, 13));
    EXPECT_EQ(swatch.pixelColor(1, 1), QColor(Qt::white));
    EXPECT_EQ(swatch.pixelColor(11, 11), QColor(Qt::white));
    const TColor c = kVicePreset[i];
    EXPECT_EQ(swatch.pixelColor(2, 2), QColor(Channel(c, 1), Channel(c, 2), Channel(c, 3)));
    EXPECT_EQ(swatch.pixelColor(10, 10), swatch.pixelColor(2, 2));
  }
  EXPECT_EQ(form3->Grid()->item(0, 0)->text(), "0 : Black");
  EXPECT_EQ(form3->Grid()->item(15, 0)->text(), "F : L.grey");
  EXPECT_EQ(form1->MainPalette(), kVicePreset);
  EXPECT_EQ(Main<PictureView>("Image1")->GetPicture(), Picture());  // blank white
}

TEST_F(MainWindow, CommandsBecomeAvailableAlongTheWorkFlow) {
  const std::string atStart = "Button1 Button7 RadioGroup4 RadioGroup6 RadioGroup2 SpeedButton1";
  EXPECT_EQ(Enabled(), atStart);
  EXPECT_EQ(Popups(), "-,-");

  // Cancelled open dialog, then a load dialog closed with Cancel: nothing changes.
  Click(form1.get(), "Button1");
  LoadPicture(Sample(), 3, {}, /*done=*/false);
  EXPECT_EQ(Enabled(), atStart);
  EXPECT_EQ(Main<PictureView>("Image1")->GetPicture(), Picture());

  LoadPicture(Sample());
  EXPECT_EQ(Enabled(), "Button1 Button7 Button2 RadioGroup4 RadioGroup6 RadioGroup2 SpeedButton1");
  EXPECT_EQ(Main<PictureView>("Image1")->GetPicture(), form2->Preview());

  Click(form1.get(), "Button2");  // Process
  EXPECT_EQ(Enabled(),
            "Button1 Button7 Button2 Button3 RadioGroup4 RadioGroup6 RadioGroup2 RadioGroup1 "
            "SpeedButton1");
  EXPECT_EQ(Popups(), "work,-");

  Group("RadioGroup2")->SetItemIndex(1);  // Lower
  Click(form1.get(), "Button3");          // Convert
  EXPECT_EQ(Enabled(),
            "Button1 Button7 Button2 Button3 Button4 Button5 RadioGroup4 RadioGroup6 RadioGroup2 "
            "RadioGroup1 SpeedButton1");
  EXPECT_EQ(Popups(), "work,output");

  Group("RadioGroup2")->SetItemIndex(0);  // Upper does not enable Export by itself
  EXPECT_FALSE(Main("Button6")->isEnabled());
  Click(form1.get(), "Button3");
  EXPECT_TRUE(Main("Button6")->isEnabled());
  Group("RadioGroup2")->SetItemIndex(1);  // and Lower does not take it away
  EXPECT_TRUE(Main("Button6")->isEnabled());

  // A new Load leaves the later commands and the output picture as they were.
  const Picture output = Main<PictureView>("Image3")->GetPicture();
  LoadPicture(QString(GLYPHMILL_TEST_DATA) + "/quadrants.png");
  EXPECT_TRUE(Main("Button6")->isEnabled());
  EXPECT_TRUE(Main("Button4")->isEnabled());
  EXPECT_EQ(Main<PictureView>("Image3")->GetPicture(), output);

  // Process with Stev. Arce leaves Brightness disabled.
  Group("RadioGroup4")->SetItemIndex(0);
  Click(form1.get(), "Button2");
  EXPECT_FALSE(Group("RadioGroup6")->isEnabled());
  EXPECT_TRUE(Group("RadioGroup4")->isEnabled());
}

TEST_F(MainWindow, ProcessAndConvertShowWhatTheEngineComputes) {
  LoadPicture(Sample());
  Group("RadioGroup4")->SetItemIndex(0);  // Stev. Arce, which forces Reduced
  Click(form1.get(), "Button2");
  const Picture input = Main<PictureView>("Image1")->GetPicture();
  const ProcessResult expected =
      Process(input, kVicePreset, Brightness::Reduced, Dithering::StevensonArce);
  EXPECT_EQ(Main<PictureView>("Image2")->GetPicture(), expected.work);
  auto* counts = Main<QListWidget>("ListBox1");
  ASSERT_EQ(counts->count(), 16);
  int total = 0;
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(counts->item(i)->text(), QString::number(expected.counts[i]));
    total += counts->item(i)->text().toInt();
  }
  EXPECT_EQ(total, 64000);
  EXPECT_EQ(Group("RadioGroup1")->ItemIndex(), expected.background);

  // The user's choice of background is what Convert uses; Process chooses again.
  Group("RadioGroup1")->SetItemIndex(6);
  Click(form1.get(), "Button3");
  C64PetsciiImage model;
  Convert(expected.work, kVicePreset, 6, model);
  Picture output;
  model.Render(output, kVicePreset);
  EXPECT_EQ(Main<PictureView>("Image3")->GetPicture(), output);
  EXPECT_EQ(form1->Model().Background(), 6);
  Click(form1.get(), "Button2");
  EXPECT_EQ(Group("RadioGroup1")->ItemIndex(), expected.background);
}

TEST_F(MainWindow, DitheringForcesReducedAndRestoresTheSavedBrightness) {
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

TEST_F(MainWindow, SavesFilesEqualToTheEnginesAndReportsFailures) {
  LoadPicture(Sample());
  Click(form1.get(), "Button2");
  Click(form1.get(), "Button3");
  const Picture output = Main<PictureView>("Image3")->GetPicture();

  const QString prg = TempPath("screen.prg");
  const QString bmp = TempPath("screen.bmp");
  const QString c = TempPath("screen.c");
  dialogs.saves = {prg, bmp, c};
  Click(form1.get(), "Button4");
  Click(form1.get(), "Button5");
  Click(form1.get(), "Button6");
  C64PetsciiImage model;
  Convert(Main<PictureView>("Image2")->GetPicture(), kVicePreset, Group("RadioGroup1")->ItemIndex(),
          model);
  const auto& expectedPrg = model.BuildPrg();
  EXPECT_EQ(ReadAll(prg), std::vector<std::uint8_t>(expectedPrg.begin(), expectedPrg.end()));
  EXPECT_EQ(ReadAll(bmp), EncodeBmp(output));
  const std::string source = model.PetsciiSource();
  EXPECT_EQ(ReadAll(c), std::vector<std::uint8_t>(source.begin(), source.end()));
  ASSERT_EQ(dialogs.asked.size(), 4u);
  EXPECT_EQ(dialogs.asked[1].title, "Save C64 picture:");
  EXPECT_EQ(dialogs.asked[1].filter, "C64 PRG|*.prg;*.bin|All files|*.*");
  EXPECT_EQ(dialogs.asked[1].defaultSuffix, "prg");
  EXPECT_EQ(dialogs.asked[2].title, "Save output pictures as bitmap:");
  EXPECT_EQ(dialogs.asked[2].defaultSuffix, "bmp");
  EXPECT_EQ(dialogs.asked[3].filter, "PETSCII images (*.c)|*.c|All files|*.*");
  EXPECT_EQ(dialogs.asked[3].defaultSuffix, "c");
  EXPECT_TRUE(dialogs.errors.empty());

  // Save BMP after another Process still saves the last Convert's picture.
  Group("RadioGroup4")->SetItemIndex(0);
  Click(form1.get(), "Button2");
  dialogs.saves = {bmp};
  Click(form1.get(), "Button5");
  EXPECT_EQ(ReadAll(bmp), EncodeBmp(output));

  const QString unwritable = TempPath("no-such-folder/x");
  dialogs.saves = {unwritable, unwritable, unwritable};
  Click(form1.get(), "Button4");
  Click(form1.get(), "Button5");
  Click(form1.get(), "Button6");
  ASSERT_EQ(dialogs.errors.size(), 3u);
  EXPECT_EQ(dialogs.errors[0].title, "Save error:");
  EXPECT_EQ(dialogs.errors[0].text, "Can't save picture!");
  EXPECT_EQ(dialogs.errors[1].text, "Can't save picture!");
  EXPECT_EQ(dialogs.errors[2].text, "Can't export picture!");
  for (const QString& file : {prg, bmp, c}) {
    QFile::remove(file);
  }
}

TEST_F(MainWindow, PopupMenusCopyThePicturesToTheClipboard) {
  LoadPicture(Sample());
  Click(form1.get(), "Button2");
  Click(form1.get(), "Button3");
  form1->findChild<QAction*>("Copybmptoclipboard1")->trigger();
  QImage copied = QApplication::clipboard()->image();
  ASSERT_EQ(copied.size(), QSize(320, 200));
  EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32),
            ToQImage(Main<PictureView>("Image2")->GetPicture()));
  form1->findChild<QAction*>("MenuItem1")->trigger();
  copied = QApplication::clipboard()->image();
  EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32),
            ToQImage(Main<PictureView>("Image3")->GetPicture()));
  EXPECT_EQ(form1->findChild<QMenu*>("PopupMenu1")->actions().at(0)->text(),
            "Copy bmp to clipboard");
}

TEST_F(MainWindow, AboutBoxDescribesThePrgLayout) {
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
  WhileModal(
      about, [this] { EXPECT_TRUE(about->isVisible()); }, true);
  Click(form1.get(), "SpeedButton1");
  EXPECT_FALSE(about->isVisible());
}

}  // namespace
}  // namespace glyphmill

int main(int argc, char** argv) {
  return glyphmill::testing::RunAllTests(argc, argv);
}

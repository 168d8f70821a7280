// The palette dialog: validation of every change typed into the grid, the
// presets, Ok and Cancel with the main window, and palette files.

#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QTableWidget>
#include <fstream>
#include <iterator>

#include "AppFixture.h"
#include "core/ColourReduction.h"
#include "core/PaletteFile.h"
#include "core/Presets.h"

namespace glyphmill {
namespace {

using testing::AppFixture;
using testing::ReadAll;
using testing::Sample;
using testing::TempPath;

class PaletteDialog : public AppFixture {
 protected:
  PaletteDialog() { form3->show(); }
  ~PaletteDialog() override { form3->hide(); }

  QTableWidget* Grid() { return form3->Grid(); }
  QString Cell(int column, int row) { return Grid()->item(row, column)->text(); }

  // Opens the in-place editor on a cell and empties it with the keyboard.
  QLineEdit* EmptyCell(int column, int row) {
    Grid()->setFocus();
    Grid()->setCurrentCell(row, column);
    const QModelIndex cell = Grid()->model()->index(row, column);
    if (Grid()->indexWidget(cell) == nullptr) {
      Grid()->edit(cell);
    }
    auto* editor = qobject_cast<QLineEdit*>(Grid()->indexWidget(cell));
    EXPECT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Backspace);
    return editor;
  }
  // Types characters one by one, noting the message count after each.
  std::vector<std::size_t> Type(QLineEdit* editor, const QString& text) {
    std::vector<std::size_t> messages;
    for (const QChar c : text) {
      QTest::keyClicks(editor, QString(c));
      messages.push_back(dialogs.errors.size());
    }
    return messages;
  }
  void Paste(QLineEdit* editor, const QString& text) {
    QApplication::clipboard()->setText(text);
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
  }
  std::string Messages() {
    std::string all;
    for (const auto& e : dialogs.errors) {
      all += e.title.toStdString() + "|" + e.text.toStdString() + ";";
    }
    return all;
  }
};

TEST_F(PaletteDialog, EachChangeOfACellIsValidated) {
  // 300 into red of colour 2 (146): silent at 3 and 30, refused at 300.
  QLineEdit* editor = EmptyCell(1, 2);
  EXPECT_EQ(Cell(1, 2), "");
  EXPECT_EQ(Type(editor, "300"), (std::vector<std::size_t>{0, 0, 1}));
  EXPECT_EQ(Messages(), "Input Error|Type number in range 0-255!;");
  EXPECT_EQ(Cell(1, 2), "146");
  EXPECT_EQ(editor->text(), "146");

  struct Typing {
    const char* name;
    QString text;
    bool paste;
    const char* message;  // nullptr: accepted
    QString cell;         // what the cell holds afterwards
  };
  const Typing cases[] = {
      {"LoneMinus", "-", false, "Not Integer value!", "74"},
      {"PastedMinusFive", "-5", true, "Type number in range 0-255!", "74"},
      {"PastedMinusOne", "-1", true, "Type number in range 0-255!", "74"},
      {"LetterAfterDigits", "12a", false, "Not Integer value!", "74"},
      {"Zero", "0", false, nullptr, "0"},
      {"Max", "255", false, nullptr, "255"},
      {"OneAboveMax", "256", false, "Type number in range 0-255!", "74"},
      {"LeadingZeros", "007", false, nullptr, "007"},
  };
  for (const Typing& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.errors.clear();
    QLineEdit* green = EmptyCell(2, 2);
    if (c.paste) {
      Paste(green, c.text);
    } else {
      Type(green, c.text);
    }
    EXPECT_EQ(Messages(), c.message ? std::string("Input Error|") + c.message + ";" : "");
    EXPECT_EQ(Cell(2, 2), c.cell);
    EXPECT_EQ(green->text(), c.cell);
  }

  dialogs.errors.clear();
  EmptyCell(3, 2);  // deleting all text: no message, the cell stays empty
  EXPECT_EQ(Messages(), "");
  EXPECT_EQ(Cell(3, 2), "");
  EXPECT_EQ(form3->dialogPalette, kVicePreset);  // editing never changes it
  EXPECT_FALSE(Grid()->item(0, 0)->flags() & Qt::ItemIsEditable);
}

TEST_F(PaletteDialog, OkTakesTheGridIntoTheMainPaletteAndCancelDiscardsIt) {
  LoadPicture(Sample());
  Click(form1.get(), "Button2");
  form3->hide();
  const Picture work = Main<PictureView>("Image2")->GetPicture();

  // Cancel after typing: nothing changes, the next showing shows the palette.
  WhileModal(form3, [this] {
    Type(EmptyCell(1, 1), "12");
    Click(form3, "Button3");
  });
  Click(form1.get(), "Button7");
  EXPECT_EQ(form1->MainPalette(), kVicePreset);
  form3->show();
  EXPECT_EQ(Cell(1, 1), "255");
  form3->hide();

  // Ok: 007 becomes 7, the swatches change at once, the work picture only at
  // the next Process.
  WhileModal(form3, [this] {
    Type(EmptyCell(1, 1), "007");
    Click(form3, "Button1");
  });
  Click(form1.get(), "Button7");
  Palette edited = kVicePreset;
  edited[1] = MakeColor(7, 255, 255);
  EXPECT_EQ(form1->MainPalette(), edited);
  EXPECT_EQ(form3->dialogPalette, edited);
  EXPECT_EQ(form1->Swatches()[1].toImage().pixelColor(5, 5), QColor(7, 255, 255));
  EXPECT_EQ(Main<PictureView>("Image2")->GetPicture(), work);
  Click(form1.get(), "Button2");
  EXPECT_EQ(Main<PictureView>("Image2")->GetPicture(),
            Process(Main<PictureView>("Image1")->GetPicture(), edited, Brightness::Normal,
                    Dithering::None)
                .work);

  // A preset and then Cancel: the dialog palette goes back to the main palette.
  WhileModal(form3, [this] {
    Click(form3, "Button4");
    EXPECT_EQ(form3->dialogPalette, kCcsPreset);
    Click(form3, "Button3");
  });
  Click(form1.get(), "Button7");
  EXPECT_EQ(form3->dialogPalette, edited);
  EXPECT_EQ(form1->MainPalette(), edited);
}

TEST_F(PaletteDialog, OkWithAnEmptyCellStaysOpenAndNamesTheCell) {
  form3->hide();
  WhileModal(form3, [this] {
    EmptyCell(3, 5);
    Click(form3, "Button1");
    EXPECT_TRUE(form3->isVisible());
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_EQ(dialogs.errors[0].title, "Input Error");
    EXPECT_EQ(dialogs.errors[0].text, "Not Integer value!\nB of 5 : Green");
    Click(form3, "Button3");
  });
  Click(form1.get(), "Button7");
  EXPECT_EQ(form1->MainPalette(), kVicePreset);
  EXPECT_EQ(form3->dialogPalette, kVicePreset);
}

TEST_F(PaletteDialog, PresetsReplaceTheGridAndStayAsBuilt) {
  Type(EmptyCell(1, 3), "9");
  Click(form3, "Button4");
  EXPECT_EQ(form3->dialogPalette, kCcsPreset);
  EXPECT_EQ(Cell(1, 3), "108");
  Click(form3, "Button5");
  EXPECT_EQ(form3->dialogPalette, kPeptoPreset);
  Click(form3, "Button2");
  EXPECT_EQ(form3->dialogPalette, kVicePreset);
  EXPECT_EQ(Find<QPushButton>(form3, "Button2")->toolTip(), "WinVice 2.3");
  EXPECT_EQ(Find<QPushButton>(form3, "Button4")->toolTip(), "CCS64 3.8");
  EXPECT_EQ(form3->windowTitle(), "C64 palette");
}

TEST_F(PaletteDialog, PaletteFilesSaveAndLoadTheGrid) {
  const QString file = TempPath("palette.bin");
  dialogs.saves = {file};
  Click(form3, "Button7");
  const auto saved = ReadAll(file);
  ASSERT_EQ(saved.size(), 64u);
  const std::vector<std::uint8_t> start = {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00,
                                           0x92, 0x4A, 0x40, 0x00, 0x84, 0xC5, 0xCC, 0x00};
  EXPECT_TRUE(std::equal(start.begin(), start.end(), saved.begin()));
  EXPECT_EQ(dialogs.asked[0].title, "Save palette:");
  EXPECT_EQ(dialogs.asked[0].filter, "BIN file|*.bin|All files|*.*");
  EXPECT_EQ(dialogs.asked[0].defaultSuffix, "bin");

  // A file with non-zero fourth bytes and extra bytes loads from its first 64.
  auto bytes = EncodePaletteFile(kPeptoPreset);
  std::vector<std::uint8_t> longer(bytes.begin(), bytes.end());
  for (std::size_t i = 3; i < 64; i += 4) {
    longer[i] = 0x77;
  }
  longer.push_back(1);
  {
    std::ofstream out(TempPath("long.bin").toStdString(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(longer.data()),
              static_cast<std::streamsize>(longer.size()));
  }
  dialogs.opens = {OpenedFile{TempPath("long.bin"), 0}};
  Click(form3, "Button6");
  EXPECT_EQ(Cell(1, 2), "104");
  EXPECT_EQ(Cell(3, 15), "149");
  EXPECT_EQ(form3->dialogPalette, kVicePreset);  // only Ok takes them in

  // A rejected change after loading puts back the dialog palette's value.
  Type(EmptyCell(1, 2), "x");
  EXPECT_EQ(Cell(1, 2), "146");

  // Saving then loading gives the same 48 numbers; 007 is saved as 7.
  Type(EmptyCell(2, 4), "007");
  dialogs.saves = {file};
  Click(form3, "Button7");
  EXPECT_EQ(ReadAll(file)[4 * 4 + 1], 7);
  QStringList before;
  for (int row = 0; row < 16; ++row) {
    for (int column = 1; column <= 3; ++column) {
      before << QString::number(Cell(column, row).toInt());
    }
  }
  Click(form3, "Button2");
  dialogs.opens = {OpenedFile{file, 0}};
  Click(form3, "Button6");
  QStringList after;
  for (int row = 0; row < 16; ++row) {
    for (int column = 1; column <= 3; ++column) {
      after << Cell(column, row);
    }
  }
  EXPECT_EQ(after, before);
  EXPECT_TRUE(dialogs.errors.empty() || Messages() == "Input Error|Not Integer value!;");

  // Saving with an emptied cell fails and leaves the existing file untouched.
  dialogs.errors.clear();
  const auto kept = ReadAll(file);
  EmptyCell(3, 0);
  dialogs.saves = {file};
  Click(form3, "Button7");
  EXPECT_EQ(Messages(), "Save error:|Can't save selected palette!;");
  EXPECT_EQ(ReadAll(file), kept);

  // A short file is refused and the grid goes back to the dialog palette.
  dialogs.errors.clear();
  { std::ofstream(TempPath("short.bin").toStdString(), std::ios::binary) << "0123456789"; }
  dialogs.opens = {OpenedFile{TempPath("short.bin"), 0}};
  Click(form3, "Button6");
  EXPECT_EQ(Messages(), "Load error:|Can't load selected palette!;");
  EXPECT_EQ(Cell(3, 0), "0");
  EXPECT_EQ(Cell(2, 4), "81");

  for (const char* name : {"palette.bin", "long.bin", "short.bin"}) {
    QFile::remove(TempPath(name));
  }
}

TEST_F(PaletteDialog, LoadedValuesGoWithCancelAndComeInWithOk) {
  const QString file = TempPath("ccs.bin");
  ASSERT_TRUE(SavePaletteFile(file.toStdString(), kCcsPreset));
  form3->hide();
  WhileModal(form3, [&] {
    dialogs.opens = {OpenedFile{file, 0}};
    Click(form3, "Button6");
    Click(form3, "Button3");
  });
  Click(form1.get(), "Button7");
  EXPECT_EQ(form1->MainPalette(), kVicePreset);
  WhileModal(form3, [&] {
    EXPECT_EQ(Cell(1, 2), "146");  // the next showing shows the dialog palette
    dialogs.opens = {OpenedFile{file, 0}};
    Click(form3, "Button6");
    Click(form3, "Button1");
  });
  Click(form1.get(), "Button7");
  EXPECT_EQ(form1->MainPalette(), kCcsPreset);
  QFile::remove(file);
}

}  // namespace
}  // namespace glyphmill

int main(int argc, char** argv) {
  return glyphmill::testing::RunAllTests(argc, argv);
}

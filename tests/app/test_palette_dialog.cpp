// The palette dialog: validation of every change typed into the grid, the
// presets, Ok and Cancel with the main window, and palette files.

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include <sys/stat.h>

#include "AppFixture.h"
#include "engine/ColourReduction.h"
#include "engine/Presets.h"
#include "formats/PaletteFile.h"

namespace glyphmill {
namespace {

using testing::AppFixture;
using testing::ReadAll;
using testing::Sample;
using testing::TempPath;

// What has the keyboard focus once the window manager has handed it back
// (after a box closes, that takes a moment, as it does for a user).
QWidget* FocusedControl() {
  EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; },
                              testing::kWindowManagerPatience));
  return QApplication::focusWidget() != nullptr ? QApplication::focusWidget()
                                                : QApplication::activeWindow();
}

class PaletteDialog : public AppFixture {
 protected:
  ~PaletteDialog() override { paletteDialog->hide(); }

  // Opens the dialog with the main window's Palette button, runs `body` in it
  // and closes it with Cancel if the body did not close it.
  void InDialog(const std::function<void()>& body) {
    modals.When(paletteDialog, body);
    Click(mainWindow.get(), "Button7");
    EXPECT_TRUE(modals.Done());
  }

  QTableWidget* Grid() { return paletteDialog->Grid(); }
  QString Cell(int column, int row) { return Grid()->item(row, column)->text(); }

  // Clicks a cell, as a user does, and returns its in-place editor. A click
  // on a cell that is being edited lands in its editor.
  QLineEdit* ClickCell(int column, int row) {
    const QModelIndex cell = Grid()->model()->index(row, column);
    if (auto* open = qobject_cast<QLineEdit*>(Grid()->indexWidget(cell))) {
      QTest::mouseClick(open, Qt::LeftButton);
      return open;
    }
    QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, Grid()->visualRect(cell).center());
    // A click on the current cell opens its editor after the double-click
    // time, as the view waits to tell the two apart.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Grid()->indexWidget(cell) != nullptr; }, 2000));
    return qobject_cast<QLineEdit*>(Grid()->indexWidget(cell));
  }
  // Clicks a cell and empties it with the keyboard: select all, Backspace.
  QLineEdit* EmptyCell(int column, int row) {
    QLineEdit* editor = ClickCell(column, row);
    if (editor != nullptr) {
      QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(editor, Qt::Key_Backspace);
    }
    return editor;
  }
  // Types characters one by one into whatever has the focus, as a keyboard
  // does, noting after each how many boxes have been answered.
  std::vector<std::size_t> Type(const QString& text) {
    std::vector<std::size_t> boxes;
    for (const QChar c : text) {
      const std::size_t before = modals.BoxCount();
      QTest::keyClicks(FocusedControl(), QString(c));
      boxes.push_back(modals.BoxCount());
      if (boxes.back() != before) {
        WaitForTheDialog();  // the user goes on once the box is gone
      }
    }
    return boxes;
  }
  void WaitForTheDialog() { EXPECT_TRUE(testing::WaitUntilActive(paletteDialog)); }
  void Paste(QLineEdit* editor, const QString& text) {
    QApplication::clipboard()->setText(text);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    const std::size_t before = modals.BoxCount();
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    if (modals.BoxCount() != before) {
      WaitForTheDialog();
    }
  }
  std::string Messages() { return modals.Boxes(); }
};

// The control that has the focus by its objectName, the grid standing for
// everything inside it (its in-place editor too).
QString FocusedName(QWidget* window) {
  QWidget* focus = QApplication::focusWidget();
  auto* grid = window->findChild<QTableWidget*>("StringGrid1");
  if (focus != nullptr && grid != nullptr && (focus == grid || grid->isAncestorOf(focus))) {
    return grid->objectName();
  }
  while (focus != nullptr && focus != window && focus->objectName().isEmpty()) {
    focus = focus->parentWidget();
  }
  return focus != nullptr ? focus->objectName() : QString("-");
}

// Where the focus goes at each press of the key.
QStringList TabWalk(QWidget* window, int steps, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                    Qt::Key key = Qt::Key_Tab) {
  QStringList names;
  for (int i = 0; i < steps; ++i) {
    QTest::keyClick(FocusedControl(), key, modifiers);
    names << FocusedName(window);
  }
  return names;
}

TEST_F(PaletteDialog, RejectedValuesThroughTheRealBoxKeepTheEditorAndTheProgramAlive) {
  // As a user: Palette, click the R cell of "2 : Red", select all, type 300,
  // press Enter on the box. The box takes the focus from the editor.
  modals.When(paletteDialog, [this] {
    const QPointer<QLineEdit> editor = ClickCell(1, 2);
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    modals.AnswerBox();
    EXPECT_EQ(Type("300"), (std::vector<std::size_t>{0, 0, 1}));
    EXPECT_EQ(Messages(), "Input Error|Type number in range 0-255!;");
    EXPECT_EQ(Cell(1, 2), "146");
    ASSERT_NE(editor, nullptr);  // the editor the user goes back to is still there
    EXPECT_EQ(editor->text(), "146");

    // The same for a letter and for a lone minus sign, then a good value.
    modals.AnswerBox();
    QTest::keyClick(FocusedControl(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Type("12a"), (std::vector<std::size_t>{1, 1, 2}));
    modals.AnswerBox();
    QTest::keyClick(FocusedControl(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Type("-"), (std::vector<std::size_t>{3}));
    EXPECT_EQ(Messages(),
              "Input Error|Type number in range 0-255!;Input Error|Not Integer value!;"
              "Input Error|Not Integer value!;");
    EXPECT_EQ(Cell(1, 2), "146");
    QTest::keyClick(FocusedControl(), Qt::Key_A, Qt::ControlModifier);
    Type("99");
    Click(paletteDialog, "Button1");
  });
  Click(mainWindow.get(), "Button7");
  EXPECT_TRUE(modals.Done());
  Palette expected = kVicePreset;
  expected[2] = MakeColor(99, 74, 64);
  EXPECT_EQ(mainWindow->MainPalette(), expected);
}

TEST_F(PaletteDialog, TabLeavesTheGridInTheDialogsOrder) {
  InDialog([&] {
    // Ok, VICE, Cancel, the grid (one stop), CCS, PEPTO, Load, Save.
    ClickCell(1, 4);
    EXPECT_EQ(TabWalk(paletteDialog, 9),
              QStringList({"Button4", "Button5", "Button8", "Button6", "Button7", "Button1",
                           "Button2", "Button3", "StringGrid1"}));
    EXPECT_EQ(TabWalk(paletteDialog, 2, Qt::ShiftModifier, Qt::Key_Backtab),
              QStringList({"Button3", "Button2"}));
    ClickCell(2, 7);
    EXPECT_EQ(TabWalk(paletteDialog, 1, Qt::ShiftModifier, Qt::Key_Backtab),
              QStringList({"Button3"}));
    ClickCell(2, 7);
    EXPECT_EQ(TabWalk(paletteDialog, 1, Qt::ControlModifier), QStringList({"Button4"}));
    // Typing in a cell and leaving it with Tab keeps what was typed, and the
    // label column is never the current cell.
    EmptyCell(3, 9);
    Type("17");
    TabWalk(paletteDialog, 1);
    EXPECT_EQ(Cell(3, 9), "17");
    Grid()->setCurrentCell(5, 0);
    EXPECT_EQ(Grid()->currentColumn(), 1);
  });
}

// The same walk with the real keyboard, through the X server: the grid is one
// stop, entered with a visible current cell and its editor open, and left
// with one Tab (to CCS) or one Shift+Tab (to Cancel).
TEST_F(PaletteDialog, ARealKeyboardTabsThroughTheGridInOneStop) {
  InDialog([&] {
    ASSERT_TRUE(testing::WaitUntilActive(paletteDialog));
    Find<QPushButton>(paletteDialog, "Button3")->setFocus(Qt::TabFocusReason);
    QStringList walk;
    for (const char* key : {"Tab", "Tab", "shift+Tab", "shift+Tab", "Tab", "ctrl+Tab"}) {
      testing::PressRealKeys(key);
      walk << FocusedName(paletteDialog);
      if (walk.back() == "StringGrid1") {
        // A value cell is current, its editor open and taking the keys.
        const QModelIndex current = Grid()->currentIndex();
        EXPECT_GT(current.column(), 0) << key;
        EXPECT_NE(Grid()->indexWidget(current), nullptr) << key;
        EXPECT_EQ(QApplication::focusWidget(), Grid()->indexWidget(current)) << key;
      }
    }
    EXPECT_EQ(walk, QStringList({"StringGrid1", "Button4", "StringGrid1", "Button3", "StringGrid1",
                                 "Button4"}));
    // What the keyboard types after a Tab into the grid lands in the cell.
    testing::PressRealKeys("shift+Tab");
    testing::PressRealKeys("ctrl+a");
    testing::PressRealKeys("4");
    testing::PressRealKeys("2");
    const QModelIndex current = Grid()->currentIndex();
    EXPECT_EQ(Cell(current.column(), current.row()), "42");
  });
}

TEST_F(PaletteDialog, EachChangeOfACellIsValidated) {
  InDialog([&] {
    // 300 into red of colour 2 (146): silent at 3 and 30, refused at 300.
    QLineEdit* editor = EmptyCell(1, 2);
    EXPECT_EQ(Cell(1, 2), "");
    modals.AnswerBox();
    EXPECT_EQ(Type("300"), (std::vector<std::size_t>{0, 0, 1}));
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
      modals.seen.clear();
      QLineEdit* green = EmptyCell(2, 2);
      ASSERT_NE(green, nullptr);
      if (c.message != nullptr) {
        modals.AnswerBox();
      }
      if (c.paste) {
        Paste(green, c.text);
      } else {
        Type(c.text);
      }
      EXPECT_TRUE(modals.Done());
      EXPECT_EQ(Messages(), c.message ? std::string("Input Error|") + c.message + ";" : "");
      EXPECT_EQ(Cell(2, 2), c.cell);
      EXPECT_EQ(green->text(), c.cell);
    }

    modals.seen.clear();
    EmptyCell(3, 2);  // deleting all text: no message, the cell stays empty
    EXPECT_EQ(Messages(), "");
    EXPECT_EQ(Cell(3, 2), "");
    EXPECT_EQ(paletteDialog->DialogPalette(), kVicePreset);  // editing never changes it
    EXPECT_FALSE(Grid()->item(0, 0)->flags() & Qt::ItemIsEditable);
  });
}

TEST_F(PaletteDialog, OkTakesTheGridIntoTheMainPaletteAndCancelDiscardsIt) {
  LoadPicture(Sample());
  Click(mainWindow.get(), "Button2");
  const Picture work = Main<PictureView>("Image2")->GetPicture();

  // Cancel after typing: nothing changes, the next showing shows the palette.
  modals.When(paletteDialog, [this] {
    EmptyCell(1, 1);
    Type("12");
    Click(paletteDialog, "Button3");
  });
  Click(mainWindow.get(), "Button7");
  EXPECT_EQ(mainWindow->MainPalette(), kVicePreset);
  modals.When(paletteDialog, [this] {
    EXPECT_EQ(Cell(1, 1), "255");
    Click(paletteDialog, "Button3");
  });
  Click(mainWindow.get(), "Button7");

  // Ok: 007 becomes 7, the swatches change at once, the work picture only at
  // the next Process.
  modals.When(paletteDialog, [this] {
    EmptyCell(1, 1);
    Type("007");
    Click(paletteDialog, "Button1");
  });
  Click(mainWindow.get(), "Button7");
  Palette edited = kVicePreset;
  edited[1] = MakeColor(7, 255, 255);
  EXPECT_EQ(mainWindow->MainPalette(), edited);
  EXPECT_EQ(paletteDialog->DialogPalette(), edited);
  EXPECT_EQ(mainWindow->Swatches()[1].toImage().pixelColor(5, 5), QColor(7, 255, 255));
  EXPECT_EQ(Main<PictureView>("Image2")->GetPicture(), work);
  Click(mainWindow.get(), "Button2");
  // The sample's white stars are now nearest to light grey or yellow.
  const Picture reprocessed = Main<PictureView>("Image2")->GetPicture();
  EXPECT_FALSE(reprocessed == work);
  for (const Pixel p : reprocessed.Pixels()) {
    ASSERT_NE(p, 0xFFFFFFu);
  }

  // A preset and then Cancel: the dialog palette goes back to the main palette.
  modals.When(paletteDialog, [this] {
    Click(paletteDialog, "Button4");
    EXPECT_EQ(paletteDialog->DialogPalette(), kCcsPreset);
    Click(paletteDialog, "Button3");
  });
  Click(mainWindow.get(), "Button7");
  EXPECT_EQ(paletteDialog->DialogPalette(), edited);
  EXPECT_EQ(mainWindow->MainPalette(), edited);
  EXPECT_TRUE(modals.Done());
}

TEST_F(PaletteDialog, OkWithAnEmptyCellStaysOpenAndNamesTheCell) {
  modals.When(paletteDialog, [this] {
    EmptyCell(3, 5);
    modals.AnswerBox();
    Click(paletteDialog, "Button1");
    EXPECT_TRUE(paletteDialog->isVisible());
    EXPECT_EQ(Messages(), "Input Error|Not Integer value!\nB of 5 : Green;");
    Click(paletteDialog, "Button3");
  });
  Click(mainWindow.get(), "Button7");
  EXPECT_EQ(mainWindow->MainPalette(), kVicePreset);
  EXPECT_EQ(paletteDialog->DialogPalette(), kVicePreset);
}

TEST_F(PaletteDialog, PresetsReplaceTheGridAndStayAsBuilt) {
  InDialog([&] {
    EmptyCell(1, 3);
    Type("9");
    Click(paletteDialog, "Button4");
    EXPECT_EQ(paletteDialog->DialogPalette(), kCcsPreset);
    EXPECT_EQ(Cell(1, 3), "108");
    Click(paletteDialog, "Button5");
    EXPECT_EQ(paletteDialog->DialogPalette(), kPeptoPreset);
    Click(paletteDialog, "Button8");  // Colodore, as www.colodore.com gives it
    EXPECT_EQ(paletteDialog->DialogPalette(), kColodorePreset);
    EXPECT_EQ(Cell(1, 2), "129");
    EXPECT_EQ(Cell(2, 2), "51");
    EXPECT_EQ(Cell(3, 14), "235");
    EXPECT_EQ(Find<QPushButton>(paletteDialog, "Button8")->toolTip(), "www.colodore.com");
    Click(paletteDialog, "Button2");
    EXPECT_EQ(paletteDialog->DialogPalette(), kVicePreset);
    EXPECT_EQ(Find<QPushButton>(paletteDialog, "Button2")->toolTip(), "WinVice 2.3");
    EXPECT_EQ(Find<QPushButton>(paletteDialog, "Button4")->toolTip(), "CCS64 3.8");
    EXPECT_EQ(paletteDialog->windowTitle(), "C64 palette");
  });
}

TEST_F(PaletteDialog, PaletteFilesSaveAndLoadTheGrid) {
  InDialog([&] {
    const QString file = TempPath("palette.bin");
    QFile::remove(file);
    modals.ChooseFile(file);
    Click(paletteDialog, "Button7");
    const auto saved = ReadAll(file);
    ASSERT_EQ(saved.size(), 64u);
    const std::vector<std::uint8_t> start = {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00,
                                             0x92, 0x4A, 0x40, 0x00, 0x84, 0xC5, 0xCC, 0x00};
    EXPECT_TRUE(std::equal(start.begin(), start.end(), saved.begin()));
    EXPECT_EQ(saved[63 - 3], 0xB3);
    ASSERT_EQ(modals.seen.size(), 2u);  // the dialog, then the file dialog
    EXPECT_EQ(modals.seen[1].title, "Save palette:");
    EXPECT_EQ(modals.seen[1].filters, QStringList({"BIN file (*.bin)", "All files (*)"}));
    EXPECT_EQ(modals.seen[1].defaultSuffix, "bin");
    EXPECT_TRUE(modals.seen[1].saving);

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
    modals.ChooseFile(TempPath("long.bin"));
    Click(paletteDialog, "Button6");
    EXPECT_EQ(modals.seen.back().title, "Load palette:");
    EXPECT_FALSE(modals.seen.back().saving);
    EXPECT_EQ(Cell(1, 2), "104");
    EXPECT_EQ(Cell(3, 15), "149");
    EXPECT_EQ(paletteDialog->DialogPalette(), kVicePreset);  // only Ok takes them in

    // A rejected change after loading puts back the dialog palette's value.
    EmptyCell(1, 2);
    modals.AnswerBox();
    Type("x");
    EXPECT_EQ(Cell(1, 2), "146");

    // Saving then loading gives the same 48 numbers; 007 is saved as 7. The
    // save dialog asks before replacing the file.
    EmptyCell(2, 4);
    Type("007");
    modals.ChooseFile(file);
    modals.AnswerBox(Qt::Key_Y);
    Click(paletteDialog, "Button7");
    EXPECT_EQ(ReadAll(file)[4 * 4 + 1], 7);
    QStringList before;
    for (int row = 0; row < 16; ++row) {
      for (int column = 1; column <= 3; ++column) {
        before << QString::number(Cell(column, row).toInt());
      }
    }
    Click(paletteDialog, "Button2");
    modals.ChooseFile(file);
    Click(paletteDialog, "Button6");
    QStringList after;
    for (int row = 0; row < 16; ++row) {
      for (int column = 1; column <= 3; ++column) {
        after << Cell(column, row);
      }
    }
    EXPECT_EQ(after, before);

    // Saving with an emptied cell fails and leaves the existing file untouched.
    modals.seen.clear();
    const auto kept = ReadAll(file);
    EmptyCell(3, 0);
    modals.ChooseFile(file);
    modals.AnswerBox(Qt::Key_Y);  // replace it?
    modals.AnswerBox();
    Click(paletteDialog, "Button7");
    EXPECT_EQ(modals.seen.back().title, "Save error:");
    EXPECT_EQ(modals.seen.back().text,
              "Can't save selected palette!\nnot an integer value: B of 0 : Black");
    EXPECT_EQ(ReadAll(file), kept);

    // A short file is refused and the grid goes back to the dialog palette.
    { std::ofstream(TempPath("short.bin").toStdString(), std::ios::binary) << "0123456789"; }
    modals.seen.clear();
    modals.ChooseFile(TempPath("short.bin"));
    modals.AnswerBox();
    Click(paletteDialog, "Button6");
    // The box says which file, and why.
    EXPECT_EQ(Messages(), "Load error:|Can't load selected palette!\n" +
                              QFileInfo(TempPath("short.bin")).fileName().toStdString() +
                              ": damaged or truncated: fewer than 64 bytes;");
    EXPECT_EQ(Cell(3, 0), "0");
    EXPECT_EQ(Cell(2, 4), "81");
    EXPECT_TRUE(modals.Done());

    for (const char* name : {"palette.bin", "long.bin", "short.bin"}) {
      QFile::remove(TempPath(name));
    }
  });
}

// A palette file on a share that hangs (here a FIFO whose writer comes a
// second late) does not freeze the dialog: Load returns at once, Ok waits
// for the file's colours, which then fill the grid.
TEST_F(PaletteDialog, AFileThatIsSlowToComeLeavesTheDialogResponsive) {
  const QString fifo = TempPath("slow.bin");
  QFile::remove(fifo);
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  std::atomic<bool> written = false;
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto bytes = EncodePaletteFile(kPeptoPreset);
    std::ofstream(fifo.toStdString(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes));
    written = true;
  });
  InDialog([&] {
    modals.ChooseFile(fifo);
    ClickOnly(paletteDialog, "Button6");
    EXPECT_FALSE(written) << "Load waited for the file";
    EXPECT_TRUE(paletteDialog->Busy());
    Click(paletteDialog, "Button1");  // Ok: not before the file has come
    EXPECT_TRUE(paletteDialog->isVisible());
    WaitForWork(paletteDialog);
    EXPECT_TRUE(written);
    EXPECT_EQ(Cell(1, 2), "104");  // Pepto's red
    Click(paletteDialog, "Button1");
  });
  writer.join();
  EXPECT_EQ(mainWindow->MainPalette(), kPeptoPreset);
  QFile::remove(fifo);
}

TEST_F(PaletteDialog, LoadedValuesGoWithCancelAndComeInWithOk) {
  const QString file = TempPath("ccs.bin");
  ASSERT_TRUE(SavePaletteFile(file.toStdString(), kCcsPreset));
  modals.When(paletteDialog, [&] {
    modals.ChooseFile(file);
    Click(paletteDialog, "Button6");
    Click(paletteDialog, "Button3");
  });
  Click(mainWindow.get(), "Button7");
  EXPECT_EQ(mainWindow->MainPalette(), kVicePreset);
  modals.When(paletteDialog, [&] {
    EXPECT_EQ(Cell(1, 2), "146");  // the next showing shows the dialog palette
    modals.ChooseFile(file);
    Click(paletteDialog, "Button6");
    Click(paletteDialog, "Button1");
  });
  Click(mainWindow.get(), "Button7");
  EXPECT_EQ(mainWindow->MainPalette(), kCcsPreset);
  EXPECT_TRUE(modals.Done());
  QFile::remove(file);
}

}  // namespace
}  // namespace glyphmill

int main(int argc, char** argv) {
  return glyphmill::testing::RunAllTests(argc, argv);
}

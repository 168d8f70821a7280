// The load dialog: decoding on show, the size modes, offsets typed, stepped
// and dragged, and what the main window receives.

#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

#include "AppFixture.h"
#include "app/UpDown.h"

namespace glyphmill {
namespace {

using testing::AppFixture;
using testing::Sample;
using testing::TempPath;

const QSize kBig(1000, 800);
const QSize kSmall(200, 100);

class LoadDialog : public AppFixture {
 protected:
  static void TearDownTestSuite() {
    QFile::remove(TempPath("1000.png"));
    QFile::remove(TempPath("200.png"));
  }
  static void SetUpTestSuite() {
    // A 1000 x 800 and a 200 x 100 picture with a different colour per pixel.
    for (const QSize size : {QSize(1000, 800), QSize(200, 100)}) {
      QImage image(size, QImage::Format_RGB32);
      for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
          image.setPixel(x, y, 0xFF000000u | Colour(x, y).value);
        }
      }
      ASSERT_TRUE(image.save(TempPath(QStringLiteral("%1.png").arg(size.width())), "PNG"));
    }
  }

  QLineEdit* Edit(const char* name) { return Find<QLineEdit>(loadDialog, name); }
  UpDown* Arrows(const char* name) { return Find<UpDown>(loadDialog, name); }
  QRadioButton* Original() { return Find<QRadioButton>(loadDialog, "RadioGroup5Item0"); }
  QRadioButton* Stretch() { return Find<QRadioButton>(loadDialog, "RadioGroup5Item1"); }
  QCheckBox* KeepAspect() { return Find<QCheckBox>(loadDialog, "CheckBox1"); }

  // Shows the dialog for a file without the main window, as Load does.
  void Show(const QString& path, FormatHint hint = FormatHint::Any) {
    loadDialog->SetFile(path, hint);
    loadDialog->show();
    WaitForWork(loadDialog);
  }

  // The fixtures' own colour at a picture pixel.
  static Pixel Colour(int x, int y) {
    return static_cast<Pixel>(((x & 0xFF) << 16) | ((y & 0xFF) << 8) | ((x >> 8) * 16 + (y >> 8)));
  }
  // What the preview shows for a fixture of this size: a picture rectangle
  // drawn by nearest pixel over black (no fill colour in these files).
  static Picture Expected(QSize size, QRect placed) {
    Picture preview(0);
    for (int y = std::max(placed.top(), 0); y <= std::min(placed.bottom(), 199); ++y) {
      for (int x = std::max(placed.left(), 0); x <= std::min(placed.right(), 319); ++x) {
        preview.Set(x, y,
                    Colour((x - placed.x()) * size.width() / placed.width(),
                           (y - placed.y()) * size.height() / placed.height()));
      }
    }
    return preview;
  }
  static Picture Original(QSize size, int offsetX, int offsetY) {
    return Expected(size, QRect(-offsetX, -offsetY, size.width(), size.height()));
  }

  void TypeAndEnter(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
    WaitForWork(loadDialog);
  }
};

TEST_F(LoadDialog, ShowsSizeAndPreviewInEachMode) {
  const QString path = TempPath("1000.png");
  Show(path);
  EXPECT_EQ(Find<QLabel>(loadDialog, "Label3")->text(), "Width: 1000");
  EXPECT_EQ(Find<QLabel>(loadDialog, "Label4")->text(), "Height: 800");
  EXPECT_TRUE(Stretch()->isChecked());
  EXPECT_FALSE(Edit("Edit1")->isEnabled());
  EXPECT_TRUE(KeepAspect()->isEnabled());
  EXPECT_EQ(loadDialog->Preview(), Expected(kBig, QRect(0, 0, 320, 200)));

  ClickItem(KeepAspect());
  EXPECT_EQ(loadDialog->Preview(), Expected(kBig, QRect(35, 0, 250, 200)));

  ClickItem(Original());
  EXPECT_TRUE(Edit("Edit1")->isEnabled());
  EXPECT_TRUE(Arrows("UpDown2")->isEnabled());
  EXPECT_FALSE(KeepAspect()->isEnabled());
  EXPECT_EQ(loadDialog->Preview(), Original(kBig, 0, 0));
  loadDialog->hide();
}

TEST_F(LoadDialog, TypedOffsetsAreBroughtIntoRangeOrPutBack) {
  const QString path = TempPath("1000.png");
  Show(path);
  ClickItem(Original());
  EXPECT_EQ(Arrows("UpDown1")->Low(), 0);
  EXPECT_EQ(Arrows("UpDown1")->High(), 680);
  EXPECT_EQ(Arrows("UpDown2")->High(), 600);

  TypeAndEnter(Edit("Edit1"), "9999");
  EXPECT_EQ(Edit("Edit1")->text(), "680");
  TypeAndEnter(Edit("Edit2"), "123");
  EXPECT_EQ(loadDialog->Preview(), Original(kBig, 680, 123));
  TypeAndEnter(Edit("Edit2"), "abc");
  EXPECT_EQ(Edit("Edit2")->text(), "123");
  TypeAndEnter(Edit("Edit2"), "-7");
  EXPECT_EQ(Edit("Edit2")->text(), "0");

  // A typed offset counts when the field loses the focus too.
  Edit("Edit1")->setFocus();
  Edit("Edit1")->selectAll();
  QTest::keyClicks(Edit("Edit1"), "40");
  QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(Edit("Edit1"), &leave);
  WaitForWork(loadDialog);
  EXPECT_EQ(Arrows("UpDown1")->Position(), 40);

  // Arrows step by one and write the offset into the field.
  Arrows("UpDown1")->findChildren<QToolButton*>().at(1)->click();
  WaitForWork(loadDialog);
  EXPECT_EQ(Edit("Edit1")->text(), "41");
  EXPECT_EQ(loadDialog->Preview(), Original(kBig, 41, 0));

  // Switching to "200 * 320" and back keeps the offsets.
  ClickItem(Stretch());
  ClickItem(Original());
  EXPECT_EQ(loadDialog->Preview(), Original(kBig, 41, 0));
  loadDialog->hide();
}

TEST_F(LoadDialog, SmallPicturesHaveNegativeRanges) {
  const QString path = TempPath("200.png");
  Show(path);
  ClickItem(Original());
  EXPECT_EQ(Arrows("UpDown1")->Low(), -120);
  EXPECT_EQ(Arrows("UpDown2")->Low(), -100);
  TypeAndEnter(Edit("Edit1"), "-60");
  TypeAndEnter(Edit("Edit2"), "-50");
  EXPECT_EQ(loadDialog->Preview(), Original(kSmall, -60, -50));
  loadDialog->hide();
}

TEST_F(LoadDialog, DraggingMovesThePictureOnlyInOriginal) {
  const QString path = TempPath("1000.png");
  Show(path);
  TypeAndEnter(Edit("Edit1"), "50");  // ignored: the field is disabled in "200 * 320"
  loadDialog->PreviewDragged(Qt::LeftButton, 100, 100);
  loadDialog->PreviewDragged(Qt::LeftButton, 110, 100);
  WaitForWork(loadDialog);
  EXPECT_EQ(loadDialog->Preview(), Expected(kBig, QRect(0, 0, 320, 200)));

  ClickItem(Original());
  Arrows("UpDown1")->SetPosition(30);
  auto* preview = Find<PictureView>(loadDialog, "Image1");
  const auto move = [preview](int x, int y, Qt::MouseButtons buttons) {
    QMouseEvent event(QEvent::MouseMove, QPointF(x + 1, y + 1),
                      preview->mapToGlobal(QPointF(x + 1, y + 1)), Qt::NoButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(preview, &event);
  };
  move(100, 100, Qt::NoButton);
  move(110, 95, Qt::LeftButton);  // right by 10, up by 5
  EXPECT_EQ(Arrows("UpDown1")->Position(), 20);
  EXPECT_EQ(Arrows("UpDown2")->Position(), 5);
  move(140, 95, Qt::LeftButton);  // further right: down to 0 at most
  WaitForWork(loadDialog);
  EXPECT_EQ(Arrows("UpDown1")->Position(), 0);
  EXPECT_EQ(loadDialog->Preview(), Original(kBig, 0, 5));
  loadDialog->hide();
}

TEST_F(LoadDialog, ASecondLoadResetsOffsetsAndModeButKeepsTheAspectBox) {
  Show(TempPath("1000.png"));
  ClickItem(KeepAspect());
  ClickItem(Original());
  TypeAndEnter(Edit("Edit1"), "300");
  loadDialog->hide();
  Show(TempPath("200.png"));
  EXPECT_TRUE(Stretch()->isChecked());
  EXPECT_TRUE(KeepAspect()->isChecked());
  EXPECT_EQ(Edit("Edit1")->text(), "0");
  EXPECT_EQ(loadDialog->Preview(), Expected(kSmall, QRect(0, 20, 320, 160)));
  loadDialog->hide();
}

TEST_F(LoadDialog, SmoothScalingAveragesWhatDoneHandsOver) {
  // A black and white checkerboard of 640 x 400: nearest pixels keep one of
  // the two, the area average is the grey of half the light (188).
  QImage board(640, 400, QImage::Format_RGB32);
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) {
      board.setPixel(x, y, (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u);
    }
  }
  ASSERT_TRUE(board.save(TempPath("board.png"), "PNG"));
  auto* smooth = Find<QCheckBox>(loadDialog, "SmoothScaling");
  LoadPicture(TempPath("board.png"), 3, [&] {
    EXPECT_TRUE(smooth->isEnabled());
    EXPECT_FALSE(smooth->isChecked());
    EXPECT_TRUE(loadDialog->Preview().At(100, 100) == 0 ||
                loadDialog->Preview().At(100, 100) == 0xFFFFFF);
    ClickItem(smooth);
    EXPECT_EQ(loadDialog->Preview().At(100, 100), 0xBCBCBCu);
    ClickItem(Original());
    EXPECT_FALSE(smooth->isEnabled());  // the picture is not scaled there
    ClickItem(Stretch());
  });
  EXPECT_EQ(Main<PictureView>("Image1")->GetPicture(), loadDialog->Preview());
  EXPECT_EQ(Main<PictureView>("Image1")->GetPicture().At(319, 199), 0xBCBCBCu);
  QFile::remove(TempPath("board.png"));
}

TEST_F(LoadDialog, BrokenFilesKeepTheDialogAsItWasAndTheMainWindowUnchanged) {
  modals.AnswerBox();
  LoadPicture(QString(GLYPHMILL_TEST_DATA) + "/bad/text-renamed.jpg", 1, {}, /*done=*/false);
  // The box says why, under its first line.
  EXPECT_EQ(modals.Boxes(),
            "Load error:|Can't load selected picture!\ntext-renamed.jpg: not a picture;");
  EXPECT_EQ(Main<PictureView>("Image1")->GetPicture(), Picture());
  EXPECT_FALSE(Main("Button2")->isEnabled());

  // A JPEG behind the "BMP" filter still loads; a broken file after it keeps
  // the labels and preview of the last good one.
  LoadPicture(QString(GLYPHMILL_TEST_DATA) + "/jpeg-named.bmp", 0);
  EXPECT_TRUE(Main("Button2")->isEnabled());
  const Picture good = loadDialog->Preview();
  modals.AnswerBox();
  LoadPicture(QString(GLYPHMILL_TEST_DATA) + "/bad/zero-bytes.jpg", 3, {}, /*done=*/false);
  EXPECT_EQ(modals.Boxes(),
            "Load error:|Can't load selected picture!\ntext-renamed.jpg: not a picture;"
            "Load error:|Can't load selected picture!\nzero-bytes.jpg: not a picture: the file is "
            "empty;");
  EXPECT_EQ(Find<QLabel>(loadDialog, "Label3")->text(), "Width: 40");
  EXPECT_EQ(loadDialog->Preview(), good);

  // Half a JPEG is refused too, not shown half grey.
  QFile whole(QString(GLYPHMILL_TEST_DATA) + "/quadrants.jpg");
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  const QByteArray bytes = whole.readAll();
  QFile half(TempPath("half.jpg"));
  ASSERT_TRUE(half.open(QIODevice::WriteOnly));
  half.write(bytes.left(bytes.size() / 2));
  half.close();
  modals.AnswerBox();
  LoadPicture(TempPath("half.jpg"), 1, {}, /*done=*/false);
  EXPECT_EQ(modals.BoxCount(), 3u);
  EXPECT_EQ(loadDialog->Preview(), good);
  QFile::remove(TempPath("half.jpg"));
}

// A progressive JPEG without its last scans loads, blurred, and the user is
// told so in a box that does not stop the load.
TEST_F(LoadDialog, ABlurredProgressiveJpegLoadsWithAWarning) {
  modals.AnswerBox();
  LoadPicture(QString(GLYPHMILL_TEST_DATA) + "/blurred-progressive.jpg");
  EXPECT_EQ(modals.Boxes(),
            "Load warning:|Progressive JPEG lacks its last scans; the picture is blurred.;");
  EXPECT_EQ(Find<QLabel>(loadDialog, "Label3")->text(), "Width: 96");
  EXPECT_TRUE(Main("Button2")->isEnabled());
  EXPECT_FALSE(Main<PictureView>("Image1")->GetPicture() == Picture());
}

// Phone photos in HEIF and AVIF files are ISO media files as videos are;
// they load as pictures (no frame box) through the window's dialogs.
TEST_F(LoadDialog, HeifAndAvifPhotosLoadAsPictures) {
  for (const char* photo : {"/quadrants.heic", "/quadrants.avif"}) {
    SCOPED_TRACE(photo);
    LoadPicture(QString(GLYPHMILL_TEST_DATA) + photo);
    EXPECT_EQ(modals.BoxCount(), 0u) << modals.Boxes();
    EXPECT_EQ(Find<QLabel>(loadDialog, "Label3")->text(), "Width: 40");
    EXPECT_TRUE(Main("Button2")->isEnabled());
    EXPECT_FALSE(Main<PictureView>("Image1")->GetPicture() == Picture());
  }
}

TEST_F(LoadDialog, OpenDialogOffersTheFourFiltersAndPassesTheHint) {
  LoadPicture(Sample(), 2);  // GIF filter; the content decides for the PNG
  ASSERT_EQ(modals.seen.size(), 2u);
  EXPECT_EQ(modals.seen[0].title, "Load input picture:");
  EXPECT_EQ(modals.seen[0].filters,
            QStringList({"BMP (*.bmp)", "JPEG (*.jpg *.jpeg)", "GIF (*.gif)", "All files (*)"}));
  EXPECT_FALSE(modals.seen[0].saving);
  EXPECT_EQ(modals.seen[1].title, "Load input picture:");  // the load dialog
  EXPECT_TRUE(Main("Button2")->isEnabled());
  EXPECT_EQ(Main<PictureView>("Image1")->GetPicture(), loadDialog->Preview());
}

// A preview redrawn while the dialog is hidden (as Reset settings redraws
// it) and the next showing: the drawing belongs to the hidden dialog and
// is dropped, and Done does not wait for it.
TEST_F(LoadDialog, DoneDoesNotWaitForAPreviewDrawnWhileHidden) {
  LoadPicture(Sample());
  bool closed = false;
  modals.When(loadDialog, [this, &closed] {
    WaitForWork(loadDialog);
    Click(loadDialog, "Button2");
    closed = !loadDialog->isVisible();
  });
  loadDialog->SetScalingChoices(true, true);
  mainWindow->LoadPictureNamed(QString(GLYPHMILL_TEST_DATA) + "/quadrants.png");
  ASSERT_TRUE(modals.WaitUntilDone());
  EXPECT_TRUE(closed) << "Done waited for a drawing that was dropped";
  EXPECT_FALSE(loadDialog->Busy());
}

// A screen drawn 3 pixels right and 5 down in a larger picture: "Align"
// (only in "Original") finds the offsets that put its glyphs back into the
// cells, and the main window receives the screen as it was drawn.
TEST_F(LoadDialog, AlignPutsThePicturesLinesOntoTheCells) {
  const testing::KnownScreen screen = testing::MakeKnownScreen(29, 6);
  const std::vector<std::uint32_t> drawn = screen.Draw(kVicePreset);
  QImage shifted(340, 220, QImage::Format_RGB32);
  shifted.fill(0xFF000000u | drawn[0]);
  Picture expected(0);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      shifted.setPixel(x + 3, y + 5, 0xFF000000u | drawn[static_cast<std::size_t>(y * 320 + x)]);
      expected.Set(x, y, drawn[static_cast<std::size_t>(y * 320 + x)]);
    }
  }
  ASSERT_TRUE(shifted.save(TempPath("shifted.png"), "PNG"));
  // Best match (64 whole conversions) is shown through the command line;
  // the dialog runs the same search for whichever conversion it is given.
  LoadPicture(TempPath("shifted.png"), 3, [this] {
    auto* align = Find<QPushButton>(loadDialog, "AlignButton");
    EXPECT_FALSE(align->isEnabled());  // the other sizes scale the whole picture
    ClickItem(Original());
    ASSERT_TRUE(align->isEnabled());
    Click(loadDialog, "AlignButton");
    EXPECT_EQ(Edit("Edit1")->text(), "3");
    EXPECT_EQ(Edit("Edit2")->text(), "5");
  });
  EXPECT_EQ(mainWindow->State().input, expected);
  QFile::remove(TempPath("shifted.png"));
}

}  // namespace
}  // namespace glyphmill

int main(int argc, char** argv) {
  return glyphmill::testing::RunAllTests(argc, argv);
}

/*
 * Builds the load dialog and keeps its preview in step with the size and offset controls. Showing
 * the dialog starts the work: showEvent calls FormShow, which decodes the name left by SetFile, so
 * SetFile has to run before each showing. Size mode, aspect, smoothing, typed offsets and dragging
 * all end in Redraw, which computes the preview afresh from decoded_ and the present state of the
 * controls. Preview reads the result back from image1_.
 */
#include "app/LoadForm.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "app/Dialogs.h"
#include "app/Fonts.h"
#include "app/PictureView.h"
#include "app/UpDown.h"
#include "core/Integer.h"
#include "core/SmoothScaling.h"

namespace glyphmill {
TForm2::TForm2(DialogService& dialogs, QWidget* parent) : QDialog(parent), dialogs_(dialogs) {
  setObjectName("Form2");
  setWindowTitle("Load input picture:");
  setWindowFlags(Qt::Tool | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
  setFixedSize(337, 354);
  setFont(PixelFont(11));
  const QFont normal = PixelFont(13);

  image1_ = new PictureView(this);
  image1_->setObjectName("Image1");
  image1_->move(7, 7);
  image1_->setCursor(Qt::PointingHandCursor);
  // Moves without a pressed button have to arrive too: they keep lastX_ and lastY_ at the pointer,
  // so a drag starts from where the button went down and not from where the last drag ended.
  image1_->setMouseTracking(true);
  image1_->onMouseMove = [this](QMouseEvent* event, int x, int y) {
    Image1MouseMove(event->buttons(), x, y);
  };

  auto* frame = Place(new QFrame(this), 7, 214, 150, 78);
  frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto* label1 = Place(new QLabel("Input Picture", frame), 8, 4, 136, 22);
  label1->setObjectName("Label1");
  label1->setFont(PixelFont(16, false, true));
  label3_ = Place(new QLabel("Width:", frame), 8, 30, 136, 18);
  label3_->setObjectName("Label3");
  label4_ = Place(new QLabel("Height:", frame), 8, 52, 136, 18);
  label4_->setObjectName("Label4");
  for (QLabel* label : {label3_, label4_}) {
    label->setFont(normal);
  }

  auto* done = Place(new QPushButton("Done", this), 7, 320, 72, 26);
  done->setObjectName("Button2");
  done->setToolTip("Confirm input picture");
  auto* cancel = Place(new QPushButton("Cancel", this), 85, 320, 72, 26);
  cancel->setObjectName("Button1");
  cancel->setToolTip("Cancel load");
  for (QPushButton* button : {done, cancel}) {
    button->setFont(normal);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in another
    // control would then press one of these.
    button->setAutoDefault(false);
  }
  connect(done, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* label2 = Place(new QLabel("Offset:", this), 166, 216, 50, 22);
  label2->setObjectName("Label2");
  label2->setFont(normal);
  edit1_ = Place(new QLineEdit("0", this), 216, 216, 44, 22);
  edit1_->setObjectName("Edit1");
  edit1_->setToolTip("offset X");
  upDown1_ = Place(new UpDown(Qt::Horizontal, edit1_, this), 260, 216, 26, 22);
  upDown1_->setObjectName("UpDown1");
  edit2_ = Place(new QLineEdit("0", this), 288, 216, 44, 22);
  edit2_->setObjectName("Edit2");
  edit2_->setToolTip("offset Y");
  upDown2_ = Place(new UpDown(Qt::Vertical, edit2_, this), 318, 216, 14, 22);
  upDown2_->setObjectName("UpDown2");
  // Narrowed from 44 to 30 so that the field ends at 288 + 30 = 318, where upDown2_ begins.
  edit2_->resize(30, 22);
  for (QLineEdit* edit : {edit1_, edit2_}) {
    edit->setFont(normal);
    edit->setEnabled(false);
    edit->installEventFilter(this);
  }
  upDown1_->SetRange(0, 100);
  upDown2_->SetRange(0, 100);
  upDown1_->setEnabled(false);
  upDown2_->setEnabled(false);
  connect(upDown1_, &UpDown::Clicked, this, &TForm2::UpDown1Click);
  connect(upDown2_, &UpDown::Clicked, this, &TForm2::UpDown2Click);

  checkBox1_ = Place(new QCheckBox("Keep aspect ratio", this), 166, 244, 166, 20);
  checkBox1_->setObjectName("CheckBox1");
  checkBox1_->setFont(normal);
  connect(checkBox1_, &QCheckBox::clicked, this, &TForm2::CheckBox1Click);

  // Averages every source pixel a preview pixel covers, in linear light,
  // instead of taking the nearest one; "200 * 320" only.
  smooth_ = Place(new QCheckBox("Smooth scaling", this), 166, 266, 166, 20);
  smooth_->setObjectName("SmoothScaling");
  smooth_->setFont(normal);
  smooth_->setToolTip("Average the pixels each preview pixel covers (best for photos)");
  connect(smooth_, &QCheckBox::clicked, this, &TForm2::Redraw);

  radioGroup5_ = Place(new QGroupBox("Image size", this), 166, 288, 166, 60);
  radioGroup5_->setObjectName("RadioGroup5");
  radioGroup5_->setFont(normal);
  original_ = Place(new QRadioButton("Original", radioGroup5_), 10, 18, 150, 18);
  original_->setObjectName("RadioGroup5Item0");
  stretch_ = Place(new QRadioButton("200 * 320", radioGroup5_), 10, 37, 150, 18);
  stretch_->setObjectName("RadioGroup5Item1");
  // Checked before the handlers below are connected, so that building the dialog does not call
  // Redraw.
  stretch_->setChecked(true);
  for (QRadioButton* item : {original_, stretch_}) {
    connect(item, &QRadioButton::toggled, this, [this](bool on) {
      // Choosing one item turns the other off, and both report it; acting on the one switched on
      // redraws once per choice.
      if (on) {
        RadioGroup5Click();
      }
    });
  }
}

void TForm2::SetFile(const QString& fileName, FormatHint hint) {
  fileName_ = fileName;
  formatHint_ = hint;
}

const Picture& TForm2::Preview() const {
  return image1_->GetPicture();
}

void TForm2::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TForm2::FormShow() {
  auto picture = DecodePicture(fileName_, formatHint_);
  if (!picture) {
    // Everything keeps what it showed before. The message waits until the
    // dialog is on the screen, so the box stands over it, not before it.
    QTimer::singleShot(0, this, [this] {
      dialogs_.ShowError(this, "Load error:", "Can't load selected picture!");
    });
    return;
  }
  decoded_ = std::move(picture);
  // The offset may run as far as the picture overhangs the preview: 400 pixels wide against 320
  // gives 0 to 80. The range is set before the position so that 0 is judged against the new
  // limits.
  upDown1_->SetRange(0, decoded_->width - kScreenWidth);
  upDown1_->SetPosition(0);
  upDown2_->SetRange(0, decoded_->height - kScreenHeight);
  upDown2_->SetPosition(0);
  // Blocks the toggled signal, which would call Redraw as well; the explicit call below also
  // covers the case where stretch_ was checked already and would send nothing.
  const QSignalBlocker quiet(stretch_);
  stretch_->setChecked(true);
  Redraw();
  label3_->setText(QStringLiteral("Width: %1").arg(decoded_->width));
  label4_->setText(QStringLiteral("Height: %1").arg(decoded_->height));
}

FitMode TForm2::Mode() const {
  // Original wins over the aspect box, which may keep its tick while Redraw has it disabled.
  if (original_->isChecked()) {
    return FitMode::Original;
  }
  return checkBox1_->isChecked() ? FitMode::KeepAspect : FitMode::Stretch;
}

Offsets TForm2::CurrentOffsets() const {
  return {static_cast<std::int16_t>(upDown1_->Position()),
          static_cast<std::int16_t>(upDown2_->Position())};
}

void TForm2::Redraw() {
  // Scaling options apply to the fitted modes and offsets to the original size, so one of the two
  // sets is enabled at a time.
  const bool original = original_->isChecked();
  checkBox1_->setEnabled(!original);
  smooth_->setEnabled(!original);
  for (QWidget* offsetControl :
       {static_cast<QWidget*>(edit1_), static_cast<QWidget*>(edit2_),
        static_cast<QWidget*>(upDown1_), static_cast<QWidget*>(upDown2_)}) {
    offsetControl->setEnabled(original);
  }
  // Null until a first file has decoded; after a failed load it still points to the earlier
  // picture.
  const SourcePicture* source = decoded_ ? &*decoded_ : nullptr;
  // The free function needs its namespace here because the member Redraw hides it.
  image1_->SetPicture(smooth_->isChecked() ? RedrawSmooth(source, Mode(), CurrentOffsets())
                                           : glyphmill::Redraw(source, Mode(), CurrentOffsets()));
}

void TForm2::RadioGroup5Click() {
  Redraw();
}
void TForm2::CheckBox1Click() {
  Redraw();
}

void TForm2::ConfirmOffset(QLineEdit* edit, UpDown* upDown) {
  const auto typed = ParseInteger(edit->text().toStdString());
  // Text that does not parse sets the present position again, so the offset stays as it was; the
  // preview is redrawn in both cases.
  upDown->SetPosition(typed ? *typed : upDown->Position());
  Redraw();
}

void TForm2::Edit1KeyDown(int key) {
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    ConfirmOffset(edit1_, upDown1_);
  }
}

void TForm2::Edit2KeyDown(int key) {
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    ConfirmOffset(edit2_, upDown2_);
  }
}

void TForm2::Edit1Exit() {
  ConfirmOffset(edit1_, upDown1_);
}
void TForm2::Edit2Exit() {
  ConfirmOffset(edit2_, upDown2_);
}

void TForm2::UpDown1Click() {
  Redraw();
}
void TForm2::UpDown2Click() {
  Redraw();
}

void TForm2::Image1MouseMove(Qt::MouseButtons buttons, int x, int y) {
  if ((buttons & Qt::LeftButton) && original_->isChecked()) {
    // The step is measured from the point of the previous event, from 100 to 110 for instance, not
    // from the start of the drag.
    const Offsets moved =
        DragOffsets(CurrentOffsets(), lastX_, lastY_, x, y, {upDown1_->Low(), upDown1_->High()},
                    {upDown2_->Low(), upDown2_->High()});
    upDown1_->SetPosition(moved.x);
    upDown2_->SetPosition(moved.y);
    Redraw();
  }
  // Updated on every move, dragged or not, but after DragOffsets has used the old point; done
  // earlier, each step would come out as zero.
  lastX_ = x;
  lastY_ = y;
}

bool TForm2::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit1_ || watched == edit2_) {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      watched == edit1_ ? Edit1KeyDown(key) : Edit2KeyDown(key);
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        return true;  // Enter confirms the offset; it does not close the dialog
      }
    } else if (event->type() == QEvent::FocusOut) {
      // Leaving the field confirms it as Enter does, but this event is passed on below, as the
      // line edit has to handle its own loss of focus.
      watched == edit1_ ? Edit1Exit() : Edit2Exit();
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace glyphmill

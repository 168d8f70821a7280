#include "app/LoadDialog.h"

#include <QCheckBox>
#include <QEvent>
#include <QFile>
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
LoadDialog::LoadDialog(DialogService& dialogs, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs) {
  setObjectName("Form2");
  setWindowTitle("Load input picture:");
  setWindowFlags(Qt::Tool | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
  setFixedSize(337, 354);
  setFont(PixelFont(11));
  const QFont normal = PixelFont(13);

  preview_ = new PictureView(this);
  preview_->setObjectName("Image1");
  preview_->move(7, 7);
  preview_->setCursor(Qt::PointingHandCursor);
  preview_->setMouseTracking(true);
  preview_->onMouseMove = [this](QMouseEvent* event, int x, int y) {
    PreviewDragged(event->buttons(), x, y);
  };

  auto* frame = Place(new QFrame(this), 7, 214, 150, 78);
  frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto* label1 = Place(new QLabel("Input Picture", frame), 8, 4, 136, 22);
  label1->setObjectName("Label1");
  label1->setFont(PixelFont(16, false, true));
  widthLabel_ = Place(new QLabel("Width:", frame), 8, 30, 136, 18);
  widthLabel_->setObjectName("Label3");
  heightLabel_ = Place(new QLabel("Height:", frame), 8, 52, 136, 18);
  heightLabel_->setObjectName("Label4");
  for (QLabel* label : {widthLabel_, heightLabel_}) {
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
    button->setAutoDefault(false);
  }
  connect(done, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* label2 = Place(new QLabel("Offset:", this), 166, 216, 50, 22);
  label2->setObjectName("Label2");
  label2->setFont(normal);
  xOffset_ = Place(new QLineEdit("0", this), 216, 216, 44, 22);
  xOffset_->setObjectName("Edit1");
  xOffset_->setToolTip("offset X");
  xStep_ = Place(new UpDown(Qt::Horizontal, xOffset_, this), 260, 216, 26, 22);
  xStep_->setObjectName("UpDown1");
  yOffset_ = Place(new QLineEdit("0", this), 288, 216, 44, 22);
  yOffset_->setObjectName("Edit2");
  yOffset_->setToolTip("offset Y");
  yStep_ = Place(new UpDown(Qt::Vertical, yOffset_, this), 318, 216, 14, 22);
  yStep_->setObjectName("UpDown2");
  yOffset_->resize(30, 22);
  for (QLineEdit* edit : {xOffset_, yOffset_}) {
    edit->setFont(normal);
    edit->setEnabled(false);
    edit->installEventFilter(this);
  }
  xStep_->SetRange(0, 100);
  yStep_->SetRange(0, 100);
  xStep_->setEnabled(false);
  yStep_->setEnabled(false);
  connect(xStep_, &UpDown::Clicked, this, &LoadDialog::XOffsetStepped);
  connect(yStep_, &UpDown::Clicked, this, &LoadDialog::YOffsetStepped);

  keepAspect_ = Place(new QCheckBox("Keep aspect ratio", this), 166, 244, 166, 20);
  keepAspect_->setObjectName("CheckBox1");
  keepAspect_->setFont(normal);
  connect(keepAspect_, &QCheckBox::clicked, this, &LoadDialog::KeepAspectToggled);

  // Averages every source pixel a preview pixel covers, in linear light,
  // instead of taking the nearest one; "200 * 320" only.
  smooth_ = Place(new QCheckBox("Smooth scaling", this), 166, 266, 166, 20);
  smooth_->setObjectName("SmoothScaling");
  smooth_->setFont(normal);
  smooth_->setToolTip("Average the pixels each preview pixel covers (best for photos)");
  connect(smooth_, &QCheckBox::clicked, this, &LoadDialog::RedrawPreview);

  preview_->setAccessibleName("Placed picture");
  xOffset_->setAccessibleName("Offset X");
  yOffset_->setAccessibleName("Offset Y");
  xStep_->setAccessibleName("Move the offset X");
  yStep_->setAccessibleName("Move the offset Y");

  sizeGroup_ = Place(new QGroupBox("Image size", this), 166, 288, 166, 60);
  sizeGroup_->setObjectName("RadioGroup5");
  sizeGroup_->setFont(normal);
  original_ = Place(new QRadioButton("Original", sizeGroup_), 10, 18, 150, 18);
  original_->setObjectName("RadioGroup5Item0");
  stretch_ = Place(new QRadioButton("200 * 320", sizeGroup_), 10, 37, 150, 18);
  stretch_->setObjectName("RadioGroup5Item1");
  stretch_->setChecked(true);
  for (QRadioButton* item : {original_, stretch_}) {
    connect(item, &QRadioButton::toggled, this, [this](bool on) {
      if (on) {
        SizeChosen();
      }
    });
  }
}

void LoadDialog::SetFile(const QString& fileName, FormatHint hint) {
  fileName_ = fileName;
  formatHint_ = hint;
}

const Picture& LoadDialog::Preview() const {
  return preview_->GetPicture();
}

bool LoadDialog::KeepAspect() const {
  return keepAspect_->isChecked();
}

bool LoadDialog::SmoothScaling() const {
  return smooth_->isChecked();
}

void LoadDialog::SetScalingChoices(bool keepAspect, bool smooth) {
  keepAspect_->setChecked(keepAspect);
  smooth_->setChecked(smooth);
  RedrawPreview();
}

void LoadDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  LoadFile();
}

void LoadDialog::LoadFile() {
  DecodeResult decoded =
      fileName_.isEmpty()
          ? DecodeResult{}
          : DecodePictureFile(QFile::encodeName(fileName_).toStdString(), formatHint_);
  auto& picture = decoded.picture;
  if (!picture) {
    // Everything keeps what it showed before. The message waits until the
    // dialog is on the screen, so the box stands over it, not before it.
    QTimer::singleShot(0, this, [this] {
      dialogs_.ShowError(this, "Load error:", "Can't load selected picture!");
    });
    return;
  }
  decoded_ = std::move(picture);
  xStep_->SetRange(0, decoded_->width - kScreenWidth);
  xStep_->SetPosition(0);
  yStep_->SetRange(0, decoded_->height - kScreenHeight);
  yStep_->SetPosition(0);
  const QSignalBlocker quiet(stretch_);
  stretch_->setChecked(true);
  RedrawPreview();
  widthLabel_->setText(QStringLiteral("Width: %1").arg(decoded_->width));
  heightLabel_->setText(QStringLiteral("Height: %1").arg(decoded_->height));
  // The picture is there; what is odd about it is said, and the work goes on.
  for (const std::string& warning : decoded.warnings) {
    QString text = QString::fromStdString(warning);
    text[0] = text[0].toUpper();
    QTimer::singleShot(0, this,
                       [this, text] { dialogs_.ShowWarning(this, "Load warning:", text + "."); });
  }
}

FitMode LoadDialog::Mode() const {
  if (original_->isChecked()) {
    return FitMode::Original;
  }
  return keepAspect_->isChecked() ? FitMode::KeepAspect : FitMode::Stretch;
}

Offsets LoadDialog::CurrentOffsets() const {
  return {static_cast<std::int16_t>(xStep_->Position()),
          static_cast<std::int16_t>(yStep_->Position())};
}

void LoadDialog::RedrawPreview() {
  const bool original = original_->isChecked();
  keepAspect_->setEnabled(!original);
  smooth_->setEnabled(!original);
  for (QWidget* offsetControl : {static_cast<QWidget*>(xOffset_), static_cast<QWidget*>(yOffset_),
                                 static_cast<QWidget*>(xStep_), static_cast<QWidget*>(yStep_)}) {
    offsetControl->setEnabled(original);
  }
  const SourcePicture* source = decoded_ ? &*decoded_ : nullptr;
  preview_->SetPicture(smooth_->isChecked() ? RedrawSmooth(source, Mode(), CurrentOffsets())
                                            : glyphmill::Redraw(source, Mode(), CurrentOffsets()));
}

void LoadDialog::SizeChosen() {
  RedrawPreview();
}
void LoadDialog::KeepAspectToggled() {
  RedrawPreview();
}

void LoadDialog::ConfirmOffset(QLineEdit* edit, UpDown* upDown) {
  const auto typed = ParseInteger(edit->text().toStdString());
  upDown->SetPosition(typed ? *typed : upDown->Position());
  RedrawPreview();
}

void LoadDialog::XOffsetKey(int key) {
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    ConfirmOffset(xOffset_, xStep_);
  }
}

void LoadDialog::YOffsetKey(int key) {
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    ConfirmOffset(yOffset_, yStep_);
  }
}

void LoadDialog::XOffsetLeft() {
  ConfirmOffset(xOffset_, xStep_);
}
void LoadDialog::YOffsetLeft() {
  ConfirmOffset(yOffset_, yStep_);
}

void LoadDialog::XOffsetStepped() {
  RedrawPreview();
}
void LoadDialog::YOffsetStepped() {
  RedrawPreview();
}

void LoadDialog::PreviewDragged(Qt::MouseButtons buttons, int x, int y) {
  if ((buttons & Qt::LeftButton) && original_->isChecked()) {
    const Offsets moved =
        DragOffsets(CurrentOffsets(), lastX_, lastY_, x, y, {xStep_->Low(), xStep_->High()},
                    {yStep_->Low(), yStep_->High()});
    xStep_->SetPosition(moved.x);
    yStep_->SetPosition(moved.y);
    RedrawPreview();
  }
  lastX_ = x;
  lastY_ = y;
}

bool LoadDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == xOffset_ || watched == yOffset_) {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      watched == xOffset_ ? XOffsetKey(key) : YOffsetKey(key);
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        return true;  // Enter confirms the offset; it does not close the dialog
      }
    } else if (event->type() == QEvent::FocusOut) {
      watched == xOffset_ ? XOffsetLeft() : YOffsetLeft();
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace glyphmill

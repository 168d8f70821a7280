#pragma once
// The load dialog: decodes the chosen file, lets the user place it in the
// 320 x 200 load preview by size mode, typed offsets, arrows or dragging, and
// hands the preview to the main window on "Done".

#include <QDialog>
#include <optional>

#include "core/Placement.h"
#include "imageio/ImageDecoder.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QGroupBox;

namespace glyphmill {

class DialogService;
class PictureView;
class UpDown;

class TForm2 : public QDialog {
  Q_OBJECT

 public:
  TForm2(DialogService& dialogs, QWidget* parent = nullptr);

  // Set by the main window before each showing.
  void SetFile(const QString& fileName, FormatHint hint);
  const Picture& Preview() const;

  // Loads the file on every showing.
  void FormShow();
  void Redraw();
  void RadioGroup5Click();
  void CheckBox1Click();
  void Edit1KeyDown(int key);
  void Edit2KeyDown(int key);
  void Edit1Exit();
  void Edit2Exit();
  void UpDown1Click();
  void UpDown2Click();
  void Image1MouseMove(Qt::MouseButtons buttons, int x, int y);

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  FitMode Mode() const;
  Offsets CurrentOffsets() const;
  // Enter or leaving the field: the typed number, brought into range, or the
  // offset in use when the text is not a whole number.
  void ConfirmOffset(QLineEdit* edit, UpDown* upDown);

  DialogService& dialogs_;
  int lastX_ = 0;
  int lastY_ = 0;
  std::optional<SourcePicture> decoded_;
  QString fileName_;
  FormatHint formatHint_ = FormatHint::Any;

  PictureView* image1_;
  QLabel* label3_;
  QLabel* label4_;
  QLineEdit* edit1_;
  QLineEdit* edit2_;
  UpDown* upDown1_;
  UpDown* upDown2_;
  QGroupBox* radioGroup5_;
  QRadioButton* original_;
  QRadioButton* stretch_;
  QCheckBox* checkBox1_;
  QCheckBox* smooth_;
};

}  // namespace glyphmill
